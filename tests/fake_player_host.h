// The player on the demo clock, run through the shell on a host of the
// test's own: a fake clock that moves only when the player waits, the
// headless platform's window and messages with every picture shown hashed,
// a music layer that records each call, and steps of the test's that act at
// fixed times. Every show, music call and step carries a number in the order
// they happened, so a test can tell which came first.
#pragma once

#include "qor.h"
#include "shell/player.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qor_test {

struct FakeShow {
    int64_t at_us; // on the fake clock
    uint64_t hash; // qor::frame_hash of the picture
    int64_t seq;   // order among shows, music calls and steps
};
struct FakeMusic {
    int64_t at_us, position, units_per_second; // position < 0: silence
    bool playing;
    int64_t seq;
};
// An act of the test's, at the first look at the messages at or after at_ms.
struct FakeStep {
    int64_t at_ms;
    std::function<void()> act;
    int64_t acted_us = -1, seq = -1; // when it acted; -1: it never did
};

struct FakeHost {
    int64_t now = 0; // us
    std::vector<FakeShow> shows;
    std::vector<FakeMusic> music;
    std::vector<FakeStep> steps;
    size_t next_step = 0;
    int64_t seq = 0;
    int64_t close_at_ms = 0; // the window closes at the first look at or after it
    bool closing = false;
};
extern FakeHost fake;

// A step that hands the player a key.
FakeStep key_step(int64_t at_ms, qor::PlayerKey key, int32_t digit = 0);

// Runs the demo from a fresh state through the shell and the player on
// `fake` (left as the test set it up, with what it recorded added) until
// fake.close_at_ms; output_latency is the host's (null: none). The exit
// status; the headless platform is the platform again afterwards.
int run_fake_player(const qor::PlayerOptions& options, int64_t (*output_latency)() = nullptr);

} // namespace qor_test

// The sound server's own share of the output delay: the latency that a
// PulseAudio server (or PipeWire's PulseAudio service) reports for its
// default sink, asked over a connection of our own, since SDL does not pass
// on its stream's. Server and sink are found as every PulseAudio client
// finds them (PULSE_SERVER, the user's runtime folder).
#include "platform/sdl/pulse_latency.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>

namespace qor {

namespace {

struct Query {
    std::string sink;     // the default sink's name, once the server has said
    int64_t latency = -1; // us; -1: not known (yet)
    bool done = false;
};

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    Query& q = *static_cast<Query*>(data);
    if (eol) {
        q.done = true;
        return;
    }
    if (!info) return;
    // The latency the sink is set up for; what it holds now varies around it.
    q.latency = int64_t(info->configured_latency ? info->configured_latency : info->latency);
}

void on_server(pa_context* context, const pa_server_info* info, void* data) {
    Query& q = *static_cast<Query*>(data);
    if (!info || !info->default_sink_name) {
        q.done = true;
        return;
    }
    q.sink = info->default_sink_name;
    pa_operation* op = pa_context_get_sink_info_by_name(context, q.sink.c_str(), on_sink, data);
    if (op)
        pa_operation_unref(op);
    else
        q.done = true;
}

void on_state(pa_context* context, void* data) {
    Query& q = *static_cast<Query*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        pa_operation* op = pa_context_get_server_info(context, on_server, data);
        if (op)
            pa_operation_unref(op);
        else
            q.done = true;
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        q.done = true;
        break;
    default:
        break;
    }
}

} // namespace

int64_t pulse_sink_latency_us(int32_t limit_ms) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return -1;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "qor latency");
    Query q;
    // No autospawn: a server that does not run is not one SDL plays on.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_context_set_state_callback(context, on_state, &q);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        // Each round waits at most 1 ms for the server, up to the limit.
        while (!q.done && std::chrono::steady_clock::now() < end)
            if (pa_mainloop_prepare(loop, 1000) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return q.done ? q.latency : -1;
}

} // namespace qor

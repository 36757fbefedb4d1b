// A child process fed through a pipe: started from an argument vector with
// no shell between (so no argument can change the command), its standard
// input the write end we hold, the end of its standard error kept for the
// message when it fails. It ends when we end, however we end (a parent-death
// signal on Linux, a job object on Windows). The one place that knows the
// system's process calls: posix/child_process.cpp (fork and execve) or
// win32/child_process.cpp (CreateProcessA), chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// Process id and file descriptors on POSIX, HANDLEs on Windows; -1 for none.
struct ChildProcess {
    intptr_t pid = -1;
    intptr_t input = -1;  // our end of the child's standard input
    intptr_t log = -1;    // what the child writes on its standard error
    intptr_t job = -1;    // Windows: the job object that ends the child with us
    std::string log_tail; // POSIX: the last bytes read from log, a few thousand at most
    // child_write gives up when the child takes no byte of its input for this
    // many milliseconds at a stretch (on Windows: no whole write completes);
    // -1: it waits as long as the child lives.
    int64_t stall_ms = -1;
    bool stalled = false; // child_write gave up for that reason
};

// True when `program` names a file (it holds a '/', or on Windows also a
// '\\' or a drive's ':'), false for a name to search on PATH.
bool child_program_is_path(const std::string& program);

// args[0] is the program, searched on PATH unless child_program_is_path
// (on Windows ".exe" is tried after the name as given when it has no
// extension). The child
// runs in a process group of its own, so a Ctrl+C in the terminal reaches
// only us and we decide how the child ends. False with a reason in *error.
bool child_start(const std::vector<std::string>& args, ChildProcess* child, std::string* error);

// Writes all of `data`, waiting while the pipe is full. False with a reason
// when the child no longer reads, when it took nothing for child->stall_ms
// (child->stalled is then set; the child still runs), or when stop (if not
// null; checked while waiting) returns other than null.
bool child_write(ChildProcess* child, const void* data, size_t size, const char* (*stop)(),
                 std::string* error);

// Closes the child's input and waits for it to end. Returns its exit status,
// or 128 + the signal that ended it; *log_tail gets the last lines it wrote
// on standard error. When stop (if not null) returns other than null while
// waiting, the child is ended at once and the result is -1.
int child_finish(ChildProcess* child, const char* (*stop)(), std::string* log_tail);

// Ends the child at once and reaps it; *log_tail (if not null) gets the
// last lines it wrote on standard error, as child_finish gives them.
void child_kill(ChildProcess* child, std::string* log_tail = nullptr);

// Runs args (found as child_start finds it) with no input, and waits for it:
// *out gets the first 64 KiB of its standard output (its standard error is
// dropped) and *status its exit status. False when it could not be run.
bool child_output(const std::vector<std::string>& args, std::string* out, int* status);

// What to do when ffmpeg is not found, as this system's users do it: where
// ffmpeg comes from and how to name it with --ffmpeg.
const char* encoder_install_hint();

} // namespace qor

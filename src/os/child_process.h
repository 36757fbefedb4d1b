// A child process fed through a pipe: started from an argument vector with
// no shell between (so no argument can change the command), its standard
// input the write end we hold, its standard error kept in an anonymous
// file for the message when it fails. The one place that knows the system's
// process calls: posix/child_process.cpp (posix_spawnp) or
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
    intptr_t input = -1; // our end of the child's standard input
    intptr_t log = -1;   // what the child wrote on its standard error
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
// when the child no longer reads, or when stop (if not null; checked while
// waiting) returns other than null.
bool child_write(ChildProcess* child, const void* data, size_t size, const char* (*stop)(),
                 std::string* error);

// Closes the child's input and waits for it to end. Returns its exit status,
// or 128 + the signal that ended it; *log_tail gets the last lines it wrote
// on standard error. When stop (if not null) returns other than null while
// waiting, the child is ended at once and the result is -1.
int child_finish(ChildProcess* child, const char* (*stop)(), std::string* log_tail);

// Ends the child at once and reaps it.
void child_kill(ChildProcess* child);

// What to do when ffmpeg is not found, as this system's users do it: where
// ffmpeg comes from and how to name it with --ffmpeg.
const char* encoder_install_hint();

} // namespace qor

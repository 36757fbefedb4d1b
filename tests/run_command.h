// Runs a command through the shell (popen) and gives what it wrote to its
// standard output; its standard error is the test's unless the command
// redirects it.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace qor_test {

// *status (when given): the command's exit status, -1 when it was killed by
// a signal or could not be started.
inline std::string run_command(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int raw = pclose(pipe);
    if (status) *status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

} // namespace qor_test

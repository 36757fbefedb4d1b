// Child processes on POSIX: fork and execve with a pipe on standard input
// and one on standard error. The child asks the kernel for SIGKILL when we
// die (PR_SET_PDEATHSIG on Linux), so that an encoder never outlives a qor
// that was killed; its standard error is read while we write and wait, and
// only its last LOG_TAIL_BYTES are kept, however much it writes. A write
// that the child takes no byte of for its stall_ms gives up.
#include "os/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace qor {

namespace {

constexpr size_t LOG_TAIL_BYTES = 4000;

void close_fd(intptr_t* fd) {
    if (*fd >= 0) close(int(*fd));
    *fd = -1;
}

int exit_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

int wait_child(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR) return 255;
    return exit_status(raw);
}

// The program's file as execvp would find it: the path as given, or the
// first executable file of that name in a folder of PATH. Empty when none.
std::string find_program(const std::string& program) {
    if (child_program_is_path(program)) return program;
    const char* list = std::getenv("PATH");
    const std::string path = list ? list : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = end > start ? path.substr(start, end - start) : ".";
        const std::string file = folder + "/" + program;
        struct stat st = {};
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
            return file;
        start = end + 1;
    }
    return "";
}

// Reads what the child wrote on standard error, keeping the last bytes;
// closes the log at its end.
void read_log(ChildProcess* child) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(int(child->log), buffer, sizeof buffer);
        if (n > 0) {
            child->log_tail.append(buffer, size_t(n));
            if (child->log_tail.size() > 2 * LOG_TAIL_BYTES)
                child->log_tail.erase(0, child->log_tail.size() - LOG_TAIL_BYTES);
            continue;
        }
        if (n == 0) close_fd(&child->log);
        return; // EAGAIN: nothing more for now
    }
}

// The last few lines of what was kept, at most 1000 bytes.
std::string last_lines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() > 1000) {
        text.erase(0, text.size() - 1000);
        const size_t cut = text.find('\n');
        text.erase(0, cut == std::string::npos ? 0 : cut + 1);
    }
    return text;
}

// Waits up to timeout_ms for room in the input (when want_input) or the end
// of the child, reading its log meanwhile.
void wait_a_while(ChildProcess* child, bool want_input, int timeout_ms) {
    pollfd fds[2];
    nfds_t n = 0;
    if (want_input) fds[n++] = {int(child->input), POLLOUT, 0};
    if (child->log >= 0) fds[n++] = {int(child->log), POLLIN, 0};
    poll(fds, n, timeout_ms);
    if (child->log >= 0) read_log(child);
}

// The argument vector execve takes; the strings stay args'.
std::vector<char*> argument_vector(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child, right after fork (async-signal-safe calls only): SIGKILL
// when `parent` dies, and a process group of its own, so that a Ctrl+C in
// the terminal reaches only us and we decide how the child ends.
void tie_to_parent(pid_t parent) {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127); // it died before the request
#else
    (void)parent;
#endif
    setpgid(0, 0);
}

} // namespace

bool child_program_is_path(const std::string& program) {
    return program.find('/') != std::string::npos;
}

bool child_start(const std::vector<std::string>& args, ChildProcess* child, std::string* error) {
    // A child that stops reading must give us EPIPE, not end us by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string program = find_program(args[0]);
    if (program.empty()) {
        *error = "not found";
        return false;
    }
    int input[2], log[2], report[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(log, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return false;
    }
    // Room for a few frames, so the child never waits for us between two.
    fcntl(input[1], F_SETPIPE_SZ, 1 << 20);
    std::vector<char*> argv = argument_vector(args);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to execve.
        tie_to_parent(parent);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) signal(s, SIG_DFL);
        dup2(input[0], 0);
        dup2(log[1], 2);
        execve(program.c_str(), argv.data(), environ);
        const int reason = errno;
        [[maybe_unused]] const ssize_t n = write(report[1], &reason, sizeof reason);
        _exit(127);
    }
    const int fork_reason = errno;
    close(input[0]);
    close(log[1]);
    close(report[1]);
    int reason = pid < 0 ? fork_reason : 0;
    if (pid > 0) {
        ssize_t n;
        while ((n = read(report[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
        }
        if (n != ssize_t(sizeof reason)) reason = 0; // execve succeeded: the pipe closed
    }
    close(report[0]);
    if (reason != 0) {
        if (pid > 0) wait_child(pid);
        close(input[1]);
        close(log[0]);
        *error = reason == ENOENT ? "not found" : std::strerror(reason);
        return false;
    }
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    fcntl(log[0], F_SETFL, O_NONBLOCK);
    child->pid = pid;
    child->input = input[1];
    child->log = log[0];
    child->log_tail.clear();
    return true;
}

bool child_write(ChildProcess* child, const void* data, size_t size, const char* (*stop)(),
                 std::string* error) {
    using Clock = std::chrono::steady_clock;
    const char* p = static_cast<const char*>(data);
    Clock::time_point taken = Clock::now(); // the child last took bytes, or we began to wait
    while (size > 0) {
        const ssize_t n = write(int(child->input), p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            taken = Clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *error = errno == EPIPE ? "stopped reading its input" : std::strerror(errno);
            return false;
        }
        if (stop && stop()) {
            *error = "interrupted";
            return false;
        }
        int wait_ms = 100;
        if (child->stall_ms >= 0) {
            const int64_t waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - taken).count();
            if (waited >= child->stall_ms) {
                child->stalled = true;
                *error = "took no input for " + std::to_string(child->stall_ms) + " ms";
                return false;
            }
            wait_ms = int(std::min<int64_t>(wait_ms, child->stall_ms - waited));
        }
        wait_a_while(child, true, wait_ms);
    }
    if (child->log >= 0) read_log(child);
    return true;
}

int child_finish(ChildProcess* child, const char* (*stop)(), std::string* tail) {
    close_fd(&child->input);
    int status = 255;
    while (child->pid > 0) {
        int raw = 0;
        const pid_t done = waitpid(pid_t(child->pid), &raw, WNOHANG);
        if (done == child->pid) {
            status = exit_status(raw);
            child->pid = -1;
        } else if (done < 0 && errno != EINTR) {
            child->pid = -1;
        } else if (stop && stop()) {
            child_kill(child);
            return -1;
        } else {
            wait_a_while(child, false, 20);
        }
    }
    // What it wrote last, up to the end of the pipe (a grandchild holding it
    // open cannot keep us here: what is there now is read).
    if (child->log >= 0) read_log(child);
    *tail = last_lines(child->log_tail);
    close_fd(&child->log);
    return status;
}

void child_kill(ChildProcess* child, std::string* tail) {
    close_fd(&child->input);
    if (child->pid > 0) {
        kill(pid_t(child->pid), SIGKILL);
        wait_child(pid_t(child->pid));
    }
    child->pid = -1;
    if (tail) {
        if (child->log >= 0) read_log(child);
        *tail = last_lines(child->log_tail);
    }
    close_fd(&child->log);
}

bool child_output(const std::vector<std::string>& args, std::string* out, int* status) {
    const std::string program = find_program(args[0]);
    if (program.empty()) return false;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv = argument_vector(args);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        tie_to_parent(parent);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(output[1], 1);
        dup2(null, 2);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return false;
    }
    out->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n > 0 && out->size() < 65536) out->append(buffer, size_t(n));
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    close(output[0]);
    *status = wait_child(pid);
    return *status != 127;
}

const char* encoder_install_hint() {
    return "install ffmpeg (Debian: apt-get install ffmpeg) or name it with --ffmpeg PATH";
}

} // namespace qor

// Child processes on POSIX: posix_spawnp with a pipe on standard input and a
// memfd on standard error.
#include "os/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qor {

namespace {

void close_fd(intptr_t* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

int exit_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

int wait_child(int pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0)
        if (errno != EINTR) return 255;
    return exit_status(raw);
}

// The last few lines of the log, at most 1000 bytes.
std::string log_tail(int fd) {
    if (fd < 0) return "";
    const off_t end = lseek(fd, 0, SEEK_END);
    const off_t from = end > 1000 ? end - 1000 : 0;
    std::string text(size_t(end - from), '\0');
    const ssize_t got = pread(fd, text.data(), text.size(), from);
    text.resize(got > 0 ? size_t(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (from > 0) {
        const size_t cut = text.find('\n');
        text.erase(0, cut == std::string::npos ? 0 : cut + 1);
    }
    return text;
}

} // namespace

bool child_program_is_path(const std::string& program) {
    return program.find('/') != std::string::npos;
}

bool child_start(const std::vector<std::string>& args, ChildProcess* child, std::string* error) {
    // A child that stops reading must give us EPIPE, not end us by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // Room for a few frames, so the child never waits for us between two.
    fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
    const int log = memfd_create("child-stderr", MFD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    if (log >= 0) posix_spawn_file_actions_adddup2(&actions, log, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(pipe_fds[0]);
    if (failed) {
        close(pipe_fds[1]);
        if (log >= 0) close(log);
        *error = failed == ENOENT ? "not found" : std::strerror(failed);
        return false;
    }
    fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
    child->pid = pid;
    child->input = pipe_fds[1];
    child->log = log;
    return true;
}

bool child_write(ChildProcess* child, const void* data, size_t size, const char* (*stop)(),
                 std::string* error) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(child->input, p, size);
        if (n > 0) {
            p += n;
            size -= size_t(n);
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
        pollfd out = {int(child->input), POLLOUT, 0};
        poll(&out, 1, 100);
    }
    return true;
}

int child_finish(ChildProcess* child, const char* (*stop)(), std::string* tail) {
    close_fd(&child->input);
    int status = 255;
    while (child->pid > 0) {
        int raw = 0;
        const pid_t done = waitpid(child->pid, &raw, WNOHANG);
        if (done == child->pid) {
            status = exit_status(raw);
            child->pid = -1;
        } else if (done < 0 && errno != EINTR) {
            child->pid = -1;
        } else if (stop && stop()) {
            child_kill(child);
            return -1;
        } else {
            poll(nullptr, 0, 20);
        }
    }
    *tail = log_tail(child->log);
    close_fd(&child->log);
    return status;
}

void child_kill(ChildProcess* child) {
    close_fd(&child->input);
    if (child->pid > 0) {
        kill(child->pid, SIGKILL);
        wait_child(child->pid);
    }
    child->pid = -1;
    close_fd(&child->log);
}

const char* encoder_install_hint() {
    return "install ffmpeg (Debian: apt-get install ffmpeg) or name it with --ffmpeg PATH";
}

} // namespace qor

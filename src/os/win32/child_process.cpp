// Child processes on Windows: CreateProcessA on the program found as
// posix_spawnp would find it (never the current folder), its command line
// quoted by join_command_line so that every argument arrives whole. Its
// standard input is the client end of a named pipe (1 MiB) whose server end
// we write with overlapped calls, so waiting for room can notice an
// interrupt, and a write that stays pending for the child's stall_ms gives
// up; its standard output and error go to a temporary file deleted
// once the last handle to it closes. The child has no console window and a
// process group of its own, so a console's Ctrl+C reaches only us. It runs
// in a job object that ends it when the job's last handle, ours, closes:
// when we end, however we end.
#include "os/child_process.h"

#include "os/win32/command_line.h"
#include "os/win32/windows_api.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qor {

namespace {

constexpr DWORD PIPE_BYTES = 1 << 20;

HANDLE handle_of(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

intptr_t value_of(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

void close_handle(intptr_t* value) {
    if (*value != -1) CloseHandle(handle_of(*value));
    *value = -1;
}

bool is_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file to run: the name as given, or with ".exe" when it has no
// extension; a bare name in each folder of PATH in turn. Empty when none.
std::string find_program(const std::string& program) {
    std::vector<std::string> names = {program};
    if (std::filesystem::path(program).extension().empty()) names.push_back(program + ".exe");
    std::vector<std::string> folders = {""};
    if (!child_program_is_path(program)) {
        folders.clear();
        // The process's own environment (the C run-time keeps a copy of it).
        std::string list(GetEnvironmentVariableA("PATH", nullptr, 0), '\0');
        list.resize(GetEnvironmentVariableA("PATH", list.data(), DWORD(list.size())));
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(';', start);
            if (end == std::string::npos) end = list.size();
            std::string folder = list.substr(start, end - start);
            folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
            if (!folder.empty()) folders.push_back(folder + "\\");
            start = end + 1;
        }
    }
    for (const std::string& folder : folders)
        for (const std::string& name : names)
            if (is_file(folder + name)) return folder + name;
    return "";
}

// The child's standard input: a pipe of our own name, the server end ours
// (overlapped, not inherited), the client end inherited by the child.
bool make_input_pipe(HANDLE* ours, HANDLE* theirs) {
    static LONG pipes_made = 0;
    char name[96];
    std::snprintf(name, sizeof name, "\\\\.\\pipe\\qor-%lu-%ld", GetCurrentProcessId(),
                  InterlockedIncrement(&pipes_made));
    *ours = CreateNamedPipeA(
        name, PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, PIPE_BYTES, PIPE_BYTES, 0,
        nullptr);
    if (*ours == INVALID_HANDLE_VALUE) return false;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    *theirs = CreateFileA(name, GENERIC_READ, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    if (*theirs != INVALID_HANDLE_VALUE) return true;
    CloseHandle(*ours);
    return false;
}

// The child's standard output and error: a temporary file, gone when closed.
HANDLE make_log_file() {
    char folder[MAX_PATH + 1] = "", name[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > MAX_PATH || !GetTempFileNameA(folder, "qor", 0, name))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE log = CreateFileA(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // GetTempFileNameA made the file; it goes if it cannot be opened so.
    if (log == INVALID_HANDLE_VALUE) DeleteFileA(name);
    return log;
}

// The last few lines of the log, at most 1000 bytes, line ends as '\n'.
std::string log_tail(intptr_t log) {
    if (log == -1) return "";
    LARGE_INTEGER end = {};
    GetFileSizeEx(handle_of(log), &end);
    LARGE_INTEGER from = {};
    from.QuadPart = end.QuadPart > 1000 ? end.QuadPart - 1000 : 0;
    std::string text(size_t(end.QuadPart - from.QuadPart), '\0');
    DWORD got = 0;
    if (!SetFilePointerEx(handle_of(log), from, nullptr, FILE_BEGIN) ||
        !ReadFile(handle_of(log), text.data(), DWORD(text.size()), &got, nullptr))
        got = 0;
    text.resize(got);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (from.QuadPart > 0) {
        const size_t cut = text.find('\n');
        text.erase(0, cut == std::string::npos ? 0 : cut + 1);
    }
    return text;
}

// A job that ends its processes when its last handle closes; null if the
// system gives none (the child then only runs unbound).
HANDLE make_kill_on_close_job() {
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return job;
    CloseHandle(job);
    return nullptr;
}

// Starts program suspended inside a kill-on-close job, then lets it run.
bool start_in_job(const std::string& program, std::string line, STARTUPINFOA* startup,
                  PROCESS_INFORMATION* started, HANDLE* job) {
    *job = make_kill_on_close_job();
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr,
                        nullptr, startup, started)) {
        const DWORD reason = GetLastError();
        if (*job) CloseHandle(*job);
        *job = nullptr;
        SetLastError(reason);
        return false;
    }
    if (*job) AssignProcessToJobObject(*job, started->hProcess);
    ResumeThread(started->hThread);
    CloseHandle(started->hThread);
    return true;
}

// The child's standard input, output and error.
STARTUPINFOA standard_handles(HANDLE input, HANDLE output, HANDLE error) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return startup;
}

bool pipe_closed(DWORD code) {
    return code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED;
}

} // namespace

bool child_program_is_path(const std::string& program) {
    return program.find_first_of("/\\:") != std::string::npos;
}

bool child_start(const std::vector<std::string>& args, ChildProcess* child, std::string* error) {
    const std::string program = find_program(args[0]);
    if (program.empty()) {
        *error = "not found";
        return false;
    }
    HANDLE ours = INVALID_HANDLE_VALUE, theirs = INVALID_HANDLE_VALUE;
    if (!make_input_pipe(&ours, &theirs)) {
        *error = "cannot make a pipe: " + system_message(GetLastError());
        return false;
    }
    const HANDLE log = make_log_file();
    if (log == INVALID_HANDLE_VALUE) {
        *error = "cannot make a file for its messages: " + system_message(GetLastError());
        CloseHandle(ours);
        CloseHandle(theirs);
        return false;
    }
    STARTUPINFOA startup = standard_handles(theirs, log, log);
    PROCESS_INFORMATION started = {};
    HANDLE job = nullptr;
    const bool ok = start_in_job(program, join_command_line(args), &startup, &started, &job);
    const DWORD reason = GetLastError();
    CloseHandle(theirs);
    // Ours from now on: no later child inherits the log.
    SetHandleInformation(log, HANDLE_FLAG_INHERIT, 0);
    if (!ok) {
        CloseHandle(ours);
        CloseHandle(log);
        *error = system_message(reason);
        return false;
    }
    child->pid = value_of(started.hProcess);
    child->input = value_of(ours);
    child->log = value_of(log);
    child->job = job ? value_of(job) : -1;
    return true;
}

bool child_write(ChildProcess* child, const void* data, size_t size, const char* (*stop)(),
                 std::string* error) {
    const HANDLE pipe = handle_of(child->input);
    const HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!written) {
        *error = system_message(GetLastError());
        return false;
    }
    const char* p = static_cast<const char*>(data);
    bool ok = true;
    while (ok && size > 0) {
        OVERLAPPED request = {};
        request.hEvent = written;
        DWORD n = 0;
        if (!WriteFile(pipe, p, DWORD(std::min<size_t>(size, PIPE_BYTES)), nullptr, &request)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                ok = false;
                break;
            }
            // A pending write completes only whole: the stall counts from its start.
            const ULONGLONG began = GetTickCount64();
            while (WaitForSingleObject(written, 100) == WAIT_TIMEOUT) {
                const bool stopped = stop && stop();
                const bool stalled =
                    child->stall_ms >= 0 && GetTickCount64() - began >= ULONGLONG(child->stall_ms);
                if (stopped || stalled) {
                    CancelIoEx(pipe, &request);
                    GetOverlappedResult(pipe, &request, &n, TRUE);
                    child->stalled = !stopped;
                    *error = stopped
                                 ? "interrupted"
                                 : "took no input for " + std::to_string(child->stall_ms) + " ms";
                    CloseHandle(written);
                    return false;
                }
            }
        }
        ok = GetOverlappedResult(pipe, &request, &n, TRUE);
        p += n;
        size -= n;
    }
    if (!ok) {
        const DWORD reason = GetLastError();
        *error = pipe_closed(reason) ? "stopped reading its input" : system_message(reason);
    }
    CloseHandle(written);
    return ok;
}

int child_finish(ChildProcess* child, const char* (*stop)(), std::string* tail) {
    close_handle(&child->input);
    int status = 255;
    while (child->pid != -1) {
        const DWORD waited = WaitForSingleObject(handle_of(child->pid), 20);
        if (waited == WAIT_TIMEOUT) {
            if (!stop || !stop()) continue;
            child_kill(child);
            return -1;
        }
        DWORD code = 255;
        if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(handle_of(child->pid), &code))
            // The system's exception codes (0xC0000005, ...) do not fit an int.
            status = code <= 0x7fffffff ? int(code) : 255;
        close_handle(&child->pid);
    }
    *tail = log_tail(child->log);
    close_handle(&child->log);
    close_handle(&child->job);
    return status;
}

void child_kill(ChildProcess* child, std::string* tail) {
    close_handle(&child->input);
    if (child->pid != -1) {
        TerminateProcess(handle_of(child->pid), 1);
        WaitForSingleObject(handle_of(child->pid), INFINITE);
    }
    if (tail) *tail = log_tail(child->log);
    close_handle(&child->pid);
    close_handle(&child->log);
    close_handle(&child->job);
}

bool child_output(const std::vector<std::string>& args, std::string* out, int* status) {
    const std::string program = find_program(args[0]);
    if (program.empty()) return false;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE ours = nullptr, theirs = nullptr;
    if (!CreatePipe(&ours, &theirs, &inherited, 0)) return false;
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    const HANDLE null =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = standard_handles(null, theirs, null);
    PROCESS_INFORMATION started = {};
    HANDLE job = nullptr;
    const bool ok = start_in_job(program, join_command_line(args), &startup, &started, &job);
    CloseHandle(theirs);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!ok) {
        CloseHandle(ours);
        return false;
    }
    out->clear();
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(ours, buffer, sizeof buffer, &n, nullptr) && n > 0)
        if (out->size() < 65536) out->append(buffer, n);
    CloseHandle(ours);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    if (job) CloseHandle(job);
    *status = code <= 0x7fffffff ? int(code) : 255;
    out->erase(std::remove(out->begin(), out->end(), '\r'), out->end());
    return true;
}

const char* encoder_install_hint() {
    return "get ffmpeg for Windows (https://ffmpeg.org/download.html links to "
           "ready-made 64-bit builds), then put the folder that holds ffmpeg.exe on PATH, or "
           "name the program with --ffmpeg C:\\path\\to\\ffmpeg.exe";
}

} // namespace qor

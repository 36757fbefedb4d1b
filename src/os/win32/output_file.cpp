// The temporary video file on Windows: CreateFileA with CREATE_NEW on a
// random name until one is free, held open (shared for reading and writing,
// not for deletion) until the commit, so that another qor cannot take it for
// stale; FlushFileBuffers, then MoveFileExA with MOVEFILE_REPLACE_EXISTING
// gives it the final name.
#include "os/output_file.h"

#include "os/file_path.h"
#include "os/temp_files.h"
#include "os/win32/command_line.h"
#include "os/win32/windows_api.h"

#include <filesystem>

namespace qor {

namespace {

HANDLE handle_of(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// Deletes `.BASE.XXXXXX.part` files in folder; one that a running capture
// holds refuses (a sharing violation) and stays. Then the files named after
// them (`.BASE.XXXXXX.part.txt`, the capture's side files) whose part file is
// gone.
void remove_stale(const std::string& prefix) {
    const std::string folder = file_path(prefix).parent_path().string();
    // `.BASE.` and XXXXXX.part
    const size_t part_length = file_path(prefix).filename().string().size() + 11;
    for (const char* pattern : {"??????.part", "??????.part.*"}) {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((prefix + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string name = found.cFileName;
            const std::string part = folder + "\\" + name.substr(0, part_length);
            const bool side = name.size() > part_length;
            if (!side || GetFileAttributesA(part.c_str()) == INVALID_FILE_ATTRIBUTES)
                DeleteFileA((folder + "\\" + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
}

} // namespace

bool output_file_create(const std::string& final_path, OutputFile* file, std::string* error) {
    const std::filesystem::path path = file_path(final_path);
    const std::filesystem::path folder = path.parent_path();
    std::string base = ".";
    base += path.filename().string();
    base += '.';
    const std::string prefix = (folder / base).string();
    remove_stale(prefix);
    // Six letters from the clock and the process id, stirred (xorshift);
    // a taken name only moves on to the next.
    uint64_t state = uint64_t(GetTickCount64()) * 0x9E3779B97F4A7C15u ^ GetCurrentProcessId();
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    DWORD reason = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && reason == ERROR_FILE_EXISTS; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            name += LETTERS[state % 36];
        }
        name += ".part";
        const HANDLE handle =
            CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file->temp = name;
            file->handle = reinterpret_cast<intptr_t>(handle);
            file->slot = temp_file_track(name);
            return true;
        }
        reason = GetLastError();
    }
    *error = "cannot write the video in " + folder.string() + ": " + system_message(reason);
    return false;
}

bool output_file_commit(OutputFile* file, const std::string& final_path, std::string* error) {
    const HANDLE handle = handle_of(file->handle);
    if (!FlushFileBuffers(handle)) {
        *error = "cannot write the video " + final_path + ": " + system_message(GetLastError());
        output_file_discard(file);
        return false;
    }
    CloseHandle(handle);
    file->handle = -1;
    if (!MoveFileExA(file->temp.c_str(), final_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = "cannot name the video " + final_path + ": " + system_message(GetLastError());
        output_file_discard(file);
        return false;
    }
    temp_file_untrack(file->slot);
    *file = OutputFile{};
    return true;
}

void output_file_discard(OutputFile* file) {
    if (file->handle != -1) CloseHandle(handle_of(file->handle));
    if (!file->temp.empty()) DeleteFileA(file->temp.c_str());
    temp_file_untrack(file->slot);
    *file = OutputFile{};
}

} // namespace qor

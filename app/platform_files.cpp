#include "platform_files.hpp"

#include <algorithm>

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace torvik::app::platform {

namespace {

// INVALID_HANDLE_VALUE is the handle -1, so it reads as NO_FILE.
HANDLE handle_of(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

FileHandle file_of(HANDLE handle)
{
    return reinterpret_cast<FileHandle>(handle);
}

// Writes to the output and the console handler's emptying of it take turns,
// so that the handler never empties a file that a write then extends again.
// The handler takes this lock and never gives it back.
SRWLOCK output_lock = SRWLOCK_INIT;
HANDLE output_to_empty = nullptr;  // guarded by output_lock

class OutputLock {
public:
    OutputLock() { AcquireSRWLockExclusive(&output_lock); }
    ~OutputLock() { ReleaseSRWLockExclusive(&output_lock); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;
};

bool empty_unlocked(HANDLE file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;  // a user logging off, seen by services only: not meant for this run
    }
    AcquireSRWLockExclusive(&output_lock);
    if (output_to_empty != nullptr) {
        empty_unlocked(output_to_empty);
    }
    // Ended here, with the status that Ctrl+C gives, rather than by the
    // system's default handler, which not every Windows ends with it.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

/// `path` as the wide API takes it at any length: made absolute, with "/"
/// read as "\" and "." and ".." resolved as every Windows program resolves
/// them, behind the \\?\ prefix that lifts the 260-character limit. A path
/// given in that form already is taken as written; a device (NUL, COM1, or
/// one named as \\.\...) keeps the form that names it.
std::wstring long_form(const std::filesystem::path& path)
{
    const std::wstring& given = path.native();
    if (given.starts_with(LR"(\\?\)")) {
        return given;
    }
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return given;  // the opening itself fails on it, as it should
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return given;
    }
    full.resize(length);
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) {
        return full;
    }
    if (full.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share\...
    }
    return LR"(\\?\)" + full;
}

bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(file, &info) != 0;
}

std::wstring final_path(HANDLE file)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return {buffer.data(), length};
        }
        buffer.resize(length + 1);
    }
}

}  // namespace

FileHandle open_input(const std::filesystem::path& path)
{
    // Opening never waits on Windows, whatever the file is.
    const HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && !is_regular(file_of(file))) {
        CloseHandle(file);
        return NO_FILE;
    }
    return file_of(file);
}

FileHandle open_output(const std::filesystem::path& path)
{
    // OPEN_ALWAYS opens an existing file as it is and creates a missing one;
    // reading its attributes is what asking for its identity takes.
    return file_of(CreateFileW(long_form(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
}

bool is_regular(FileHandle file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle_of(file)) == FILE_TYPE_DISK && identify(handle_of(file), info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_file(FileHandle first, FileHandle second)
{
    BY_HANDLE_FILE_INFORMATION first_info{};
    BY_HANDLE_FILE_INFORMATION second_info{};
    if (!identify(handle_of(first), first_info) || !identify(handle_of(second), second_info) ||
        first_info.dwVolumeSerialNumber != second_info.dwVolumeSerialNumber) {
        return false;
    }
    // A file system without file indexes reports zeros for every file; the
    // final path, which names one file alone, decides then.
    const bool indexed = (first_info.nFileIndexHigh | first_info.nFileIndexLow) != 0 &&
                         (second_info.nFileIndexHigh | second_info.nFileIndexLow) != 0;
    if (indexed) {
        return first_info.nFileIndexHigh == second_info.nFileIndexHigh &&
               first_info.nFileIndexLow == second_info.nFileIndexLow;
    }
    const std::wstring first_path = final_path(handle_of(first));
    return !first_path.empty() && first_path == final_path(handle_of(second));
}

bool names_file(const std::filesystem::path& path, FileHandle file)
{
    // Opened for no access at all: enough to ask for its identity, and it
    // does not stand in the way of anyone else's use of the file.
    const HANDLE named = CreateFileW(long_form(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = same_file(file_of(named), file);
    CloseHandle(named);
    return same;
}

std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer)
{
    const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
    DWORD got = 0;
    if (ReadFile(handle_of(file), buffer.data(), size, &got, nullptr) == 0) {
        return std::nullopt;
    }
    return got;
}

bool write_all(FileHandle file, std::span<const std::uint8_t> bytes)
{
    const OutputLock lock;
    while (!bytes.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (WriteFile(handle_of(file), bytes.data(), size, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

bool make_empty(FileHandle file)
{
    const OutputLock lock;
    return empty_unlocked(handle_of(file));
}

bool close_file(FileHandle file)
{
    const OutputLock lock;
    return CloseHandle(handle_of(file)) != 0;
}

void prepare_for_interruptions()
{
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void empty_on_interruption(FileHandle file)
{
    const OutputLock lock;
    output_to_empty = handle_of(file);
}

void keep_on_interruption()
{
    const OutputLock lock;
    output_to_empty = nullptr;
}

}  // namespace torvik::app::platform

#else

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::app::platform {

namespace {

int descriptor_of(FileHandle file)
{
    return static_cast<int>(file);
}

// The output that a terminating signal empties, or -1: set by the run,
// read by the signal handler.
volatile std::sig_atomic_t output_to_empty = -1;

constexpr int TERMINATING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

/// Empties the output if writing has begun, then ends the process by the
/// signal's own default action, so that whoever started the run sees it
/// killed by that signal (a shell reports 128 plus its number). Only
/// async-signal-safe calls; the other terminating signals wait meanwhile.
void on_terminating_signal(int signal_number)
{
    const int output = output_to_empty;
    if (output >= 0) {
        [[maybe_unused]] const int emptied = ftruncate(output, 0);
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}

bool same_identity(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

FileHandle open_input(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if
    // none comes; O_NOCTTY keeps a terminal from becoming the run's own.
    const int input = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (input < 0) {
        return NO_FILE;
    }
    // The flag was for the opening alone: reads wait for the disk as usual.
    const int flags = fcntl(input, F_GETFL);
    if (!is_regular(input) || flags < 0 || fcntl(input, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(input);
        return NO_FILE;
    }
    return input;
}

FileHandle open_output(const std::filesystem::path& path)
{
    // No O_TRUNC: the file is emptied only once writing begins.
    const int output = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    return output < 0 ? NO_FILE : output;
}

bool is_regular(FileHandle file)
{
    struct stat info {};
    return fstat(descriptor_of(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool same_file(FileHandle first, FileHandle second)
{
    struct stat first_info {};
    struct stat second_info {};
    return fstat(descriptor_of(first), &first_info) == 0 && fstat(descriptor_of(second), &second_info) == 0 &&
           same_identity(first_info, second_info);
}

bool names_file(const std::filesystem::path& path, FileHandle file)
{
    struct stat named_info {};
    struct stat file_info {};
    // stat follows symbolic links, as opening the path would.
    return stat(path.c_str(), &named_info) == 0 && fstat(descriptor_of(file), &file_info) == 0 &&
           same_identity(named_info, file_info);
}

std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer)
{
    const std::size_t size = std::min<std::size_t>(buffer.size(), SSIZE_MAX);
    for (;;) {
        const ssize_t got = read(descriptor_of(file), buffer.data(), size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

bool write_all(FileHandle file, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written =
            write(descriptor_of(file), bytes.data(), std::min<std::size_t>(bytes.size(), SSIZE_MAX));
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            return false;  // EFBIG beyond the file-size limit, ENOSPC on a full disk
        }
    }
    return true;
}

bool make_empty(FileHandle file)
{
    return ftruncate(descriptor_of(file), 0) == 0 && lseek(descriptor_of(file), 0, SEEK_SET) == 0;
}

bool close_file(FileHandle file)
{
    // After EINTR the descriptor is gone all the same on the systems that
    // matter; only a real failure counts.
    return close(descriptor_of(file)) == 0 || errno == EINTR;
}

void prepare_for_interruptions()
{
    struct sigaction action {};
    action.sa_handler = on_terminating_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : TERMINATING_SIGNALS) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : TERMINATING_SIGNALS) {
        // Whoever set a signal to be ignored (nohup, a shell starting a
        // background job) meant the run to go on through it.
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void empty_on_interruption(FileHandle file)
{
    output_to_empty = descriptor_of(file);
}

void keep_on_interruption()
{
    output_to_empty = -1;
}

}  // namespace torvik::app::platform

#endif

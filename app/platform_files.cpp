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

#include <cstring>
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

// The guarded output. Console events arrive on a thread of their own, so
// the run and the console handler take turns at it: the handler never
// removes a file that a write then extends again. The handler takes the
// lock and never gives it back.
SRWLOCK guard_lock = SRWLOCK_INIT;
struct Guard {
    HANDLE file = nullptr;    // open, or nullptr when no output is guarded
    bool removable = false;   // opened with the right to delete it
    bool removing = false;    // a failed or stopped run removes it
};
Guard guard;  // guarded by guard_lock

class GuardLock {
public:
    GuardLock() { AcquireSRWLockExclusive(&guard_lock); }
    ~GuardLock() { ReleaseSRWLockExclusive(&guard_lock); }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;
};

bool empty_unlocked(HANDLE file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

/// Removes the guarded output if the run must not leave it: emptied, so
/// that another hard link never shows a partial file, then marked for
/// deletion through its own handle, which the system carries out when the
/// handle is closed. A file that could not be opened with the right to
/// delete it is left empty. With the lock held.
void remove_if_due_unlocked()
{
    if (guard.file == nullptr || !guard.removing) {
        return;
    }
    empty_unlocked(guard.file);
    if (guard.removable) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(guard.file, FileDispositionInfo, &disposition, sizeof disposition);
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;  // a user logging off, seen by services only: not meant for this run
    }
    AcquireSRWLockExclusive(&guard_lock);
    remove_if_due_unlocked();
    // Ended here, with the status that Ctrl+C gives, rather than by the
    // system's default handler, which not every Windows ends with it. The
    // system closes the output's handle, and so deletes a file marked so.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

/// Sets up the answer to stops from outside, once, before any output is
/// opened: Ctrl+C, Ctrl+Break and closing the console remove the guarded
/// output if it is due, and end the process with the status of a run
/// stopped by Ctrl+C.
void prepare_for_stops()
{
    static const bool prepared = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    static_cast<void>(prepared);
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

bool is_regular(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && identify(file, info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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

/// Opens the output, with the right to delete it where the system grants
/// it (another program may hold the file open without letting it be
/// deleted, which must not stop the run), and says what it found.
HANDLE open_output_handle(const std::wstring& name, bool& removable, bool& created)
{
    // OPEN_ALWAYS opens an existing file as it is and creates a missing one;
    // reading its attributes is what asking for its identity takes. Opening
    // never waits on Windows, whatever the file is.
    constexpr DWORD ACCESS = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    for (const DWORD access : {ACCESS | DELETE, ACCESS}) {
        const HANDLE file = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            removable = (access & DELETE) != 0;
            created = error != ERROR_ALREADY_EXISTS;
            return file;
        }
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            break;
        }
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FileHandle open_input(const std::filesystem::path& path)
{
    // Opening never waits on Windows, whatever the file is.
    const HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && !is_regular(file)) {
        CloseHandle(file);
        return NO_FILE;
    }
    return file_of(file);
}

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    // Held from before the file exists until it is guarded: a console
    // event in between would otherwise leave a file that the run made.
    const GuardLock lock;
    bool removable = false;
    bool created = false;
    const HANDLE file = open_output_handle(long_form(path), removable, created);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    const bool regular = is_regular(file);
    if (regular) {
        guard = {file, removable, created};
    }
    return {file_of(file), regular};
}

bool close_file(FileHandle file)
{
    return CloseHandle(handle_of(file)) != 0;
}

/// A file's identity as its file system tells it: the volume and the file's
/// ID on it. The 128-bit ID where the volume gives one (ReFS gives only
/// that: its 64-bit index may be the same for two files), or else the
/// 64-bit index; `known` is false where neither names the file, as on a
/// file system without IDs, which reports zeros.
struct FileIdentity {
    bool known = false;
    ULONGLONG volume = 0;
    FILE_ID_128 id{};
};

FileIdentity identity_of(HANDLE file, bool wide)
{
    FileIdentity identity;
    if (wide) {
        FILE_ID_INFO info{};
        if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info) != 0) {
            identity.volume = info.VolumeSerialNumber;
            identity.id = info.FileId;
        }
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (identify(file, info)) {
            identity.volume = info.dwVolumeSerialNumber;
            const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
            std::memcpy(identity.id.Identifier, &index, sizeof index);
        }
    }
    const FILE_ID_128 none{};
    identity.known = std::memcmp(identity.id.Identifier, none.Identifier, sizeof none.Identifier) != 0;
    return identity;
}

bool same_file(FileHandle first, FileHandle second)
{
    // Both by the same measure: the 128-bit IDs where both files have one,
    // and the 64-bit indexes otherwise.
    for (const bool wide : {true, false}) {
        const FileIdentity a = identity_of(handle_of(first), wide);
        const FileIdentity b = identity_of(handle_of(second), wide);
        if (a.known && b.known) {
            return a.volume == b.volume && std::memcmp(a.id.Identifier, b.id.Identifier, sizeof a.id.Identifier) == 0;
        }
    }
    // A file system without file IDs: the final path, which names one
    // file alone, decides.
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

StandardStreams standard_streams_of(FileHandle file)
{
    // A console or the null device is a character device.
    const DWORD type = GetFileType(handle_of(file));
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return {};
    }
    const auto is = [file](bool error) {
        const FileHandle standard = standard_handle(error);
        return standard != NO_FILE && standard != 0 && same_file(file, standard);
    };
    return {is(false), is(true)};
}

FileHandle standard_handle(bool error)
{
    return file_of(GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE));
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
    const GuardLock lock;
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

bool begin_writing_guarded()
{
    const GuardLock lock;
    guard.removing = true;
    return empty_unlocked(guard.file);
}

bool finish_guarded()
{
    // Kept open: the file can be removed through its handle alone.
    return true;
}

void keep_guarded()
{
    const GuardLock lock;
    if (guard.file != nullptr) {
        CloseHandle(guard.file);
    }
    guard = Guard{};
}

void discard_guarded()
{
    const GuardLock lock;
    remove_if_due_unlocked();
    if (guard.file != nullptr) {
        CloseHandle(guard.file);
    }
    guard = Guard{};
}

}  // namespace torvik::app::platform

#else

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::app::platform {

namespace {

int descriptor_of(FileHandle file)
{
    return static_cast<int>(file);
}

bool same_identity(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool is_regular(int descriptor)
{
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

/// Clears O_NONBLOCK, which was for the opening alone: reads and writes
/// then wait for the disk, a pipe or a terminal as usual.
bool wait_from_now_on(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The signals that end a process by default, SIGKILL and SIGSTOP aside,
// which no program can catch, and SIGXFSZ, which the run ignores: the
// file-size limit then makes a write fail as a full disk does.
constexpr int STOP_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef __linux__
    SIGSTKFLT, SIGIO, SIGPWR,  // elsewhere they are ignored by default, or not there at all
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

/// Every signal that ends the process by default, real-time ones included.
sigset_t stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal_number : STOP_SIGNALS) {
        sigaddset(&signals, signal_number);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&signals, signal_number);
    }
#endif
    return signals;
}

/// The stop signals wait while it lives, so that the guard below never
/// changes under the handler's feet: the handler sees it as it was before
/// a change or after it, whole.
class StopsHeld {
public:
    StopsHeld()
    {
        const sigset_t signals = stop_signals();
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    ~StopsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_;
};

// The guarded output. Changed only while the stop signals are held (or in
// the handler, which they cannot interrupt), so the handler reads it whole.
struct Guard {
    bool active = false;    // an output is guarded
    bool removing = false;  // a failed or stopped run removes it
    int descriptor = -1;    // open, or -1 once closed
    dev_t device = 0;       // its identity, which its name must still lead to
    ino_t inode = 0;
    std::string name;       // the name it is removed by
};
Guard guard;

/// Removes the guarded output if the run must not leave it: emptied first
/// while still open, so that another hard link never shows a partial file,
/// then unlinked, if its name still leads to the very file (someone may
/// have put another there meanwhile). Only async-signal-safe calls.
void remove_if_due()
{
    if (!guard.active || !guard.removing) {
        return;
    }
    if (guard.descriptor >= 0) {
        [[maybe_unused]] const int emptied = ftruncate(guard.descriptor, 0);
    }
    struct stat named {};
    if (lstat(guard.name.c_str(), &named) == 0 && named.st_dev == guard.device && named.st_ino == guard.inode) {
        unlink(guard.name.c_str());
    }
}

/// Removes the output if it is due, then ends the process by the signal's
/// own default action, so that whoever started the run sees it ended by
/// that signal (a shell reports 128 plus its number). The other stop
/// signals wait meanwhile.
void on_stop_signal(int signal_number)
{
    remove_if_due();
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

/// Sets up the answer to stops from outside, once, before any output is
/// opened: every stop signal removes the guarded output if it is due and
/// then ends the process as the signal would. One that the caller set to
/// be ignored (nohup, a shell starting a background job) stays ignored: the
/// caller meant the run to go on through it.
void prepare_for_stops()
{
    static const bool prepared = [] {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        action.sa_mask = stop_signals();
        const auto take = [&action](int signal_number) {
            struct sigaction previous {};
            if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
                sigaction(signal_number, &action, nullptr);
            }
        };
        for (const int signal_number : STOP_SIGNALS) {
            take(signal_number);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            take(signal_number);
        }
#endif
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
        return true;
    }();
    static_cast<void>(prepared);
}

/// The name that removes the file opened as `path`: the path itself, or
/// where a symbolic link leads, since the link is not what was written.
std::string removal_name(const std::filesystem::path& path)
{
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        if (char* const target = realpath(path.c_str(), nullptr)) {
            std::string resolved = target;
            std::free(target);
            return resolved;
        }
    }
    return path.native();
}

/// Opens the output without waiting, and says whether it made the file.
/// Made only where nothing is: an exclusive creation first, then the file
/// that is there; and where that is a symbolic link leading nowhere, the
/// file it names is made.
int open_output_descriptor(const std::filesystem::path& path, bool& created)
{
    constexpr int FLAGS = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // No O_TRUNC: the file is emptied only once writing begins.
    int output = open(path.c_str(), FLAGS | O_CREAT | O_EXCL, 0666);
    created = output >= 0;
    if (output < 0 && errno == EEXIST) {
        output = open(path.c_str(), FLAGS);
        if (output < 0 && errno == ENOENT) {
            output = open(path.c_str(), FLAGS | O_CREAT, 0666);
            created = output >= 0;
        }
    }
    return output;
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
    if (!is_regular(input) || !wait_from_now_on(input)) {
        close(input);
        return NO_FILE;
    }
    return input;
}

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    // Held from before the file exists until it is guarded: a stop in
    // between would otherwise leave a file that the run made.
    const StopsHeld held;
    bool created = false;
    const int output = open_output_descriptor(path, created);
    if (output < 0) {
        // ENXIO: a FIFO that no one reads, which would otherwise wait.
        return {};
    }
    struct stat info {};
    if (!wait_from_now_on(output) || fstat(output, &info) != 0) {
        close(output);
        if (created) {
            unlink(path.c_str());
        }
        return {};
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular) {
        guard.name = removal_name(path);
        guard.device = info.st_dev;
        guard.inode = info.st_ino;
        guard.descriptor = output;
        guard.removing = created;
        guard.active = true;
    }
    return {output, regular};
}

bool close_file(FileHandle file)
{
    // After EINTR the descriptor is gone all the same on the systems that
    // matter; only a real failure counts.
    return close(descriptor_of(file)) == 0 || errno == EINTR;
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

StandardStreams standard_streams_of(FileHandle file)
{
    struct stat info {};
    if (fstat(descriptor_of(file), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        return {};
    }
    return {same_file(file, standard_handle(false)), same_file(file, standard_handle(true))};
}

FileHandle standard_handle(bool error)
{
    return error ? STDERR_FILENO : STDOUT_FILENO;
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
            return false;  // EFBIG beyond the file-size limit, ENOSPC on a full disk, EPIPE
        }
    }
    return true;
}

bool begin_writing_guarded()
{
    int descriptor = -1;
    {
        // Marked first: a stop from here on finds the file emptied, or
        // empties it itself, and removes it.
        const StopsHeld held;
        guard.removing = true;
        descriptor = guard.descriptor;
    }
    return ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0;
}

bool finish_guarded()
{
    int descriptor = -1;
    {
        const StopsHeld held;
        descriptor = guard.descriptor;
        guard.descriptor = -1;  // the number may be given to another file once closed
    }
    return close_file(descriptor);
}

void keep_guarded()
{
    const StopsHeld held;
    if (guard.descriptor >= 0) {
        close_file(guard.descriptor);
    }
    guard = Guard{};
}

void discard_guarded()
{
    const StopsHeld held;
    remove_if_due();
    if (guard.descriptor >= 0) {
        close_file(guard.descriptor);
    }
    guard = Guard{};
}

}  // namespace torvik::app::platform

#endif

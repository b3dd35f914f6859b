// The guarded output on Windows, and the answer to console events that
// stop the run. What it guarantees:
// - from the moment the output is opened (if the run made it) or writing
//   begins (if it was there before), Ctrl+C, Ctrl+Break and closing the
//   console remove the output before the process ends, as does a run that
//   fails;
// - the output stays open until the run's end and is removed through its
//   own handle, so that a file put under its name meanwhile is never hit;
//   one that another writer changed since the run's last write is left
//   alone;
// - where it cannot be removed (another program holds it open without
//   letting it be deleted), it is left empty, dated as old as the file
//   system keeps, and the run says so;
// - the console handler, on a thread of its own, never removes a file that
//   a write then extends again: the two take turns at the guard.
#include "guarded_output.hpp"
#include "platform_windows.hpp"

namespace torvik::app::platform {

namespace {

using windows::file_of;
using windows::guard_lock;
using windows::GuardLock;

// The guarded output, guarded by guard_lock.
struct Guard {
    HANDLE file = nullptr;    // open, or nullptr when no output is guarded
    bool removable = false;   // opened with the right to delete it
    bool created = false;     // the run made the file: it holds nothing that it did not write
    bool removing = false;    // a failed or stopped run removes it
    bool finished = false;    // every byte is written: `size` and `modified` are what the run left
    ULONGLONG size = 0;
    FILETIME modified{};
};
Guard guard;

// Told when a stop cannot remove the output.
UnremovedNote unremoved_note = nullptr;

/// The file's size and when it was last written to; false if the system
/// cannot tell.
bool size_and_time(HANDLE file, ULONGLONG& size, FILETIME& modified)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == 0) {
        return false;
    }
    size = (ULONGLONG{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    modified = info.ftLastWriteTime;
    return true;
}

/// Whether no other writer has changed the guarded output since the
/// run's last write.
bool unchanged_since_finished()
{
    ULONGLONG size = 0;
    FILETIME modified{};
    return !guard.finished || (size_and_time(guard.file, size, modified) && size == guard.size &&
                               CompareFileTime(&modified, &guard.modified) == 0);
}

/// Dates the file as old as its file system keeps: NTFS keeps 1601, the
/// start of Windows' count, but a time of 0 means "leave it unchanged" to
/// SetFileTime, so one tick after; FAT keeps nothing before 1980.
void date_oldest(HANDLE file)
{
    constexpr ULONGLONG FAT_START = 119600928000000000ULL;  // 1980-01-02, in ticks since 1601
    for (const ULONGLONG ticks : {1ULL, FAT_START}) {
        FILETIME oldest{};
        oldest.dwLowDateTime = static_cast<DWORD>(ticks);
        oldest.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        if (SetFileTime(file, nullptr, nullptr, &oldest) != 0) {
            return;
        }
    }
}

bool empty_unlocked(HANDLE file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

/// Removes the guarded output if the run must not leave it: emptied, so
/// that another hard link never shows a partial file, then marked for
/// deletion through its own handle, which the system carries out when the
/// handle is closed. A file that could not be opened with the right to
/// delete it, or that the system will not mark, is left empty and dated as
/// old as its file system keeps, so that make takes it for out of date.
/// With the lock held. What was left behind.
Discarded remove_if_due_unlocked()
{
    if (guard.file == nullptr || !guard.removing || !unchanged_since_finished()) {
        return Discarded::Nothing;
    }
    empty_unlocked(guard.file);
    if (guard.removable) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (SetFileInformationByHandle(guard.file, FileDispositionInfo, &disposition, sizeof disposition) != 0) {
            return Discarded::Removed;
        }
    }
    date_oldest(guard.file);
    return Discarded::LeftEmpty;
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;  // a user logging off, seen by services only: not meant for this run
    }
    AcquireSRWLockExclusive(&guard_lock);
    if (remove_if_due_unlocked() == Discarded::LeftEmpty && unremoved_note != nullptr) {
        unremoved_note();
    }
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

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    // Held from before the file exists until it is guarded: a console
    // event in between would otherwise leave a file that the run made.
    const GuardLock lock;
    bool removable = false;
    bool created = false;
    const HANDLE file = open_output_handle(windows::long_form(path), removable, created);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    const bool regular = windows::is_regular(file);
    if (regular) {
        guard = Guard{};
        guard.file = file;
        guard.removable = removable;
        guard.created = created;
        guard.removing = created;
    }
    OpenedOutput opened;
    opened.file = file_of(file);
    opened.regular = regular;
    return opened;
}

FileHandle open_awaited_reader(const std::filesystem::path&)
{
    return NO_FILE;  // Windows has no FIFOs among its files: open_output never awaits a reader
}

void note_unremoved_output_with(UnremovedNote note)
{
    const GuardLock lock;
    unremoved_note = note;
}

bool begin_writing_guarded()
{
    const GuardLock lock;
    guard.removing = true;
    // A file that the run made holds nothing yet.
    return guard.created || empty_unlocked(guard.file);
}

bool finish_guarded()
{
    // Kept open: the file can be removed through its handle alone.
    const GuardLock lock;
    guard.finished = size_and_time(guard.file, guard.size, guard.modified);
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

Discarded discard_guarded()
{
    const GuardLock lock;
    const Discarded left = remove_if_due_unlocked();
    if (guard.file != nullptr) {
        CloseHandle(guard.file);
    }
    guard = Guard{};
    return left;
}

}  // namespace torvik::app::platform

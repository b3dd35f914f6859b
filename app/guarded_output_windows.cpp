// The guarded output on Windows, and the answer to console events that
// stop the run. What it guarantees, beside what guarded_output.hpp promises:
// - the private file is made hidden, in the folder of the file that the
//   name leads to (its final path, through symbolic links), opened by the
//   run alone, and renamed over that file's name through its own handle,
//   replacing what is there;
// - another program that holds the name open keeps the rename from
//   happening (on Windows at least while it does not let the file be
//   deleted, under Wine whatever it lets), though the run's data is whole
//   by then: the run then copies its private file into the name in place,
//   under the rules of writing in place, and removes the private file. One
//   that holds the name without letting it be written keeps it as it was,
//   and the run fails;
// - the new file takes the old one's hidden, system and indexing
//   attributes; its access rights are those that its folder gives;
// - Ctrl+C, Ctrl+Break and closing the console remove the private file
//   through its own handle, or empty and date an output written in place,
//   before the process ends. The console handler runs on a thread of its
//   own; it and the run take turns at the guard, so that it never removes
//   a file that has just taken the name, nor empties one that a write then
//   extends again.

// rand_s, the C runtime's way to the system's random numbers, is declared
// only where this is set before the first header.
#define _CRT_RAND_S

#include "guarded_output.hpp"
#include "platform_windows.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace torvik::app::platform {

namespace {

using windows::file_of;
using windows::guard_lock;
using windows::GuardLock;

// The guarded output, guarded by guard_lock.
struct Guard {
    std::wstring name;          // the file that the output's name leads to, in long form
    std::wstring made_name;     // the private file's, in long form
    HANDLE existing = nullptr;  // the regular file under the name, as the run found it; nullptr for none
    HANDLE made = nullptr;      // the private file, while it is the run's own; nullptr for none
    HANDLE in_place = nullptr;  // the file under the name that the data is written into, locked
    bool writing = false;       // in place: writing has begun, and a failure empties it
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // what the new file takes on with the name
};
Guard guard;

// Told when a stop leaves an output written in place.
UnremovedNote unremoved_note = nullptr;

/// Dates the file as old as its file system keeps: NTFS keeps 1601, the
/// start of Windows' count, but a time of 0 means "leave it unchanged" to
/// SetFileTime, so one tick after; FAT keeps nothing before 1980. False if
/// neither is taken.
bool date_oldest(HANDLE file)
{
    constexpr ULONGLONG FAT_START = 119600928000000000ULL;  // 1980-01-02, in ticks since 1601
    for (const ULONGLONG ticks : {1ULL, FAT_START}) {
        FILETIME oldest{};
        oldest.dwLowDateTime = static_cast<DWORD>(ticks);
        oldest.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        if (SetFileTime(file, nullptr, nullptr, &oldest) != 0) {
            return true;
        }
    }
    return false;
}

bool empty(HANDLE file)
{
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

/// Removes the private file through its handle: marked for deletion, which
/// the system carries out when the handle is closed, so that no file put
/// under any name meanwhile can be hit. Only where the system will not mark
/// it is it deleted by its name, which no one else uses. With the lock held.
void remove_made()
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool marked = SetFileInformationByHandle(guard.made, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    CloseHandle(guard.made);
    guard.made = nullptr;
    if (!marked) {
        DeleteFileW(guard.made_name.c_str());
    }
}

/// What a failed or stopped run does to the output: removes the private
/// file, and empties an output written in place and dates it as old as its
/// file system keeps, so that make takes it for out of date. A file that
/// cannot be emptied is not dated either. With the lock held.
Discarded undo()
{
    if (guard.made != nullptr) {
        remove_made();
    }
    if (guard.in_place == nullptr || !guard.writing) {
        return Discarded::Untouched;
    }
    if (empty(guard.in_place)) {
        date_oldest(guard.in_place);
    }
    return Discarded::LeftInPlace;
}

/// Closes what the guard holds open and guards nothing more. With the lock
/// held, and the private file, if any, either removed or under the name.
void close_guard()
{
    // In place from the start, the file written and the existing one are
    // one handle.
    for (const HANDLE open_one : {guard.made, guard.in_place, guard.existing == guard.in_place ? nullptr : guard.existing}) {
        if (open_one != nullptr) {
            CloseHandle(open_one);
        }
    }
    guard = Guard{};
}

DWORD WINAPI write_unremoved_note(LPVOID)
{
    unremoved_note();
    return 0;
}

/// Says that a stop left an output written in place, on a thread of its
/// own, waited for a moment at most: a full pipe or a console held by a
/// selection would otherwise hold the stop up.
void note_unremoved_briefly()
{
    constexpr DWORD MOMENT_MS = 100;
    const HANDLE writer = CreateThread(nullptr, 0, write_unremoved_note, nullptr, 0, nullptr);
    if (writer != nullptr) {
        WaitForSingleObject(writer, MOMENT_MS);
        CloseHandle(writer);
    }
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_SHUTDOWN_EVENT) {
        return FALSE;  // a user logging off, seen by services only: not meant for this run
    }
    AcquireSRWLockExclusive(&guard_lock);
    if (undo() == Discarded::LeftInPlace && unremoved_note != nullptr) {
        note_unremoved_briefly();
    }
    // Ended here, with the status that Ctrl+C gives, rather than by the
    // system's default handler, which not every Windows ends with it. The
    // system closes the private file's handle, and so deletes it.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

/// Sets up the answer to stops from outside, once, before any output is
/// opened: Ctrl+C, Ctrl+Break and closing the console undo the output, and
/// end the process with the status of a run stopped by Ctrl+C.
void prepare_for_stops()
{
    static const bool prepared = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    static_cast<void>(prepared);
}

/// The lock by which two runs writing one file in place take turns: one
/// byte far beyond the end of any output. Windows' locks bar every other
/// handle from reading and writing what they cover, so a lock on the data
/// itself would stop other programs from reading the file; on this byte it
/// bars no one but another run, which other programs may ignore. Waits
/// until the other run has ended; a file system without locks goes on
/// without.
void lock_for_the_run(HANDLE file)
{
    constexpr std::uint64_t LOCK_OFFSET = std::uint64_t{1} << 62;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(LOCK_OFFSET);
    at.OffsetHigh = static_cast<DWORD>(LOCK_OFFSET >> 32);
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

/// 64 random bits from the system, for a private file's name; where it
/// has none to give, the time and the process still make the name unlikely
/// to be taken, and a taken one is tried again.
std::uint64_t random_bits(int tries)
{
    unsigned high = 0;
    unsigned low = 0;
    if (rand_s(&high) == 0 && rand_s(&low) == 0) {
        return (std::uint64_t{high} << 32) | low;
    }
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 40) ^
           static_cast<std::uint64_t>(tries);
}

/// Makes the private file in the folder of the output, exclusively, with
/// another random name after a collision: hidden, opened by the run alone,
/// with the rights to read it back, to rename and delete it, and to set its
/// attributes. nullptr, with nothing made, if the folder takes no new file.
HANDLE make_private_file()
{
    constexpr int MOST_TRIES = 100;
    constexpr DWORD ACCESS = GENERIC_READ | GENERIC_WRITE | DELETE;
    // The long form's folder, with the backslash that ends it.
    const std::wstring folder = guard.name.substr(0, guard.name.find_last_of(L'\\') + 1);
    for (int tries = 0; tries < MOST_TRIES; ++tries) {
        const std::string private_name = private_file_name(random_bits(tries));  // ASCII alone
        const std::wstring path = folder + std::wstring(private_name.begin(), private_name.end());
        // Held from before the file exists until the guard knows it: a
        // console event in between would leave it behind.
        const GuardLock lock;
        const HANDLE made = CreateFileW(path.c_str(), ACCESS, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            guard.made = made;
            guard.made_name = path;
            return made;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return nullptr;
        }
    }
    return nullptr;
}

/// Renames the private file over the output's name, replacing what is
/// there, after giving it the attributes that it takes on with the name.
/// The new name goes to the system as a native path (\??\ where the long
/// form has \\?\), which every version takes as it is. With the lock held.
bool rename_over_name()
{
    FILE_BASIC_INFO basic{};  // times of 0: left as they are
    basic.FileAttributes = guard.attributes;
    if (SetFileInformationByHandle(guard.made, FileBasicInfo, &basic, sizeof basic) == 0) {
        return false;  // it would take the name hidden
    }
    std::wstring target = guard.name;
    if (target.starts_with(LR"(\\?\)")) {
        target[1] = L'?';
    }
    const std::size_t name_bytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    target.copy(rename->FileName, target.size());
    return SetFileInformationByHandle(guard.made, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

/// Opens the file that `name` leads to, for writing, as it is: neither
/// made nor emptied. Opening never waits on Windows, whatever the file is.
HANDLE open_existing(const std::wstring& name)
{
    // Reading its attributes is what asking for its identity takes.
    return CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

/// Copies the whole private file into the file under the output's name,
/// in place: opened as another program that holds it lets it be written,
/// locked, marked as being written, so that a failure or a stop from here
/// on empties and dates it, then emptied and written from its start. False
/// if it cannot be opened, is no regular file, or a read or write fails.
bool copy_in_place()
{
    const HANDLE target = open_existing(guard.name);
    if (target == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (!windows::is_regular(target)) {
        CloseHandle(target);
        return false;
    }
    lock_for_the_run(target);
    HANDLE made = nullptr;
    {
        const GuardLock lock;
        guard.in_place = target;
        made = guard.made;
    }
    LARGE_INTEGER start{};
    if (!begin_writing_guarded() || SetFilePointerEx(made, start, nullptr, FILE_BEGIN) == 0) {
        return false;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const std::optional<std::size_t> got = read_some(file_of(made), buffer);
        if (!got) {
            return false;
        }
        if (*got == 0) {
            return true;
        }
        if (!write_all(file_of(target), std::span(buffer).first(*got))) {
            return false;
        }
    }
}

/// Lets go of the guarded output, keeping or discarding what the run
/// wrote. Kept, the private file takes the name, by a rename or else by a
/// copy in place, and the guard is let go of; where neither can be done,
/// the guard is left as it is, for discard_guarded. Discarded, the output
/// is undone. Whether the run's output is now under the name, and what was
/// left there otherwise.
std::pair<bool, Discarded> release(bool keep)
{
    if (keep && guard.made != nullptr) {
        bool renamed = false;
        {
            const GuardLock lock;
            renamed = rename_over_name();
            if (renamed) {
                CloseHandle(guard.made);  // no longer private: under the name now
                guard.made = nullptr;
            }
        }
        if (!renamed && !copy_in_place()) {
            return {false, Discarded::Untouched};
        }
    }
    const GuardLock lock;
    Discarded left = Discarded::Untouched;
    if (keep) {
        if (guard.made != nullptr) {
            remove_made();  // copied into the name
        }
    } else {
        left = undo();
    }
    close_guard();
    return {keep, left};
}

/// The file under `name`, opened for no access at all where it is one of
/// the run's standard streams, and otherwise nullptr. A caller's
/// redirection may hold the file without letting anyone else write it, as
/// cmd's does: the run writes it through that stream all the same.
HANDLE standard_stream_named(const std::wstring& name)
{
    const HANDLE named = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    if (!standard_streams_of(file_of(named)).any()) {
        CloseHandle(named);
        return nullptr;
    }
    return named;
}

}  // namespace

OpenedOutput open_output(const std::filesystem::path& path)
{
    prepare_for_stops();
    OpenedOutput opened;
    const std::wstring name = windows::long_form(path);
    const HANDLE existing = open_existing(name);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            const GuardLock lock;
            guard.name = name;
            opened.missing = true;
        } else if (const HANDLE standard = standard_stream_named(name)) {
            opened.file = file_of(standard);  // never written: the caller takes the stream instead
        }
        return opened;
    }
    opened.file = file_of(existing);
    opened.regular = windows::is_regular(existing);
    if (opened.regular) {
        // The file's own path, through symbolic links, so that a link keeps
        // pointing at the new content.
        std::wstring final_name = windows::final_path(existing, VOLUME_NAME_DOS);
        FILE_BASIC_INFO basic{};
        const GuardLock lock;
        guard.existing = existing;
        guard.name = final_name.empty() ? name : std::move(final_name);
        if (GetFileInformationByHandleEx(existing, FileBasicInfo, &basic, sizeof basic) != 0) {
            constexpr DWORD CARRIED = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            guard.attributes = (basic.FileAttributes & CARRIED) | FILE_ATTRIBUTE_ARCHIVE;
        }
    }
    return opened;
}

FileHandle guard_output()
{
    if (make_private_file() != nullptr) {
        const GuardLock lock;
        if (guard.existing != nullptr) {
            CloseHandle(guard.existing);  // it would hold the name, and keep the rename from happening
            guard.existing = nullptr;
        }
        return file_of(guard.made);
    }
    if (guard.existing == nullptr) {
        release(false);
        return NO_FILE;
    }
    // In place. Waiting for another run in place is done without the lock,
    // so that a console event still stops this one meanwhile.
    lock_for_the_run(guard.existing);
    const GuardLock lock;
    guard.in_place = guard.existing;
    return file_of(guard.in_place);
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
    HANDLE in_place = nullptr;
    {
        // Marked first: a failure or a stop from here on empties the file.
        const GuardLock lock;
        guard.writing = guard.in_place != nullptr;
        in_place = guard.in_place;
    }
    return in_place == nullptr || empty(in_place);  // a private file is empty from its making
}

bool finish_guarded()
{
    // Every write has reached the system, and Windows reports no late
    // failure at a close; the private file stays open, to be renamed
    // through its handle.
    return true;
}

bool keep_guarded()
{
    return release(true).first;
}

Discarded discard_guarded()
{
    return release(false).second;
}

}  // namespace torvik::app::platform

// What the two Windows rooms of the platform layer share, the file
// primitives and the guarded output: handles, the long form of a name, and
// the lock by which a write and the console handler take turns. Included
// only by platform_files_windows.cpp and guarded_output_windows.cpp.
#pragma once

#include "platform_files.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>

namespace torvik::app::platform::windows {

// INVALID_HANDLE_VALUE is the handle -1, so it reads as NO_FILE.
inline HANDLE handle_of(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

inline FileHandle file_of(HANDLE handle)
{
    return reinterpret_cast<FileHandle>(handle);
}

/// `path` as the wide API takes it at any length: made absolute, with "/"
/// read as "\" and "." and ".." resolved as every Windows program resolves
/// them, behind the \\?\ prefix that lifts the 260-character limit. A path
/// given in that form already is taken as written; a device (NUL, COM1, or
/// one named as \\.\...) keeps the form that names it.
std::wstring long_form(const std::filesystem::path& path);

/// Whether the open file is a regular file on a disk, not a directory.
bool is_regular(HANDLE file);

/// The path of the open file itself, symbolic links resolved, with its
/// volume named as `volume` says (VOLUME_NAME_NT, VOLUME_NAME_DOS, which
/// gives the long form); empty where the system cannot tell it.
std::wstring final_path(HANDLE file, DWORD volume);

// Console events arrive on a thread of their own, so the run and the
// console handler take turns at the guarded output: the handler never
// removes a file that a write then extends again. The handler takes the
// lock and never gives it back.
inline SRWLOCK guard_lock = SRWLOCK_INIT;

/// Holds guard_lock while it lives.
class GuardLock {
public:
    GuardLock() { AcquireSRWLockExclusive(&guard_lock); }
    ~GuardLock() { ReleaseSRWLockExclusive(&guard_lock); }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;
};

}  // namespace torvik::app::platform::windows

// What the tool needs of the operating system for its two files, and for a
// run that is stopped from outside: opening, reading, writing, emptying and
// identifying files, and emptying the output when the user interrupts.
//
// This and platform_console.cpp, for the console streams, are the only
// places with system calls; platform_files.cpp has a branch for POSIX
// systems and one for Windows. Files are named by
// std::filesystem::path as the command line gave them: bytes on POSIX,
// UTF-16 on Windows, where they are opened through the wide API in the long
// form that no 260-character limit applies to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace torvik::app::platform {

/// An open file as the system knows it: a descriptor on POSIX, a handle
/// on Windows.
using FileHandle = std::intptr_t;

/// No open file; what the openers return when they fail.
inline constexpr FileHandle NO_FILE = -1;

/// Opens an existing regular file for reading. Nothing else is one: a
/// directory reads as empty or not at all, a device may never end, a pipe
/// cannot be read twice. The file is opened without waiting, so a pipe with
/// no writer or a device that is slow to answer cannot hang the run, then
/// examined as the file actually opened, and closed again unless regular.
/// NO_FILE for anything that cannot be opened or is not a regular file.
FileHandle open_input(const std::filesystem::path& path);

/// Opens `path` for writing, creating an empty file if there is none, and
/// leaving an existing one as it is: nothing is lost until writing begins.
/// NO_FILE if it can be neither opened nor created.
FileHandle open_output(const std::filesystem::path& path);

/// Whether the open file is a regular file (not a device, a pipe or a
/// console), which is all that can be emptied.
bool is_regular(FileHandle file);

/// Whether two open files are one and the same, however each was named:
/// by device and file number, or by volume and file index, or where a file
/// system has no indexes, by the final paths of both. Two different files
/// never count as the same; a file whose identity cannot be told counts as
/// different.
bool same_file(FileHandle first, FileHandle second);

/// Whether `path` names the open file `file`, looked up by name. Only for
/// an output that cannot be opened: it cannot be harmed then, and this only
/// chooses between the messages.
bool names_file(const std::filesystem::path& path, FileHandle file);

/// Reads what is there, up to the size of `buffer`: 0 at the end of the
/// file, nothing if the read failed.
std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer);

/// Writes all of `bytes`; false if any of them did not arrive, as on a full
/// disk or beyond the user's file-size limit.
bool write_all(FileHandle file, std::span<const std::uint8_t> bytes);

/// Cuts a regular file down to nothing, to be written from its start.
bool make_empty(FileHandle file);

/// Closes the file; false if the system reports a failure in doing so.
bool close_file(FileHandle file);

/// Sets up the run's answer to being stopped from outside, once at its
/// start. On POSIX: SIGINT, SIGTERM and SIGHUP empty an output file that
/// writing has begun on, then end the process as the signal itself would
/// (one that the caller had set to be ignored stays ignored); SIGXFSZ is
/// ignored, so that the file-size limit makes a write fail as a full disk
/// does instead of killing the run halfway. On Windows: Ctrl+C, Ctrl+Break
/// and closing the console empty it in the same way and end the process
/// with the status of a run stopped by Ctrl+C.
void prepare_for_interruptions();

/// From now on an interruption empties `file` before the process ends.
void empty_on_interruption(FileHandle file);

/// An interruption no longer touches any file.
void keep_on_interruption();

}  // namespace torvik::app::platform

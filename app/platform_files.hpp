// What the tool needs of the operating system for its two files, and for a
// run that fails or is stopped from outside: opening, reading, writing and
// identifying files, and removing an output that must not outlive the run.
//
// This and platform_console.cpp, for the console streams, are the only
// places with system calls; platform_files.cpp has a branch for POSIX
// systems and one for Windows. Files are named by
// std::filesystem::path as the command line gave them: bytes on POSIX,
// UTF-16 on Windows, where they are opened through the wide API in the long
// form that no 260-character limit applies to.
//
// The output of a run is guarded: a build trusts a file that is there and
// newer than its input, so a run that fails or is stopped must leave none
// behind that it made or began to write. A process guards one output at a
// time, from the moment it is opened until it is kept or discarded; stops
// from outside (signals on POSIX, console events on Windows) find it
// through process-wide state of this file's own.
#pragma once

#include "standard_streams.hpp"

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

struct OpenedOutput {
    FileHandle file = NO_FILE;  // NO_FILE if it could be neither opened nor created
    bool regular = false;       // a regular file: the only kind ever emptied or removed
};

/// Opens `path` for writing, creating an empty file if there is none, and
/// leaving an existing one as it is: nothing is lost until writing begins.
/// It is opened without waiting, so that a pipe with no reader is refused
/// at once rather than hanging the run; writes then wait as usual.
///
/// A regular file becomes the guarded output, and the answer to stops from
/// outside is set up first (see guard_output below): one that this call
/// created is removed by a failed or stopped run from this moment on, one
/// that was there already only once writing has begun. The guard covers
/// the file itself, wherever a symbolic link led, and only the name it was
/// opened by, not its other hard links.
OpenedOutput open_output(const std::filesystem::path& path);

/// Closes a file that the run reads, or an output that is not guarded.
/// False if the system reports a failure in closing it.
bool close_file(FileHandle file);

/// Whether two open files are one and the same, however each was named:
/// by device and file number, or by volume and file ID, or where a file
/// system has no IDs, by the final paths of both. Two different files
/// never count as the same; a file whose identity cannot be told counts as
/// different.
bool same_file(FileHandle first, FileHandle second);

/// Whether `path` names the open file `file`, looked up by name. Only for
/// an output that cannot be opened: it cannot be harmed then, and this only
/// chooses between the messages.
bool names_file(const std::filesystem::path& path, FileHandle file);

/// The standard streams that are the very file `file` is, where it is a
/// file, pipe or socket, which texts would corrupt as data; a terminal or a
/// device such as the null device is none of them, since texts and data
/// meet there as they always have.
StandardStreams standard_streams_of(FileHandle file);

/// The handle of standard output, or with `error` of standard error, which
/// the run writes but never closes.
FileHandle standard_handle(bool error);

/// Reads what is there, up to the size of `buffer`: 0 at the end of the
/// file, nothing if the read failed.
std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer);

/// Writes all of `bytes`; false if any of them did not arrive, as on a full
/// disk, beyond the user's file-size limit, or into a pipe that its reader
/// has closed.
bool write_all(FileHandle file, std::span<const std::uint8_t> bytes);

// The guarded output, which open_output sets.

/// Writing is about to begin on the guarded output: it is emptied, to be
/// written from its start, and a failed or stopped run removes it from now
/// on, even if it was there before. False if it cannot be emptied.
bool begin_writing_guarded();

/// Every byte is written: the data is handed to the system for good. On
/// POSIX the file is closed, as only the close reports some late failures
/// (on network file systems); the guard still removes it by name if the
/// run fails after all. On Windows the handle stays open, to remove the
/// file through it. False if the system reports a failure.
bool finish_guarded();

/// The run has succeeded: the guarded output stays as written, no stop
/// touches it any more, and it is closed if it is still open.
void keep_guarded();

/// The run has failed: the guarded output is removed if the run created it
/// or began to write it, and is otherwise left as it was, and closed. It is
/// emptied before it is removed, so that another hard link to it never
/// shows a partial file. On Windows it is removed through its open handle,
/// so that a file put under its name meanwhile is never hit; on POSIX,
/// only if its name still leads to the very file.
void discard_guarded();

}  // namespace torvik::app::platform

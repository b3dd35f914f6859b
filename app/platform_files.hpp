// What the tool needs of the operating system for its two files: opening,
// reading, writing and identifying them. The output of a run is opened and
// guarded by guarded_output.hpp, over these.
//
// These two headers and platform_console.hpp, for the console streams, are
// the only places with system calls, each in one file per system:
// platform_files_posix.cpp and platform_files_windows.cpp here,
// guarded_output_*.cpp for the guarded output and platform_console_*.cpp
// for the console, and the build compiles the ones for its system. Files are named by
// std::filesystem::path as the command line gave them: bytes on POSIX,
// UTF-16 on Windows, where they are opened through the wide API in the long
// form that no 260-character limit applies to.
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

/// Closes a file that the run reads, or an output that is not guarded.
/// False if the system reports a failure in closing it.
bool close_file(FileHandle file);

/// Whether two open files are one and the same, however each was named:
/// by device and file number, or by volume and file ID, or where a file
/// system has no IDs, by the final paths of both. Where the system tells
/// the file ID but not the volume (Wine, for a handle made of a Unix
/// program's descriptor, such as a shell's redirection), by the ID and the
/// size, attributes and times that both show. Two different files never
/// count as the same; a file whose identity cannot be told counts as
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

}  // namespace torvik::app::platform

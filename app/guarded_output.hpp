// The output of a run, guarded: a build trusts a file that is there and
// newer than its input, so a run that fails or is stopped must leave none
// behind that it made or began to write.
//
// A process guards one output at a time, from the moment it is opened until
// it is kept or discarded; stops from outside (signals on POSIX, console
// events on Windows) find it through process-wide state of the guard's own.
// guarded_output_posix.cpp and guarded_output_windows.cpp are its two rooms,
// one per system, over the primitives of platform_files.hpp.
#pragma once

#include "platform_files.hpp"

#include <filesystem>

namespace torvik::app::platform {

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
/// outside is set up first: one that this call created is removed by a
/// failed or stopped run from this moment on, one that was there already
/// only once writing has begun. The guard covers the file itself, wherever
/// a symbolic link led, and only the name it was opened by, not its other
/// hard links.
OpenedOutput open_output(const std::filesystem::path& path);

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

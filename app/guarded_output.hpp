// The output of a run, guarded: a build trusts a file that is there and
// newer than its input, so a run that fails or is stopped must leave none
// behind that it made or began to write, and must never remove or empty a
// file that it did not write.
//
// A process guards one output at a time, from the moment it is opened until
// it is kept or discarded; stops from outside (signals on POSIX, console
// events on Windows) find it through process-wide state of the guard's own.
// guarded_output_posix.cpp and guarded_output_windows.cpp are its two rooms,
// one per system, over the primitives of platform_files.hpp. What no
// program can catch (SIGKILL, TerminateProcess, a power cut) still leaves
// a partial file.
#pragma once

#include "platform_files.hpp"

#include <filesystem>

namespace torvik::app::platform {

struct OpenedOutput {
    FileHandle file = NO_FILE;   // NO_FILE if it could be neither opened nor created
    bool regular = false;        // a regular file: the only kind ever emptied or removed
    bool awaits_reader = false;  // a FIFO that no one reads yet (POSIX): `file` is NO_FILE, and
                                 // open_awaited_reader opens it once writing begins
};

/// Opens `path` for writing, creating an empty file if there is none, and
/// leaving an existing one as it is: nothing is lost until writing begins.
/// It is opened without waiting, so that a run that will be refused says so
/// at once; a FIFO that no one reads yet is left unopened then, to be
/// opened, waiting for its reader, once writing begins. Writes wait as
/// usual.
///
/// A regular file becomes the guarded output, and the answer to stops from
/// outside is set up first: one that this call created is removed by a
/// failed or stopped run from this moment on, one that was there already
/// only once writing has begun. The guard covers the file itself, wherever
/// a symbolic link led, and only the name it was opened by, not its other
/// hard links.
OpenedOutput open_output(const std::filesystem::path& path);

/// Opens the FIFO that open_output found without a reader, waiting until a
/// reader comes. NO_FILE if it cannot be opened, or is no longer a FIFO.
FileHandle open_awaited_reader(const std::filesystem::path& path);

/// Writing is about to begin on the guarded output: a failed or stopped
/// run removes it from now on, even if it was there before, and a file that
/// was there is emptied, to be written from its start (one that the run
/// made is empty already). False if it cannot be emptied.
bool begin_writing_guarded();

/// Every byte is written: the data is handed to the system for good, and
/// the file's size and time are noted, so that a change by another writer
/// from now on keeps the file from being removed. The file stays open until
/// the run's end, so that no other file can take its identity meanwhile;
/// on POSIX a copy of its descriptor is closed, as only a close reports
/// some late failures (on network file systems). False if the system
/// reports a failure.
bool finish_guarded();

/// The run has succeeded: the guarded output stays as written, no stop
/// touches it any more, and it is closed.
void keep_guarded();

/// What a failed or stopped run did with the guarded output.
enum class Discarded {
    Nothing,    // left as it was: it was not due, or is no longer the run's own file
    Removed,    // emptied and removed
    LeftEmpty,  // emptied, but its name could not be removed; dated as old as the file
                // system keeps where the run may set its time
};

/// The run has failed: the guarded output is removed if the run created it
/// or began to write it, and is otherwise left as it was, and closed. It is
/// touched only if its name still leads to the very file that is open and
/// no other writer has changed it since the run's last write. It is emptied
/// before it is removed, so that another hard link to it never shows a
/// partial file; where the name cannot be removed it is left empty, and
/// where the run may, dated as old as the file system keeps, so that make
/// takes it for out of date.
Discarded discard_guarded();

/// What a stop from outside calls when it leaves the output empty rather
/// than removed, just before the process ends. On POSIX it is called from
/// the signal handler, so it may use async-signal-safe calls alone.
using UnremovedNote = void (*)();
void note_unremoved_output_with(UnremovedNote note);

}  // namespace torvik::app::platform

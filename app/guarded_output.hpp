// The output of a run, guarded: a build trusts a file that is there and
// newer than its input, so the output's name holds either what it held
// before the run or the run's whole new output, never a part of one (but
// for an output written in place, below), and a run never removes or
// empties a file that it did not write. What it guarantees:
// - a regular output is written under a private name in the folder of the
//   final file (the folder that symbolic links lead to, so that a link
//   keeps pointing at the new content): ".torvik-", twelve random
//   lower-case letters and digits, ".tmp". It is made exclusively, another
//   name tried on a collision, and fits any file system's name limit,
//   whatever the output's own name. Only once the run has succeeded, its
//   last text written out, is it renamed over the output's name, in one
//   step: a reader sees the old file or the new one, and of two runs on
//   one name the one that renames last wins, whole;
// - a run that fails, is refused or is stopped removes its private file and
//   nothing else: an existing output keeps its old content, and another
//   run's output is never touched. Other hard links of an existing output
//   keep the old content too;
// - the new file takes the old one's permission bits (set-id bits only
//   where the run may set them), owner and group; ACLs and extended
//   attributes do not carry over. Where the run may not make a file in
//   that folder (no write permission), or cannot give a new one the old
//   owner and group (another user's file, in a sticky folder or not), the
//   output is written in place instead, under its own name, as is known
//   before the first byte is written: a failed or stopped run then empties
//   it and dates it as old as the file system keeps, each where the system
//   lets it, and never removes it. Two runs in place on one name take
//   turns by an advisory lock on the file, which other programs may
//   ignore;
// - an output that is not a regular file (a FIFO, a terminal, a device) is
//   none of this room's: the caller writes it directly, as it is.
// What no program can catch (SIGKILL, TerminateProcess) leaves the private
// file behind, never a part of an output under its name (but for one
// written in place, which it leaves as far as it got). A power cut is
// another matter: the data is not flushed to the disk before the rename,
// so a file system that orders neither may show the new name short.
//
// A process guards one output at a time, from open_output until it is kept
// or discarded; stops from outside (signals on POSIX, console events on
// Windows) find it through process-wide state of the guard's own, and remove
// only the private file, by its name in the folder that the guard holds, or
// empty an output written in place.
// guarded_output_posix.cpp and guarded_output_windows.cpp are its two rooms,
// one per system, over the primitives of platform_files.hpp.
#pragma once

#include "platform_files.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace torvik::app::platform {

/// The name of a private file, from 64 random bits that the system's room
/// draws (std::random_device, which first asks the processor what it can
/// do, costs more in a virtual machine than writing a small output):
/// ".torvik-", twelve lower-case letters and digits, ".tmp". Hidden, and
/// made of nothing that a file system could read otherwise; 24 bytes,
/// whatever the output's own name.
inline std::string private_file_name(std::uint64_t random_bits)
{
    constexpr char LETTERS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr unsigned RADIX = sizeof LETTERS - 1;
    std::string name = ".torvik-";
    for (int i = 0; i < 12; ++i) {
        name += LETTERS[random_bits % RADIX];
        random_bits /= RADIX;
    }
    return name + ".tmp";
}

/// What is under the output's name when the run opens it.
struct OpenedOutput {
    FileHandle file = NO_FILE;   // the file there, opened for writing and left as it is; NO_FILE where
                                 // there is none, or it may not be written
    bool missing = false;        // nothing under the name (a symbolic link leading nowhere counts):
                                 // guard_output makes the file; `file` is NO_FILE
    bool regular = false;        // `file` is a regular file: written by way of guard_output
    bool awaits_reader = false;  // a FIFO that no one reads yet (POSIX): `file` is NO_FILE, and
                                 // open_awaited_reader opens it once writing begins
};

/// Opens what `path` names for writing, without waiting and without
/// changing it, so that the caller can judge it before a byte is lost: the
/// input by another name, a standard stream, a FIFO or a device, a file the
/// run may not write (NO_FILE, and neither `missing` nor `awaits_reader`).
/// A regular or missing output becomes the one this room guards: it holds
/// it until guard_output, or until discard_guarded lets go of it unwritten.
OpenedOutput open_output(const std::filesystem::path& path);

/// Every check on the output that open_output found, regular or missing,
/// has passed: makes the private file that the run writes, or where there
/// can be none or it may not replace the name, takes the existing file in
/// place, locked. The file that the data goes to; NO_FILE, with nothing
/// made, where a missing output can be made in no way.
FileHandle guard_output();

/// Opens the FIFO that open_output found without a reader, waiting until a
/// reader comes. NO_FILE if it cannot be opened, or is no longer a FIFO.
FileHandle open_awaited_reader(const std::filesystem::path& path);

/// Writing is about to begin on the guarded output: one written in place
/// is emptied first (a private file is empty already). False if it cannot
/// be emptied.
bool begin_writing_guarded();

/// Every byte is written: the data is handed to the system for good (a
/// private file is closed, as only a close reports some late failures, on
/// network file systems). False if the system reports a failure.
bool finish_guarded();

/// The run has succeeded, every text of it written out: the private file
/// is renamed over the output's name, and the guard is let go of. False if
/// the output could not take the name: the guard is then let go of by
/// discard_guarded, which removes the private file and says what the name
/// holds (as it was, or on Windows, where another program that held the
/// name kept the rename from happening and the run began to copy the
/// output into it in place, what a failure in place leaves).
bool keep_guarded();

/// What a failed or stopped run left under the output's name.
enum class Discarded {
    Untouched,     // what was there before, or nothing: only a private file, if any, was removed
    LeftInPlace,   // written in place, and not removed: emptied and dated as old as the file system
                   // keeps, each where the system allowed it
};

/// The run has failed, or the output turned out not to be the run's to
/// write: the private file is removed, an output that writing in place had
/// begun on is emptied and dated, and the guard is let go of. Keeping and
/// discarding share one release.
Discarded discard_guarded();

/// What a stop from outside calls when it leaves an output written in
/// place, just before the process ends. On POSIX it is called from the
/// signal handler, so it may use async-signal-safe calls alone, and must
/// not wait for a full pipe or a stopped terminal.
using UnremovedNote = void (*)();
void note_unremoved_output_with(UnremovedNote note);

}  // namespace torvik::app::platform

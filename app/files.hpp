// The tool's two open files, adapted to the codec's byte source and sink.
//
// They keep the promise that a run makes about the user's files, because a
// build trusts any output that is there and newer than its input:
// - the input is only ever read;
// - an existing output keeps what it holds until every check has passed
//   and writing begins, so a refused run leaves it as it was;
// - a run that fails or is stopped leaves no output that it made or began
//   to write: such a file is removed, whether the run was refused, failed
//   to read or write, ran out of memory, met any other exception, or was
//   stopped from outside (only what no program can catch, such as SIGKILL
//   or a power cut, is beyond it);
// - nothing but a regular file is ever emptied or removed: a device, a
//   pipe, a terminal or the run's own standard output is written as it is.
//
// An output that is the very file of the run's standard output or standard
// error (`/dev/stdout`, or the name of the file that it is redirected to)
// is written through that stream as the caller gave it, keeping its
// position, append mode or pipe, and the console's texts keep off it.
//
// A failed read or write throws ToolFailure at once; the codec and the
// container layer let it pass and write nothing after it.
#pragma once

#include "guarded_output.hpp"
#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

namespace torvik::app {

class InputFile final : public lzss::ByteSource {
public:
    /// Opens `path` for reading; throws InputNotOpened if it cannot be
    /// opened or is not a regular file.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Throws InputReadFailed when a read fails, rather than let the codec
    /// take the failure for the end of the data.
    std::size_t read(std::span<std::uint8_t> buffer) override;

private:
    friend class OutputFile;  // compares the two open files

    platform::FileHandle handle_;
};

class OutputFile final : public lzss::ByteSink {
public:
    /// Opens `path` for writing, creating it if it does not exist, without
    /// touching what it holds, and without waiting for a pipe's reader: a
    /// FIFO that no one reads yet is opened, waiting for its reader, only
    /// once writing begins. Throws SameFile if it is the input itself, by
    /// whatever name or link, and otherwise OutputNotCreated if it can be
    /// neither opened nor created.
    OutputFile(const std::filesystem::path& path, const InputFile& input);

    /// An output that was not kept is removed if the run made it or began
    /// to write it, and otherwise left as it was.
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The first call with any bytes empties the file first; a call with
    /// none before it writes nothing and begins nothing. Throws
    /// OutputWriteFailed when the bytes do not all arrive, and
    /// OutputNotCreated if a FIFO awaited cannot be opened after all.
    void write(std::span<const std::uint8_t> bytes) override;

    /// Every byte is written; the file holds exactly what was written,
    /// which may be nothing at all. Throws OutputWriteFailed if it cannot
    /// be emptied for a run that wrote nothing, or if the system reports a
    /// failure in storing it. Until keep(), a failure or a stop still
    /// removes it.
    void finish();

    /// The run has succeeded: the output stays.
    void keep();

    /// The run has failed: the output is let go of as the destructor does,
    /// now. True if it was due to be removed but its name could not be,
    /// and it was left empty instead.
    bool discard();

    /// The standard streams that the output is, whose texts must keep off
    /// the data: the data goes through standard output if it is one of
    /// them, and through standard error otherwise.
    StandardStreams standard_streams() const { return standard_streams_; }

private:
    void begin_writing();
    /// What the destructor does: the output is removed if it is due, and
    /// closed unless it is a standard stream.
    platform::Discarded let_go();

    platform::FileHandle handle_ = platform::NO_FILE;
    std::filesystem::path awaited_;  // a FIFO to open once writing begins, or empty
    bool guarded_ = false;   // a regular file, guarded by the platform layer
    StandardStreams standard_streams_;  // written through one of them instead
    bool writing_ = false;   // writing has begun: the former contents are gone
    bool finished_ = false;  // finish() has handed every byte to the system
    bool kept_ = false;      // the run has succeeded
};

/// What a stop from outside calls when it leaves the output empty because
/// its name could not be removed: from a signal handler on POSIX, so it
/// must use async-signal-safe calls alone.
void note_unremoved_output_with(platform::UnremovedNote note);

}  // namespace torvik::app

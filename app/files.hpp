// The tool's two open files, adapted to the codec's byte source and sink.
//
// They keep the promise that a run makes about the user's files, because a
// build trusts any output that is there and newer than its input:
// - the input is only ever read;
// - the output's name shows what it held before the run until the run has
//   succeeded, every text of it written out, and then the whole new output
//   (guarded_output.hpp says how, and where a file is written in place
//   instead); a run that is refused, fails to read or write, runs out of
//   memory, meets any other exception, or is stopped from outside leaves
//   the name as it was (only what no program can catch, such as SIGKILL
//   or a power cut, is beyond it);
// - nothing but a regular file is guarded: a device, a pipe, a terminal or
//   the run's own standard output is written as it is.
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
    /// Opens `path` for writing without touching what it holds, and
    /// without waiting for a pipe's reader: a FIFO that no one reads yet is
    /// opened, waiting for its reader, only once writing begins. Throws
    /// SameFile if it is the input itself, by whatever name or link, and
    /// otherwise OutputNotCreated if it may not be written or no file can
    /// be made for it.
    OutputFile(const std::filesystem::path& path, const InputFile& input);

    /// An output that was not kept is let go of as discard() does.
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The first call with any bytes begins writing (a file written in
    /// place is emptied first); a call with none before it writes nothing
    /// and begins nothing. Throws
    /// OutputWriteFailed when the bytes do not all arrive, and
    /// OutputNotCreated if a FIFO awaited cannot be opened after all.
    void write(std::span<const std::uint8_t> bytes) override;

    /// Every byte is written; the file holds exactly what was written,
    /// which may be nothing at all. Throws OutputWriteFailed if it cannot
    /// be emptied for a run that wrote nothing, or if the system reports a
    /// failure in storing it. Until keep(), the name still holds what it
    /// held before.
    void finish();

    /// The run has succeeded and every text of it is written out: the new
    /// output takes the name. Throws OutputNotCreated if the name cannot be
    /// replaced, which then holds what it held before.
    void keep();

    /// The run has failed: the output is let go of, now, leaving the name
    /// as it was. True if the output was written in place, so that the
    /// name holds a file that the run began to write (emptied where the
    /// system allowed).
    bool discard();

    /// The standard streams that the output is, whose texts must keep off
    /// the data: the data goes through standard output if it is one of
    /// them, and through standard error otherwise.
    StandardStreams standard_streams() const { return standard_streams_; }

private:
    void begin_writing();

    platform::FileHandle handle_ = platform::NO_FILE;
    std::filesystem::path awaited_;  // a FIFO to open once writing begins, or empty
    bool guarded_ = false;   // a regular file, or one to be made: guarded by the platform layer until let go of
    StandardStreams standard_streams_;  // written through one of them instead
    bool writing_ = false;   // writing has begun
    bool finished_ = false;  // finish() has handed every byte to the system, and closed what is not guarded
};

/// What a stop from outside calls when it leaves an output that was
/// written in place: from a signal handler on POSIX, so it must use
/// async-signal-safe calls alone and never wait.
void note_unremoved_output_with(platform::UnremovedNote note);

}  // namespace torvik::app

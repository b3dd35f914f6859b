// The tool's two open files, adapted to the codec's byte source and sink.
//
// They keep the promise that a run makes about the user's files: the input
// is only ever read; an existing output keeps what it holds until every
// check has passed and writing begins, so a refused run leaves it as it was;
// and once writing has begun the output is either complete or empty, never
// partial, whether the run fails, is cut short by an exception or is
// interrupted from outside (see platform::prepare_for_interruptions; only
// what no program can catch, such as SIGKILL or a power cut, is beyond it).
//
// A failed read or write throws ToolFailure at once; the codec and the
// container layer let it pass and write nothing after it.
#pragma once

#include "platform_files.hpp"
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

    platform::FileHandle handle() const { return handle_; }

private:
    platform::FileHandle handle_;
};

class OutputFile final : public lzss::ByteSink {
public:
    /// Opens `path` for writing, creating it if it does not exist, without
    /// touching what it holds. Throws SameFile if it is the input itself,
    /// by whatever name or link, and otherwise OutputNotCreated if it can
    /// be neither opened nor created.
    OutputFile(const std::filesystem::path& path, const InputFile& input);

    /// A file that writing began on and that was not closed by close() is
    /// emptied: a run that ends early leaves no partial output behind.
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The first call, even with no bytes, empties the file first. Throws
    /// OutputWriteFailed when the bytes do not all arrive.
    void write(std::span<const std::uint8_t> bytes) override;

    /// Ends a successful run: the file holds exactly what was written,
    /// which may be nothing at all, and is closed. Throws OutputWriteFailed
    /// if it cannot be emptied for a run that wrote nothing, or if the
    /// system reports a failure in closing it.
    void close();

private:
    /// Empties the file, from which point an interruption empties it too.
    void begin_writing();

    platform::FileHandle handle_;
    bool regular_ = false;  // a regular file; a device is written as it is and never emptied
    bool writing_ = false;  // writing has begun: the former contents are gone
};

}  // namespace torvik::app

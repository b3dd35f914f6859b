// The tool's two open files, as binary C streams.
//
// Both are adapted to the codec's byte source and sink. They remember a
// failed read or write instead of acting on it, so that a failure can be
// told apart from the end of the data once coding is over.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace torvik::app {

namespace detail {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace detail

class InputFile final : public lzss::ByteSource {
public:
    /// Opens `path` for binary reading; false if it cannot be opened.
    bool open(const char* path);

    /// Takes over a stream already open for binary reading.
    void adopt(std::FILE* stream) { file_.reset(stream); }

    std::size_t read(std::span<std::uint8_t> buffer) override;

    bool read_failed() const { return read_failed_; }
    std::FILE* stream() const { return file_.get(); }
    void close() { file_.reset(); }

private:
    detail::FileHandle file_;
    bool read_failed_ = false;  // a read ended in an error, not at the end
};

class OutputFile final : public lzss::ByteSink {
public:
    /// Creates `path`, or truncates it, for binary writing; false on failure.
    bool open(const char* path);

    /// Takes over a stream already open for binary writing, which has no
    /// path to truncate afterwards.
    void adopt(std::FILE* stream) { file_.reset(stream); }

    void write(std::span<const std::uint8_t> bytes) override;

    /// Writes out what is buffered and closes; false if that or any earlier
    /// write failed.
    bool close();

    /// Closes the file, whatever state it is in, and truncates it to
    /// nothing, so that a failed run leaves no partial output behind. A
    /// device stays as it is.
    void discard();

    bool write_failed() const { return write_failed_; }
    std::FILE* stream() const { return file_.get(); }

private:
    detail::FileHandle file_;
    std::string path_;  // as opened, for discard(); empty for an adopted stream
    bool write_failed_ = false;  // some write did not reach the file
};

/// Closes both files after a conversion, input first, and makes sure that
/// nothing was lost on the way: the codec takes a failed read for the end
/// of the data and does not see failed writes, so both are caught here.
/// Throws InputReadFailed or OutputWriteFailed, leaving the output
/// emptied, rather than let a damaged file pass for a good one.
void finish_files(InputFile& input, OutputFile& output);

}  // namespace torvik::app

// Where the codec's bytes come from and go to.
//
// The codec reads and writes through these two small interfaces so that it
// knows nothing of files: the NOLT library and the tool adapt their inputs
// and outputs to them, and so can any program. Both move blocks, not single
// bytes, so one virtual call serves many bytes.
//
// Either may throw to stop a run: the codec lets the exception pass to its
// caller unchanged, and once a callback has thrown, the run reads, writes
// and reports nothing more.
//
// A source whose read reports more bytes than its buffer holds is broken,
// and nothing it says can be trusted: the codec and the containers ask every
// source through read_checked, which throws std::length_error then, and the
// run reads, writes and reports nothing more, as after any other throw.
#pragma once

#include "torvik/export.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace torvik::lzss {

class TORVIK_LZSS_API ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Fills the front of `buffer` and returns how many bytes it stored;
    /// 0 means the data has ended (or can no longer be read). Once it has
    /// returned 0 it is not asked again.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

/// source.read(buffer), held to its promise: throws std::length_error if it
/// reports more bytes than `buffer` holds, before any of them is used.
inline std::size_t read_checked(ByteSource& source, std::span<std::uint8_t> buffer)
{
    const std::size_t count = source.read(buffer);
    if (count > buffer.size()) {
        throw std::length_error("a ByteSource reported more bytes than its buffer holds");
    }
    return count;
}

/// Reads from `source` until `buffer` is full or the source has ended, and
/// returns how many bytes it stored: fewer than buffer.size() only when the
/// source has ended, which it must then not be asked again. Throws as
/// read_checked does.
inline std::size_t read_until_full(ByteSource& source, std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t got = read_checked(source, buffer.subspan(filled));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

/// The bytes of a buffer in memory, which must outlive it, handed out from
/// the first to the last.
class TORVIK_LZSS_API SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> data) : rest_(data) {}

    std::size_t read(std::span<std::uint8_t> buffer) override;

    /// The bytes not yet handed out.
    std::span<const std::uint8_t> rest() const { return rest_; }

private:
    std::span<const std::uint8_t> rest_;  // bytes not yet handed out
};

class TORVIK_LZSS_API ByteSink {
public:
    virtual ~ByteSink() = default;

    /// Takes all of `bytes`, in order.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace torvik::lzss

// Where the codec's bytes come from and go to.
//
// The codec reads and writes through these two small interfaces so that it
// knows nothing of files: the front end adapts its open files to them, tests
// and library users adapt memory. Both move blocks, not single bytes, so one
// virtual call serves many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Fills the front of `buffer` and returns how many bytes it stored;
    /// 0 means the data has ended (or can no longer be read). Once it has
    /// returned 0 it is not asked again.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;

    /// Takes all of `bytes`, in order.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

/// Reads from a caller's buffer, which must outlive it.
class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> data) : rest_(data) {}

    std::size_t read(std::span<std::uint8_t> buffer) override;

private:
    std::span<const std::uint8_t> rest_;  // bytes not yet handed out
};

/// Appends to a caller's vector, which must outlive it.
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}

    void write(std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t>& out_;  // grows by every write
};

}  // namespace torvik::lzss

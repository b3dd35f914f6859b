// A ByteSource over memory and a ByteSink into memory, for the in-memory
// forms of the codec's operations.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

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

// A ByteSink into memory, for the in-memory forms of the codec's operations;
// their source, SpanSource, is public (byte_stream.hpp).
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

/// Appends to a caller's vector, which must outlive it.
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}

    void write(std::span<const std::uint8_t> bytes) override;

private:
    std::vector<std::uint8_t>& out_;  // grows by every write
};

}  // namespace torvik::lzss

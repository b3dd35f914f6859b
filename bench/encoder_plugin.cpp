// One build's encoder as a plug-in with a single C entry point, so that
// call_pair.cpp can load two builds into one process and call them in
// turns (bench/compare_calls.sh builds one of these against each build's
// static codec library). Only the public interface is used, so that any
// earlier commit can be measured; the codec's own symbols stay inside the
// plug-in, and the two builds cannot bind to each other's.
#include "torvik/lzss/encoder.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

/// Hands over as much of the input as each read asks for. Its own, rather
/// than the library's memory source, which earlier commits do not have.
class MemorySource final : public torvik::lzss::ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> data) : rest_(data) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        const std::size_t count = std::min(buffer.size(), rest_.size());
        std::memcpy(buffer.data(), rest_.data(), count);
        rest_ = rest_.subspan(count);
        return count;
    }

private:
    std::span<const std::uint8_t> rest_;  // what no read has taken yet
};

/// Into memory that the caller reserved, as the benchmark's sink writes.
class BufferSink final : public torvik::lzss::ByteSink {
public:
    explicit BufferSink(std::uint8_t* out) : out_(out) {}

    void write(std::span<const std::uint8_t> bytes) override
    {
        std::memcpy(out_ + size, bytes.data(), bytes.size());
        size += bytes.size();
    }

    std::size_t size = 0;  // bytes written

private:
    std::uint8_t* out_;  // room for any stream of the input
};

}  // namespace

/// Encodes `size` bytes into `out`, which holds size + (size + 7) / 8 bytes,
/// and returns the stream's length.
extern "C" __attribute__((visibility("default"))) std::size_t torvik_plugin_encode(const std::uint8_t* data,
                                                                                   std::size_t size,
                                                                                   std::uint8_t* out)
{
    MemorySource source(std::span(data, size));
    BufferSink sink(out);
    torvik::lzss::encode_stream(source, sink);
    return sink.size;
}

// Any byte sequence is a token stream: the decoders must end, stay inside
// their buffers, and produce no more than a reference can: 18 bytes from 2.
// The stream decoder and the one into memory must give the same bytes, the
// latter behind bytes already in its vector too, which the stream cannot
// reach.
#include "memory_io.hpp"
#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/format.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    torvik::lzss::SpanSource source(std::span(data, size));
    std::vector<std::uint8_t> expanded;
    torvik::lzss::VectorSink sink(expanded);
    const std::uint64_t produced = torvik::lzss::decode_stream(source, sink);
    // The library's own bound, which sizes the page's and the C callers'
    // buffers, must hold for any bytes at all, as the plain one does.
    if (produced != expanded.size() || produced > 9 * std::uint64_t{size} ||
        produced > torvik::lzss::max_decoded_size(size)) {
        std::abort();
    }
    if (torvik::lzss::decode(std::span(data, size)) != expanded) {
        std::abort();
    }
    std::vector<std::uint8_t> behind(size % 5000, 0xA5);
    torvik::lzss::decode(std::span(data, size), behind);
    if (!std::equal(expanded.begin(), expanded.end(), behind.begin() + static_cast<std::ptrdiff_t>(size % 5000),
                    behind.end())) {
        std::abort();
    }
    return 0;
}

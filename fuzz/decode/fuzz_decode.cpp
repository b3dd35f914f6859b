// Any byte sequence is a token stream: the decoder must end, stay inside its
// buffers, and produce no more than a reference can: 18 bytes from 2.
#include "memory_io.hpp"
#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/format.hpp"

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
    return 0;
}

// The smallest stream of up to 65,536 bytes expands into exactly those
// bytes, and is never larger than the default stream of the same bytes.
#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t LARGEST_INPUT = 65536;
    if (size > LARGEST_INPUT) {
        return -1;  // not worth keeping in the corpus
    }
    const std::span input(data, size);
    const std::vector<std::uint8_t> smallest =
        torvik::lzss::encode(input, torvik::lzss::EncodeOptions{torvik::lzss::Parse::Smallest});
    const std::vector<std::uint8_t> back = torvik::lzss::decode(smallest);
    if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) {
        std::abort();
    }
    if (smallest.size() > torvik::lzss::encode(input).size()) {
        std::abort();
    }
    return 0;
}

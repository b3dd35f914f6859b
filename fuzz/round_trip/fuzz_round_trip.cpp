// Whatever the encoder makes of up to 65,536 bytes, the decoder turns back
// into exactly those bytes.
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
    const std::vector<std::uint8_t> stream = torvik::lzss::encode(input);
    const std::vector<std::uint8_t> back = torvik::lzss::decode(stream);
    if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) {
        std::abort();
    }
    // Eight literals cost nine bytes; nothing costs more.
    if (stream.size() > size + (size + 7) / 8) {
        std::abort();
    }
    return 0;
}

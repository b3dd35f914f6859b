/*
 * Builds test inputs from nothing but sizes, seeds and given bytes, so a rerun sees the same data.
 * The generator lives inside the one call that uses it, so calls share no state. The order of its
 * draws is part of the result: one draw more or less changes the bytes that follow.
 */
#include "test_data.hpp"

#include <algorithm>

namespace torvik::cli_test {

namespace {

/// A small, fixed pseudo-random generator: the same on every platform,
/// unlike the distributions of <random>.
class SplitMix32 {
public:
    explicit SplitMix32(std::uint32_t seed) : state_(seed) {}

    std::uint32_t next()
    {
        state_ += 0x9E3779B9U;
        std::uint32_t z = state_;
        z = (z ^ (z >> 16)) * 0x85EBCA6BU;
        z = (z ^ (z >> 13)) * 0xC2B2AE35U;
        return z ^ (z >> 16);
    }

    /// A number from 0 to bound - 1.
    std::uint32_t below(std::uint32_t bound) { return next() % bound; }

private:
    std::uint32_t state_;
};

}  // namespace

// An odd step shares no factor with 256, so a full block holds each value once. Block 1 has step 3
// and runs 1, 4, 7 and on.
Bytes unrepeating_data(std::size_t size)
{
    Bytes data;
    for (unsigned block = 0; data.size() < size; ++block) {
        const unsigned step = 2 * block + 1;
        for (unsigned t = 0; t < 256 && data.size() < size; ++t) {
            data += static_cast<char>(static_cast<unsigned char>((1 + step * t) & 0xFF));
        }
    }
    return data;
}

Bytes literal_stream(const Bytes& data)
{
    Bytes stream;
    for (std::size_t start = 0; start < data.size(); start += 8) {
        const std::size_t count = std::min<std::size_t>(8, data.size() - start);
        // Eight bytes give 0xFF; a last group of three gives 0x07, its missing items left clear.
        stream += static_cast<char>(static_cast<unsigned char>((1U << count) - 1));
        stream += data.substr(start, count);
    }
    return stream;
}

Bytes mixed_data(std::size_t size, std::uint32_t seed)
{
    SplitMix32 random(seed);
    Bytes data;
    while (data.size() < size) {
        const std::size_t length = 1 + random.below(40);
        switch (random.below(4)) {
        case 0:  // a random stretch
            for (std::size_t i = 0; i < length; ++i) {
                data += static_cast<char>(random.below(256));
            }
            break;
        case 1:  // a run of one byte, often zero
            data.append(length, random.below(2) == 0 ? '\0' : static_cast<char>(random.below(256)));
            break;
        default:  // a copy from up to 5000 bytes back, the source may overlap the copy
            // With nothing to copy yet, the loop draws again; this also keeps the bound below from
            // being zero.
            if (data.empty()) {
                break;
            }
            {
                const std::size_t distance = 1 + random.below(std::min<std::uint32_t>(
                                                     5000, static_cast<std::uint32_t>(data.size())));
                // The size grows with each byte, so the distance holds: distance 1 repeats the
                // last byte.
                for (std::size_t i = 0; i < length; ++i) {
                    data += data[data.size() - distance];
                }
            }
            break;
        }
    }
    // The last piece can overshoot by up to 39 bytes.
    data.resize(size);
    return data;
}

Bytes rebuildable_frbm_file(const Bytes& payload, unsigned file_id)
{
    // Rounds up to units of 16: an empty payload gives 63 / 16 = 3, one byte gives 4.
    const auto paragraphs = static_cast<unsigned>((48 + payload.size() + 15) / 16);
    return frbm_header(paragraphs, file_id, sample_descriptor()) + payload;
}

}  // namespace torvik::cli_test

/*
 * Makes the tests' input data and the literal-only token stream that matches a given input. The
 * random kinds take their bytes from one generator seeded at the start of make_data(), so the
 * number and order of its draws are part of the result: an added, dropped or swapped draw changes
 * the bytes after it. unrepeated_bytes() and literal_stream() use no randomness.
 */
#include "test_data.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace torvik::test {

const char* kind_name(DataKind kind)
{
    switch (kind) {
    case DataKind::Zeros:
        return "Zeros";
    case DataKind::Random:
        return "Random";
    case DataKind::FewSymbols:
        return "FewSymbols";
    case DataKind::Text:
        return "Text";
    case DataKind::Runs:
        return "Runs";
    case DataKind::Periodic:
        return "Periodic";
    case DataKind::Mixed:
        return "Mixed";
    }
    return "Unknown";
}

ByteVector make_data(DataKind kind, std::size_t size, std::uint32_t seed)
{
    // Adding the kind gives two kinds with the same seed different generators; the unsigned
    // product simply wraps at 32 bits.
    Rng rng(seed * 2654435761U + static_cast<std::uint32_t>(kind));
    ByteVector out;
    out.reserve(size);
    switch (kind) {
    case DataKind::Zeros:
        out.assign(size, 0);
        break;
    case DataKind::Random:
        while (out.size() < size) {
            out.push_back(rng.byte());
        }
        break;
    case DataKind::FewSymbols: {
        constexpr std::array<std::uint8_t, 4> symbols{'a', 0x00, 'b', 0xFF};
        // Takes the first 2, 3 or 4 symbols: seed 5 gives 2 + 5 % 3 = 4. Even the smallest choice
        // includes 0x00.
        const std::uint32_t count = 2 + seed % 3;
        while (out.size() < size) {
            out.push_back(symbols[rng.below(count)]);
        }
        break;
    }
    case DataKind::Text: {
        constexpr std::array<std::string_view, 16> words{
            "the",  "window", "match",  "tree",   "byte",  "stream", "NOLT",  "WonderWitch",
            "flag", "group",  "refers", "to",     "a",     "zeroed", "sprite", "of"};
        constexpr std::array<std::string_view, 4> separators{" ", " ", ", ", ".\r\n"};
        while (out.size() < size) {
            const std::string_view word = words[rng.below(static_cast<std::uint32_t>(words.size()))];
            out.insert(out.end(), word.begin(), word.end());
            const std::string_view separator = separators[rng.below(static_cast<std::uint32_t>(separators.size()))];
            out.insert(out.end(), separator.begin(), separator.end());
        }
        // The last word or separator may run past the end, so the surplus is cut off here.
        out.resize(size);
        break;
    }
    case DataKind::Runs:
        while (out.size() < size) {
            const std::uint8_t value = rng.below(4) == 0 ? 0 : rng.byte();
            // The inner draw picks short runs of 1 to 6 bytes or longer ones of 1 to 60, with
            // equal odds.
            const std::size_t run = 1 + rng.below(rng.below(2) == 0 ? 6 : 60);
            out.insert(out.end(), std::min(run, size - out.size()), value);
        }
        break;
    case DataKind::Periodic: {
        const std::size_t period = 5 + rng.below(30);
        for (std::size_t i = 0; i < size; ++i) {
            // Later bytes copy from the output itself, so a bit flipped below carries on into the
            // following periods until another flip changes it.
            out.push_back(i < period ? static_cast<std::uint8_t>(0x61 + rng.below(4)) : out[i - period]);
            if (rng.below(200) == 0) {
                out.back() ^= 1;
            }
        }
        break;
    }
    case DataKind::Mixed:
        while (out.size() < size) {
            const std::size_t length = 1 + rng.below(40);
            switch (rng.below(4)) {
            case 0:  // a random stretch
                for (std::size_t i = 0; i < length; ++i) {
                    out.push_back(rng.byte());
                }
                break;
            case 1:  // a run of one byte, often zero
                out.insert(out.end(), length, rng.below(2) == 0 ? std::uint8_t{0} : rng.byte());
                break;
            default:  // a copy from up to 5000 bytes back, the source may overlap the copy
                // With nothing to copy from yet, this case adds nothing and the outer loop draws
                // again.
                if (!out.empty()) {
                    const std::size_t distance =
                        1 + rng.below(std::min<std::uint32_t>(5000, static_cast<std::uint32_t>(out.size())));
                    // Goes byte by byte because the source may include bytes this loop has just
                    // added: distance 1 and length 5 repeat the last byte five times.
                    for (std::size_t i = 0; i < length; ++i) {
                        out.push_back(out[out.size() - distance]);
                    }
                }
                break;
            }
        }
        out.resize(size);
        break;
    }
    return out;
}

ByteVector unrepeated_bytes(std::size_t size)
{
    if (size > UNREPEATED_MAX) {
        throw std::invalid_argument("unrepeated_bytes: too long");
    }
    ByteVector out;
    out.reserve(size + 1);
    for (std::size_t word = 0; out.size() < size; ++word) {
        // Each high value serves 200 words, with low values 0x01 to 0xC8. The longest input has
        // 11000 words, and the last one, 10999, gives 0xC9 + 54 = 0xFF; a longer input would wrap
        // the high value to 0x00.
        out.push_back(static_cast<std::uint8_t>(0xC9 + word / 200));
        out.push_back(static_cast<std::uint8_t>(0x01 + word % 200));
    }
    out.resize(size);
    return out;
}

ByteVector literal_stream(std::span<const std::uint8_t> data)
{
    ByteVector stream;
    for (std::size_t start = 0; start < data.size(); start += 8) {
        const std::size_t count = std::min<std::size_t>(8, data.size() - start);
        // Sets the lowest count bits: 3 bytes give 0x07 and a full group of 8 gives 0xFF. Empty
        // data never gets here and yields an empty stream.
        stream.push_back(static_cast<std::uint8_t>((1U << count) - 1));
        stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
                      data.begin() + static_cast<std::ptrdiff_t>(start + count));
    }
    return stream;
}

}  // namespace torvik::test

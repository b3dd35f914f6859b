// What the README's C++ example takes as given: frbm_bytes, an FRBM file
// that expansion can give back byte for byte, as its bytes 0-1 are "FR",
// bytes 4-5 its own length in 16-byte units and bytes 6-7 the ID 12 that the
// example packs it with. The runner includes this before the example's
// first line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline const std::vector<std::uint8_t> frbm_bytes = [] {
    constexpr std::size_t HEADER_SIZE = 48;
    constexpr std::size_t PAYLOAD_SIZE = 2000;
    constexpr std::size_t PARAGRAPHS = (HEADER_SIZE + PAYLOAD_SIZE + 15) / 16;
    constexpr std::uint8_t ID = 12;
    std::vector<std::uint8_t> file = {'F', 'R', 'B', 'M', PARAGRAPHS & 0xFF, PARAGRAPHS >> 8, ID, 0};
    for (std::size_t i = file.size(); i < HEADER_SIZE; ++i) {
        file.push_back(static_cast<std::uint8_t>(i));  // the descriptor, kept as it is
    }
    for (std::size_t i = 0; i < PAYLOAD_SIZE; ++i) {
        file.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? i / 7 : i % 5));  // tiles of a kind
    }
    return file;
}();

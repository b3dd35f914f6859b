/*
 * Reads token streams by plain means and compares buffers, as a yardstick for the codec. Both
 * readers walk the same layout: a flag byte, then up to eight items, lowest bit first, a set bit
 * for a literal. They differ at the end of the stream: the decoder returns what it has, while the
 * parser reports an ending that an encoder may not write.
 */
#include "codec_test_support.hpp"

#include "torvik/lzss/format.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace torvik::lzss::test {

std::string first_difference(std::span<const std::uint8_t> expected,
                             std::span<const std::uint8_t> actual)
{
    // Stops at the shorter end too, so a buffer that is a prefix of the other differs at its own
    // size: 3 bytes against 5 gives offset 3, with no byte values to show.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (mismatch.first == expected.end() && mismatch.second == actual.end()) {
        return {};
    }
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    std::string out = "sizes " + std::to_string(expected.size()) + " expected, " +
                      std::to_string(actual.size()) + " actual; first difference at offset " +
                      std::to_string(offset);
    if (mismatch.first != expected.end() && mismatch.second != actual.end()) {
        out += ": expected " + to_hex(std::span(&*mismatch.first, 1)) + ", actual " +
               to_hex(std::span(&*mismatch.second, 1));
    }
    return out;
}

Bytes decode_item_by_item(std::span<const std::uint8_t> stream)
{
    // Zeroed, because a reference may name positions that nothing has been written to yet.
    std::vector<std::uint8_t> ring(WINDOW_SIZE, 0x00);
    int write_pos = START_POS;
    Bytes out;
    const auto emit = [&](std::uint8_t byte) {
        out.push_back(byte);
        ring[static_cast<std::size_t>(write_pos)] = byte;
        write_pos = (write_pos + 1) & POSITION_MASK;
    };
    std::size_t at = 0;
    while (at < stream.size()) {
        const unsigned flags = stream[at++];
        for (int item = 0; item < 8; ++item) {
            if (((flags >> item) & 1U) != 0) {
                if (at >= stream.size()) {
                    return out;
                }
                emit(stream[at++]);
                continue;
            }
            // A reference needs two bytes; a lone last one gives no data.
            if (at + 1 >= stream.size()) {
                return out;
            }
            // The second byte's high half holds the top four position bits: 0x34 0x12 gives
            // position 0x134 and length 2 + 3 = 5.
            const int position = stream[at] | ((stream[at + 1] & 0xF0) << 4);
            const int length = (stream[at + 1] & 0x0F) + MIN_MATCH;
            at += 2;
            for (int k = 0; k < length; ++k) {
                // Reads the ring after the previous store, so a reference to the byte just written
                // repeats it. The mask carries a copy past the ring's end to position 0.
                emit(ring[static_cast<std::size_t>((position + k) & POSITION_MASK)]);
            }
        }
    }
    return out;
}

// On a defect, the items read before it stay in the result.
ParsedStream parse_encoder_stream(std::span<const std::uint8_t> stream)
{
    ParsedStream parsed;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t group_offset = at;
        const unsigned flags = stream[at++];
        int item = 0;
        // Ending with the stream leaves in item the number of items present, which the checks
        // below rely on.
        for (; item < 8 && at < stream.size(); ++item) {
            Token token;
            if (((flags >> item) & 1U) != 0) {
                token.is_literal = true;
                token.literal = stream[at++];
            } else {
                if (at + 1 >= stream.size()) {
                    parsed.defect = "reference cut after its first byte at offset " + std::to_string(at);
                    return parsed;
                }
                token.position = stream[at] | ((stream[at + 1] & 0xF0) << 4);
                token.length = (stream[at + 1] & 0x0F) + 3;
                at += 2;
            }
            parsed.tokens.push_back(token);
        }
        if (item == 0) {
            parsed.defect = "flag byte without items at offset " + std::to_string(group_offset);
            return parsed;
        }
        // Only the last group can be short. With three items, 0x07 passes, but 0x0F leaves 1 after
        // the shift and is a defect.
        if (item < 8 && (flags >> item) != 0) {
            parsed.defect = "flag bits of missing items are set in the last group, flag byte " +
                            to_hex(std::span(&stream[group_offset], 1));
            return parsed;
        }
    }
    return parsed;
}

}  // namespace torvik::lzss::test

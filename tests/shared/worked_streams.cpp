#include "worked_streams.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace torvik::test {

namespace {

ByteVector repeated(std::string_view text, std::size_t times)
{
    // Filled in place, not inserted text by text: GCC 12 takes such inserts
    // into a growing vector, inlined on s390x, for writes past its end
    // (-Wstringop-overflow, -Warray-bounds), which they are not.
    ByteVector out(text.size() * times);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(text[i % text.size()]);
    }
    return out;
}

}  // namespace

// Positions and lengths of references are given in decimal in the comments.
// A progress count comes for the first item, after the first fill of up to
// 18 bytes and that item's refill, and then as the input count first passes
// each multiple of 1024.
const std::vector<WorkedStream>& encoder_streams()
{
    static const std::vector<WorkedStream> streams{
        {"SingleByte", bytes("a"), hex("01 61"), {1}, 200},
        {"TwoBytes", bytes("ab"), hex("03 61 62"), {2}, 150},
        {"ThreeBytes", bytes("abc"), hex("07 61 62 63"), {3}, 133},
        {"FourBytes", bytes("abcd"), hex("0F 61 62 63 64"), {4}, 125},
        // Leading zeros refer into the zeroed window: (4060, 3).
        {"ThreeZeros", filled(3, 0x00), hex("00 DC F0"), {3}, 100},
        // (4060, 5).
        {"FiveZeros", filled(5, 0x00), hex("00 DC F2"), {5}, 60},
        // (4060, 18), (4095, 18), (17, 4): after the first, each run of zeros
        // names the position just behind the write position, because a full
        // match replaces the older equal string in its tree. The first item
        // reads 18 bytes behind the first fill of 18.
        {"FortyZeros", filled(40, 0x00), hex("00 DC FF FF FF 11 01"), {36}, 17},
        // (4078, 9) overlaps the bytes it produces.
        {"RepeatedABC", bytes("ABCABCABCABC"), hex("07 41 42 43 EE F6"), {12}, 50},
        // Seven literals and (4078, 4) fill the first group; then a space and
        // (4078, 11), whose copy wraps the write position from 4095 to 0. The
        // first literal reads one byte behind the first fill.
        {"Abracadabra", bytes("abracadabra abracadabra"), hex("7F 61 62 72 61 63 61 64 EE F1 01 20 EE F8"), {19},
         60},
        // (4078, 18), then (4084, 3) for the last three bytes.
        {"RepeatedAbcLong", repeated("abc", 8), hex("07 61 62 63 EE FF F4 F0"), {19}, 33},
        // Both later abc name 4078, the first one, not the nearer 4082: on a
        // tie the node met first in the tree wins. The eighth item closes
        // the group, and no empty group follows.
        {"TieGoesToFirstAbc", bytes("abcXabcYabcZ"), hex("AF 61 62 63 58 EE F0 59 EE F0 5A"), {12}, 91},
        // The same, then a second group holding (4078, 4).
        {"TieThenSecondGroup", bytes("abcXabcYabcZabcX"), hex("AF 61 62 63 58 EE F0 59 EE F0 5A 00 EE F1"), {16},
         87},
        // No three bytes repeat, none is zero: literals only, 18 in, 21 out;
        // the first refill meets the end of the input at once.
        {"EighteenLiterals", bytes("WonderWitch NOLT!?"),
         join({hex("FF"), bytes("WonderWi"), hex("FF"), bytes("tch NOLT"), hex("03"), bytes("!?")}), {18}, 116},
        {"EighteenLetters", bytes("ABCDEFGHIJKLMNOPQR"),
         join({hex("FF"), bytes("ABCDEFGH"), hex("FF"), bytes("IJKLMNOP"), hex("03"), bytes("QR")}), {18}, 116},
    };
    return streams;
}

const std::vector<WorkedStream>& decoder_only_streams()
{
    static const std::vector<WorkedStream> streams{
        {"EmptyStream", {}, {}, {}, 0},
        // The stream ends where the next flag byte would be.
        {"EndsAtFlagByte", bytes("12345678"), join({hex("FF"), bytes("12345678")}), {}, 0},
        // The flag byte announces eight literals; the remaining bits are
        // ignored.
        {"EndsAtLiteral", bytes("A"), hex("FF 41"), {}, 0},
        // A reference cut after its first byte yields nothing.
        {"EndsInsideReference", bytes("A"), hex("01 41 EE"), {}, 0},
        // The ninth item begins with a fresh flag byte: 00 announces a
        // reference (4078, 3), which copies the first three literals.
        {"NinthItemReadsNewFlagByte", bytes("12345678123"), join({hex("FF"), bytes("12345678"), hex("00 EE F0")}), {},
         0},
        // (4078, 3) names the write position itself: each byte is read just
        // before it is overwritten, and nothing has been stored there yet.
        {"PositionAtWritePosition", filled(3, 0x00), hex("00 EE F0"), {}, 0},
        // (4078, 18) one behind the write position repeats the x 18 times.
        {"CopyOneBehind", filled(19, 'x'), hex("01 78 EE FF"), {}, 0},
        // (4094, 4) reads ring positions 4094, 4095, 0 and 1.
        {"SourceWrapsAroundRing", filled(4, 0x00), hex("00 FE F1"), {}, 0},
        // One byte behind the encoder's last item is the first byte of a
        // reference (flag bit 4 is clear) and is dropped.
        {"OneTrailingByte", bytes("ABCABCABCABC"), hex("07 41 42 43 EE F6 99"), {}, 0},
        // Two bytes behind it form (26, 8), a position not written yet.
        {"TwoTrailingBytes", join({bytes("ABCABCABCABC"), filled(8, 0x00)}), hex("07 41 42 43 EE F6 1A 05"), {}, 0},
    };
    return streams;
}

const WorkedStream& worked_stream(std::string_view name)
{
    for (const auto* table : {&encoder_streams(), &decoder_only_streams()}) {
        for (const WorkedStream& stream : *table) {
            if (stream.name == name) {
                return stream;
            }
        }
    }
    throw std::invalid_argument("no worked stream named " + std::string(name));
}

void PrintTo(const WorkedStream& stream, std::ostream* out)
{
    *out << stream.name;
}

}  // namespace torvik::test

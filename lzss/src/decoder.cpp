#include "torvik/lzss/decoder.hpp"

#include "buffered_io.hpp"
#include "torvik/lzss/window.hpp"

namespace torvik::lzss {

std::uint64_t decode_stream(ByteSource& source, ByteSink& sink)
{
    detail::BufferedReader in(source);
    detail::BufferedWriter out(sink);

    // The encoder started from a zeroed window too; references into parts
    // of it that this run has not written yet yield those zeros.
    Window window{};
    int write_pos = START_POS;
    std::uint64_t bytes_out = 0;

    // The flag byte sits in the low eight bits; the 0xFF00 above it counts
    // the items: once it has been shifted out of bit 8, eight items are done
    // and the next item begins with a new flag byte.
    unsigned flags = 0;

    const auto emit = [&](std::uint8_t byte) {
        out.put(byte);
        window[static_cast<std::size_t>(write_pos)] = byte;
        write_pos = (write_pos + 1) & POSITION_MASK;
        ++bytes_out;
    };

    for (;;) {
        flags >>= 1;
        if ((flags & 0x100U) == 0) {
            const int flag_byte = in.get();
            if (flag_byte < 0) {
                break;
            }
            flags = static_cast<unsigned>(flag_byte) | 0xFF00U;
        }

        if ((flags & 1U) != 0) {
            const int literal = in.get();
            if (literal < 0) {
                break;
            }
            emit(static_cast<std::uint8_t>(literal));
            continue;
        }

        const int first = in.get();
        if (first < 0) {
            break;
        }
        const int second = in.get();
        if (second < 0) {
            break;  // a reference cut in half yields nothing
        }
        const int position = first | ((second & 0xF0) << 4);
        const int length = (second & 0x0F) + MIN_MATCH;
        // Byte by byte, each read after the previous store: a source range
        // that reaches the write position repeats what this copy just wrote.
        for (int k = 0; k < length; ++k) {
            emit(window[static_cast<std::size_t>((position + k) & POSITION_MASK)]);
        }
    }

    out.flush();
    return bytes_out;
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream)
{
    std::vector<std::uint8_t> data;
    SpanSource source(stream);
    VectorSink sink(data);
    decode_stream(source, sink);
    return data;
}

}  // namespace torvik::lzss

#include "torvik/lzss/decoder.hpp"

#include "memory_io.hpp"
#include "torvik/lzss/format.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace torvik::lzss {

namespace {

// The decoder keeps no ring of its own. Its output buffer is the window:
// the WINDOW_SIZE bytes before the write position are the ring positions a
// reference can name, oldest first, and the buffer starts with WINDOW_SIZE
// zeros standing for the window's zeroed start. A reference to ring
// position p, met while the write position is at ring position r, copies
// from (r - p) bytes back, or from a full WINDOW_SIZE back when p equals r:
// there the ring still holds the byte written WINDOW_SIZE positions earlier.
//
// Groups are decoded whole while the input holds at least a largest group
// and the output has room for its largest expansion; near the end of the
// input a careful path takes one byte at a time and stops wherever the data
// does. Within a whole group each stretch of literals, a stretch of set flag
// bits, is copied at once, so a group costs one decision per stretch and per
// reference rather than one per item, and copies move whole words, writing
// past their end into bytes that the next item overwrites.

constexpr std::size_t LARGEST_GROUP = 1 + 8 * 2;            // flag byte and eight references
constexpr std::size_t LARGEST_EXPANSION = 8 * MAX_MATCH;     // eight longest references
constexpr std::size_t HISTORY = WINDOW_SIZE;                 // bytes kept behind the write position
constexpr std::size_t OUTPUT_CAPACITY = 64 * 1024;           // written out whenever it fills
constexpr std::size_t INPUT_CAPACITY = 16 * 1024;
// A copy may write up to this many bytes past its end, to move whole words;
// they are overwritten before they count. The same slack behind the input
// lets a stretch of literals be read as a whole word.
constexpr std::size_t COPY_SLACK = 32;

/// Bytes of a whole group by its flag byte: the flag byte, then one for each
/// literal (a set bit) and two for each reference.
constexpr std::array<std::uint8_t, 256> GROUP_BYTES = [] {
    std::array<std::uint8_t, 256> sizes{};
    for (unsigned flags = 0; flags < sizes.size(); ++flags) {
        sizes[flags] = static_cast<std::uint8_t>(1 + 2 * 8 - std::popcount(flags));
    }
    return sizes;
}();

/// Copies the reference `first`, `second` to `to`, whose ring position is
/// `ring` modulo WINDOW_SIZE and behind which lie WINDOW_SIZE bytes of
/// history, and returns its length. Writes up to 21 bytes past that length.
std::size_t copy_reference(std::uint8_t* to, std::size_t ring, std::uint8_t first, std::uint8_t second)
{
    const auto position = static_cast<std::size_t>(first | ((second & 0xF0) << 4));
    const auto length = static_cast<std::size_t>((second & 0x0F) + MIN_MATCH);
    // From 1 to WINDOW_SIZE bytes back: a position equal to the write
    // position names the byte written a whole ring earlier.
    const std::size_t back = ((ring - position - 1) & POSITION_MASK) + 1;
    const std::uint8_t* const from = to - back;
    if (back >= 16) {
        // No overlap within a 16-byte step: the second step reads what the
        // first has written where the copy catches up with itself.
        std::memcpy(to, from, 16);
        std::memcpy(to + 16, from + 16, 2);
    } else if (back >= 8) {
        // The same in 8-byte steps.
        std::memcpy(to, from, 8);
        std::memcpy(to + 8, from + 8, 8);
        std::memcpy(to + 16, from + 16, 8);
    } else if (back == 1) {
        // One byte repeated, as a run gives, spread over a word by a
        // multiplication.
        const std::uint64_t repeated = 0x0101010101010101U * *from;
        std::memcpy(to, &repeated, 8);
        std::memcpy(to + 8, &repeated, 8);
        std::memcpy(to + 16, &repeated, 8);
    } else {
        // The copy reads bytes it has just written: byte by byte, in order.
        for (std::size_t k = 0; k < length; ++k) {
            to[k] = from[k];
        }
    }
    return length;
}

class Decoder {
public:
    Decoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink)
    {
        std::memset(out_.data(), 0, HISTORY);
    }

    std::uint64_t run();

private:
    /// Decodes whole groups while the input holds a largest group and the
    /// output has room for its largest expansion.
    void decode_groups_fast();
    /// Decodes items one byte at a time until the input ends.
    void decode_tail();
    /// Moves unread input to the front and reads more behind it; false once
    /// no more arrives.
    bool refill();
    /// Writes out what is decoded, keeping HISTORY bytes behind.
    void flush_output(bool keep_history);
    /// -1 at the end of the input.
    int next_byte();

    std::size_t input_left() const { return in_end_ - in_next_; }

    ByteSource& source_;
    ByteSink& sink_;

    // Neither buffer is cleared beyond the history, which would cost more
    // than decoding a small stream: a byte that is read before it is
    // written only ever goes into the slack behind the output, which the
    // next item overwrites.
    std::array<std::uint8_t, INPUT_CAPACITY + COPY_SLACK> in_;
    std::size_t in_next_ = 0;  // next unread input byte
    std::size_t in_end_ = 0;   // end of the input read so far
    bool in_ended_ = false;    // the source has reported its end

    // HISTORY zeros first: the window as every run begins.
    std::array<std::uint8_t, HISTORY + OUTPUT_CAPACITY + COPY_SLACK> out_;
    std::size_t out_next_ = HISTORY;  // write position in out_; out_[HISTORY, out_next_) is not yet written out
    std::uint64_t total_out_ = 0;     // bytes written out before out_[HISTORY]
    // Ring position of out_[0] (and so of every index, modulo WINDOW_SIZE):
    // the write position of a run starts at START_POS.
    std::size_t ring_base_ = START_POS - HISTORY;
};

std::uint64_t Decoder::run()
{
    for (;;) {
        if (input_left() < LARGEST_GROUP) {
            refill();
            if (input_left() < LARGEST_GROUP) {
                break;  // the source has ended: the rest goes the careful way
            }
        }
        if (out_next_ + LARGEST_EXPANSION > HISTORY + OUTPUT_CAPACITY) {
            flush_output(true);
        }
        decode_groups_fast();
    }
    decode_tail();
    flush_output(false);
    return total_out_;
}

void Decoder::decode_groups_fast()
{
    // The positions in locals: every byte stored might, for all the compiler
    // knows, change a member.
    const std::uint8_t* in = &in_[in_next_];
    const std::uint8_t* const in_last = &in_[in_end_ - LARGEST_GROUP];
    std::uint8_t* out = &out_[out_next_];
    const std::uint8_t* const out_last = &out_[HISTORY + OUTPUT_CAPACITY - LARGEST_EXPANSION];
    std::size_t ring = ring_base_ + out_next_;
    while (in <= in_last && out <= out_last) {
        // Set bits are literals, from the least significant up.
        const unsigned flags = *in;
        if (flags == 0xFF) {
            // Eight literals, as incompressible data gives.
            std::memcpy(out, in + 1, 8);
            in += 1 + 8;
            out += 8;
            ring += 8;
            continue;
        }
        // Where the next group begins, known from the flag byte alone: the
        // next group need not wait for this one's items.
        const std::uint8_t* const next_group = in + GROUP_BYTES[flags];
        ++in;
        // The references as set bits, and above the eighth item a set bit
        // that ends the group: each stretch of literals ends at a set bit.
        unsigned ends = (~flags & 0xFFU) | 0x100U;
        for (;;) {
            const auto literals = static_cast<unsigned>(std::countr_zero(ends));
            std::memcpy(out, in, 8);
            out += literals;
            ring += literals;
            in += literals;
            ends >>= literals;
            if (ends == 1) {
                break;
            }
            const std::size_t length = copy_reference(out, ring, in[0], in[1]);
            out += length;
            ring += length;
            in += 2;
            ends >>= 1;
        }
        in = next_group;
    }
    in_next_ = static_cast<std::size_t>(in - in_.data());
    out_next_ = static_cast<std::size_t>(out - out_.data());
}

void Decoder::decode_tail()
{
    for (;;) {
        const int flags = next_byte();
        if (flags < 0) {
            return;
        }
        for (int item = 0; item < 8; ++item) {
            if (out_next_ + MAX_MATCH > HISTORY + OUTPUT_CAPACITY) {
                flush_output(true);
            }
            if ((flags >> item) & 1) {
                const int literal = next_byte();
                if (literal < 0) {
                    return;
                }
                out_[out_next_++] = static_cast<std::uint8_t>(literal);
                continue;
            }
            const int first = next_byte();
            if (first < 0) {
                return;
            }
            const int second = next_byte();
            if (second < 0) {
                return;  // a reference cut in half yields nothing
            }
            out_next_ += copy_reference(&out_[out_next_], ring_base_ + out_next_, static_cast<std::uint8_t>(first),
                                        static_cast<std::uint8_t>(second));
        }
    }
}

int Decoder::next_byte()
{
    if (in_next_ == in_end_ && !refill()) {
        return -1;
    }
    return in_[in_next_++];
}

bool Decoder::refill()
{
    const std::size_t left = input_left();
    std::memmove(in_.data(), &in_[in_next_], left);
    in_next_ = 0;
    in_end_ = left;
    while (!in_ended_ && in_end_ < INPUT_CAPACITY) {
        const std::size_t got = read_checked(source_, std::span(in_).first(INPUT_CAPACITY).subspan(in_end_));
        in_ended_ = got == 0;
        in_end_ += got;
    }
    return in_end_ > left;
}

void Decoder::flush_output(bool keep_history)
{
    if (out_next_ > HISTORY) {
        sink_.write(std::span(out_).subspan(HISTORY, out_next_ - HISTORY));
    }
    total_out_ += out_next_ - HISTORY;
    ring_base_ += out_next_ - HISTORY;
    if (keep_history) {
        std::memmove(out_.data(), &out_[out_next_ - HISTORY], HISTORY);
    }
    out_next_ = HISTORY;
}

}  // namespace

std::uint64_t decode_stream(ByteSource& source, ByteSink& sink)
{
    // About 85 KB of buffers: on the heap, not on a caller's thread stack,
    // which may be small. One allocation per run, none while decoding.
    const auto decoder = std::make_unique<Decoder>(source, sink);
    return decoder->run();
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

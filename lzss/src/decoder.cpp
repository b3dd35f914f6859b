#include "torvik/lzss/decoder.hpp"

#include "memory_io.hpp"
#include "torvik/lzss/format.hpp"

#include <array>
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
// does.

constexpr std::size_t LARGEST_GROUP = 1 + 8 * 2;            // flag byte and eight references
constexpr std::size_t LARGEST_EXPANSION = 8 * MAX_MATCH;     // eight longest references
constexpr std::size_t HISTORY = WINDOW_SIZE;                 // bytes kept behind the write position
constexpr std::size_t OUTPUT_CAPACITY = 64 * 1024;           // written out whenever it fills
constexpr std::size_t INPUT_CAPACITY = 16 * 1024;
// A copy may write up to this many bytes past its end, to move whole words;
// they are overwritten before they count.
constexpr std::size_t COPY_SLACK = 16;

class Decoder {
public:
    Decoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink)
    {
        std::memset(out_.data(), 0, HISTORY);
    }

    std::uint64_t run();

private:
    void decode_group_fast();
    /// Decodes items one byte at a time until the input ends.
    void decode_tail();
    void copy_reference(std::uint8_t first, std::uint8_t second);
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

    // Neither buffer is cleared beyond the history: no byte is read before
    // it is written, and clearing them would cost more than decoding a
    // small stream.
    std::array<std::uint8_t, INPUT_CAPACITY> in_;
    std::size_t in_next_ = 0;  // next unread input byte
    std::size_t in_end_ = 0;   // end of the input read so far
    bool in_ended_ = false;    // the source has reported its end

    // HISTORY zeros first: the window as every run begins.
    std::array<std::uint8_t, HISTORY + OUTPUT_CAPACITY + COPY_SLACK> out_;
    std::size_t out_next_ = HISTORY;     // write position in out_
    std::size_t out_flushed_ = HISTORY;  // out_[out_flushed_, out_next_) is not yet written out
    std::uint64_t total_out_ = 0;        // bytes written out before out_flushed_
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
        decode_group_fast();
    }
    decode_tail();
    flush_output(false);
    return total_out_;
}

void Decoder::decode_group_fast()
{
    const std::uint8_t flags = in_[in_next_++];
    if (flags == 0xFF) {
        // Eight literals, as incompressible data gives.
        std::memcpy(&out_[out_next_], &in_[in_next_], 8);
        in_next_ += 8;
        out_next_ += 8;
        return;
    }
    for (int item = 0; item < 8; ++item) {
        if ((flags >> item) & 1U) {
            out_[out_next_++] = in_[in_next_++];
        } else {
            const std::uint8_t first = in_[in_next_];
            const std::uint8_t second = in_[in_next_ + 1];
            in_next_ += 2;
            copy_reference(first, second);
        }
    }
}

void Decoder::copy_reference(std::uint8_t first, std::uint8_t second)
{
    const int position = first | ((second & 0xF0) << 4);
    const auto length = static_cast<std::size_t>((second & 0x0F) + MIN_MATCH);
    const int write_ring_pos = static_cast<int>((START_POS + total_out_ + (out_next_ - HISTORY)) & POSITION_MASK);
    std::size_t back = static_cast<std::size_t>((write_ring_pos - position) & POSITION_MASK);
    if (back == 0) {
        back = WINDOW_SIZE;
    }
    const std::uint8_t* from = &out_[out_next_ - back];
    std::uint8_t* to = &out_[out_next_];
    if (back >= COPY_SLACK) {
        // No overlap within a 16-byte step: copy whole blocks.
        std::memcpy(to, from, 16);
        if (length > 16) {
            std::memcpy(to + 16, from + 16, 2);
        }
    } else if (back == 1) {
        // One byte repeated, as a run gives.
        std::memset(to, *from, MAX_MATCH);
    } else {
        // The copy reads bytes it has just written: byte by byte, in order.
        for (std::size_t k = 0; k < length; ++k) {
            to[k] = from[k];
        }
    }
    out_next_ += length;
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
            copy_reference(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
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
    while (!in_ended_ && in_end_ < in_.size()) {
        const std::size_t got = source_.read(std::span(in_).subspan(in_end_));
        in_ended_ = got == 0;
        in_end_ += got;
    }
    return in_end_ > left;
}

void Decoder::flush_output(bool keep_history)
{
    if (out_next_ > out_flushed_) {
        sink_.write(std::span(out_).subspan(out_flushed_, out_next_ - out_flushed_));
    }
    total_out_ += out_next_ - HISTORY;
    if (keep_history) {
        std::memmove(out_.data(), &out_[out_next_ - HISTORY], HISTORY);
    }
    out_next_ = HISTORY;
    out_flushed_ = HISTORY;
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

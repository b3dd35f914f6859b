#include "torvik/lzss/decoder.hpp"

#include "torvik/lzss/format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace torvik::lzss {

namespace {

// The decoder keeps no ring. Its output is the window: the WINDOW_SIZE
// bytes before the write position are the ring positions a reference can
// name, oldest first, and in front of the first byte of a run stand
// WINDOW_SIZE zeros, the window's zeroed start. A reference to ring
// position p, met while the write position is at ring position r, copies
// from (r - p) bytes back, or from a full WINDOW_SIZE back when p equals r:
// there the ring still holds the byte written WINDOW_SIZE positions earlier.
// So a reference to a position not yet written, the one being written
// among them, reads the zeros or the bytes of a ring ago, as a ring would.
//
// Two decoders share that way of decoding. The stream decoder writes into a
// buffer of its own, hands it to the sink whenever it fills and keeps the
// last WINDOW_SIZE bytes in front. The in-memory one decodes its first
// WINDOW_SIZE bytes behind a buffer of zeros and everything after them
// straight into the caller's vector, where the history is the output itself.
//
// Groups are decoded whole while the input holds at least a largest group
// and the output has room for its largest expansion; near the end of the
// input a careful path takes one byte at a time and stops wherever the data
// does. Within a whole group each stretch of literals, a stretch of set flag
// bits, is copied at once, so a group costs one decision per stretch and per
// reference rather than one per item, and copies move whole words, writing
// past their end into bytes that the next item overwrites.
//
// The copies are std::copy_n of a fixed length, not calls of memcpy: a
// build with _FORTIFY_SOURCE routes every memcpy through a checking
// wrapper, which the compiler then weighs differently, laying the reference
// copies out worse, although every length here is known and there is
// nothing to check. (Copying through a local array instead is worse still:
// GCC may assemble the array byte by byte.)

constexpr std::size_t LARGEST_GROUP = 1 + 8 * 2;         // flag byte and eight references
constexpr std::size_t LARGEST_EXPANSION = 8 * MAX_MATCH;  // eight longest references
constexpr std::size_t HISTORY = WINDOW_SIZE;              // bytes kept behind the write position
constexpr std::size_t OUTPUT_CAPACITY = 64 * 1024;        // the stream decoder writes out whenever it fills
constexpr std::size_t INPUT_CAPACITY = 16 * 1024;
// A copy may write up to this many bytes past its end, to move whole words;
// they are overwritten before they count. A stretch of literals is read as
// a whole word too, up to 6 bytes past the end of a largest group.
constexpr std::size_t COPY_SLACK = 32;
constexpr std::size_t READ_SLACK = 8;

/// Bytes of a whole group by its flag byte: the flag byte, then one for each
/// literal (a set bit) and two for each reference.
constexpr std::array<std::uint8_t, 256> GROUP_BYTES = [] {
    std::array<std::uint8_t, 256> sizes{};
    for (unsigned flags = 0; flags < sizes.size(); ++flags) {
        sizes[flags] = static_cast<std::uint8_t>(1 + 2 * 8 - std::popcount(flags));
    }
    return sizes;
}();

/// The stretches of literals of a whole group by its flag byte, one before
/// each reference and one after the last: four bits each, from the lowest,
/// each the stretch's length plus one, so that the bits run out with the
/// last stretch. The decoder reads these rather than counting flag bits as
/// it goes. A count of trailing zero bits (bsf, on the processors that
/// lack tzcnt) also waits on the register it writes to, which Clang left
/// holding the last reference's bytes: every stretch waited for the copy
/// before it, and decoding text took two and a half times as long.
constexpr std::array<std::uint64_t, 256> STRETCHES = [] {
    std::array<std::uint64_t, 256> all{};
    for (unsigned flags = 0; flags < all.size(); ++flags) {
        std::uint64_t stretches = 0;
        unsigned shift = 0;
        unsigned literals = 0;
        for (unsigned item = 0; item < 8; ++item) {
            if ((flags >> item) & 1) {
                ++literals;
                continue;
            }
            stretches |= std::uint64_t{literals + 1} << shift;
            shift += 4;
            literals = 0;
        }
        all[flags] = stretches | (std::uint64_t{literals + 1} << shift);
    }
    return all;
}();

/// Copies `Count` bytes, `to` at or behind the last byte copied: one load
/// and one store of each word, the count being known.
template <std::size_t Count>
void copy_ahead(std::uint8_t* to, const std::uint8_t* from)
{
    std::copy_n(from, Count, to);
}

/// A reference as the decoder uses it: how far back its copy starts, from
/// 1 to WINDOW_SIZE bytes, and its length.
struct Reference {
    std::size_t back;
    std::size_t length;
};

/// Copies `reference` to `to` one byte at a time, in order, writing nothing
/// past its length: where the copy overlaps itself it reads bytes that it
/// has just written.
void copy_by_byte(std::uint8_t* to, Reference reference)
{
    const std::uint8_t* const from = to - reference.back;
    for (std::size_t k = 0; k < reference.length; ++k) {
        to[k] = from[k];
    }
}

/// The reference `first`, `second` met at ring position `ring` (modulo
/// WINDOW_SIZE).
Reference read_reference(std::size_t ring, std::uint8_t first, std::uint8_t second)
{
    const auto position = static_cast<std::size_t>(first | ((second & 0xF0) << 4));
    // A position equal to the write position names the byte written a
    // whole ring earlier.
    return {((ring - position - 1) & POSITION_MASK) + 1, static_cast<std::size_t>((second & 0x0F) + MIN_MATCH)};
}

/// Copies `reference` to `to`, behind which lie WINDOW_SIZE bytes of
/// history, in whole words. Writes up to 21 bytes past its length.
void copy_reference(std::uint8_t* to, Reference reference)
{
    const std::uint8_t* const from = to - reference.back;
    if (reference.back >= 16) {
        // No overlap within a 16-byte step: the second step reads what the
        // first has written where the copy catches up with itself.
        copy_ahead<16>(to, from);
        copy_ahead<2>(to + 16, from + 16);
    } else if (reference.back >= 8) {
        // The same in 8-byte steps.
        copy_ahead<8>(to, from);
        copy_ahead<8>(to + 8, from + 8);
        copy_ahead<8>(to + 16, from + 16);
    } else if (reference.back == 1) {
        // One byte repeated, as a run gives, spread over a word by a
        // multiplication and copied as the word's bytes.
        const std::uint64_t repeated = 0x0101010101010101U * *from;
        const auto* const bytes = reinterpret_cast<const unsigned char*>(&repeated);
        copy_ahead<8>(to, bytes);
        copy_ahead<8>(to + 8, bytes);
        copy_ahead<8>(to + 16, bytes);
    } else {
        copy_by_byte(to, reference);
    }
}

/// Where a decoder stands: the next input byte, the write position and the
/// write position's ring position (modulo WINDOW_SIZE).
struct Cursor {
    const std::uint8_t* in;
    std::uint8_t* out;
    std::size_t ring;
};

/// How far decode_groups has come: the next input byte and the write
/// position. Two pointers come back in registers; a whole cursor, passed in
/// and given back by value, went through the stack both ways, which cost a
/// stream that is decoded in a call or two about 20 ns.
struct Reached {
    const std::uint8_t* in;
    std::uint8_t* out;
};

/// Decodes whole groups while the group at `in` begins at or before
/// `in_last` and the output is at or before `out_last`, writing at `out`,
/// whose ring position is `ring`. The caller keeps LARGEST_GROUP +
/// READ_SLACK bytes readable from `in_last` and LARGEST_EXPANSION +
/// COPY_SLACK writable from `out_last`.
Reached decode_groups(const std::uint8_t* in, std::uint8_t* out, std::size_t ring, const std::uint8_t* in_last,
                      const std::uint8_t* out_last)
{
    // The positions are locals: every byte stored might, for all the
    // compiler knows, change a position kept in memory. The ring position
    // moves with the write position, so it is found from the write
    // position's address and their difference, not stepped on every item.
    const std::size_t ring_offset = ring - reinterpret_cast<std::uintptr_t>(out);
    while (in <= in_last && out <= out_last) {
        // Set bits are literals, from the least significant up.
        const unsigned flags = *in;
        if (flags == 0xFF) {
            // Eight literals, as incompressible data gives, and so in long
            // stretches: the groups after this one go two at a time while
            // both are whole and eight literals. (One at a time, such a
            // stretch ran as slowly as the loop's branches let it, and how
            // slowly depended on where the linker happened to put them.)
            copy_ahead<8>(out, in + 1);
            in += 1 + 8;
            out += 8;
            while (in + 9 <= in_last && out <= out_last && (in[0] & in[9]) == 0xFF) {
                copy_ahead<8>(out, in + 1);
                copy_ahead<8>(out + 8, in + 10);
                in += 2 * (1 + 8);
                out += 16;
            }
            continue;
        }
        if (flags == 0) {
            // Eight references, as runs and repeats give, without the
            // stretches' bookkeeping, which cost such groups a tenth of
            // their speed.
            ++in;
            for (int item = 0; item < 8; ++item) {
                const Reference reference =
                    read_reference(ring_offset + reinterpret_cast<std::uintptr_t>(out), in[0], in[1]);
                copy_reference(out, reference);
                out += reference.length;
                in += 2;
            }
            continue;
        }
        // Where the next group begins, known from the flag byte alone: the
        // next group need not wait for this one's items.
        const std::uint8_t* const next_group = in + GROUP_BYTES[flags];
        ++in;
        std::uint64_t stretches = STRETCHES[flags];
        for (;;) {
            const auto literals = static_cast<std::size_t>(stretches & 0xF) - 1;
            copy_ahead<8>(out, in);
            out += literals;
            in += literals;
            stretches >>= 4;
            if (stretches == 0) {
                break;
            }
            const Reference reference =
                read_reference(ring_offset + reinterpret_cast<std::uintptr_t>(out), in[0], in[1]);
            copy_reference(out, reference);
            out += reference.length;
            in += 2;
        }
        in = next_group;
    }
    return {in, out};
}

/// decode_groups from the cursor `at`: the cursor where it stops.
Cursor decode_groups(Cursor at, const std::uint8_t* in_last, const std::uint8_t* out_last)
{
    const Reached reached = decode_groups(at.in, at.out, at.ring, in_last, out_last);
    return {reached.in, reached.out, at.ring + static_cast<std::size_t>(reached.out - at.out)};
}

/// Decodes items one byte at a time until `next_byte` reports the end of the
/// input (-1), writing at `out` with ring position `ring`. Before each item
/// `make_room(out)` returns the write position, moved if it must be, with
/// MAX_MATCH + COPY_SLACK bytes writable there. Returns the final write
/// position.
template <typename NextByte, typename MakeRoom>
std::uint8_t* decode_items(NextByte next_byte, MakeRoom make_room, std::uint8_t* out, std::size_t ring)
{
    for (;;) {
        const int flags = next_byte();
        if (flags < 0) {
            return out;
        }
        for (int item = 0; item < 8; ++item) {
            out = make_room(out);
            if ((flags >> item) & 1) {
                const int literal = next_byte();
                if (literal < 0) {
                    return out;
                }
                *out++ = static_cast<std::uint8_t>(literal);
                ++ring;
                continue;
            }
            const int first = next_byte();
            if (first < 0) {
                return out;
            }
            const int second = next_byte();
            if (second < 0) {
                return out;  // a reference cut in half yields nothing
            }
            const Reference reference =
                read_reference(ring, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second));
            copy_reference(out, reference);
            out += reference.length;
            ring += reference.length;
        }
    }
}

class StreamDecoder {
public:
    StreamDecoder(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink)
    {
        std::fill_n(out_.begin(), HISTORY, std::uint8_t{0});
    }

    std::uint64_t run();

private:
    /// Moves unread input to the front and reads more behind it; false once
    /// no more arrives.
    bool refill();
    /// Writes out what is decoded up to `out`, keeping HISTORY bytes in
    /// front, and returns the write position, HISTORY.
    std::uint8_t* flush_output(std::uint8_t* out, bool keep_history);
    std::uint8_t* history_end() { return &out_[HISTORY]; }

    std::size_t input_left() const { return in_end_ - in_next_; }

    ByteSource& source_;
    ByteSink& sink_;

    // Neither buffer is cleared beyond the history, which would cost more
    // than decoding a small stream: a byte that is read before it is
    // written only ever goes into the slack behind the output, which the
    // next item overwrites.
    std::array<std::uint8_t, INPUT_CAPACITY + READ_SLACK> in_;
    std::size_t in_next_ = 0;  // next unread input byte
    std::size_t in_end_ = 0;   // end of the input read so far
    bool in_ended_ = false;    // the source has reported its end

    // HISTORY zeros first: the window as every run begins.
    std::array<std::uint8_t, HISTORY + OUTPUT_CAPACITY + COPY_SLACK> out_;
    std::uint64_t total_out_ = 0;  // bytes written out before out_[HISTORY]
};

std::uint64_t StreamDecoder::run()
{
    // The write position of a run starts at START_POS.
    Cursor at{nullptr, history_end(), START_POS};
    const std::uint8_t* const out_last = &out_[HISTORY + OUTPUT_CAPACITY - LARGEST_EXPANSION];
    for (;;) {
        if (input_left() < LARGEST_GROUP) {
            refill();
            if (input_left() < LARGEST_GROUP) {
                break;  // the source has ended: the rest goes the careful way
            }
        }
        if (at.out > out_last) {
            at.out = flush_output(at.out, true);
        }
        at.in = &in_[in_next_];
        at = decode_groups(at, &in_[in_end_ - LARGEST_GROUP], out_last);
        in_next_ = static_cast<std::size_t>(at.in - in_.data());
    }
    const auto next_byte = [this] {
        if (in_next_ == in_end_ && !refill()) {
            return -1;
        }
        return static_cast<int>(in_[in_next_++]);
    };
    const auto make_room = [this](std::uint8_t* out) {
        return out + MAX_MATCH > &out_[HISTORY + OUTPUT_CAPACITY] ? flush_output(out, true) : out;  // the slack lies behind
    };
    flush_output(decode_items(next_byte, make_room, at.out, at.ring), false);
    return total_out_;
}

bool StreamDecoder::refill()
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

std::uint8_t* StreamDecoder::flush_output(std::uint8_t* out, bool keep_history)
{
    const auto decoded = static_cast<std::size_t>(out - history_end());
    if (decoded > 0) {
        sink_.write(std::span(out_).subspan(HISTORY, decoded));
    }
    total_out_ += decoded;
    if (keep_history) {
        std::memmove(out_.data(), out - HISTORY, HISTORY);
    }
    return history_end();
}

/// Decodes `stream` and appends the data to `data`, in two parts: the first
/// WINDOW_SIZE bytes or so behind a block of zeros, then the rest in `data`
/// itself, whose last WINDOW_SIZE bytes are then the whole history.
class MemoryDecoder {
public:
    MemoryDecoder(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& data)
        : stream_begin_(stream.data()), in_(stream.data()), in_end_(stream.data() + stream.size()), data_(data),
          start_(data.size())
    {
    }

    void run();

private:
    /// The last place where a whole group may begin, or nullptr where the
    /// stream is too short for any.
    const std::uint8_t* in_last() const
    {
        const auto left = static_cast<std::size_t>(in_end_ - in_);
        return left >= LARGEST_GROUP + READ_SLACK ? in_end_ - (LARGEST_GROUP + READ_SLACK) : nullptr;
    }
    /// Grows `data_` so that `needed` bytes fit behind `out` with the slack
    /// of a copy, and returns `out` in the grown vector.
    std::uint8_t* make_room(std::uint8_t* out, std::size_t needed);

    const std::uint8_t* const stream_begin_;
    const std::uint8_t* in_;  // next unread stream byte
    const std::uint8_t* const in_end_;
    std::vector<std::uint8_t>& data_;
    const std::size_t start_;  // where this run's data begins in data_
};

void MemoryDecoder::run()
{
    const auto next_byte = [this] { return in_ == in_end_ ? -1 : static_cast<int>(*in_++); };

    // The start: the zeros, and room for the first WINDOW_SIZE bytes and for
    // what passes them, by two largest expansions: a whole group that starts
    // just before, or the last two groups of a stream that ends there.
    constexpr std::size_t FIRST_PART = WINDOW_SIZE;
    std::array<std::uint8_t, HISTORY + FIRST_PART + 2 * LARGEST_EXPANSION + COPY_SLACK> first;
    std::fill_n(first.begin(), HISTORY, std::uint8_t{0});
    std::uint8_t* const first_begin = &first[HISTORY];
    Cursor at{in_, first_begin, START_POS};
    if (const std::uint8_t* const last = in_last()) {
        at = decode_groups(at, last, first_begin + FIRST_PART - 1);
        in_ = at.in;
    }
    const bool whole = at.out < first_begin + FIRST_PART;  // the stream ended first
    if (whole) {
        at.out = decode_items(next_byte, [](std::uint8_t* out) { return out; }, at.out, at.ring);
    }
    const auto first_size = static_cast<std::size_t>(at.out - first_begin);
    data_.insert(data_.end(), first_begin, at.out);
    if (whole) {
        return;
    }

    // The rest, straight into the vector, which already holds the WINDOW_SIZE
    // bytes that a reference can reach. It grows first by what the rest of
    // the stream is likely to give, at the rate of the first part and an
    // eighth more, then by doubling, and is cut to what was written at the
    // end.
    const auto first_stream = static_cast<std::uint64_t>(in_ - stream_begin_);
    const auto rest_stream = static_cast<std::uint64_t>(in_end_ - in_);
    const std::uint64_t likely = rest_stream * first_size / first_stream * 9 / 8 + LARGEST_EXPANSION;
    std::uint8_t* out = make_room(data_.data() + data_.size(),
                                  static_cast<std::size_t>(std::min(likely, max_decoded_size(rest_stream))));
    std::size_t ring = at.ring;
    for (const std::uint8_t* last = in_last(); last != nullptr && in_ <= last; last = in_last()) {
        const std::uint8_t* const out_last = data_.data() + data_.size() - (LARGEST_EXPANSION + COPY_SLACK);
        if (out > out_last) {
            out = make_room(out, LARGEST_EXPANSION);
            continue;
        }
        at = decode_groups({in_, out, ring}, last, out_last);
        in_ = at.in;
        out = at.out;
        ring = at.ring;
    }
    out = decode_items(next_byte, [this](std::uint8_t* to) { return make_room(to, MAX_MATCH); }, out, ring);
    data_.resize(static_cast<std::size_t>(out - data_.data()));
}

std::uint8_t* MemoryDecoder::make_room(std::uint8_t* out, std::size_t needed)
{
    const auto written = static_cast<std::size_t>(out - data_.data());
    if (data_.size() - written >= needed + COPY_SLACK) {
        return out;
    }
    // At least double what this run has written, and no more than the rest
    // of the stream can give.
    const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(
        max_decoded_size(static_cast<std::uint64_t>(in_end_ - in_)), data_.max_size() / 2));
    const std::size_t grown = std::max(needed, std::min(written - start_, most));
    data_.resize(written + grown + COPY_SLACK);
    return data_.data() + written;
}

}  // namespace

std::uint64_t decode_stream(ByteSource& source, ByteSink& sink)
{
    // About 85 KB of buffers: on the heap, not on a caller's thread stack,
    // which may be small. One allocation per run, none while decoding.
    const auto decoder = std::make_unique<StreamDecoder>(source, sink);
    return decoder->run();
}

void decode(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& data)
{
    MemoryDecoder(stream, data).run();
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> stream)
{
    std::vector<std::uint8_t> data;
    decode(stream, data);
    return data;
}

}  // namespace torvik::lzss

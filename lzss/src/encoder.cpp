#include "torvik/lzss/encoder.hpp"

#include "buffered_io.hpp"
#include "match_trees.hpp"
#include "memory_io.hpp"
#include "window.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

namespace torvik::lzss {

namespace {

/// The progress counter is reported each time the input count first passes
/// another multiple of this.
constexpr std::uint64_t PROGRESS_STEP = 1024;

/// One coding run. The state is that of the format's description: the
/// window with look-ahead and coded bytes, the trees over it, and the group
/// of items being built.
class Encoder {
public:
    Encoder(ByteSource& source, ByteSink& sink, EncodeObserver& observer)
        : in_(source), out_(sink), observer_(observer)
    {
    }

    EncodeStats run();

private:
    /// Adds the item for cur_pos_ to the group, from match_, and returns
    /// the bytes it covers: 1 for a literal, the length of a reference.
    int add_item();
    void end_group();
    /// Reads up to `step` bytes in behind the look-ahead, sliding the window
    /// one position per byte; returns how many arrived.
    int refill(int step);
    /// Slides the window `count` positions without new bytes, once the input
    /// has ended, shortening the look-ahead.
    void drain(int count);
    void slide();

    std::size_t at(int position) const { return static_cast<std::size_t>(position); }

    detail::BufferedReader in_;
    detail::BufferedWriter out_;
    EncodeObserver& observer_;

    Window window_{};  // all zero: part of the format
    MatchTrees trees_{window_};
    Match match_{};    // what the insertion of cur_pos_ found

    // Flag byte, then up to eight items of one or two bytes.
    std::array<std::uint8_t, 1 + 8 * 2> code_buffer_{};
    int code_fill_ = 1;            // bytes of code_buffer_ in use, flag byte included
    std::uint8_t flag_mask_ = 1;   // flag bit of the next item; 0 once the group is full
    int cur_pos_ = START_POS;      // first look-ahead byte: where the string being coded begins
    int oldest_pos_ = 0;           // position the next input byte replaces: cur_pos_ + MAX_MATCH
    int lookahead_len_ = 0;        // uncoded bytes from cur_pos_ on
    std::uint64_t next_progress_ = 0;  // report progress once bytes_in exceeds this
    EncodeStats stats_{};
};

EncodeStats Encoder::run()
{
    // First fill: the look-ahead, at most MAX_MATCH bytes, from START_POS on.
    while (lookahead_len_ < MAX_MATCH) {
        const int byte = in_.get();
        if (byte < 0) {
            break;
        }
        window_[at(START_POS + lookahead_len_)] = static_cast<std::uint8_t>(byte);
        ++lookahead_len_;
    }
    stats_.bytes_in = static_cast<std::uint64_t>(lookahead_len_);
    if (lookahead_len_ == 0) {
        return stats_;
    }

    // Seed the trees with the MAX_MATCH positions just before START_POS, in
    // descending order. Their strings are zeros running on into the first
    // input bytes, which lets leading zeros refer into the zeroed window.
    for (int i = 1; i <= MAX_MATCH; ++i) {
        trees_.tree_insert(START_POS - i);
    }
    match_ = trees_.tree_insert(START_POS);

    while (lookahead_len_ > 0) {
        const int step = add_item();
        const int arrived = refill(step);
        stats_.bytes_in += static_cast<std::uint64_t>(arrived);
        if (stats_.bytes_in > next_progress_) {
            observer_.progress(stats_.bytes_in);
            next_progress_ += PROGRESS_STEP;
        }
        drain(step - arrived);
    }

    if (code_fill_ > 1) {
        end_group();
    }
    out_.flush();
    observer_.finished(stats_);
    return stats_;
}

int Encoder::add_item()
{
    // A match may reach past the end of the input into stale window bytes;
    // the item keeps to the data that is really there.
    const int length = std::min(match_.length, lookahead_len_);
    int covered = 1;
    if (length < MIN_MATCH) {
        code_buffer_[0] |= flag_mask_;
        code_buffer_[at(code_fill_++)] = window_[at(cur_pos_)];
    } else {
        const int position = match_.position;
        code_buffer_[at(code_fill_++)] = static_cast<std::uint8_t>(position & 0xFF);
        code_buffer_[at(code_fill_++)] = static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (length - MIN_MATCH));
        covered = length;
    }
    flag_mask_ = static_cast<std::uint8_t>(flag_mask_ << 1);
    if (flag_mask_ == 0) {
        end_group();
    }
    return covered;
}

void Encoder::end_group()
{
    out_.put(std::span(code_buffer_).first(at(code_fill_)));
    stats_.code_bytes_out += static_cast<std::uint64_t>(code_fill_);
    code_buffer_[0] = 0;
    code_fill_ = 1;
    flag_mask_ = 1;
}

int Encoder::refill(int step)
{
    // The position in a local: every byte stored into the window might, for
    // all the compiler knows, change a member.
    int oldest = oldest_pos_;
    int arrived = 0;
    while (arrived < step) {
        // Read before removing: the attempt that meets the end changes nothing.
        const std::span<const std::uint8_t> bytes = in_.take(static_cast<std::size_t>(step - arrived));
        if (bytes.empty()) {
            break;
        }
        for (const std::uint8_t byte : bytes) {
            trees_.tree_remove(oldest);
            window_[at(oldest)] = byte;
            if (oldest < MAX_MATCH - 1) {
                window_[at(WINDOW_SIZE + oldest)] = byte;
            }
            oldest = (oldest + 1) & POSITION_MASK;
            // The current position is always MAX_MATCH behind the oldest.
            match_ = trees_.tree_insert((oldest - MAX_MATCH) & POSITION_MASK);
        }
        arrived += static_cast<int>(bytes.size());
    }
    oldest_pos_ = oldest;
    cur_pos_ = (oldest - MAX_MATCH) & POSITION_MASK;
    return arrived;
}

void Encoder::drain(int count)
{
    for (int i = 0; i < count; ++i) {
        // No byte is stored: the window keeps its older bytes here, and the
        // clamp keeps every reference inside the real input.
        trees_.tree_remove(oldest_pos_);
        slide();
        --lookahead_len_;
        if (lookahead_len_ != 0) {
            match_ = trees_.tree_insert(cur_pos_);
        }
    }
}

void Encoder::slide()
{
    oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
    cur_pos_ = (cur_pos_ + 1) & POSITION_MASK;
}

}  // namespace

EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer)
{
    // Each run gets its own zeroed window and trees: the same bytes as a
    // process that codes once from zeroed static storage. They take about
    // 70 KB, so they live on the heap rather than on a caller's thread
    // stack, which may be small: one allocation per run, none while coding.
    const auto encoder = std::make_unique<Encoder>(source, sink, observer);
    return encoder->run();
}

EncodeStats encode_stream(ByteSource& source, ByteSink& sink)
{
    EncodeObserver quiet;
    return encode_stream(source, sink, quiet);
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(static_cast<std::size_t>(max_encoded_size(data.size())));
    SpanSource source(data);
    VectorSink sink(stream);
    encode_stream(source, sink, observer);
    return stream;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data)
{
    EncodeObserver quiet;
    return encode(data, quiet);
}

}  // namespace torvik::lzss

#include "torvik/lzss/encoder.hpp"

#include "buffered_io.hpp"
#include "match_window.hpp"
#include "memory_io.hpp"
#include "smallest_parse.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

namespace torvik::lzss {

namespace {

/// The progress counter is reported each time the input count first passes
/// another multiple of this.
constexpr std::uint64_t PROGRESS_STEP = 1024;
/// As many bytes as the reader holds: the window slides over all of them.
constexpr std::size_t IO_BLOCK = detail::IO_BLOCK_SIZE;
// The window slides over a block only once every byte before it has gone
// into items, and keeps what each insertion found for WINDOW_SIZE more
// insertions: no block may be longer, or a result would be overwritten
// before the item that begins at its position had read it.
static_assert(IO_BLOCK <= static_cast<std::size_t>(WINDOW_SIZE));

/// The group of items being built: its flag byte, then up to eight items of
/// one or two bytes.
struct Group {
    std::array<std::uint8_t, 1 + 8 * 2> bytes{};  // flag byte, then the items
    int fill = 1;                                 // bytes in use, flag byte included
    std::uint8_t flag_mask = 1;                   // flag bit of the next item; 0 once the group is full

    void add_literal(std::uint8_t byte)
    {
        bytes[0] |= flag_mask;
        bytes[static_cast<std::size_t>(fill++)] = byte;
        flag_mask = static_cast<std::uint8_t>(flag_mask << 1);
    }

    void add_reference(int position, int length)
    {
        bytes[static_cast<std::size_t>(fill++)] = static_cast<std::uint8_t>(position & 0xFF);
        bytes[static_cast<std::size_t>(fill++)] =
            static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (length - MIN_MATCH));
        flag_mask = static_cast<std::uint8_t>(flag_mask << 1);
    }

    /// The item from what the insertion of its first position found, cut
    /// to `limit` bytes; returns the bytes it covers.
    int add_item(const MatchWindow::Found& found, int limit)
    {
        const int length = std::min(static_cast<int>(found.length), limit);
        if (length < MIN_MATCH) {
            add_literal(found.byte);
            return 1;
        }
        add_reference(found.position, length);
        return length;
    }

    bool full() const { return flag_mask == 0; }
};

/// One coding run. The state is that of the format's description: the
/// window with look-ahead and coded bytes, the trees over it, and the group
/// of items being built.
class Encoder {
public:
    Encoder(ByteSource& source, ByteSink& sink, EncodeObserver& observer)
        : in_(source), out_(sink), observer_(observer)
    {
    }

    EncodeStats run(Parse parse);

private:
    /// Reads the first fill and starts the window on it; false for empty
    /// input.
    bool start();
    /// Parse::Greedy: item by item, each from what the insertion of its
    /// first position found.
    void encode_greedy();
    /// Parse::Smallest: the whole input first, keeping what every
    /// insertion found, then the items of the smallest stream.
    void encode_smallest();

    /// Adds items, each from what the insertion of its first position
    /// found, as long as the bytes they may cover have all been slid in.
    void take_slid_items();
    /// Adds the item for the current position to the group, from what its
    /// insertion found, and returns the bytes it covers: 1 for a literal,
    /// the length of a reference.
    int add_item();
    /// Writes `group` once it holds eight items.
    void end_item(Group& group);
    /// Writes `group` and begins the next one there.
    void end_group(Group& group);
    /// Reports progress once the input count has passed the next step.
    void count_progress();
    /// Takes up to `step` bytes in behind the look-ahead, reading the
    /// source when none is left over from earlier reads; returns how many
    /// arrived.
    int refill(int step);
    /// The last group, the buffered output and the final report.
    void finish_run();

    std::size_t at(int position) const { return static_cast<std::size_t>(position); }

    detail::BufferedReader in_;
    detail::BufferedWriter out_;
    EncodeObserver& observer_;

    MatchWindow window_;  // the window and its trees, slid over every byte read so far
    int cur_pos_ = START_POS;  // where the string being coded begins
    int unclaimed_ = 0;        // bytes slid in already that no item has taken in yet
    bool ended_ = false;       // the source has ended, and the window has finished

    Group group_;                  // the items not yet written
    int lookahead_len_ = 0;        // uncoded bytes from the current position on
    std::uint64_t next_progress_ = 0;  // report progress once bytes_in exceeds this
    EncodeStats stats_{};
};

EncodeStats Encoder::run(Parse parse)
{
    if (!start()) {
        return stats_;
    }
    if (parse == Parse::Smallest) {
        encode_smallest();
    } else {
        encode_greedy();
    }
    finish_run();
    return stats_;
}

bool Encoder::start()
{
    // First fill: the look-ahead, at most MAX_MATCH bytes, from START_POS on.
    std::array<std::uint8_t, MAX_MATCH> first_fill{};
    while (lookahead_len_ < MAX_MATCH) {
        const int byte = in_.get();
        if (byte < 0) {
            break;
        }
        first_fill[at(lookahead_len_++)] = static_cast<std::uint8_t>(byte);
    }
    stats_.bytes_in = static_cast<std::uint64_t>(lookahead_len_);
    if (lookahead_len_ == 0) {
        return false;
    }
    window_.start(std::span(first_fill).first(at(lookahead_len_)));
    return true;
}

void Encoder::encode_greedy()
{
    while (lookahead_len_ > 0) {
        // While all the bytes that the next item may cover are slid in
        // already, the items take them without a read, in a loop of their
        // own.
        if (unclaimed_ >= MAX_MATCH) {
            take_slid_items();
            continue;
        }
        const int step = add_item();
        const int arrived = refill(step);
        stats_.bytes_in += static_cast<std::uint64_t>(arrived);
        count_progress();
        // Past the end of the input the look-ahead shortens.
        lookahead_len_ -= step - arrived;
        cur_pos_ = (cur_pos_ + step) & POSITION_MASK;
    }
}

void Encoder::encode_smallest()
{
    // What every insertion found, by data offset, as the window slides over
    // the whole input exactly as it does for a greedy run: the same
    // insertions and removals in the same order, so the same matches.
    std::vector<MatchWindow::Found> found{window_.found(START_POS)};
    const auto keep_found = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const int pos = static_cast<int>((START_POS + found.size()) & POSITION_MASK);
            found.push_back(window_.found(pos));
        }
    };
    for (;;) {
        const std::span<const std::uint8_t> bytes = in_.take(IO_BLOCK);
        if (bytes.empty()) {
            break;
        }
        window_.slide(bytes);
        keep_found(bytes.size());
        stats_.bytes_in += bytes.size();
    }
    // The positions of the last look-ahead go in without new bytes.
    window_.finish(lookahead_len_);
    keep_found(static_cast<std::size_t>(lookahead_len_ - 1));

    // The longest reference at each offset, kept within the data.
    const std::size_t size = found.size();
    std::vector<std::uint8_t> longest(size);
    for (std::size_t d = 0; d < size; ++d) {
        const std::size_t length = std::min<std::size_t>(found[d].length, size - d);
        longest[d] = static_cast<std::uint8_t>(length < MIN_MATCH ? 0 : length);
    }
    const std::vector<std::uint8_t> items = smallest_parse(longest);

    // Progress as a one-pass run reports it: that run has read its first
    // fill and then one byte for each byte its items covered, up to the end.
    const std::uint64_t total_in = stats_.bytes_in;
    std::size_t covered = 0;
    for (const std::uint8_t length : items) {
        const MatchWindow::Found& here = found[covered];
        if (length == 1) {
            group_.add_literal(here.byte);
        } else {
            group_.add_reference(here.position, length);
        }
        end_item(group_);
        covered += length;
        stats_.bytes_in = std::min<std::uint64_t>(total_in, MAX_MATCH + covered);
        count_progress();
    }
    stats_.bytes_in = total_in;
}

void Encoder::take_slid_items()
{
    // The state in locals: every byte stored into the group might, for all
    // the compiler knows, change a member.
    int cur = cur_pos_;
    int unclaimed = unclaimed_;
    std::uint64_t bytes_in = stats_.bytes_in;
    Group group = group_;
    while (unclaimed >= MAX_MATCH) {
        // The input goes on behind these bytes, so the look-ahead is whole
        // and no match needs to be cut.
        const MatchWindow::Found found = window_.found(cur);
        int step = 1;
        if (found.length < MIN_MATCH) {
            group.add_literal(found.byte);
        } else {
            group.add_reference(found.position, found.length);
            step = found.length;
        }
        end_item(group);
        unclaimed -= step;
        cur = (cur + step) & POSITION_MASK;
        bytes_in += static_cast<std::uint64_t>(step);
        if (bytes_in > next_progress_) {
            stats_.bytes_in = bytes_in;
            observer_.progress(bytes_in);
            next_progress_ += PROGRESS_STEP;
        }
    }
    cur_pos_ = cur;
    unclaimed_ = unclaimed;
    stats_.bytes_in = bytes_in;
    group_ = group;
}

int Encoder::add_item()
{
    // A match may reach past the end of the input into stale window bytes;
    // the item keeps to the data that is really there.
    const int step = group_.add_item(window_.found(cur_pos_), lookahead_len_);
    end_item(group_);
    return step;
}

void Encoder::end_item(Group& group)
{
    if (group.full()) {
        end_group(group);
    }
}

void Encoder::end_group(Group& group)
{
    out_.put(std::span(group.bytes).first(at(group.fill)));
    stats_.code_bytes_out += static_cast<std::uint64_t>(group.fill);
    // Item bytes are written before they are read: only the flag byte
    // starts again from zero.
    group.bytes[0] = 0;
    group.fill = 1;
    group.flag_mask = 1;
}

void Encoder::count_progress()
{
    if (stats_.bytes_in > next_progress_) {
        observer_.progress(stats_.bytes_in);
        next_progress_ += PROGRESS_STEP;
    }
}

int Encoder::refill(int step)
{
    int arrived = 0;
    while (arrived < step) {
        if (unclaimed_ == 0) {
            // Everything read so far is taken: read on, as a pass item by
            // item would at this very point, and slide over all of it.
            const std::span<const std::uint8_t> bytes = ended_ ? std::span<const std::uint8_t>() : in_.take(IO_BLOCK);
            if (bytes.empty()) {
                if (!ended_) {
                    ended_ = true;
                    window_.finish(lookahead_len_);
                }
                break;
            }
            window_.slide(bytes);
            unclaimed_ = static_cast<int>(bytes.size());
        }
        const int taken = std::min(step - arrived, unclaimed_);
        unclaimed_ -= taken;
        arrived += taken;
    }
    return arrived;
}

void Encoder::finish_run()
{
    if (group_.fill > 1) {
        end_group(group_);
    }
    out_.flush();
    observer_.finished(stats_);
}

}  // namespace

EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer, const EncodeOptions& options)
{
    // Each run gets its own zeroed window and trees: the same bytes as a
    // process that codes once from zeroed static storage. With what each
    // insertion found they take about 90 KB, so they live on the heap
    // rather than on a caller's thread stack, which may be small: one
    // allocation per run, none while coding (a smallest parse adds its own
    // tables, which grow with the input).
    const auto encoder = std::make_unique<Encoder>(source, sink, observer);
    return encoder->run(options.parse);
}

EncodeStats encode_stream(ByteSource& source, ByteSink& sink, EncodeObserver& observer)
{
    return encode_stream(source, sink, observer, EncodeOptions{});
}

EncodeStats encode_stream(ByteSource& source, ByteSink& sink)
{
    EncodeObserver quiet;
    return encode_stream(source, sink, quiet);
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer,
                                 const EncodeOptions& options)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(static_cast<std::size_t>(max_encoded_size(data.size())));
    SpanSource source(data);
    VectorSink sink(stream);
    encode_stream(source, sink, observer, options);
    return stream;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, EncodeObserver& observer)
{
    return encode(data, observer, EncodeOptions{});
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, const EncodeOptions& options)
{
    EncodeObserver quiet;
    return encode(data, quiet, options);
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data)
{
    return encode(data, EncodeOptions{});
}

}  // namespace torvik::lzss

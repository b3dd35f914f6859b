#include "match_window.hpp"

#include <algorithm>
#include <cstring>

namespace torvik::lzss {

void MatchWindow::start(std::span<const std::uint8_t> first_fill)
{
    std::copy(first_fill.begin(), first_fill.end(), window_.begin() + START_POS);
    // Seed the trees with the MAX_MATCH positions just before START_POS, in
    // descending order. Their strings are zeros running on into the first
    // input bytes, which lets leading zeros refer into the zeroed window.
    for (int i = 1; i <= MAX_MATCH; ++i) {
        trees_.tree_insert(START_POS - i);
    }
    record(START_POS, trees_.tree_insert(START_POS));
}

void MatchWindow::slide(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (trees_.holds_run()) {
            const std::size_t stretch = slide_run(bytes.subspan(i));
            if (stretch != 0) {
                trees_.continue_run(static_cast<int>(stretch));
                i += stretch;
                continue;
            }
        }
        put(bytes[i]);
        const int pos = inserted_last();
        // oldest_pos_ is now the position whose removal comes between the
        // insertions of pos and pos + 1.
        if (i + 1 == bytes.size() || !trees_.can_insert_two(pos, oldest_pos_)) {
            record(pos, trees_.tree_insert(pos));
            ++i;
            continue;
        }
        put(bytes[i + 1]);
        Sliding sliding{*this, bytes, i + 2};
        trees_.tree_insert_overlapping(pos, sliding);
        i = sliding.next;
    }
}

void MatchWindow::finish(int lookahead)
{
    for (int left = lookahead - 1; left >= 0; --left) {
        trees_.tree_remove(oldest_pos_);
        oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
        if (left != 0) {
            const int pos = inserted_last();
            record(pos, trees_.tree_insert(pos));
        }
    }
}

void MatchWindow::record(int pos, const Match& match)
{
    found_[static_cast<std::size_t>(pos)] = pack(match, window_[static_cast<std::size_t>(pos)]);
}

std::size_t MatchWindow::slide_run(std::span<const std::uint8_t> bytes)
{
    // The run's byte is the last one stored: the newest string is that byte
    // MAX_MATCH times over.
    const std::uint8_t value = window_[static_cast<std::size_t>((oldest_pos_ - 1) & POSITION_MASK)];
    // As far as the bytes repeat it, the run does not come round to its own
    // node and the removals take out nothing; short of the ring's length,
    // so that no removal can be of the run's latest position.
    const std::size_t reach = std::min({bytes.size(), static_cast<std::size_t>(trees_.run_reach()),
                                  static_cast<std::size_t>(START_POS)});
    // Both tests a piece at a time, so that neither runs far beyond where
    // the other stops; the pieces grow from one byte, as a stretch that
    // ends at once is common.
    constexpr std::size_t LARGEST_PIECE = 64;
    std::size_t piece = 1;
    std::size_t count = 0;
    while (count < reach) {
        const std::size_t wanted = std::min(piece, reach - count);
        piece = std::min(2 * piece, LARGEST_PIECE);
        const std::size_t repeats = count_repeats(bytes.subspan(count, wanted), value);
        const int from = (oldest_pos_ + static_cast<int>(count)) & POSITION_MASK;
        auto idle = static_cast<std::size_t>(trees_.count_in_no_tree(from, static_cast<int>(repeats)));
        if (idle < repeats && from + static_cast<int>(idle) == WINDOW_SIZE) {
            // The ring's end, not a position in a tree, stopped the count.
            idle += static_cast<std::size_t>(trees_.count_in_no_tree(0, static_cast<int>(repeats - idle)));
        }
        count += idle;
        if (idle < wanted) {
            break;
        }
    }
    if (count == 0) {
        return 0;
    }

    // The bytes, in at most two pieces either side of the ring's end, and
    // the mirror of those that land at its start.
    const auto first = static_cast<std::size_t>(oldest_pos_);
    const std::size_t before_end = std::min(count, static_cast<std::size_t>(WINDOW_SIZE) - first);
    std::fill_n(window_.begin() + static_cast<std::ptrdiff_t>(first), before_end, value);
    std::fill_n(window_.begin(), count - before_end, value);
    constexpr auto MIRRORED = static_cast<std::size_t>(MAX_MATCH - 1);
    if (first < MIRRORED) {
        const std::size_t end = std::min(first + before_end, MIRRORED);
        std::fill_n(window_.begin() + static_cast<std::ptrdiff_t>(WINDOW_SIZE + first), end - first, value);
    }
    std::fill_n(window_.begin() + WINDOW_SIZE, std::min(count - before_end, MIRRORED), value);

    // Each insertion finds the position before it, in full: a number that
    // grows by one from position to position, but at the ring's start.
    const std::uint32_t found_before = pack({0, MAX_MATCH}, value) - 1;
    auto pos = static_cast<std::size_t>((inserted_last() + 1) & POSITION_MASK);
    for (std::size_t left = count; left != 0;) {
        if (pos == 0) {
            found_[0] = pack({POSITION_MASK, MAX_MATCH}, value);
            ++pos;
            --left;
            continue;
        }
        const std::size_t segment = std::min(left, static_cast<std::size_t>(WINDOW_SIZE) - pos);
        for (std::size_t k = pos; k < pos + segment; ++k) {
            found_[k] = found_before + static_cast<std::uint32_t>(k);
        }
        pos = (pos + segment) & static_cast<std::size_t>(POSITION_MASK);
        left -= segment;
    }
    oldest_pos_ = (oldest_pos_ + static_cast<int>(count)) & POSITION_MASK;
    return count;
}

std::size_t MatchWindow::count_repeats(std::span<const std::uint8_t> bytes, std::uint8_t value)
{
    // Eight bytes at a time, then one by one.
    const std::uint64_t repeated = 0x0101010101010101U * value;
    std::size_t count = 0;
    for (; count + 8 <= bytes.size(); count += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, &bytes[count], sizeof word);
        if (word != repeated) {
            break;
        }
    }
    while (count < bytes.size() && bytes[count] == value) {
        ++count;
    }
    return count;
}

void MatchWindow::put(std::uint8_t byte)
{
    trees_.tree_remove(oldest_pos_);
    window_[static_cast<std::size_t>(oldest_pos_)] = byte;
    if (oldest_pos_ < MAX_MATCH - 1) {
        window_[static_cast<std::size_t>(WINDOW_SIZE + oldest_pos_)] = byte;
    }
    oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
}

}  // namespace torvik::lzss

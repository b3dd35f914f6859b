#include "match_window.hpp"

#include <algorithm>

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
        const std::array<Match, 2> both = trees_.tree_insert_two(pos);
        record(pos, both[0]);
        record((pos + 1) & POSITION_MASK, both[1]);
        i += 2;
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
    // Each insertion finds the position before it, in full.
    const int first = inserted_last();
    std::size_t count = 0;
    while (count < bytes.size() && bytes[count] == value && trees_.run_goes_on(oldest_pos_, static_cast<int>(count))) {
        const auto at = static_cast<std::size_t>(oldest_pos_);
        window_[at] = value;
        if (oldest_pos_ < MAX_MATCH - 1) {
            window_[WINDOW_SIZE + at] = value;
        }
        oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
        const int pos = (first + static_cast<int>(++count)) & POSITION_MASK;
        found_[static_cast<std::size_t>(pos)] = pack({(pos - 1) & POSITION_MASK, MAX_MATCH}, value);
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

#include "match_window.hpp"

#include <algorithm>

namespace torvik::lzss {

Match MatchWindow::start(std::span<const std::uint8_t> first_fill)
{
    std::copy(first_fill.begin(), first_fill.end(), window_.begin() + START_POS);
    // Seed the trees with the MAX_MATCH positions just before START_POS, in
    // descending order. Their strings are zeros running on into the first
    // input bytes, which lets leading zeros refer into the zeroed window.
    for (int i = 1; i <= MAX_MATCH; ++i) {
        trees_.tree_insert(START_POS - i);
    }
    return trees_.tree_insert(START_POS);
}

Match MatchWindow::slide(std::span<const std::uint8_t> bytes, int next)
{
    if (one_ahead_) {
        // The first of the bytes is in already, and so is its insertion.
        one_ahead_ = false;
        cur_pos_ = (cur_pos_ + 1) & POSITION_MASK;
        bytes = bytes.subspan(1);
        if (bytes.empty()) {
            return ahead_match_;
        }
    }
    return slide_pairs(bytes, next);
}

Match MatchWindow::slide_pairs(std::span<const std::uint8_t> bytes, int next)
{
    Match match{};
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (trees_.holds_run()) {
            const std::size_t stretch = slide_run(bytes.subspan(i));
            if (stretch != 0) {
                match = trees_.continue_run(static_cast<int>(stretch));
                cur_pos_ = (cur_pos_ + static_cast<int>(stretch)) & POSITION_MASK;
                i += stretch;
                continue;
            }
        }
        put(bytes[i]);
        const int pos = (cur_pos_ + 1) & POSITION_MASK;
        const int second = i + 1 < bytes.size() ? bytes[i + 1] : next;
        // oldest_pos_ is now the position whose removal comes between the
        // insertions of pos and pos + 1.
        if (second == NO_BYTE || !trees_.can_insert_two(pos, oldest_pos_)) {
            match = trees_.tree_insert(pos);
            cur_pos_ = pos;
            ++i;
            continue;
        }
        put(static_cast<std::uint8_t>(second));
        const std::array<Match, 2> both = trees_.tree_insert_two(pos);
        if (i + 1 == bytes.size()) {
            // The second is the byte after them: in early.
            cur_pos_ = pos;
            one_ahead_ = true;
            ahead_match_ = both[1];
            return both[0];
        }
        cur_pos_ = (pos + 1) & POSITION_MASK;
        match = both[1];
        i += 2;
    }
    return match;
}

std::size_t MatchWindow::slide_run(std::span<const std::uint8_t> bytes)
{
    // The run's byte is the last one stored: the current position's string
    // is that byte MAX_MATCH times over.
    const std::uint8_t value = window_[static_cast<std::size_t>((oldest_pos_ - 1) & POSITION_MASK)];
    std::size_t count = 0;
    const std::size_t room = static_cast<std::size_t>(trees_.run_room(oldest_pos_, static_cast<int>(bytes.size())));
    while (count < room && bytes[count] == value) {
        const auto at = static_cast<std::size_t>(oldest_pos_);
        window_[at] = value;
        if (oldest_pos_ < MAX_MATCH - 1) {
            window_[WINDOW_SIZE + at] = value;
        }
        oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
        ++count;
    }
    return count;
}

Match MatchWindow::slide_without_byte(bool insert)
{
    trees_.tree_remove(oldest_pos_);
    oldest_pos_ = (oldest_pos_ + 1) & POSITION_MASK;
    cur_pos_ = (cur_pos_ + 1) & POSITION_MASK;
    return insert ? trees_.tree_insert(cur_pos_) : Match{};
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

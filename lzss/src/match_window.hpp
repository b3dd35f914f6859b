// The encoder's window and the match trees over it, slid along together.
//
// Every position of the input is removed, stored and inserted in turn,
// whatever items the encoder makes of them: the oldest position leaves its
// tree, the new byte replaces its byte (and its mirror byte), and the
// position MAX_MATCH behind it, whose string that byte completes, goes in.
// The trees therefore go through the same operations, in the same order,
// however the input is cut into items, and the encoder reads only what the
// insertion of its current position found.
//
// That fixed order is what lets two insertions walk side by side
// (MatchTrees::tree_insert_two): where the strings of two neighbouring
// positions begin with different bytes and the removal between them takes
// nothing from the first one's tree, each walk sees exactly the tree it
// would see one after the other. The second of them may be the position
// after the last one asked for, when its byte has already been read: it is
// then stored and inserted early, and the next slide begins behind it.
#pragma once

#include "match_trees.hpp"
#include "window.hpp"

#include <cstdint>
#include <span>

namespace torvik::lzss {

class MatchWindow {
public:
    /// Marks the absence of a byte: none is at hand yet.
    static constexpr int NO_BYTE = -1;

    MatchWindow() = default;
    MatchWindow(const MatchWindow&) = delete;
    MatchWindow& operator=(const MatchWindow&) = delete;
    ~MatchWindow() = default;

    /// Stores the first fill (1 to MAX_MATCH bytes) from START_POS on,
    /// seeds the trees and returns what the insertion of START_POS found.
    Match start(std::span<const std::uint8_t> first_fill);

    /// Slides the window one position for each of `bytes`, which come
    /// straight after the bytes slid in before, and returns what the
    /// insertion of the new current position found. `next` is the byte
    /// after them where it is already at hand (else NO_BYTE), to be slid
    /// in early; the next slide must then begin with that very byte.
    Match slide(std::span<const std::uint8_t> bytes, int next);

    /// Slides the window one position without a byte, once the input has
    /// ended: the window keeps its older byte there. Inserts the new
    /// current position only if `insert`, and returns what that found.
    Match slide_without_byte(bool insert);

    /// The ring position where the string being coded begins.
    int cur_pos() const { return cur_pos_; }
    std::uint8_t byte_at(int pos) const { return window_[static_cast<std::size_t>(pos)]; }
    const MatchTrees& trees() const { return trees_; }

private:
    /// Removes the oldest position, stores `byte` there and moves on.
    void put(std::uint8_t byte);
    /// Slides in `bytes` with their insertions, pairing them where it can.
    Match slide_pairs(std::span<const std::uint8_t> bytes, int next);
    /// While the trees hold a run as a whole: stores the leading bytes that
    /// continue it, as far as MatchTrees::run_room allows, and returns how
    /// many; their insertions are still to be made.
    std::size_t slide_run(std::span<const std::uint8_t> bytes);

    Window window_{};  // all zero: part of the format
    MatchTrees trees_{window_};
    int cur_pos_ = START_POS;  // where the string being coded begins
    int oldest_pos_ = 0;       // position the next byte replaces: cur_pos_ + MAX_MATCH, one more when one_ahead_
    bool one_ahead_ = false;   // the position after cur_pos_ is in already, its byte stored
    Match ahead_match_{};      // what the insertion of that position found
};

}  // namespace torvik::lzss

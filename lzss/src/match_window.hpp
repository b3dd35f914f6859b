// The encoder's window and the match trees over it, slid along together.
//
// Every position of the input is removed, stored and inserted in turn,
// whatever items the encoder makes of them: the oldest position leaves its
// tree, the new byte replaces its byte (and its mirror byte), and the
// position MAX_MATCH behind it, whose string that byte completes, goes in.
// The trees therefore go through the same operations, in the same order,
// however the input is cut into items; an item reads only what the
// insertion of its first position found. So the window need not wait for
// the items: it slides over every byte as soon as the byte has been read,
// and keeps for each position what its insertion found, and its byte, for
// the item that may begin there. The encoder still reads no byte sooner
// than one pass item by item would: the window takes only bytes that the
// source has handed over already.
//
// That fixed order is also what lets two insertions walk side by side
// (MatchTrees::tree_insert_overlapping): where the removal between two
// neighbouring positions takes nothing from the first one's tree, each
// walk ends where it would have ended one after the other. The trees then
// ask for each next byte as they are ready for its insertion.
#pragma once

#include "match_trees.hpp"
#include "window.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace torvik::lzss {

class MatchWindow {
public:
    /// What the insertion of a position found, and the byte there.
    struct Found {
        std::uint16_t position = 0;  // of the match
        std::uint8_t length = 0;     // of the match, 0 to MAX_MATCH
        std::uint8_t byte = 0;       // the first byte of the position's string
    };

    MatchWindow() = default;
    MatchWindow(const MatchWindow&) = delete;
    MatchWindow& operator=(const MatchWindow&) = delete;
    ~MatchWindow() = default;

    /// Stores the first fill (1 to MAX_MATCH bytes) from START_POS on and
    /// seeds the trees; found(START_POS) then holds the first result.
    void start(std::span<const std::uint8_t> first_fill);

    /// Slides the window one position for each of `bytes`, which come
    /// straight after the bytes slid in before.
    void slide(std::span<const std::uint8_t> bytes);

    /// Once the input has ended, with `lookahead` bytes of it from the
    /// position after the last one inserted on still uncoded: slides that
    /// many positions on without bytes, the window keeping its older bytes
    /// there, and inserts each new position but the last.
    void finish(int lookahead);

    /// What the insertion of `pos` found. Valid from that insertion until
    /// WINDOW_SIZE more have been made.
    Found found(int pos) const
    {
        const std::uint32_t packed = found_[static_cast<std::size_t>(pos)];
        return {static_cast<std::uint16_t>(packed & 0xFFFF), static_cast<std::uint8_t>((packed >> 16) & 0xFF),
                static_cast<std::uint8_t>(packed >> 24)};
    }

    /// The position inserted last, the start of the newest string.
    int inserted_last() const { return (oldest_pos_ - MAX_MATCH) & POSITION_MASK; }
    const MatchTrees& trees() const { return trees_; }

private:
    /// The window's side of MatchTrees::tree_insert_overlapping: the bytes
    /// of one slide from `next` on, put in as the trees ask for them.
    struct Sliding {
        MatchWindow& window;
        std::span<const std::uint8_t> bytes;
        std::size_t next;  // the byte put in next

        bool can_slide() const { return next < bytes.size(); }
        void slide() { window.put(bytes[next++]); }
        void record(int pos, const Match& match) { window.record(pos, match); }
    };

    /// Removes the oldest position, stores `byte` there and moves on.
    void put(std::uint8_t byte);
    void record(int pos, const Match& match);
    /// A Found as one number, stored with one write.
    static std::uint32_t pack(const Match& match, std::uint8_t byte)
    {
        return static_cast<std::uint32_t>(match.position) | static_cast<std::uint32_t>(match.length) << 16 |
               static_cast<std::uint32_t>(byte) << 24;
    }
    /// While the trees hold a run as a whole: stores the leading bytes that
    /// continue it, as far as MatchTrees::run_reach and count_in_no_tree
    /// allow, and returns how many; their insertions are still to be made.
    std::size_t slide_run(std::span<const std::uint8_t> bytes);
    /// How many of `bytes`, from the first on, are `value`.
    static std::size_t count_repeats(std::span<const std::uint8_t> bytes, std::uint8_t value);

    Window window_{};  // all zero: part of the format
    MatchTrees trees_{window_};
    int oldest_pos_ = 0;  // position the next byte replaces, MAX_MATCH after the newest string's start
    // By position, what its insertion found, packed; written by each
    // insertion before any item reads it, so it is not cleared.
    std::array<std::uint32_t, WINDOW_SIZE> found_;
};

}  // namespace torvik::lzss

#include "match_trees.hpp"

#include <algorithm>
#include <cstring>

namespace torvik::lzss {

void MatchTrees::tree_reset()
{
    for (int b = 0; b < 256; ++b) {
        right_of(root_of(static_cast<std::uint8_t>(b))) = NO_NODE;
    }
    // The scratch entry too, which nothing but the views reads.
    parent_.fill(static_cast<Link>(NO_NODE));
    last_insert_ = NO_NODE;
    last_full_match_ = NO_NODE;
    run_node_ = NO_NODE;
    run_latest_ = NO_NODE;
}

void MatchTrees::settle_run()
{
    prefix_[static_cast<std::size_t>(run_latest_)] = prefix_[static_cast<std::size_t>(run_node_)];
    replace_node(run_node_, run_latest_);
    // As the last per-byte insertion would have left them.
    last_insert_ = run_latest_;
    last_full_match_ = (run_latest_ - 1) & POSITION_MASK;
    run_node_ = NO_NODE;
    run_latest_ = NO_NODE;
}

int MatchTrees::count_in_no_tree(int pos, int limit) const
{
    // Four entries at a time: NO_NODE in each 16-bit entry, whatever the
    // byte order, reads as this number.
    constexpr std::uint64_t ALL_EMPTY = 0x0001000100010001U * static_cast<std::uint64_t>(NO_NODE);
    const int end = std::min(pos + limit, static_cast<int>(WINDOW_SIZE));
    int at = pos;
    for (; at + 4 <= end; at += 4) {
        std::uint64_t entries = 0;
        std::memcpy(&entries, &parent_[static_cast<std::size_t>(at)], sizeof entries);
        if (entries != ALL_EMPTY) {
            break;
        }
    }
    while (at < end && parent_[static_cast<std::size_t>(at)] == NO_NODE) {
        ++at;
    }
    return at - pos;
}

Match MatchTrees::insert_as_known_string(int pos)
{
    // While a repeat goes on (a run of one byte, a long copy of earlier
    // data), each string equals the string one position after the node
    // that the previous insertion replaced. Strings are unique within a
    // tree, so a walk from the root would stop at that very node, report it
    // with a full-length match, and replace it: exactly what happens here,
    // without the walk.
    const int candidate = (last_full_match_ + 1) & POSITION_MASK;
    if (parent_of(candidate) == NO_NODE ||
        std::memcmp(&window_[static_cast<std::size_t>(candidate)], &window_[static_cast<std::size_t>(pos)],
                    MAX_MATCH) != 0) {
        return {};
    }
    const Match match{candidate, MAX_MATCH};
    if (candidate == last_insert_) {
        // A string equal to the one just before it: a run of one byte
        // value, held as a whole from here on.
        run_node_ = candidate;
        run_latest_ = pos;
        return match;
    }
    // Equal strings, equal prefixes.
    prefix_[static_cast<std::size_t>(pos)] = prefix_[static_cast<std::size_t>(candidate)];
    replace_node(candidate, pos);
    last_insert_ = pos;
    last_full_match_ = candidate;
    return match;
}

Match MatchTrees::insert_into_tree(int pos)
{
    if (run_node_ != NO_NODE) {
        settle_run();
    }
    // The shortcut's own test, before a call: most insertions fail it.
    if (last_full_match_ != NO_NODE && pos == ((last_insert_ + 1) & POSITION_MASK)) {
        const Match known = insert_as_known_string(pos);
        if (known.length != 0) {
            return known;
        }
    }
    Walk walk = begin_walk(pos);
    while (walk.next != NO_NODE) {
        visit(walk, pos);
    }
    return end_walk(walk, pos);
}

std::array<Match, 2> MatchTrees::tree_insert_two(int pos)
{
    // A window that has nothing more to slide in, and keeps both results.
    struct Pair {
        int first;
        std::array<Match, 2> found;
        static bool can_slide() { return false; }
        static void slide() {}
        void record(int at, const Match& match) { found[at == first ? 0 : 1] = match; }
    };
    Pair pair{pos, {}};
    tree_insert_overlapping(pos, pair);
    return pair.found;
}

void MatchTrees::replace_node(int old_node, int new_node)
{
    const int old_left = left_of(old_node);
    const int old_right = right_of(old_node);
    parent_of(new_node) = parent_of(old_node);
    left_of(new_node) = static_cast<Link>(old_left);
    right_of(new_node) = static_cast<Link>(old_right);
    parent_of(old_left) = static_cast<Link>(new_node);
    parent_of(old_right) = static_cast<Link>(new_node);
    incoming_link(old_node) = static_cast<Link>(new_node);
    parent_of(old_node) = NO_NODE;
}

MatchTrees::Link& MatchTrees::incoming_link(int node)
{
    const int up = parent_of(node);
    // A root's only link is its right one.
    if (right_of(up) == node) {
        return right_of(up);
    }
    return left_of(up);
}

void MatchTrees::remove_from_tree(int pos)
{
    if (run_node_ != NO_NODE && (pos == run_node_ || pos == run_latest_)) {
        settle_run();
    }
    if (parent_of(pos) == NO_NODE) {
        return;
    }

    // The node that takes pos's place. With two children it is always the
    // in-order predecessor, never the successor; the shape of the tree, and
    // so the matches reported later, depend on that choice.
    int heir = NO_NODE;
    if (right_of(pos) == NO_NODE) {
        heir = left_of(pos);
    } else if (left_of(pos) == NO_NODE) {
        heir = right_of(pos);
    } else {
        heir = left_of(pos);
        if (right_of(heir) != NO_NODE) {
            do {
                heir = right_of(heir);
            } while (right_of(heir) != NO_NODE);
            // Unhook the predecessor, its left subtree taking its place, and
            // give it pos's left subtree.
            right_of(parent_of(heir)) = left_of(heir);
            parent_of(left_of(heir)) = parent_of(heir);
            left_of(heir) = left_of(pos);
            parent_of(left_of(pos)) = static_cast<Link>(heir);
        }
        right_of(heir) = right_of(pos);
        parent_of(right_of(pos)) = static_cast<Link>(heir);
    }

    parent_of(heir) = parent_of(pos);
    incoming_link(pos) = static_cast<Link>(heir);
    parent_of(pos) = NO_NODE;
}

}  // namespace torvik::lzss

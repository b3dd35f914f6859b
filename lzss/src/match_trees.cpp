#include "match_trees.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace torvik::lzss {

namespace {

/// The common length of two strings of one tree whose bytes 1-8 are known
/// to be equal: 9 plus the equal bytes among 9-17, so 9 to MAX_MATCH.
int common_length_beyond_prefix(const std::uint8_t* a, const std::uint8_t* b)
{
    constexpr int FIRST = 9;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + FIRST, sizeof x);
    std::memcpy(&y, b + FIRST, sizeof y);
    if (x != y) {
        const std::uint64_t diff = x ^ y;
        if constexpr (std::endian::native == std::endian::little) {
            return FIRST + std::countr_zero(diff) / 8;
        } else {
            return FIRST + std::countl_zero(diff) / 8;
        }
    }
    // 9 + 8 = 17: one byte is left.
    return a[MAX_MATCH - 1] == b[MAX_MATCH - 1] ? MAX_MATCH : MAX_MATCH - 1;
}

/// `right` where `key` is greater than `node`, else `left`: the child that
/// a walk goes on to, chosen by the comparison of bytes 1-8. This is the
/// link on which the next visit's loads wait, so it is chosen by a mask
/// rather than a conditional expression: GCC and Clang make a conditional
/// move of the mask straight after the comparison, and a branch of the
/// conditional expression, which would be mispredicted half the time. (A
/// line of x86-64 assembly that forced the conditional move was slower
/// still: it kept the compiler from placing the move.)
inline std::uint32_t child_by_order(std::uint32_t left, std::uint32_t right, std::uint64_t key, std::uint64_t node)
{
    return left ^ ((left ^ right) & (0U - static_cast<std::uint32_t>(node < key)));
}

/// Bytes 1-8 of the string at `string`, the first of them most significant.
std::uint64_t ordered_prefix(const std::uint8_t* string)
{
    std::uint64_t word = 0;
    std::memcpy(&word, string + 1, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = ((word & 0x00000000FFFFFFFF) << 32) | ((word & 0xFFFFFFFF00000000) >> 32);
        word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word & 0xFFFF0000FFFF0000) >> 16);
        word = ((word & 0x00FF00FF00FF00FF) << 8) | ((word & 0xFF00FF00FF00FF00) >> 8);
    }
    return word;
}

}  // namespace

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
    const int second_pos = (pos + 1) & POSITION_MASK;
    Walk first = begin_walk(pos);
    Walk second = begin_walk(second_pos);
    // Each level of a walk waits for a load that depends on the level
    // before; two walks in one loop wait for theirs at the same time.
    while (first.next != NO_NODE && second.next != NO_NODE) {
        visit(first, pos);
        visit(second, second_pos);
    }
    while (first.next != NO_NODE) {
        visit(first, pos);
    }
    while (second.next != NO_NODE) {
        visit(second, second_pos);
    }
    // Linked in in their order, so that the record of the last insertion
    // is the second's.
    const Match found = end_walk(first, pos);
    if (window_[static_cast<std::size_t>(pos)] == window_[static_cast<std::size_t>(second_pos)]) {
        catch_up(second, second_pos, pos, found);
    }
    return {found, end_walk(second, second_pos)};
}

void MatchTrees::catch_up(Walk& walk, int pos, int inserted, const Match& found)
{
    if (found.length == MAX_MATCH) {
        // `inserted` took the place of the node it matched in full, with
        // its links, and its string is that node's: the walk made the
        // same comparisons that it would make now, under the old name.
        const auto replaced = static_cast<std::uint32_t>(found.position);
        const auto now = static_cast<std::uint32_t>(inserted);
        walk.best_pos = walk.best_pos == replaced ? now : walk.best_pos;
        walk.last = walk.last == replaced ? now : walk.last;
        return;
    }
    // `inserted` went in as a leaf. The walk saw the tree as it is now but
    // for that one link: where it ended on it, the walk goes on from there.
    // A walk that ended on a full match ended at a node on its way down,
    // where no link was empty, so it met all there is to meet.
    if (walk.best_shortfall == FULL_MATCH_SHORTFALL) {
        return;
    }
    walk.next = child_[walk.last][direction_from(walk, pos)];
    while (walk.next != NO_NODE) {
        visit(walk, pos);
    }
}

inline MatchTrees::Walk MatchTrees::begin_walk(int pos)
{
    const std::uint64_t key_prefix = ordered_prefix(&window_[static_cast<std::size_t>(pos)]);
    prefix_[static_cast<std::size_t>(pos)] = key_prefix;
    left_of(pos) = NO_NODE;
    right_of(pos) = NO_NODE;
    const int root = root_of(window_[static_cast<std::size_t>(pos)]);
    return {key_prefix, right_of(root), static_cast<std::uint32_t>(root)};
}

inline void MatchTrees::visit(Walk& walk, int pos) const
{
    const std::uint32_t node = walk.next;
    const std::size_t at = node;
    // Both children are read before the comparison chooses between them:
    // their loads then wait for the node alone, beside its prefix's, and
    // not for the comparison too.
    const std::uint32_t left = child_[at][LEFT];
    const std::uint32_t right = child_[at][RIGHT];
    const std::uint64_t node_prefix = prefix_[at];
    walk.last = node;

    // Strictly longer only: a tie keeps the node met first. A compare and
    // two conditional moves; a branch would be mispredicted on text.
    const auto take = [&walk, node](int shortfall) {
        const bool longer = shortfall < walk.best_shortfall;
        walk.best_pos = longer ? node : walk.best_pos;
        walk.best_shortfall = longer ? shortfall : walk.best_shortfall;
    };
    if (walk.key_prefix != node_prefix) [[likely]] {
        // The highest differing bit lies in the first differing byte:
        // bytes 1 to 7 - shortfall are equal, so the match is 8 - shortfall
        // bytes long, the first byte included. (63 - n is written 63 ^ n,
        // which the compiler knows as a bit scan from the top.)
        take((std::countl_zero(walk.key_prefix ^ node_prefix) ^ 63) >> 3);
        walk.next = child_by_order(left, right, walk.key_prefix, node_prefix);
        return;
    }
    // Bytes 1-8 are equal, which is rare: the rest byte by byte.
    const std::uint8_t* const key = &window_[static_cast<std::size_t>(pos)];
    const std::uint8_t* const other = &window_[at];
    const int length = common_length_beyond_prefix(key, other);
    if (length == MAX_MATCH) {
        // Nothing before it matched in full, or the walk would have ended
        // there: it is the best, and the walk ends here.
        walk.best_pos = node;
        walk.best_shortfall = FULL_MATCH_SHORTFALL;
        walk.next = NO_NODE;
        return;
    }
    take(8 - length);
    walk.next = key[length] > other[length] ? right : left;
}

inline std::size_t MatchTrees::direction_from(const Walk& walk, int pos) const
{
    // Found once more: a walk keeps no direction from visit to visit. A
    // root entry, where the tree was empty, hangs its tree on its right
    // link.
    if (walk.last >= WINDOW_SIZE) {
        return RIGHT;
    }
    const std::uint64_t last_prefix = prefix_[walk.last];
    if (walk.key_prefix != last_prefix) {
        return walk.key_prefix > last_prefix ? RIGHT : LEFT;
    }
    const std::uint8_t* const key = &window_[static_cast<std::size_t>(pos)];
    const std::uint8_t* const other = &window_[walk.last];
    const int length = common_length_beyond_prefix(key, other);
    return key[length] > other[length] ? RIGHT : LEFT;
}

inline Match MatchTrees::end_walk(const Walk& walk, int pos)
{
    const Match found{static_cast<int>(walk.best_pos), 8 - walk.best_shortfall};
    if (found.length == MAX_MATCH) {
        replace_node(found.position, pos);
    } else {
        child_[walk.last][direction_from(walk, pos)] = static_cast<Link>(pos);
        parent_of(pos) = static_cast<Link>(walk.last);
    }
    last_insert_ = pos;
    last_full_match_ = found.length == MAX_MATCH ? found.position : NO_NODE;
    return found;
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

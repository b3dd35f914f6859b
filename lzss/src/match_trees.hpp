// The encoder's match finder: 256 binary search trees over the strings of
// the window, one tree for each value of a string's first byte.
//
// A string is the MAX_MATCH bytes of the window from a position on; the
// position is the identity of both the string and its tree node. Inserting a
// position walks from the root to a leaf, comparing the new string with each
// node on the way; that path passes both of the new string's neighbours in
// sorted order, so the longest common beginning met on it is the longest in
// the whole tree.
//
// Which of several equally long matches is reported decides the bytes of the
// output, and files made long ago depend on it:
//   - among equal lengths the node met first on the way down wins, however
//     far it lies behind the new position;
//   - a full MAX_MATCH-byte match replaces the old node by the new position,
//     so each tree holds only the latest copy of each string and a full match
//     always names the most recent one.
//
// Invariants between operations:
//   - a position is in a tree exactly when its parent entry is not NO_NODE;
//   - left subtrees hold smaller strings, right subtrees greater ones
//     (unsigned bytes, compared from the first byte on), with no duplicates;
//   - links are mutual: each node's parent links to it, and each link's
//     target points back;
//   - the bytes of a node's string do not change while it is in a tree: the
//     encoder removes a position before it overwrites the byte there.
//
// A tree's root is a right link beyond the node entries, so a top node's
// parent is a root entry and every node's incoming link is found the same
// way. Setting the parent of an empty link writes the scratch entry
// parent_[NO_NODE], which is never read; that spares a test on every update.
//
// Runs of one byte value (blank tiles, padding, empty map rows) are held as a
// whole. Inside a run each string equals the one at the position before it,
// so each insertion finds that position with a full match and takes its
// place: the run's latest position sits where the run's first one sat, with
// the same links, and the positions between are in no tree. Only the label
// of that one node changes from byte to byte. So once an insertion would
// replace the position inserted just before it, the node keeps the label it
// has (run_node_) and the run's latest position (run_latest_) is merely
// remembered: inserting the next position costs one comparison of its one
// new byte with the byte before it, and reports what the per-byte insertion
// would have found, the position before it with MAX_MATCH bytes. Settling
// the run renames the node once, which is the chain of replacements that
// the per-byte insertions would have made, composed.
//
// Until then the trees differ from the per-byte ones in that label alone
// (and in the stale entries of positions in no tree, which nothing reads),
// and nothing looks at it:
//   - a removal of any other position reads links and compares them only
//     with the removed position and NO_NODE, never with the node's label or
//     string; it moves links, and the node moves with them under either
//     name. A removal of either name settles the run first, since run_node_
//     is in no per-byte tree and run_latest_ is in one. In the encoder that
//     happens when a run outlasts the ring and its first position becomes
//     the oldest, before that byte is overwritten;
//   - an insertion that does not continue the run settles it first, so every
//     walk down a tree, and every string compared, sees the per-byte trees;
//   - the bytes compared are the window's own, so a run that begins in the
//     zeroed window, wraps the ring through the mirror bytes, or runs on at
//     the end of the input into bytes left from earlier is followed exactly
//     as far as the per-byte insertions would follow it, and no further;
//   - the read-only views show the settled trees.
// Where the next bytes go on repeating the run and the removals before
// them find positions in no tree, as when the run outlasts whatever data
// it overwrites, a whole stretch of insertions is made at once
// (continue_run): each of them would only have renamed the latest position.
//
// Two insertions may also walk their trees side by side
// (tree_insert_overlapping): a walk waits at every node for a load that
// depends on the node before, and two walks wait for theirs at the same
// time. Insertions are still linked in one after the other, the older
// one first; as soon as it is in, the next position's walk starts beside
// the younger one. Two walks thus keep going for as long as the window can
// give the next byte, and only a younger walk that ends before the older
// one leaves it to go on alone, where a fixed pair of walks would leave
// the longer of the two alone every time. The removal that comes before a
// walk starts must take nothing from the tree of the walk still under
// way, and no run or repeat may be being followed. Where both strings
// begin with the same byte, the younger walk goes down a tree that may
// lack the older one's node, and makes up for it once that node is in
// (catch_up): a node that went in as a leaf changed one link, which the
// younger walk either has still to reach, and so meets as any other, or
// ended on, and then goes on from there; a node that took the place of one
// with the same string gives every comparison the same result, so only
// that node's name changes in what the younger walk found, visits last
// and visits next.
#pragma once

#include "window.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace torvik::lzss {

/// What an insertion found: the longest common beginning, up to MAX_MATCH
/// bytes, of the new string with any string of its tree, and the node that
/// holds it (the one met first on the way down, among equal lengths).
struct Match {
    int position = WINDOW_SIZE;  // window position of that string; WINDOW_SIZE (no node) when length is 0
    int length = 0;              // 0 (the tree was empty) to MAX_MATCH
};

class MatchTrees {
public:
    /// Marks an empty link; it is no window position.
    static constexpr int NO_NODE = WINDOW_SIZE;
    /// Entry of `right_` that holds the top node of the tree for `first_byte`.
    static constexpr int root_of(std::uint8_t first_byte) { return WINDOW_SIZE + 1 + first_byte; }

    /// The trees read, never write, this window.
    explicit MatchTrees(const Window& window) : window_(window) { tree_reset(); }

    /// Empties every tree.
    void tree_reset();

    /// Adds `pos`, which must be in no tree, to the tree of its first byte,
    /// and returns the longest match met on the way down.
    Match tree_insert(int pos)
    {
        // Inside a run, which is all the work there is for a byte of it.
        if (run_node_ != NO_NODE && continues_run(pos)) {
            const Match match{run_latest_, MAX_MATCH};
            run_latest_ = pos;
            return match;
        }
        return insert_into_tree(pos);
    }

    /// Whether the insertion of pos + 1 may start while that of `pos` is
    /// under way, after the removal of `removal`: when neither insertion
    /// can follow a run or a repeat, and `removal` is in no tree or in
    /// another than that of `pos`, so that the walk under way meets the
    /// tree it would meet in the order insertion, removal, insertion. The
    /// byte of pos + 1's string that replaces removal's may already be
    /// stored.
    bool can_insert_two(int pos, int removal) const
    {
        // A run held as a whole, or a repeat that the shortcut would follow,
        // goes one insertion at a time; so does a removal from the first
        // one's tree, which its walk must not see.
        const auto at = [](int position) { return static_cast<std::size_t>(position); };
        return run_node_ == NO_NODE && last_full_match_ == NO_NODE &&
               (parent_[at(removal)] == NO_NODE || window_[at(removal)] != window_[at(pos)]);
    }

    /// Inserts `pos`, pos + 1 and as many positions after them as `window`
    /// slides in, two walks under way at a time; only where
    /// can_insert_two(pos, removal) said so, and after that removal and
    /// the store of pos + 1's last byte. `window` is the sliding window's
    /// side, in the order in which the window keeps its trees:
    ///   - `window.can_slide()`: whether it has the byte that completes the
    ///     next position's string;
    ///   - `window.slide()`: removes the position whose byte that one
    ///     replaces, MAX_MATCH - 1 after the next position, and stores it;
    ///   - `window.record(pos, match)`: takes what the insertion of `pos`
    ///     found, for each position in turn.
    template <typename SlidingWindow>
    void tree_insert_overlapping(int pos, SlidingWindow& window);

    /// Inserts `pos` and pos + 1, walking both trees side by side, and
    /// returns what each insertion found: tree_insert_overlapping with no
    /// byte to slide in.
    std::array<Match, 2> tree_insert_two(int pos);

    /// Whether a run of one byte value is held as a whole: the last
    /// insertion continued one.
    bool holds_run() const { return run_node_ != NO_NODE; }

    /// How many insertions after the run's latest position can continue the
    /// run held as a whole before one comes round to the run's node. Only
    /// while holds_run().
    int run_reach() const { return (run_node_ - run_latest_ - 1) & POSITION_MASK; }

    /// How many positions from `pos` on, up to `limit` and not past the
    /// ring's end, are in no tree, so that removing them changes nothing;
    /// only while holds_run(), and for positions short of the run's latest.
    int count_in_no_tree(int pos, int limit) const;

    /// Makes `count` insertions, and the removals before them, that do no
    /// more than continue the run held as a whole: within run_reach(), the
    /// byte that completes each string the run's byte again, each removal
    /// of a position in no tree. Each of them finds the position before it,
    /// with MAX_MATCH bytes.
    void continue_run(int count) { run_latest_ = (run_latest_ + count) & POSITION_MASK; }

    /// Takes `pos` out of its tree; does nothing for a position in no tree.
    void tree_remove(int pos)
    {
        // The latest position of a run held as a whole is in a tree although
        // its own entries do not say so yet.
        if (parent_of(pos) == NO_NODE && pos != run_latest_) {
            return;
        }
        remove_from_tree(pos);
    }

    // Read-only views of the links, for checking the trees' shape; they show
    // a run held as a whole as if it were settled.
    int left(int node) const { return per_byte_name(child_[entry_of(node)][LEFT]); }
    int right(int node) const { return per_byte_name(child_[entry_of(node)][RIGHT]); }
    int parent(int node) const
    {
        return run_node_ != NO_NODE && node == run_node_ ? NO_NODE : per_byte_name(parent_[entry_of(node)]);
    }
    int top(std::uint8_t first_byte) const { return right(root_of(first_byte)); }

private:
    // Every link value is a position, NO_NODE or a root entry (< 4353), so
    // 16 bits suffice and the arrays stay small enough for the cache.
    using Link = std::uint16_t;
    static constexpr std::size_t LEFT = 0;
    static constexpr std::size_t RIGHT = 1;

    Link& left_of(int node) { return child_[static_cast<std::size_t>(node)][LEFT]; }
    Link& right_of(int node) { return child_[static_cast<std::size_t>(node)][RIGHT]; }
    Link& parent_of(int node) { return parent_[static_cast<std::size_t>(node)]; }

    /// An insertion on its way down its tree. Only what every visit
    /// reads and writes is here, so that two walks side by side keep all
    /// of it in registers; the new position itself is needed only where a
    /// prefix does not decide, and at the end. Nodes are unsigned here:
    /// a node read from a link then indexes the arrays as it is, where a
    /// signed one would be widened first, one more step in the chain of
    /// loads from node to node.
    struct Walk {
        std::uint64_t key_prefix;          // bytes 1-8 of the new string, ordered as prefix_
        std::uint32_t next;                // the node to visit next; NO_NODE once the walk is over
        std::uint32_t last;                // the node visited last, or the tree's root entry
        std::uint32_t best_pos = NO_NODE;  // the node met first with the longest match so far
        // 8 minus the longest match so far, so that a longer match is a
        // smaller number and the first 8 bytes give it by one bit scan
        // with no addition; 8 (no match) to 8 - MAX_MATCH.
        int best_shortfall = 8;
    };
    /// Where best_shortfall stands after a full match.
    static constexpr int FULL_MATCH_SHORTFALL = 8 - MAX_MATCH;

    /// The removal made just before the string at `pos` is completed: the
    /// position whose byte its last byte replaces.
    static int removal_before(int pos) { return (pos + MAX_MATCH - 1) & POSITION_MASK; }
    /// How a string compares with another of its tree whose bytes 1-8 are
    /// the same, read on from byte 9.
    struct Beyond {
        int length;    // common length, 9 to MAX_MATCH (the same string)
        bool greater;  // the string is the greater one; false for the same string
    };
    static inline Beyond compare_beyond_prefix(const std::uint8_t* string, const std::uint8_t* other);
    static inline std::uint32_t child_by_order(std::uint32_t left, std::uint32_t right, std::uint64_t key,
                                               std::uint64_t node);
    static inline std::uint64_t ordered_prefix(const std::uint8_t* string);

    /// tree_insert for a position that does not continue the run held as
    /// a whole, if there is one: that run is settled first.
    Match insert_into_tree(int pos);
    /// Sets up the walk that inserts `pos`.
    inline Walk begin_walk(int pos);
    /// Visits walk.next, which is a node, on the way down from `pos`: takes
    /// the better of its match and the best so far, and chooses the child
    /// to visit next, or ends the walk at a full match.
    inline void visit(Walk& walk, int pos) const;
    /// The child link of walk.last on which the walk for `pos` ended.
    inline std::size_t direction_from(const Walk& walk, int pos) const;
    /// Brings the walk for `pos`, made side by side with the insertion of
    /// `inserted` into the same tree, to where it would be after it:
    /// renamed, or given the link to go on from where it ended; `found` is
    /// what that insertion found.
    inline void catch_up(Walk& walk, int pos, int inserted, const Match& found);
    /// Links `pos` in where the walk ended, as a new leaf or in the place of
    /// the node with the same string, and returns what it found, keeping the
    /// record of the last insertion.
    inline Match end_walk(const Walk& walk, int pos);
    /// tree_remove for a position that may be in a tree.
    void remove_from_tree(int pos);
    /// The insertion shortcut for a string that a known node already holds;
    /// only for a `pos` just after the last insertion, which replaced a node.
    /// The match found, or a length of 0 where the shortcut does not apply.
    Match insert_as_known_string(int pos);
    /// Whether inserting `pos` continues the run held as a whole: the run's
    /// latest string is MAX_MATCH copies of one byte, and so is the next
    /// one when its one new byte, its last, is that byte again.
    bool continues_run(int pos) const
    {
        const auto last = static_cast<std::size_t>(pos + MAX_MATCH - 1);
        return pos == ((run_latest_ + 1) & POSITION_MASK) && pos != run_node_ && window_[last] == window_[last - 1];
    }
    /// Gives the run's node its latest position as label, ending the run.
    void settle_run();
    void replace_node(int old_node, int new_node);
    /// The link of `node`'s parent that points to `node`.
    Link& incoming_link(int node);

    // For the views, which show the per-byte trees: the per-byte name of
    // what a link points to (a run held as a whole keeps its node under the
    // run's first label, which the per-byte trees call the run's latest
    // position), and the entry that holds a node's own links, found from its
    // per-byte name.
    int per_byte_name(int link) const { return run_node_ != NO_NODE && link == run_node_ ? run_latest_ : link; }
    std::size_t entry_of(int node) const
    {
        return static_cast<std::size_t>(run_node_ != NO_NODE && node == run_latest_ ? run_node_ : node);
    }

    const Window& window_;
    // Both children of a node side by side, so that one line holds both.
    // Entries WINDOW_SIZE + 1 on are the roots; only their right links are
    // used.
    std::array<std::array<Link, 2>, WINDOW_SIZE + 257> child_{};
    // Parent node or root entry; then scratch. Filled by tree_reset, so
    // not cleared before.
    std::array<Link, WINDOW_SIZE + 1> parent_;
    // Bytes 1-8 of each node's string as one number whose order is the
    // strings' order: most nodes on a walk differ from the new string within
    // them, and one integer comparison then decides the way down. Written
    // when a node goes in and read only while it is in a tree, so it is not
    // cleared: a short input does not pay for clearing 32 KB.
    std::array<std::uint64_t, WINDOW_SIZE> prefix_;

    int last_insert_ = NO_NODE;     // position inserted last
    int last_full_match_ = NO_NODE;  // the node it replaced after a full match, or NO_NODE
    int run_node_ = NO_NODE;         // node of a run held as a whole, under its first label; or NO_NODE
    int run_latest_ = NO_NODE;       // the run's latest position, whose string that node holds
};

// The walk itself is defined here, with tree_insert_overlapping: that is a
// template over the window's side, so that its loop, the walks and the
// window's stores compile into one function that keeps both walks in
// registers.

inline MatchTrees::Beyond MatchTrees::compare_beyond_prefix(const std::uint8_t* string, const std::uint8_t* other)
{
    // Bytes 9-16 as one ordered number, as bytes 1-8 are: one comparison
    // gives both the length and the order, with no byte read after it.
    constexpr int SECOND_WORD = 9;
    const std::uint64_t mine = ordered_prefix(string + SECOND_WORD - 1);
    const std::uint64_t theirs = ordered_prefix(other + SECOND_WORD - 1);
    if (mine != theirs) {
        return {SECOND_WORD + std::countl_zero(mine ^ theirs) / 8, mine > theirs};
    }
    // 9 + 8 = 17: one byte is left.
    constexpr std::size_t LAST = MAX_MATCH - 1;
    if (string[LAST] != other[LAST]) {
        return {MAX_MATCH - 1, string[LAST] > other[LAST]};
    }
    return {MAX_MATCH, false};
}

/// `right` where `key` is greater than `node`, else `left`: the child that
/// a walk goes on to, chosen by the comparison of bytes 1-8. This is the
/// link on which the next visit's loads wait, so it is chosen by a mask
/// rather than a conditional expression: GCC and Clang make a conditional
/// move of the mask straight after the comparison, and a branch of the
/// conditional expression, which would be mispredicted half the time. (A
/// line of x86-64 assembly that forced the conditional move was slower
/// still: it kept the compiler from placing the move.)
inline std::uint32_t MatchTrees::child_by_order(std::uint32_t left, std::uint32_t right, std::uint64_t key, std::uint64_t node)
{
    return left ^ ((left ^ right) & (0U - static_cast<std::uint32_t>(node < key)));
}

/// Bytes 1-8 of the string at `string`, the first of them most significant.
inline std::uint64_t MatchTrees::ordered_prefix(const std::uint8_t* string)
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

inline void MatchTrees::catch_up(Walk& walk, int pos, int inserted, const Match& found)
{
    if (found.length == MAX_MATCH) {
        // `inserted` took the place of the node it matched in full, with
        // its links, and its string is that node's: the walk made the
        // same comparisons that it would make now, under the old name,
        // and makes them under the new one from here on.
        const auto replaced = static_cast<std::uint32_t>(found.position);
        const auto now = static_cast<std::uint32_t>(inserted);
        walk.best_pos = walk.best_pos == replaced ? now : walk.best_pos;
        walk.last = walk.last == replaced ? now : walk.last;
        walk.next = walk.next == replaced ? now : walk.next;
        return;
    }
    // `inserted` went in as a leaf, on a link that was empty. A walk still
    // under way reads its links as it goes, so it meets the leaf if its way
    // leads there. One that ended saw the tree as it is now but for that
    // one link: where it ended on it, the walk goes on from there. A walk
    // that ended on a full match ended at a node on its way down, where no
    // link was empty, so it met all there is to meet.
    if (walk.next != NO_NODE || walk.best_shortfall == FULL_MATCH_SHORTFALL) {
        return;
    }
    walk.next = child_[walk.last][direction_from(walk, pos)];
}

template <typename SlidingWindow>
void MatchTrees::tree_insert_overlapping(int pos, SlidingWindow& window)
{
    // The older walk is for the position inserted first, the younger one
    // for the position after it.
    int older_pos = pos;
    int younger_pos = (pos + 1) & POSITION_MASK;
    Walk older = begin_walk(older_pos);
    Walk younger = begin_walk(younger_pos);
    for (;;) {
        // Each level of a walk waits for a load that depends on the level
        // before; two walks in one loop wait for theirs at the same time.
        while (older.next != NO_NODE && younger.next != NO_NODE) {
            visit(older, older_pos);
            visit(younger, younger_pos);
        }
        // Linked in in their order: a younger walk that ended first waits
        // for the older one.
        while (older.next != NO_NODE) {
            visit(older, older_pos);
        }
        const Match found = end_walk(older, older_pos);
        window.record(older_pos, found);
        if (window_[static_cast<std::size_t>(older_pos)] == window_[static_cast<std::size_t>(younger_pos)]) {
            catch_up(younger, younger_pos, older_pos, found);
        }
        const int next_pos = (younger_pos + 1) & POSITION_MASK;
        if (!window.can_slide() || !can_insert_two(younger_pos, removal_before(next_pos))) {
            break;
        }
        window.slide();
        older = younger;
        older_pos = younger_pos;
        younger = begin_walk(next_pos);
        younger_pos = next_pos;
    }
    while (younger.next != NO_NODE) {
        visit(younger, younger_pos);
    }
    window.record(younger_pos, end_walk(younger, younger_pos));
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
    // Bytes 1-8 are equal, which is rare: the rest from the strings.
    const Beyond beyond = compare_beyond_prefix(&window_[static_cast<std::size_t>(pos)], &window_[at]);
    if (beyond.length == MAX_MATCH) {
        // Nothing before it matched in full, or the walk would have ended
        // there: it is the best, and the walk ends here.
        walk.best_pos = node;
        walk.best_shortfall = FULL_MATCH_SHORTFALL;
        walk.next = NO_NODE;
        return;
    }
    take(8 - beyond.length);
    walk.next = beyond.greater ? right : left;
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
    return compare_beyond_prefix(&window_[static_cast<std::size_t>(pos)], &window_[walk.last]).greater ? RIGHT : LEFT;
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

}  // namespace torvik::lzss

#include "torvik/lzss/match_trees.hpp"

#include <algorithm>

namespace torvik::lzss {

namespace {

std::size_t at(int index) { return static_cast<std::size_t>(index); }

}  // namespace

void MatchTrees::tree_reset()
{
    std::fill(right_.begin() + WINDOW_SIZE + 1, right_.end(), static_cast<Link>(NO_NODE));
    std::fill(parent_.begin(), parent_.begin() + WINDOW_SIZE, static_cast<Link>(NO_NODE));
}

void MatchTrees::tree_insert(int pos)
{
    const std::uint8_t* const key = &window_[at(pos)];
    left_[at(pos)] = NO_NODE;
    right_[at(pos)] = NO_NODE;
    match_len = 0;

    int node = root_of(key[0]);
    bool go_right = true;  // a root hangs its tree on its right link
    for (;;) {
        Link& link = go_right ? right_[at(node)] : left_[at(node)];
        if (link == NO_NODE) {
            link = static_cast<Link>(pos);
            parent_[at(pos)] = static_cast<Link>(node);
            return;
        }
        node = link;

        // Byte 0 is the same throughout one tree.
        const std::uint8_t* const other = &window_[at(node)];
        int length = 1;
        while (length < MAX_MATCH && key[length] == other[length]) {
            ++length;
        }
        // Strictly longer only: a tie keeps the node met first.
        if (length > match_len) {
            match_pos = node;
            match_len = length;
        }
        if (length == MAX_MATCH) {
            replace_node(node, pos);
            return;
        }
        go_right = key[length] > other[length];
    }
}

void MatchTrees::replace_node(int old_node, int new_node)
{
    const int old_left = left_[at(old_node)];
    const int old_right = right_[at(old_node)];
    parent_[at(new_node)] = parent_[at(old_node)];
    left_[at(new_node)] = static_cast<Link>(old_left);
    right_[at(new_node)] = static_cast<Link>(old_right);
    parent_[at(old_left)] = static_cast<Link>(new_node);
    parent_[at(old_right)] = static_cast<Link>(new_node);
    incoming_link(old_node) = static_cast<Link>(new_node);
    parent_[at(old_node)] = NO_NODE;
}

MatchTrees::Link& MatchTrees::incoming_link(int node)
{
    const int up = parent_[at(node)];
    // A root entry has no left link; its right link is the one to its node.
    if (right_[at(up)] == node) {
        return right_[at(up)];
    }
    return left_[at(up)];
}

void MatchTrees::tree_remove(int pos)
{
    if (parent_[at(pos)] == NO_NODE) {
        return;
    }

    // The node that takes pos's place. With two children it is always the
    // in-order predecessor, never the successor; the shape of the tree, and
    // so the matches reported later, depend on that choice.
    int heir = NO_NODE;
    if (right_[at(pos)] == NO_NODE) {
        heir = left_[at(pos)];
    } else if (left_[at(pos)] == NO_NODE) {
        heir = right_[at(pos)];
    } else {
        heir = left_[at(pos)];
        if (right_[at(heir)] != NO_NODE) {
            do {
                heir = right_[at(heir)];
            } while (right_[at(heir)] != NO_NODE);
            // Unhook the predecessor, its left subtree taking its place, and
            // give it pos's left subtree.
            right_[at(parent_[at(heir)])] = left_[at(heir)];
            parent_[at(left_[at(heir)])] = parent_[at(heir)];
            left_[at(heir)] = left_[at(pos)];
            parent_[at(left_[at(pos)])] = static_cast<Link>(heir);
        }
        right_[at(heir)] = right_[at(pos)];
        parent_[at(right_[at(pos)])] = static_cast<Link>(heir);
    }

    parent_[at(heir)] = parent_[at(pos)];
    incoming_link(pos) = static_cast<Link>(heir);
    parent_[at(pos)] = NO_NODE;
}

}  // namespace torvik::lzss

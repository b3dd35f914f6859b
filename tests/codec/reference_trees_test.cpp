// The match trees decide every byte the encoder writes, and their fast paths
// (an ordered prefix kept per node, the shortcut for a continuing repeat,
// runs of one byte held as a whole, selection by mask) are easy to get
// subtly wrong while every round trip still succeeds. This test runs them side by side with a plain version
// written the slow, obvious way: three arrays of links and a byte-by-byte
// comparison. Both are driven as the encoder drives them, sliding over data
// of several kinds, and must agree on every match result and every link.
#include "corpus.hpp"
#include "match_trees.hpp"
#include "test_data.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using torvik::lzss::Match;
using torvik::lzss::MatchTrees;
using torvik::lzss::MAX_MATCH;
using torvik::lzss::START_POS;
using torvik::lzss::Window;
using torvik::lzss::WINDOW_SIZE;

constexpr int NO_NODE = WINDOW_SIZE;

/// The trees exactly as their rules read, with nothing made fast.
class PlainTrees {
public:
    explicit PlainTrees(const Window& window) : window_(window)
    {
        right_.fill(NO_NODE);
        parent_.fill(NO_NODE);
        left_.fill(NO_NODE);
    }

    /// The longest match on the way down, the first met among equal ones;
    /// no node when the tree was empty.
    Match insert(int pos)
    {
        left_[at(pos)] = NO_NODE;
        right_[at(pos)] = NO_NODE;
        Match match{NO_NODE, 0};
        int node = WINDOW_SIZE + 1 + window_[at(pos)];
        bool go_right = true;
        for (;;) {
            int& link = go_right ? right_[at(node)] : left_[at(node)];
            if (link == NO_NODE) {
                link = pos;
                parent_[at(pos)] = node;
                return match;
            }
            node = link;
            int n = 1;
            while (n < MAX_MATCH && window_[at(pos + n)] == window_[at(node + n)]) {
                ++n;
            }
            if (n > match.length) {
                match = {node, n};
            }
            if (n == MAX_MATCH) {
                parent_[at(pos)] = parent_[at(node)];
                left_[at(pos)] = left_[at(node)];
                right_[at(pos)] = right_[at(node)];
                parent_[at(left_[at(node)])] = pos;
                parent_[at(right_[at(node)])] = pos;
                const int up = parent_[at(node)];
                (right_[at(up)] == node ? right_[at(up)] : left_[at(up)]) = pos;
                parent_[at(node)] = NO_NODE;
                return match;
            }
            go_right = window_[at(pos + n)] > window_[at(node + n)];
        }
    }

    void remove(int p)
    {
        if (parent_[at(p)] == NO_NODE) {
            return;
        }
        int q = NO_NODE;
        if (right_[at(p)] == NO_NODE) {
            q = left_[at(p)];
        } else if (left_[at(p)] == NO_NODE) {
            q = right_[at(p)];
        } else {
            q = left_[at(p)];
            if (right_[at(q)] != NO_NODE) {
                while (right_[at(q)] != NO_NODE) {
                    q = right_[at(q)];
                }
                right_[at(parent_[at(q)])] = left_[at(q)];
                parent_[at(left_[at(q)])] = parent_[at(q)];
                left_[at(q)] = left_[at(p)];
                parent_[at(left_[at(p)])] = q;
            }
            right_[at(q)] = right_[at(p)];
            parent_[at(right_[at(p)])] = q;
        }
        parent_[at(q)] = parent_[at(p)];
        const int up = parent_[at(p)];
        (right_[at(up)] == p ? right_[at(up)] : left_[at(up)]) = q;
        parent_[at(p)] = NO_NODE;
    }

    int left(int node) const { return left_[at(node)]; }
    int right(int node) const { return right_[at(node)]; }
    int parent(int node) const { return parent_[at(node)]; }

private:
    static std::size_t at(int index) { return static_cast<std::size_t>(index); }

    const Window& window_;
    std::array<int, WINDOW_SIZE> left_{};
    std::array<int, WINDOW_SIZE + 257> right_{};
    std::array<int, WINDOW_SIZE + 1> parent_{};
};

/// Whether both hold the same links, for the positions in a tree and for
/// the roots; the first link that differs otherwise. The links of a position
/// in no tree are stale by design and not compared.
testing::AssertionResult same_links(const MatchTrees& fast, const PlainTrees& plain)
{
    const auto differ = [](const char* link, int node, int found, int wanted) {
        return testing::AssertionFailure()
               << link << " of " << node << " is " << found << " in the fast trees, " << wanted << " in the plain ones";
    };
    for (int node = 0; node < WINDOW_SIZE; ++node) {
        if (fast.parent(node) != plain.parent(node)) {
            return differ("parent", node, fast.parent(node), plain.parent(node));
        }
        if (plain.parent(node) == NO_NODE) {
            continue;
        }
        if (fast.left(node) != plain.left(node)) {
            return differ("left child", node, fast.left(node), plain.left(node));
        }
        if (fast.right(node) != plain.right(node)) {
            return differ("right child", node, fast.right(node), plain.right(node));
        }
    }
    for (int b = 0; b < 256; ++b) {
        const auto first_byte = static_cast<std::uint8_t>(b);
        if (fast.top(first_byte) != plain.right(MatchTrees::root_of(first_byte))) {
            return differ("top node of the tree", b, fast.top(first_byte), plain.right(MatchTrees::root_of(first_byte)));
        }
    }
    return testing::AssertionSuccess();
}

/// Drives both trees over `data` as the encoder drives them and checks that
/// they agree on every match result and, now and then, on every link. Stops
/// at the first disagreement, which it names with the input byte it came
/// at: after that both go on from different trees, and every later result
/// would differ too.
testing::AssertionResult slide_both_like_the_encoder(const std::vector<std::uint8_t>& data)
{
    Window window{};
    MatchTrees fast(window);
    PlainTrees plain(window);
    std::size_t next = 0;  // input bytes stored so far
    const auto insert_both = [&](int pos) {
        const Match found = fast.tree_insert(pos);
        const Match wanted = plain.insert(pos);
        if (found.length != wanted.length || found.position != wanted.position) {
            return testing::AssertionFailure()
                   << "inserting position " << pos << " after " << next << " input bytes, the fast trees found "
                   << found.length << " bytes at " << found.position << ", the plain ones " << wanted.length
                   << " bytes at " << wanted.position;
        }
        return testing::AssertionSuccess();
    };
    const auto links_checked = [&](testing::AssertionResult same) {
        if (!same) {
            same << " (after " << next << " input bytes)";
        }
        return same;
    };

    // The look-ahead, then the seeding of the positions before it.
    for (int i = 0; i < MAX_MATCH; ++i) {
        window[static_cast<std::size_t>(START_POS + i)] = data[next++];
    }
    for (int i = 1; i <= MAX_MATCH; ++i) {
        if (testing::AssertionResult same = insert_both(START_POS - i); !same) {
            return same;
        }
    }
    int cur = START_POS;
    if (testing::AssertionResult same = insert_both(cur); !same) {
        return same;
    }

    // Slide: remove the oldest position, store the next byte there (and in
    // the mirror), insert the new current position; at the end, slide on
    // without bytes, as the encoder's tail does.
    int oldest = 0;
    const auto slide = [&](bool with_byte) {
        fast.tree_remove(oldest);
        plain.remove(oldest);
        if (with_byte) {
            window[static_cast<std::size_t>(oldest)] = data[next];
            if (oldest < MAX_MATCH - 1) {
                window[static_cast<std::size_t>(WINDOW_SIZE + oldest)] = data[next];
            }
            ++next;
        }
        oldest = (oldest + 1) % WINDOW_SIZE;
        cur = (cur + 1) % WINDOW_SIZE;
        return insert_both(cur);
    };
    while (next < data.size()) {
        if (testing::AssertionResult same = slide(true); !same) {
            return same;
        }
        if (next % 997 == 0) {
            if (testing::AssertionResult same = links_checked(same_links(fast, plain)); !same) {
                return same;
            }
        }
    }
    for (int i = 1; i < MAX_MATCH; ++i) {
        if (testing::AssertionResult same = slide(false); !same) {
            return same;
        }
    }
    return links_checked(same_links(fast, plain));
}

TEST(ReferenceTrees, AgreeWithThePlainTreesWhileSlidingLikeTheEncoder)
{
    using torvik::test::DataKind;
    for (const DataKind kind :
         {DataKind::FewSymbols, DataKind::Runs, DataKind::Periodic, DataKind::Random, DataKind::Mixed}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(torvik::test::kind_name(kind)) + ", seed " + std::to_string(seed));
            ASSERT_TRUE(slide_both_like_the_encoder(torvik::test::make_data(kind, 9000 + 1000 * seed, seed)));
        }
    }
}

// Runs of one byte are held as a whole, and the fast trees settle them only
// when something else needs the node. The corpus has runs of every sort:
// zeros that begin in the zeroed window, outlast the ring many times and
// run on to the end of the input, and in the data bank runs of blank
// tiles, padding and empty map rows between other data, some of them
// wrapping the ring.
TEST(ReferenceTrees, AgreeWithThePlainTreesOnTheCorpusKindsWithRuns)
{
    for (const torvik::corpus::Sample& sample : torvik::corpus::load_samples(torvik::corpus::source_corpus_dir())) {
        if (sample.kind == "zeros" || sample.kind == "runs" || sample.kind == "tiles" || sample.kind == "x86_64") {
            SCOPED_TRACE(sample.kind);
            ASSERT_TRUE(slide_both_like_the_encoder(sample.bytes));
        }
    }
}

}  // namespace

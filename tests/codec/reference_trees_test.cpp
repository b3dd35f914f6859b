// The match trees decide every byte the encoder writes, and their fast paths
// (an ordered prefix kept per node, the shortcut for a continuing repeat,
// runs of one byte held as a whole and stretches of them slid in at once,
// two insertions walking side by side, selection by mask) are easy to get
// subtly wrong while every round trip still succeeds. This test runs the encoder's window and trees side by side with
// a plain version written the slow, obvious way: three arrays of links, a
// byte-by-byte comparison, one position at a time. Both are driven as the
// encoder drives them, sliding over data of several kinds, and must agree
// on every match result and every link.
#include "corpus.hpp"
#include "match_trees.hpp"
#include "match_window.hpp"
#include "test_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using torvik::lzss::Match;
using torvik::lzss::MatchTrees;
using torvik::lzss::MatchWindow;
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

/// The plain trees over a window of their own, slid one position at a time,
/// each removal, store and insertion in the order of the format's rules.
class PlainWindow {
public:
    Match start(std::span<const std::uint8_t> first_fill)
    {
        std::copy(first_fill.begin(), first_fill.end(), window_.begin() + START_POS);
        for (int i = 1; i <= MAX_MATCH; ++i) {
            trees_.insert(START_POS - i);
        }
        return trees_.insert(cur_);
    }

    /// One position on; with a byte to store, or none once the input has
    /// ended, when the position the look-ahead runs out at is not inserted.
    Match slide(std::optional<std::uint8_t> byte, bool insert)
    {
        trees_.remove(oldest_);
        if (byte) {
            window_[static_cast<std::size_t>(oldest_)] = *byte;
            if (oldest_ < MAX_MATCH - 1) {
                window_[static_cast<std::size_t>(WINDOW_SIZE + oldest_)] = *byte;
            }
        }
        oldest_ = (oldest_ + 1) % WINDOW_SIZE;
        cur_ = (cur_ + 1) % WINDOW_SIZE;
        return insert ? trees_.insert(cur_) : Match{NO_NODE, 0};
    }

    const PlainTrees& trees() const { return trees_; }
    int cur_pos() const { return cur_; }
    std::uint8_t byte_at(int pos) const { return window_[static_cast<std::size_t>(pos)]; }

private:
    Window window_{};
    PlainTrees trees_{window_};
    int cur_ = START_POS;
    int oldest_ = 0;
};

/// Slides the encoder's window and the plain one over `data` as the encoder
/// slides its window: over the bytes in pieces of the sizes that a source
/// may hand over, from one byte to a whole block, and at the end on without
/// bytes. They must agree on what every insertion found and, now and then,
/// on every link. Stops at the first disagreement, which it names with the
/// input byte it came at: after that both go on from different trees, and
/// every later result would differ too.
testing::AssertionResult slide_both_like_the_encoder(const std::vector<std::uint8_t>& data, std::uint32_t seed)
{
    torvik::test::Rng rng(seed);
    const auto fast = std::make_unique<MatchWindow>();
    const auto plain = std::make_unique<PlainWindow>();
    std::size_t next = std::min(data.size(), static_cast<std::size_t>(MAX_MATCH));  // input bytes slid in
    const auto same = [&](int pos, const Match& wanted) {
        const MatchWindow::Found found = fast->found(pos);
        if (found.length != wanted.length || found.position != wanted.position ||
            found.byte != plain->byte_at(pos)) {
            return testing::AssertionFailure()
                   << "at position " << pos << " after " << next << " input bytes, the fast trees found "
                   << int{found.length} << " bytes at " << found.position << ", the plain ones " << wanted.length
                   << " bytes at " << wanted.position << "; its byte is " << int{found.byte} << ", not "
                   << int{plain->byte_at(pos)};
        }
        return testing::AssertionSuccess();
    };

    const std::span first_fill = std::span(data).first(next);
    fast->start(first_fill);
    if (testing::AssertionResult agree = same(START_POS, plain->start(first_fill)); !agree) {
        return agree;
    }
    std::size_t links_checked = 0;
    while (next < data.size()) {
        const std::uint32_t sizes = rng.below(4);
        const std::size_t piece = std::min(data.size() - next,
                                           static_cast<std::size_t>(1 + rng.below(sizes == 0 ? 4 : sizes == 1 ? 40 : 4096)));
        fast->slide(std::span(data).subspan(next, piece));
        for (std::size_t k = 0; k < piece; ++k, ++next) {
            const Match wanted = plain->slide(data[next], true);
            if (testing::AssertionResult agree = same(plain->cur_pos(), wanted); !agree) {
                return agree;
            }
        }
        if (next - links_checked >= 997) {
            links_checked = next;
            if (testing::AssertionResult agree = same_links(fast->trees(), plain->trees()); !agree) {
                return agree << " (after " << next << " input bytes)";
            }
        }
    }
    // The end of the input: the look-ahead runs out without new bytes.
    const int lookahead = static_cast<int>(std::min(data.size(), static_cast<std::size_t>(MAX_MATCH)));
    fast->finish(lookahead);
    for (int left = lookahead - 1; left >= 0; --left) {
        const Match wanted = plain->slide(std::nullopt, left != 0);
        if (left == 0) {
            break;
        }
        if (testing::AssertionResult agree = same(plain->cur_pos(), wanted); !agree) {
            return agree;
        }
    }
    testing::AssertionResult agree = same_links(fast->trees(), plain->trees());
    if (!agree) {
        agree << " (at the end)";
    }
    return agree;
}

TEST(ReferenceTrees, AgreeWithThePlainTreesWhileSlidingLikeTheEncoder)
{
    using torvik::test::DataKind;
    for (const DataKind kind :
         {DataKind::FewSymbols, DataKind::Runs, DataKind::Periodic, DataKind::Random, DataKind::Mixed}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(torvik::test::kind_name(kind)) + ", seed " + std::to_string(seed));
            ASSERT_TRUE(slide_both_like_the_encoder(torvik::test::make_data(kind, 9000 + 1000 * seed, seed), seed));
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
            ASSERT_TRUE(slide_both_like_the_encoder(sample.bytes, 1));
        }
    }
}

}  // namespace

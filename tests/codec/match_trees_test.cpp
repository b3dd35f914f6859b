// The match finder on its own, over a window filled by hand.
//
// Which position the encoder names, and so every byte of its output, comes
// from here: the longest match met on the way down, the node met first on a
// tie, full matches replacing the older node, and a removal that always
// promotes the in-order predecessor. A removal that links the wrong node or
// forgets a parent entry may go unseen for thousands of bytes before it
// corrupts a search, so the shapes are checked link by link, and a seeded
// random session checks the whole structure against a model.

#include "codec_test_support.hpp"

#include "match_trees.hpp"
#include "torvik/lzss/format.hpp"
#include "window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace torvik::lzss::test {
namespace {

constexpr int NO_NODE = MatchTrees::NO_NODE;

class MatchTreesTest : public ::testing::Test {
protected:
    /// Strings placed by hand lie this far apart, so none reaches into the next.
    static constexpr int SPACING = 32;

    /// Writes `text` at a fresh position; the rest of its 18-byte string
    /// stays 0x00. The position is named by its text in shapes.
    int place(std::string_view text)
    {
        EXPECT_LE(text.size(), static_cast<std::size_t>(MAX_MATCH));
        const int pos = next_pos_;
        next_pos_ += SPACING;
        std::copy(text.begin(), text.end(), window_.begin() + pos);
        labels_[pos] = std::string(text);
        return pos;
    }

    /// Places `text` and inserts it; what the insertion found is kept in
    /// last_match_.
    int insert(std::string_view text)
    {
        const int pos = place(text);
        last_match_ = trees_.tree_insert(pos);
        return pos;
    }

    /// The tree of `first_byte` written as label(left,right), '-' for an
    /// empty child and a bare label for a leaf; "" for an empty tree. Fails
    /// the test where a parent entry does not point back.
    std::string shape(std::uint8_t first_byte)
    {
        const int top = trees_.top(first_byte);
        if (top == NO_NODE) {
            return "";
        }
        return render(top, MatchTrees::root_of(first_byte), 0);
    }

    /// Every link entry, the scratch entry included.
    std::vector<int> all_links() const
    {
        std::vector<int> links;
        for (int i = 0; i < WINDOW_SIZE; ++i) {
            links.push_back(trees_.left(i));
        }
        for (int i = 0; i < WINDOW_SIZE + 257; ++i) {
            links.push_back(trees_.right(i));
        }
        for (int i = 0; i <= WINDOW_SIZE; ++i) {
            links.push_back(trees_.parent(i));
        }
        return links;
    }

    Window window_{};
    MatchTrees trees_{window_};
    Match last_match_{};  // what the last insert() found

private:
    std::string label(int node) const
    {
        const auto found = labels_.find(node);
        if (found != labels_.end()) {
            return found->second;
        }
        // Appended rather than written as "#" + ...: GCC 12 at -O3 warns
        // falsely (-Wrestrict) about that form.
        std::string unnamed = "#";
        unnamed += std::to_string(node);
        return unnamed;
    }

    std::string render(int node, int expected_parent, int depth)
    {
        if (node == NO_NODE) {
            return "-";
        }
        if (depth > 64) {
            ADD_FAILURE() << "tree deeper than anything placed: a cycle of links";
            return "...";
        }
        EXPECT_EQ(trees_.parent(node), expected_parent) << "parent entry of " << label(node);
        const int left = trees_.left(node);
        const int right = trees_.right(node);
        if (left == NO_NODE && right == NO_NODE) {
            return label(node);
        }
        return label(node) + "(" + render(left, node, depth + 1) + "," + render(right, node, depth + 1) + ")";
    }

    std::map<int, std::string> labels_;
    int next_pos_ = 64;
};

TEST_F(MatchTreesTest, InsertIntoEmptyTreeMakesTopNodeAndFindsNoNode)
{
    const int abc = insert("abc");
    insert("abd");
    ASSERT_EQ(last_match_.position, abc);
    ASSERT_EQ(last_match_.length, 2);

    const int xyz = insert("xyz");
    EXPECT_EQ(last_match_.length, 0);
    EXPECT_EQ(last_match_.position, NO_NODE);
    EXPECT_EQ(trees_.top('x'), xyz);
    EXPECT_EQ(trees_.parent(xyz), MatchTrees::root_of('x'));
    EXPECT_EQ(trees_.left(xyz), NO_NODE);
    EXPECT_EQ(trees_.right(xyz), NO_NODE);
    EXPECT_EQ(shape('a'), "abc(-,abd)");
}

// Bytes compare as unsigned values: 0xF0 sorts above 0x10.
TEST_F(MatchTreesTest, BytesCompareUnsigned)
{
    const int middle = insert("a\x10");
    const int high = insert("a\xF0");
    const int low = insert("a\x01");
    EXPECT_EQ(trees_.right(middle), high);
    EXPECT_EQ(trees_.left(middle), low);
    EXPECT_EQ(shape('a'), "a\x10(a\x01,a\xF0)");
}

struct MatchCase {
    const char* name;                    // test name suffix
    std::vector<std::string_view> held;  // inserted first, in this order
    std::string_view inserted;           // then this one
    std::size_t match_index;             // which of `held` must be reported
    int match_len;                       // and the length reported
};

void PrintTo(const MatchCase& match, std::ostream* out)
{
    *out << match.name;
}

class MatchReportTest : public MatchTreesTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchReportTest, ReportsLongestMatchMetFirst)
{
    const MatchCase& match = GetParam();
    std::vector<int> held;
    for (const std::string_view text : match.held) {
        held.push_back(insert(text));
    }
    insert(match.inserted);
    ASSERT_LT(match.match_index, held.size());
    EXPECT_EQ(last_match_.position, held[match.match_index]);
    EXPECT_EQ(last_match_.length, match.match_len);
}

const std::vector<MatchCase>& match_cases()
{
    static const std::vector<MatchCase> cases{
        {"OnlyFirstByteShared", {"aX"}, "aY", 0, 1},
        // abcX is the top node and abcY its right child; abcZ meets abcX
        // first, and abcY, though nearer, matches no longer.
        {"TieGoesToNodeMetFirst", {"abcX", "abcY"}, "abcZ", 0, 3},
        {"LongerMatchFurtherDown", {"abcX", "abcdE"}, "abcdF", 1, 4},
        // The best node lies in the middle of the path, left of the top.
        {"LongestOnTheWayDown", {"am", "ad", "ab", "abcdefg", "abcdefz", "ac"}, "abcdefgh", 3, 7},
        // The zeros behind a short text belong to its string.
        {"ZeroBytesCount", {"ab"}, "ab\x01", 0, 2},
        {"SeventeenBytes", {"aqqqqqqqqqqqqqqqqA"}, "aqqqqqqqqqqqqqqqqB", 0, 17},
        {"AllEighteenBytes", {"aB", "aqqqqqqqqqqqqqqqqA"}, "aqqqqqqqqqqqqqqqqA", 1, 18},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchReportTest, ::testing::ValuesIn(match_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// 17 equal bytes are no full match: both strings stay in the tree.
TEST_F(MatchTreesTest, SeventeenEqualBytesKeepBothNodes)
{
    insert("aqqqqqqqqqqqqqqqqA");
    insert("aqqqqqqqqqqqqqqqqB");
    EXPECT_EQ(shape('a'), "aqqqqqqqqqqqqqqqqA(-,aqqqqqqqqqqqqqqqqB)");
}

TEST_F(MatchTreesTest, FullMatchOfTopNodeTakesItsPlace)
{
    const int old_top = insert("aM");
    const int f = insert("aF");
    const int t = insert("aT");
    const int new_top = insert("aM");

    EXPECT_EQ(last_match_.position, old_top);
    EXPECT_EQ(last_match_.length, MAX_MATCH);
    EXPECT_EQ(trees_.top('a'), new_top);
    EXPECT_EQ(trees_.parent(new_top), MatchTrees::root_of('a'));
    EXPECT_EQ(trees_.left(new_top), f);
    EXPECT_EQ(trees_.right(new_top), t);
    EXPECT_EQ(trees_.parent(old_top), NO_NODE);
    EXPECT_EQ(shape('a'), "aM(aF,aT)");
}

TEST_F(MatchTreesTest, FullMatchBelowTopTakesOverItsParentsLink)
{
    const int m = insert("aM");
    const int old_f = insert("aF");
    const int old_t = insert("aT");
    const int c = insert("aC");

    const int new_f = insert("aF");
    EXPECT_EQ(last_match_.position, old_f);
    EXPECT_EQ(trees_.left(m), new_f);
    EXPECT_EQ(trees_.left(new_f), c);
    EXPECT_EQ(trees_.right(new_f), NO_NODE);
    EXPECT_EQ(trees_.parent(old_f), NO_NODE);

    const int new_t = insert("aT");
    EXPECT_EQ(last_match_.position, old_t);
    EXPECT_EQ(trees_.right(m), new_t);
    EXPECT_EQ(trees_.left(new_t), NO_NODE);
    EXPECT_EQ(trees_.right(new_t), NO_NODE);
    EXPECT_EQ(trees_.parent(old_t), NO_NODE);

    EXPECT_EQ(shape('a'), "aM(aF(aC,-),aT)");
}

// The encoder removes every position once its byte is about to be
// overwritten, whether or not a newer equal string has replaced it, and
// also positions it never inserted; such removals must leave every link
// as it was.
TEST_F(MatchTreesTest, RemovingAPositionInNoTreeChangesNothing)
{
    insert("aM");
    const int replaced = insert("aF");
    insert("aT");
    insert("aC");
    insert("aF");
    const int removed = insert("aH");
    trees_.tree_remove(removed);
    const int never_inserted = place("aQ");

    const std::vector<int> before = all_links();
    for (const int pos : {replaced, removed, never_inserted, 0, WINDOW_SIZE - 1}) {
        trees_.tree_remove(pos);
        EXPECT_EQ(all_links(), before) << "after removing position " << pos;
    }
    EXPECT_EQ(shape('a'), "aM(aF(aC,-),aT)");
}

TEST_F(MatchTreesTest, ResetEmptiesEveryTree)
{
    using namespace std::string_view_literals;
    for (const std::string_view text : {"aM"sv, "aF"sv, "bX"sv, "\xFF"sv, "\x00\x01"sv}) {
        insert(text);
    }
    trees_.tree_reset();
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(trees_.top(static_cast<std::uint8_t>(b)), NO_NODE) << "tree " << b;
    }
    for (int pos = 0; pos < WINDOW_SIZE; ++pos) {
        ASSERT_EQ(trees_.parent(pos), NO_NODE) << "position " << pos;
    }
    insert("aM");
    EXPECT_EQ(last_match_.length, 0);
}

struct RemovalCase {
    const char* name;                        // test name suffix
    std::vector<std::string_view> inserted;  // in this order, all in the tree of 'a'
    std::size_t removed;                     // index into `inserted`
    std::string_view before;                 // shape before the removal
    std::string_view after;                  // and after it
};

void PrintTo(const RemovalCase& removal, std::ostream* out)
{
    *out << removal.name;
}

class RemovalTest : public MatchTreesTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, PromotesTheRightNode)
{
    const RemovalCase& removal = GetParam();
    std::vector<int> positions;
    for (const std::string_view text : removal.inserted) {
        positions.push_back(insert(text));
    }
    ASSERT_EQ(shape('a'), removal.before);
    ASSERT_LT(removal.removed, positions.size());

    const int gone = positions[removal.removed];
    trees_.tree_remove(gone);
    EXPECT_EQ(shape('a'), removal.after);
    EXPECT_EQ(trees_.parent(gone), NO_NODE);

    // The removed position goes back in as a fresh leaf, its old links
    // forgotten.
    trees_.tree_insert(gone);
    EXPECT_EQ(trees_.left(gone), NO_NODE);
    EXPECT_EQ(trees_.right(gone), NO_NODE);
}

const std::vector<RemovalCase>& removal_cases()
{
    static const std::vector<RemovalCase> cases{
        {"OnlyNode", {"aM"}, 0, "aM", ""},
        {"Leaf", {"aM", "aF", "aT"}, 2, "aM(aF,aT)", "aM(aF,-)"},
        {"TopWithLeftChildOnly", {"aM", "aF", "aC"}, 0, "aM(aF(aC,-),-)", "aF(aC,-)"},
        {"TopWithRightChildOnly", {"aM", "aT", "aX"}, 0, "aM(-,aT(-,aX))", "aT(-,aX)"},
        {"InnerWithLeftChildOnly", {"aM", "aF", "aC"}, 1, "aM(aF(aC,-),-)", "aM(aC,-)"},
        {"InnerWithRightChildOnly", {"aM", "aF", "aH"}, 1, "aM(aF(-,aH),-)", "aM(aH,-)"},
        // The left child has no right child: it moves up, keeps its left
        // subtree and takes over the right one.
        {"LeftChildMovesUp", {"aM", "aF", "aT", "aC"}, 0, "aM(aF(aC,-),aT)", "aF(aC,aT)"},
        // The rightmost node of the left subtree moves up; its own left
        // subtree takes its former place.
        {"PredecessorMovesUp", {"aM", "aF", "aT", "aC", "aH", "aG"}, 0, "aM(aF(aC,aH(aG,-)),aT)",
         "aH(aF(aC,aG),aT)"},
        {"PredecessorWithoutLeftSubtree", {"aM", "aF", "aT", "aH"}, 0, "aM(aF(-,aH),aT)", "aH(aF,aT)"},
        {"PredecessorSeveralStepsDown", {"aM", "aF", "aT", "aH", "aJ", "aI"}, 0, "aM(aF(-,aH(-,aJ(aI,-))),aT)",
         "aJ(aF(-,aH(-,aI)),aT)"},
        // Two children, below a left link and below a right link: whichever
        // link of the parent pointed to the removed node now points to its heir.
        {"InnerLeftChildWithTwoChildren", {"aM", "aF", "aT", "aC", "aH"}, 1, "aM(aF(aC,aH),aT)",
         "aM(aC(-,aH),aT)"},
        {"InnerRightChildWithTwoChildren", {"aM", "aF", "aT", "aR", "aX", "aS"}, 2, "aM(aF,aT(aR(-,aS),aX))",
         "aM(aF,aS(aR,aX))"},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RemovalTest, ::testing::ValuesIn(removal_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A seeded random session: positions in a stretch of the window that
// crosses the ring's end (so the mirror bytes are read), filled from a
// small alphabet with long runs so that long and full matches are common.
// The model knows which positions must be in the trees; it follows
// full-match replacement and, like the encoder, removes every position
// whose string a write is about to change.
class TreeSession {
public:
    /// Totals over all sessions, so the test can show that it reached the
    /// cases it is meant for.
    struct Coverage {
        int full_matches = 0;          // insertions that replaced a node
        int long_matches = 0;          // insertions matching 10 to 17 bytes
        int removals_no_right = 0;     // removed node had no right child
        int removals_no_left = 0;      // right child only
        int removals_left_moves = 0;   // two children, the left child moves up
        int removals_deep = 0;         // two children, a deeper predecessor moves up
    };

    TreeSession(std::uint32_t seed, Coverage& coverage)
        : rng_(seed), coverage_(coverage), window_(std::make_unique<Window>()),
          trees_(std::make_unique<MatchTrees>(*window_))
    {
        alphabet_ = 1 + rng_.below(4);
        stay_percent_ = rng_.below(3) * 45;  // 0, 45 or 90: how often a byte repeats the last
        span_ = 64 + static_cast<int>(rng_.below(400));
        first_ = WINDOW_SIZE - span_ / 2;
        for (int i = 0; i < span_ + MAX_MATCH; ++i) {
            write((first_ + i) & POSITION_MASK);
        }
    }

    void run(int operations)
    {
        for (int op = 0; op < operations; ++op) {
            const std::uint32_t choice = rng_.below(100);
            const int pos = (first_ + static_cast<int>(rng_.below(static_cast<std::uint32_t>(span_)))) & POSITION_MASK;
            if (choice < 50) {
                if (held_[at(pos)]) {
                    remove(pos);
                } else {
                    insert(pos);
                }
            } else if (choice < 70) {
                remove(pos);
            } else {
                write(pos);
            }
            if (::testing::Test::HasFailure()) {
                return;
            }
            // A broken link must be reported soon after it happens: a later
            // insertion could walk round a cycle for ever.
            if (op % 8 == 7) {
                ASSERT_TRUE(links_are_mutual()) << "after operation " << op;
            }
            if (op % 256 == 255) {
                ASSERT_TRUE(trees_are_sound()) << "after operation " << op;
            }
        }
        ASSERT_TRUE(trees_are_sound()) << "at the end";
    }

private:
    static std::size_t at(int pos) { return static_cast<std::size_t>(pos); }

    std::uint8_t byte_at(int pos) const { return (*window_)[at(pos & POSITION_MASK)]; }

    /// Common beginning of two strings, read through the ring without the
    /// mirror bytes, so a mirror that is not kept up shows as a mismatch.
    int common_length(int a, int b) const
    {
        int n = 0;
        while (n < MAX_MATCH && byte_at(a + n) == byte_at(b + n)) {
            ++n;
        }
        return n;
    }

    bool less(int a, int b) const
    {
        const int n = common_length(a, b);
        return n < MAX_MATCH && byte_at(a + n) < byte_at(b + n);
    }

    void insert(int pos)
    {
        int best = 0;
        int equal = NO_NODE;
        for (int i = 0; i < span_; ++i) {
            const int q = (first_ + i) & POSITION_MASK;
            if (held_[at(q)] && byte_at(q) == byte_at(pos)) {
                const int n = common_length(pos, q);
                best = std::max(best, n);
                if (n == MAX_MATCH) {
                    equal = q;
                }
            }
        }
        const Match match = trees_->tree_insert(pos);

        EXPECT_EQ(match.length, best) << "inserting " << pos;
        if (best == 0) {
            EXPECT_EQ(match.position, NO_NODE) << "inserting " << pos << " into an empty tree";
        } else {
            const int reported = match.position;
            EXPECT_TRUE(reported >= 0 && reported < WINDOW_SIZE && held_[at(reported)] &&
                        common_length(pos, reported) == best)
                << "inserting " << pos << " reported " << reported;
        }
        if (equal != NO_NODE) {
            EXPECT_EQ(match.position, equal) << "inserting " << pos;
            held_[at(equal)] = false;
            ++coverage_.full_matches;
        } else if (best >= 10) {
            ++coverage_.long_matches;
        }
        held_[at(pos)] = true;
    }

    void remove(int pos)
    {
        if (held_[at(pos)]) {
            const int left = trees_->left(pos);
            const int right = trees_->right(pos);
            if (right == NO_NODE) {
                ++coverage_.removals_no_right;
            } else if (left == NO_NODE) {
                ++coverage_.removals_no_left;
            } else if (trees_->right(left) == NO_NODE) {
                ++coverage_.removals_left_moves;
            } else {
                ++coverage_.removals_deep;
            }
        }
        trees_->tree_remove(pos);
        held_[at(pos)] = false;
    }

    /// Stores a new byte at `pos`, first taking out of the trees every
    /// position whose string contains it: the duty the trees leave to
    /// their caller.
    void write(int pos)
    {
        for (int back = 0; back < MAX_MATCH; ++back) {
            const int owner = (pos - back) & POSITION_MASK;
            if (held_[at(owner)]) {
                remove(owner);
            }
        }
        if (rng_.below(100) >= stay_percent_) {
            last_ = static_cast<std::uint8_t>('a' + rng_.below(alphabet_));
        }
        (*window_)[at(pos)] = last_;
        if (pos < MAX_MATCH - 1) {
            (*window_)[at(WINDOW_SIZE + pos)] = last_;
        }
    }

    /// Every held position's parent links to it, and its children point
    /// back: a quick check over the positions in play.
    ::testing::AssertionResult links_are_mutual() const
    {
        for (int i = 0; i < span_; ++i) {
            const int pos = (first_ + i) & POSITION_MASK;
            const int parent = trees_->parent(pos);
            if (!held_[at(pos)]) {
                if (parent != NO_NODE) {
                    return ::testing::AssertionFailure() << "position " << pos << " has a parent but is in no tree";
                }
                continue;
            }
            const bool linked = parent > WINDOW_SIZE ? trees_->right(parent) == pos
                                                     : parent < WINDOW_SIZE && held_[at(parent)] &&
                                                           (trees_->left(parent) == pos || trees_->right(parent) == pos);
            if (!linked) {
                return ::testing::AssertionFailure() << "parent entry " << parent << " of position " << pos
                                                     << " does not link back to it";
            }
            for (const int child : {trees_->left(pos), trees_->right(pos)}) {
                if (child != NO_NODE && trees_->parent(child) != pos) {
                    return ::testing::AssertionFailure() << "child " << child << " of " << pos << " does not point back";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult trees_are_sound() const
    {
        std::vector<bool> seen(WINDOW_SIZE, false);
        for (int b = 0; b < 256; ++b) {
            const auto first_byte = static_cast<std::uint8_t>(b);
            const int top = trees_->top(first_byte);
            if (top == NO_NODE) {
                continue;
            }
            if (trees_->parent(top) != MatchTrees::root_of(first_byte)) {
                return ::testing::AssertionFailure() << "top node " << top << " of tree " << b
                                                     << " does not point back to its root";
            }
            // In-order walk without recursion; a cycle would revisit a node.
            std::vector<int> pending;
            int node = top;
            int previous = NO_NODE;
            while (node != NO_NODE || !pending.empty()) {
                while (node != NO_NODE) {
                    if (node < 0 || node >= WINDOW_SIZE || seen[at(node)]) {
                        return ::testing::AssertionFailure() << "link to " << node << " in tree " << b
                                                             << " is no fresh position";
                    }
                    seen[at(node)] = true;
                    pending.push_back(node);
                    node = trees_->left(node);
                }
                node = pending.back();
                pending.pop_back();
                if (byte_at(node) != first_byte) {
                    return ::testing::AssertionFailure() << "position " << node << " is in tree " << b;
                }
                for (const int child : {trees_->left(node), trees_->right(node)}) {
                    if (child != NO_NODE && trees_->parent(child) != node) {
                        return ::testing::AssertionFailure() << "child " << child << " of " << node
                                                             << " does not point back";
                    }
                }
                if (previous != NO_NODE && !less(previous, node)) {
                    return ::testing::AssertionFailure() << "in-order walk of tree " << b << " puts " << previous
                                                         << " before " << node;
                }
                previous = node;
                node = trees_->right(node);
            }
        }
        for (int pos = 0; pos < WINDOW_SIZE; ++pos) {
            if (seen[at(pos)] != held_[at(pos)]) {
                return ::testing::AssertionFailure() << "position " << pos << (held_[at(pos)] ? " is missing" : " is extra")
                                                     << " in the trees";
            }
            if ((trees_->parent(pos) != NO_NODE) != held_[at(pos)]) {
                return ::testing::AssertionFailure() << "parent entry of " << pos << " disagrees with the model";
            }
        }
        return ::testing::AssertionSuccess();
    }

    Rng rng_;
    Coverage& coverage_;
    std::unique_ptr<Window> window_;       // strings under test
    std::unique_ptr<MatchTrees> trees_;    // over window_
    std::vector<bool> held_ = std::vector<bool>(WINDOW_SIZE, false);  // positions the trees must hold
    std::uint32_t alphabet_ = 1;           // symbols 'a' onwards
    std::uint32_t stay_percent_ = 0;       // chance that a write repeats the last byte
    int span_ = 0;                         // positions in play
    int first_ = 0;                        // first of them; the stretch wraps past 4095
    std::uint8_t last_ = 'a';              // last byte written
};

TEST(MatchTreesProperty, RandomSessionsKeepTreesSortedAndLinked)
{
    TreeSession::Coverage coverage;
    // A failure names its seed; starting the loop there replays it first.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreeSession session(seed, coverage);
        session.run(3000);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    // The sessions must have reached what they are meant to check.
    EXPECT_GT(coverage.full_matches, 0);
    EXPECT_GT(coverage.long_matches, 0);
    EXPECT_GT(coverage.removals_no_right, 0);
    EXPECT_GT(coverage.removals_no_left, 0);
    EXPECT_GT(coverage.removals_left_moves, 0);
    EXPECT_GT(coverage.removals_deep, 0);
}

// Two neighbouring insertions into one tree may walk side by side: the
// second walks a tree without the first one's node and makes up for it
// once the first has gone in. Faults guarded against: a second insertion
// that does not go on under a new leaf it ended on, and one that keeps the
// old name of a node that the first replaced, reporting or linking to a
// position that is in no tree any more.
TEST(MatchTreesProperty, TwoInsertionsSideBySideEqualTheSameOneAfterTheOther)
{
    int under_leaf = 0;     // the second met the first's new leaf
    int under_renamed = 0;  // the second met the node that the first replaced, under its new name
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        // A few letters, runs of one letter and copies of earlier
        // stretches, so that strings share long beginnings and repeat in
        // full; and trees of every size, small ones, where neighbouring
        // strings meet, most often.
        auto window = std::make_unique<Window>();
        Window& bytes = *window;
        const std::uint32_t letters = 2 + rng.below(8);
        for (std::size_t i = 0; i < WINDOW_SIZE;) {
            const std::uint32_t choice = rng.below(8);
            const std::size_t length = 1 + rng.below(choice < 2 ? 40 : 4);
            const auto letter = static_cast<std::uint8_t>('a' + rng.below(letters));
            const std::size_t from = i > 64 ? rng.below(static_cast<std::uint32_t>(i - 40)) : 0;
            for (std::size_t k = 0; k < length && i < WINDOW_SIZE; ++k, ++i) {
                if (choice == 0) {
                    bytes[i] = letter;  // a run
                } else if (choice == 1 && i > 64) {
                    bytes[i] = bytes[from + k];  // a copy
                } else {
                    bytes[i] = static_cast<std::uint8_t>('a' + rng.below(letters));
                }
            }
        }
        std::copy_n(bytes.begin(), MAX_MATCH - 1, bytes.begin() + WINDOW_SIZE);

        const auto side_by_side = std::make_unique<MatchTrees>(bytes);
        const auto one_by_one = std::make_unique<MatchTrees>(bytes);
        const int pos = 1 + static_cast<int>(rng.below(rng.below(2) == 0 ? 200 : 3000));
        for (int before = 0; before < pos; ++before) {
            side_by_side->tree_insert(before);
            one_by_one->tree_insert(before);
        }
        // A removal of a position in no tree, which changes nothing.
        const int removal = pos + 500;
        if (!side_by_side->can_insert_two(pos, removal)) {
            continue;
        }
        const std::array<Match, 2> both = side_by_side->tree_insert_two(pos);
        const Match first = one_by_one->tree_insert(pos);
        const Match second = one_by_one->tree_insert(pos + 1);
        EXPECT_EQ(both[0].position, first.position);
        EXPECT_EQ(both[0].length, first.length);
        EXPECT_EQ(both[1].position, second.position);
        EXPECT_EQ(both[1].length, second.length);
        for (int node = 0; node < WINDOW_SIZE; ++node) {
            EXPECT_EQ(side_by_side->left(node), one_by_one->left(node)) << "left child of " << node;
            EXPECT_EQ(side_by_side->right(node), one_by_one->right(node)) << "right child of " << node;
            EXPECT_EQ(side_by_side->parent(node), one_by_one->parent(node)) << "parent of " << node;
        }
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(side_by_side->top(static_cast<std::uint8_t>(b)), one_by_one->top(static_cast<std::uint8_t>(b)));
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
        const bool met_first = second.position == pos || one_by_one->parent(pos + 1) == pos;
        if (bytes[static_cast<std::size_t>(pos)] == bytes[static_cast<std::size_t>(pos) + 1] && met_first) {
            ++(first.length == MAX_MATCH ? under_renamed : under_leaf);
        }
    }
    // The inputs must have reached both ways of making up.
    EXPECT_GT(under_leaf, 0);
    EXPECT_GT(under_renamed, 0);
}

// The pair of insertions at the ring's last two positions, where the second
// string runs on into the mirror bytes and ends at the window's last byte.
// The second walk ends on a node that it matches in full while the first
// goes in as a leaf beside it: a walk that then looked for the direction it
// had ended in would compare the strings' bytes after their eighteenth, one
// byte past the second string, which here lies past the window. The window
// is a heap block of its own size, so that AddressSanitizer sees that byte.
TEST(MatchTreesProperty, TwoInsertionsAtTheRingsEndReadNothingPastTheWindow)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Rng rng(seed);
        auto window = std::make_unique<Window>();
        Window& bytes = *window;
        for (std::size_t i = 0; i < WINDOW_SIZE; ++i) {
            bytes[i] = static_cast<std::uint8_t>('a' + rng.below(26));
        }
        // Both last strings begin with q, which no other position holds, and
        // the string at 4095 (q, then ring positions 0 to 16 through the
        // mirror) is copied whole to 200, inserted earlier.
        for (std::size_t i = 0; i < WINDOW_SIZE; ++i) {
            bytes[i] = bytes[i] == 'q' ? 'p' : bytes[i];
        }
        constexpr int FIRST = WINDOW_SIZE - 2;
        constexpr int SECOND = WINDOW_SIZE - 1;
        constexpr std::size_t COPY = 200;
        bytes[FIRST] = 'q';
        bytes[SECOND] = 'q';
        bytes[COPY] = 'q';
        std::copy_n(bytes.begin(), MAX_MATCH - 1, bytes.begin() + COPY + 1);
        std::copy_n(bytes.begin(), MAX_MATCH - 1, bytes.begin() + WINDOW_SIZE);

        const auto side_by_side = std::make_unique<MatchTrees>(bytes);
        const auto one_by_one = std::make_unique<MatchTrees>(bytes);
        for (int before = 0; before < 300; ++before) {
            side_by_side->tree_insert(before);
            one_by_one->tree_insert(before);
        }
        ASSERT_TRUE(side_by_side->can_insert_two(FIRST, 1000));
        const std::array<Match, 2> both = side_by_side->tree_insert_two(FIRST);
        const Match first = one_by_one->tree_insert(FIRST);
        const Match second = one_by_one->tree_insert(SECOND);
        // The case itself: a leaf, then a full match of the copy.
        EXPECT_LT(first.length, MAX_MATCH);
        EXPECT_EQ(first.position, static_cast<int>(COPY));
        EXPECT_EQ(second.position, static_cast<int>(COPY));
        EXPECT_EQ(second.length, MAX_MATCH);
        EXPECT_EQ(both[0].position, first.position);
        EXPECT_EQ(both[0].length, first.length);
        EXPECT_EQ(both[1].position, second.position);
        EXPECT_EQ(both[1].length, second.length);
        for (const int node : {FIRST, SECOND, static_cast<int>(COPY)}) {
            EXPECT_EQ(side_by_side->left(node), one_by_one->left(node)) << "left child of " << node;
            EXPECT_EQ(side_by_side->right(node), one_by_one->right(node)) << "right child of " << node;
            EXPECT_EQ(side_by_side->parent(node), one_by_one->parent(node)) << "parent of " << node;
        }
        EXPECT_EQ(side_by_side->top('q'), one_by_one->top('q'));
    }
}

}  // namespace
}  // namespace torvik::lzss::test

#include "smallest_parse.hpp"

#include "torvik/lzss/format.hpp"

#include <array>
#include <cstddef>

namespace torvik::lzss {

namespace {

/// Items of a group, so also the number of states per offset.
constexpr std::size_t GROUP_ITEMS = 8;
/// The costs of the offsets behind the one being settled, by offset modulo
/// this: a reference reaches MAX_MATCH offsets ahead.
constexpr std::size_t COST_RING = 32;
static_assert(COST_RING > static_cast<std::size_t>(MAX_MATCH) && (COST_RING & (COST_RING - 1)) == 0);

// Signed, so that the loops over the eight states compile into vector
// compares (which are signed only, in the oldest vector instructions); a
// stream of n bytes costs far less than 2^31.
using PhaseCosts = std::array<std::int32_t, GROUP_ITEMS>;

}  // namespace

std::vector<std::uint8_t> smallest_parse(std::span<const std::uint8_t> longest)
{
    const std::size_t size = longest.size();
    // cost[d % COST_RING][m]: the fewest bytes for the data from offset d
    // on, when m items have gone before it (modulo 8). Settled from the end
    // of the data back, where nothing is left to pay.
    std::array<PhaseCosts, COST_RING> cost{};
    // choice[d][m]: the bytes that the best item from that state covers.
    std::vector<std::array<std::uint8_t, GROUP_ITEMS>> choice(size);

    for (std::size_t d = size; d-- > 0;) {
        // The best item from offset d, by the number of items before the
        // next one (m + 1 modulo 8), apart from its flag byte: a literal
        // first, then each reference from the shortest up, so that a tie
        // goes to the longer item.
        PhaseCosts best = cost[(d + 1) % COST_RING];
        // Lengths as wide as the costs, for the same reason.
        PhaseCosts best_length{};
        for (std::size_t next = 0; next < GROUP_ITEMS; ++next) {
            best[next] += 1;
            best_length[next] = 1;
        }
        for (int length = MIN_MATCH; length <= longest[d]; ++length) {
            const PhaseCosts& after = cost[(d + static_cast<std::size_t>(length)) % COST_RING];
            for (std::size_t next = 0; next < GROUP_ITEMS; ++next) {
                const std::int32_t bytes = after[next] + 2;
                const bool better = bytes <= best[next];
                best[next] = better ? bytes : best[next];
                best_length[next] = better ? length : best_length[next];
            }
        }
        PhaseCosts& here = cost[d % COST_RING];
        for (std::size_t before = 0; before < GROUP_ITEMS; ++before) {
            const std::size_t next = (before + 1) % GROUP_ITEMS;
            // The first item of a group brings its flag byte.
            here[before] = best[next] + (before == 0 ? 1 : 0);
            choice[d][before] = static_cast<std::uint8_t>(best_length[next]);
        }
    }

    std::vector<std::uint8_t> items;
    std::size_t before = 0;
    for (std::size_t d = 0; d < size; before = (before + 1) % GROUP_ITEMS) {
        const std::uint8_t length = choice[d][before];
        items.push_back(length);
        d += length;
    }
    return items;
}

}  // namespace torvik::lzss

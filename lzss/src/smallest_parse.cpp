#include "smallest_parse.hpp"

#include "torvik/lzss/format.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace torvik::lzss {

namespace {

/// Items of a group, so also the number of states per offset.
constexpr std::size_t GROUP_ITEMS = 8;
/// The costs of the offsets behind the one being settled, by offset modulo
/// this: a reference reaches MAX_MATCH offsets ahead.
constexpr std::size_t COST_RING = 32;
static_assert(COST_RING > static_cast<std::size_t>(MAX_MATCH) && (COST_RING & (COST_RING - 1)) == 0);

/// The fewest bytes for the data from one offset on, in each of its eight
/// states. They differ by one byte at most: the same items cost the same
/// but for the flag bytes, and where the groups begin moves the count of
/// groups by one at most. So one number and a bit per state hold them all.
struct Costs {
    std::uint32_t least = 0;  // the fewest bytes over the eight states
    std::uint8_t above = 0;   // bit m: the state with m items before costs least + 1
};

/// The cost in the state with `before` items before the next one.
std::uint32_t cost_of(const Costs& costs, std::size_t before)
{
    return costs.least + ((costs.above >> before) & 1U);
}

}  // namespace

std::vector<std::uint8_t> smallest_parse(std::span<const std::uint8_t> longest)
{
    const std::size_t size = longest.size();
    // The costs by offset modulo COST_RING, settled from the end of the
    // data back, where nothing is left to pay.
    std::array<Costs, COST_RING> ring{};
    // choice[d][m]: the bytes that the best item from offset d covers when
    // m items (modulo 8) have gone before it.
    std::vector<std::array<std::uint8_t, GROUP_ITEMS>> choice(size);

    for (std::size_t d = size; d-- > 0;) {
        const int longest_here = longest[d];
        // The best reference from offset d, for each state `next` (the
        // items before the one after it), apart from its flag byte: 2 bytes
        // and the least cost behind it. That least over the lengths is
        // fewest + 1 in state `next` exactly where every length that ends
        // at the fewest bytes ends in a state above them there.
        std::uint32_t fewest = UINT32_MAX;
        std::uint8_t above = 0;
        for (int length = MIN_MATCH; length <= longest_here; ++length) {
            const Costs& after = ring[(d + static_cast<std::size_t>(length)) % COST_RING];
            if (after.least < fewest) {
                fewest = after.least;
                above = after.above;
            } else if (after.least == fewest) {
                above &= after.above;
            }
        }
        // For each state the longest reference that reaches that least:
        // from the longest down, until every state has one (each has, by
        // the rule above; the bound on the length only makes that plain).
        std::array<std::uint8_t, GROUP_ITEMS> reference_length{};
        unsigned unassigned = longest_here >= MIN_MATCH ? 0xFFU : 0U;
        for (int length = longest_here; unassigned != 0 && length >= MIN_MATCH; --length) {
            const Costs& after = ring[(d + static_cast<std::size_t>(length)) % COST_RING];
            unsigned reaching = 0;
            if (after.least == fewest) {
                reaching = (~after.above & ~above) | (after.above & above);
            } else if (after.least == fewest + 1) {
                reaching = ~after.above & above;
            }
            for (unsigned fresh = reaching & unassigned; fresh != 0; fresh &= fresh - 1) {
                reference_length[static_cast<std::size_t>(std::countr_zero(fresh))] = static_cast<std::uint8_t>(length);
            }
            unassigned &= ~reaching;
        }

        // Each state takes a literal or that reference, whichever costs
        // less; the reference, the longer item, on a tie. The first item of
        // a group brings its flag byte.
        const Costs& after_literal = ring[(d + 1) % COST_RING];
        std::array<std::uint32_t, GROUP_ITEMS> cost{};
        for (std::size_t before = 0; before < GROUP_ITEMS; ++before) {
            const std::size_t next = (before + 1) % GROUP_ITEMS;
            std::uint32_t bytes = 1 + cost_of(after_literal, next);
            std::uint8_t length = 1;
            if (longest_here >= MIN_MATCH) {
                const std::uint32_t by_reference = 2 + fewest + ((above >> next) & 1U);
                if (by_reference <= bytes) {
                    bytes = by_reference;
                    length = reference_length[next];
                }
            }
            cost[before] = bytes + (before == 0 ? 1U : 0U);
            choice[d][before] = length;
        }
        Costs& here = ring[d % COST_RING];
        here.least = UINT32_MAX;
        for (const std::uint32_t bytes : cost) {
            here.least = bytes < here.least ? bytes : here.least;
        }
        here.above = 0;
        for (std::size_t before = 0; before < GROUP_ITEMS; ++before) {
            here.above = static_cast<std::uint8_t>(here.above | (cost[before] != here.least ? 1U << before : 0U));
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

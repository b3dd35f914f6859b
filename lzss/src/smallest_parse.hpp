// The choice of items that gives the smallest token stream, once the
// longest match at every position of the input is known.
//
// A literal costs one byte and a reference two, whatever its length and
// position, and each group of eight items costs one flag byte more. So the
// stream's size is the items' bytes plus one for every eight items begun,
// and a shortest path over the states (data offset, items so far modulo 8)
// finds the smallest stream exactly: from each state the next item is a
// literal, or a reference of any length from MIN_MATCH up to the longest
// match at that offset; the item that opens a group pays its flag byte.
// A reference shorter than the longest match names the same position,
// whose first bytes match all the same.
//
// Among equally small choices the longer item wins, and a reference wins
// over a literal: a fixed rule, so that the same input always gives the
// same stream, and the choice of the one-pass encoder wherever it is no
// worse.
//
// The eight states of an offset never differ by more than one byte (the
// same items cost the same but for where the groups begin), so each
// offset's costs are kept as the least of them and a bit per state that
// costs one more; the best reference over all its lengths is then found
// with a few tests of whole offsets rather than of each state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace torvik::lzss {

/// The items of the smallest stream over data whose offset d allows
/// references of up to longest[d] bytes (0, or MIN_MATCH to MAX_MATCH, and
/// never past the end of the data): the bytes each item covers, in order,
/// 1 for a literal. Holds 8 bytes per offset while it works.
std::vector<std::uint8_t> smallest_parse(std::span<const std::uint8_t> longest);

}  // namespace torvik::lzss

// The ID that a run writes into the header it makes, as the user gives it:
// the text after the switch letter. The tool and the page in the browser
// (web/) judge it by this one rule, so that an ID one accepts the other
// accepts too.
#pragma once

#include "ascii.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvik::app {

/// The ID text after the switch letter as an ID: 0 for an empty text, the
/// decimal value of a text of ASCII digits alone (leading zeros allowed,
/// any number of digits) up to 65535; nothing for a larger value or a text
/// with any other byte, a sign, a space or a full-width digit among them.
inline std::optional<std::uint16_t> parse_output_id(std::string_view text)
{
    constexpr std::uint32_t MAX_OUTPUT_ID = 65535;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Beyond this no digit can bring it back; stopping here keeps a
        // long digit string from overflowing.
        if (value > MAX_OUTPUT_ID) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace torvik::app

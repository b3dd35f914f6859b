// The command line: `torvik SWITCH[ID] INPUT OUTPUT`.
#pragma once

#include "torvik/nolt/container.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace torvik::app {

/// The operating mode, chosen by the switch letter.
enum class Mode {
    Cut,     // c: drop an FRBM header, compress the payload in LZDT form
    Auto,    // e: LZBM form for an FRBM file, LZDT form for anything else
    Forced,  // f: compress the whole input in LZDT form, header or not
    Expand,  // d: expand a NOLT file
};

/// The mode for a switch letter, upper or lower case alike; nothing for any
/// other character.
std::optional<Mode> mode_for_switch(char letter);

/// The value of an ID text: 0 for an empty text, the decimal value of a text
/// of ASCII digits alone (leading zeros allowed, any number of digits, a
/// value too large showing as something above 65535), and -1 for a text with
/// any other byte.
std::int64_t parse_output_id(std::string_view text);

/// A unit of the command line as the system hands it over: a byte on POSIX,
/// where a file name is a byte string and passes untouched, and a UTF-16
/// unit on Windows, where only the wide command line holds every name that
/// a user can type.
using NativeChar = std::filesystem::path::value_type;

/// One run of the tool; returns its exit status, or ends the process through
/// fatal_error.
int run_tool(int argc, const NativeChar* const* argv);

}  // namespace torvik::app

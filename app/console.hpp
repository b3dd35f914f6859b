// The tool's two console streams. Texts are byte strings, already in
// Shift_JIS, written as they are.
#pragma once

#include <string_view>

namespace torvik::app {

/// Writes `text` to standard output.
void print(std::string_view text);

/// Writes a line feed, `message` and a line feed to standard error, as an
/// error message stands, without ending the run.
void print_warning(std::string_view message);

/// Writes a line feed, `message` and a line feed to standard error and ends
/// the process with exit status 1. Ending the process writes out whatever is
/// still buffered on every open stream; a created output file stays.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace torvik::app

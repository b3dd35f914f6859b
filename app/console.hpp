// The tool's two console streams. Each shows the texts in the form that
// suits what it is connected to, judged once at start: a terminal or
// console that reads UTF-8 or UTF-16 gets that form, so that a user can read
// it; files, pipes, devices and a console on code page 932 get the exact
// Shift_JIS bytes, so that scripts and logs see the platform's own texts.
#pragma once

#include "text.hpp"

namespace torvik::app {

/// Judges both streams, each on its own. Until then, as for a program that
/// never calls it, everything goes out as the Shift_JIS bytes.
void start_console();

/// Writes `text` to standard output.
void print(TextView text);
void print(const ComposedText& text);

/// Writes a line feed, `message` and a line feed to standard error, as an
/// error message stands, without ending the run.
void print_warning(TextView message);

/// Writes a line feed, `message` and a line feed to standard error and ends
/// the process with exit status 1. Ending the process writes out whatever is
/// still buffered on every open stream; a created output file stays.
[[noreturn]] void fatal_error(TextView message);

}  // namespace torvik::app

// The tool's two console streams. Each is written the texts in the form
// that suits what it is connected to, judged once at start, so that a user
// can read them: a terminal whose locale reads UTF-8 gets UTF-8, a Windows
// console on a code page other than 932 gets them as UTF-16 text. Files,
// pipes, devices, other terminals and a console on code page 932 get the
// exact Shift_JIS bytes, so that scripts and logs see the platform's own
// texts, byte for byte as ever.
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

// The tool's two console streams. Each is written the texts in the form
// that suits what it is connected to, judged once at start, so that a user
// can read them: a terminal whose locale reads UTF-8 gets UTF-8, a Windows
// console on a code page other than 932 gets them as UTF-16 text. Files,
// pipes, devices, other terminals and a console on code page 932 get the
// exact Shift_JIS bytes, so that scripts and logs see the platform's own
// texts, byte for byte as ever.
//
// Texts go to standard output, messages (errors and warnings) to standard
// error, unless the run's data goes to one of them: then every text keeps
// off it and goes to the other one, and with both taken, nowhere. Every
// write is checked: a text that cannot be written fails the run, as a
// failed write to the output does. A stream given to the run closed fails
// the run only if something is written to it, so a quiet run never minds.
#pragma once

#include "standard_streams.hpp"
#include "text.hpp"

#include <optional>

namespace torvik::app {

/// Judges both streams, each on its own. Until then, as for a program that
/// never calls it, everything goes out as the Shift_JIS bytes.
void start_console();

/// The run's data goes to the standard streams `taken`: no text is written
/// to them from now on.
void keep_texts_off(StandardStreams taken);

/// Writes `text` where texts go, normally standard output. Throws
/// ToolFailure if it cannot be written.
void print(TextView text);
void print(const ComposedText& text);

/// Writes a line feed, `message` and a line feed where messages go,
/// normally standard error, as an error message stands, without ending
/// the run. Throws ToolFailure if it cannot be written.
void print_warning(TextView message);

/// Hands every text written so far to the system. Throws ToolFailure if
/// any of them did not arrive.
void finish_console();

/// Writes a line feed, `message` and a line feed where messages go,
/// normally standard error, or if that stream fails, to the other one
/// where it may, then `note` in the same way if there is one, and ends the
/// process with exit status 1. Ending the process writes out whatever is
/// still buffered on every open stream.
[[noreturn]] void fatal_error(TextView message, std::optional<TextView> note = std::nullopt);

/// Writes a line feed, `message` and a line feed where messages go, at
/// once and past any buffer, ignoring a failure: for a run that is about to
/// end by a signal, whose buffers are never written out. Async-signal-safe
/// on POSIX, where it gives up on a stream that takes nothing for a
/// moment rather than hold the stop up.
void write_message_at_once(TextView message);

}  // namespace torvik::app

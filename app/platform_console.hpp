// The console streams as the system has them: what each is connected to,
// and writing to it in the form chosen for it. This is the one place with
// the console's system calls, in one file per system:
// platform_console_posix.cpp and platform_console_windows.cpp, of which the
// build compiles the one for its system.
#pragma once

#include "console_form.hpp"
#include "text.hpp"

#include <cstdio>

namespace torvik::app {

/// Whether `stream`, standard output or standard error, was given to the
/// run open. A closed one is taken up by the null device, so that no file
/// that the run opens later takes its number and, with it, texts meant for
/// the console; texts for it still fail, as every write to a closed stream
/// does.
bool claim_standard_stream(std::FILE* stream);

/// The form in which `stream`, standard output or standard error, shows
/// the texts, judged from what it is connected to now.
TextForm text_form_of(std::FILE* stream);

/// Writes `text` to `stream` in `form`, one that text_form_of gave for it;
/// false if the system reports that it did not all arrive, now or at an
/// earlier write to the stream.
bool write_text(std::FILE* stream, TextForm form, TextView text);

/// Writes `text` to `stream`, standard output or standard error, in `form`
/// as write_text does, but straight to the system, past the C library's
/// buffer and its locks, ignoring any failure: safe in a signal handler on
/// POSIX, and on Windows on a thread that runs while the run's own is held
/// in the middle of a write. On POSIX it never waits long for a stream
/// that takes nothing (a full pipe, a terminal held by flow control): what
/// finds no room within a moment is dropped, so that a stop is not held up.
void write_text_at_once(std::FILE* stream, TextForm form, TextView text);

}  // namespace torvik::app

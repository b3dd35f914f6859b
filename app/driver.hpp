// The command line:
//
//   torvik [-q] [--best] SWITCH[ID] INPUT OUTPUT   compress or expand INPUT into OUTPUT
//   torvik [-q] l FILE                             list what a NOLT file's header says
//   torvik [-q] t FILE                             test that a NOLT file expands whole
//   torvik -h | --help                             the usage screen, then these other forms
//   torvik -V | --version                          the version
//
// -q and --best come before the switch, in either order; --best, the
// smallest file, only with a compressing switch (c, e or f). Anything else
// prints the usage screen and ends with exit status 1, as every command
// line but the first form without options always has: scripts of old see
// the same bytes as ever.
#pragma once

#include <filesystem>

namespace torvik::app {

/// A unit of the command line as the system hands it over: a byte on POSIX,
/// where a file name is a byte string and passes untouched, and a UTF-16
/// unit on Windows, where only the wide command line holds every name that
/// a user can type.
using NativeChar = std::filesystem::path::value_type;

/// One run of the tool; returns its exit status, or ends the process through
/// fatal_error.
int run_tool(int argc, const NativeChar* const* argv);

}  // namespace torvik::app

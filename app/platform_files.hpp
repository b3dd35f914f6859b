// The questions about files that standard C++ cannot answer for an open
// stream: what kind of file it is, and whether a path names that very file.
// This is the one place with system calls; platform_files.cpp has a branch
// for POSIX systems and one for Windows.
#pragma once

#include <cstdio>

namespace torvik::app {

/// Whether the open `stream` is a regular file: not a directory, a device
/// or a pipe, none of which can be measured and re-read like one.
bool is_regular_file(std::FILE* stream);

/// Whether `path` names the file open as `stream`, judged by file identity
/// (device and file number, or volume and file index), so that another
/// spelling of the path or a link is caught as well. An identity that cannot
/// be known counts as "not the same": a path that does not exist yet, or a
/// system that reports no file numbers.
bool names_same_file(std::FILE* stream, const char* path);

}  // namespace torvik::app

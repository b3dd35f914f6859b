// What the two POSIX rooms of the platform layer share, the file primitives
// and the guarded output: small facts about descriptors. Included only by
// platform_files_posix.cpp and guarded_output_posix.cpp.
#pragma once

#include "platform_files.hpp"

#include <sys/stat.h>

namespace torvik::app::platform::posix {

inline int descriptor_of(FileHandle file)
{
    return static_cast<int>(file);
}

/// Whether two files' stat results are of one and the same file.
inline bool same_identity(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

/// Whether the open file is a regular file.
bool is_regular(int descriptor);

/// Clears O_NONBLOCK, which was for the opening alone: reads and writes
/// then wait for the disk, a pipe or a terminal as usual.
bool wait_from_now_on(int descriptor);

}  // namespace torvik::app::platform::posix

// The file primitives on POSIX systems. Each call retries what a signal
// interrupted and reports every other failure, and none of them waits where
// the system would let a FIFO or a device hang the run: files are opened
// without waiting and only then allowed to block.
#include "platform_files.hpp"
#include "platform_posix.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::app::platform {

using posix::descriptor_of;
using posix::same_identity;

bool posix::is_regular(int descriptor)
{
    struct stat info {};
    return fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

bool posix::wait_from_now_on(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileHandle open_input(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever if
    // none comes; O_NOCTTY keeps a terminal from becoming the run's own.
    const int input = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (input < 0) {
        return NO_FILE;
    }
    if (!posix::is_regular(input) || !posix::wait_from_now_on(input)) {
        close(input);
        return NO_FILE;
    }
    return input;
}

bool close_file(FileHandle file)
{
    // After EINTR the descriptor is gone all the same on the systems that
    // matter; only a real failure counts.
    return close(descriptor_of(file)) == 0 || errno == EINTR;
}

bool same_file(FileHandle first, FileHandle second)
{
    struct stat first_info {};
    struct stat second_info {};
    return fstat(descriptor_of(first), &first_info) == 0 && fstat(descriptor_of(second), &second_info) == 0 &&
           same_identity(first_info, second_info);
}

bool names_file(const std::filesystem::path& path, FileHandle file)
{
    struct stat named_info {};
    struct stat file_info {};
    // stat follows symbolic links, as opening the path would.
    return stat(path.c_str(), &named_info) == 0 && fstat(descriptor_of(file), &file_info) == 0 &&
           same_identity(named_info, file_info);
}

StandardStreams standard_streams_of(FileHandle file)
{
    struct stat info {};
    if (fstat(descriptor_of(file), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        return {};
    }
    // The file is looked at once, each standard stream once.
    const auto is_file = [&info](FileHandle standard) {
        struct stat standard_info {};
        return fstat(descriptor_of(standard), &standard_info) == 0 && same_identity(info, standard_info);
    };
    return {is_file(standard_handle(false)), is_file(standard_handle(true))};
}

FileHandle standard_handle(bool error)
{
    return error ? STDERR_FILENO : STDOUT_FILENO;
}

std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer)
{
    const std::size_t size = std::min<std::size_t>(buffer.size(), SSIZE_MAX);
    for (;;) {
        const ssize_t got = read(descriptor_of(file), buffer.data(), size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

bool write_all(FileHandle file, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written =
            write(descriptor_of(file), bytes.data(), std::min<std::size_t>(bytes.size(), SSIZE_MAX));
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            return false;  // EFBIG beyond the file-size limit, ENOSPC on a full disk, EPIPE
        }
    }
    return true;
}

}  // namespace torvik::app::platform

#include "platform_files.hpp"

#ifdef _WIN32

#include <io.h>
#include <windows.h>

namespace torvik::app {

namespace {

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

bool is_regular_file(std::FILE* stream)
{
    const HANDLE handle = handle_of(stream);
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && identify(handle, info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool names_same_file(std::FILE* stream, const char* path)
{
    BY_HANDLE_FILE_INFORMATION open_info{};
    if (!identify(handle_of(stream), open_info)) {
        return false;
    }
    // Opened for no access at all: enough to ask for its identity, and it
    // does not stand in the way of anyone else's use of the file.
    const HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION other_info{};
    const bool known = identify(other, other_info);
    CloseHandle(other);
    // A file system without file indexes reports zeros for every file.
    const bool indexed = (open_info.nFileIndexHigh | open_info.nFileIndexLow) != 0;
    return known && indexed && open_info.dwVolumeSerialNumber == other_info.dwVolumeSerialNumber &&
           open_info.nFileIndexHigh == other_info.nFileIndexHigh &&
           open_info.nFileIndexLow == other_info.nFileIndexLow;
}

}  // namespace torvik::app

#else

#include <sys/stat.h>

namespace torvik::app {

bool is_regular_file(std::FILE* stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

bool names_same_file(std::FILE* stream, const char* path)
{
    struct stat open_info {};
    struct stat other_info {};
    // stat follows symbolic links, so a link to the input is caught too.
    if (fstat(fileno(stream), &open_info) != 0 || stat(path, &other_info) != 0) {
        return false;
    }
    return open_info.st_dev == other_info.st_dev && open_info.st_ino == other_info.st_ino;
}

}  // namespace torvik::app

#endif

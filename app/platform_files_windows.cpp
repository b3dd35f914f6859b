// The file primitives on Windows, through the wide API: every name in the
// long form that no 260-character limit applies to, every file opened
// without waiting (opening never waits on Windows, whatever the file is),
// and a write to the guarded output taken in turn with the console handler
// that may remove it.
#include "platform_files.hpp"
#include "platform_windows.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace torvik::app::platform {

using windows::file_of;
using windows::GuardLock;
using windows::handle_of;

std::wstring windows::long_form(const std::filesystem::path& path)
{
    const std::wstring& given = path.native();
    if (given.starts_with(LR"(\\?\)")) {
        return given;
    }
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return given;  // the opening itself fails on it, as it should
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return given;
    }
    full.resize(length);
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) {
        return full;
    }
    if (full.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);  // \\server\share\...
    }
    return LR"(\\?\)" + full;
}

bool windows::is_regular(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring windows::final_path(HANDLE file, DWORD volume)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | volume);
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return {buffer.data(), length};
        }
        buffer.resize(length + 1);
    }
}

FileHandle open_input(const std::filesystem::path& path)
{
    // Opening never waits on Windows, whatever the file is.
    const HANDLE file = CreateFileW(windows::long_form(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && !windows::is_regular(file)) {
        CloseHandle(file);
        return NO_FILE;
    }
    return file_of(file);
}

bool close_file(FileHandle file)
{
    return CloseHandle(handle_of(file)) != 0;
}

namespace {

/// A file's identity as its file system tells it: the volume and the file's
/// ID on it. The 128-bit ID where the volume gives one (ReFS gives only
/// that: its 64-bit index may be the same for two files), or else the
/// 64-bit index; `known` is false where neither names the file, as on a
/// file system without IDs, which reports zeros. A volume of 0 is one that
/// the system did not tell.
struct FileIdentity {
    bool known = false;
    ULONGLONG volume = 0;
    FILE_ID_128 id{};
};

FileIdentity identity_of(HANDLE file, bool wide)
{
    FileIdentity identity;
    if (wide) {
        FILE_ID_INFO info{};
        if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info) != 0) {
            identity.volume = info.VolumeSerialNumber;
            identity.id = info.FileId;
        }
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(file, &info) != 0) {
            identity.volume = info.dwVolumeSerialNumber;
            const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
            std::memcpy(identity.id.Identifier, &index, sizeof index);
        }
    }
    const FILE_ID_128 none{};
    identity.known = std::memcmp(identity.id.Identifier, none.Identifier, sizeof none.Identifier) != 0;
    return identity;
}

/// Whether two open files show the same size, attributes and times of
/// making, writing and change, as two handles of one file do. (Not the
/// time of the last access, which a reader elsewhere moves on.)
bool look_alike(HANDLE first, HANDLE second)
{
    FILE_BASIC_INFO basic[2]{};
    FILE_STANDARD_INFO standard[2]{};
    const HANDLE files[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        if (GetFileInformationByHandleEx(files[i], FileBasicInfo, &basic[i], sizeof basic[i]) == 0 ||
            GetFileInformationByHandleEx(files[i], FileStandardInfo, &standard[i], sizeof standard[i]) == 0) {
            return false;
        }
    }
    return basic[0].CreationTime.QuadPart == basic[1].CreationTime.QuadPart &&
           basic[0].LastWriteTime.QuadPart == basic[1].LastWriteTime.QuadPart &&
           basic[0].ChangeTime.QuadPart == basic[1].ChangeTime.QuadPart &&
           basic[0].FileAttributes == basic[1].FileAttributes &&
           standard[0].EndOfFile.QuadPart == standard[1].EndOfFile.QuadPart;
}

}  // namespace

bool same_file(FileHandle first, FileHandle second)
{
    // Both by the same measure: the 128-bit IDs where both files have one,
    // and the 64-bit indexes otherwise.
    for (const bool wide : {true, false}) {
        const FileIdentity a = identity_of(handle_of(first), wide);
        const FileIdentity b = identity_of(handle_of(second), wide);
        if (a.known && b.known) {
            if (std::memcmp(a.id.Identifier, b.id.Identifier, sizeof a.id.Identifier) != 0) {
                return false;
            }
            if (a.volume != 0 && b.volume != 0) {
                return a.volume == b.volume;
            }
            // Wine makes a handle of each descriptor that a Unix program
            // hands down, such as a shell's redirection (`> log`), and
            // tells no volume and no final path of it: the file's number
            // alone. One file on another volume with that number would not
            // look alike to the very moment of its last change as well.
            return look_alike(handle_of(first), handle_of(second));
        }
    }
    // A file system without file IDs: the final path, which names one
    // file alone, decides.
    const std::wstring first_path = windows::final_path(handle_of(first), VOLUME_NAME_NT);
    return !first_path.empty() && first_path == windows::final_path(handle_of(second), VOLUME_NAME_NT);
}

bool names_file(const std::filesystem::path& path, FileHandle file)
{
    // Opened for no access at all: enough to ask for its identity, and it
    // does not stand in the way of anyone else's use of the file.
    const HANDLE named = CreateFileW(windows::long_form(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool same = same_file(file_of(named), file);
    CloseHandle(named);
    return same;
}

StandardStreams standard_streams_of(FileHandle file)
{
    // A console or the null device is a character device.
    const DWORD type = GetFileType(handle_of(file));
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return {};
    }
    const auto is = [file](bool error) {
        const FileHandle standard = standard_handle(error);
        return standard != NO_FILE && standard != 0 && same_file(file, standard);
    };
    return {is(false), is(true)};
}

FileHandle standard_handle(bool error)
{
    return file_of(GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE));
}

std::optional<std::size_t> read_some(FileHandle file, std::span<std::uint8_t> buffer)
{
    const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
    DWORD got = 0;
    if (ReadFile(handle_of(file), buffer.data(), size, &got, nullptr) == 0) {
        return std::nullopt;
    }
    return got;
}

bool write_all(FileHandle file, std::span<const std::uint8_t> bytes)
{
    const GuardLock lock;
    while (!bytes.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (WriteFile(handle_of(file), bytes.data(), size, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

}  // namespace torvik::app::platform

// Reads the version resource of an executable as Explorer does, through
// the version API, and holds it against what it must say: the project's
// version, as numbers and as text, the project's description, and the
// copyright line of LICENSE, which is read here on its own.
//
//   check_version_resource EXE VERSION DESCRIPTION LICENSE
//
// Exit status 0 only if every field agrees; each one is printed.
#include "windows_api.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, result.data(), size);
    result.resize(static_cast<std::size_t>(size) - 1);
    return result;
}

std::string narrow(const std::wstring& text)
{
    std::string result;
    for (const wchar_t c : text) {
        result += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return result;
}

/// The line of LICENSE that begins "Copyright".
std::string copyright_line(const char* licence_path)
{
    std::ifstream licence(licence_path);
    std::string line;
    while (std::getline(licence, line)) {
        if (line.rfind("Copyright", 0) == 0) {
            return line;
        }
    }
    return "(no copyright line in " + std::string(licence_path) + ")";
}

int failures = 0;

void expect_equal(const char* field, const std::string& found, const std::string& expected)
{
    const bool same = found == expected;
    std::printf("%-16s %s%s%s\n", field, found.c_str(), same ? "" : "  -- expected ", same ? "" : expected.c_str());
    failures += same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: check_version_resource EXE VERSION DESCRIPTION LICENSE\n");
        return 2;
    }
    const std::wstring executable = wide(argv[1]);
    const std::string version = argv[2];

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(executable.c_str(), &ignored);
    if (size == 0) {
        std::fprintf(stderr, "%s has no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(executable.c_str(), 0, size, info.data())) {
        std::fprintf(stderr, "cannot read the version resource of %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }

    // The numbers: X.Y.Z.0, for the file and for the product.
    void* fixed = nullptr;
    UINT fixed_size = 0;
    if (!VerQueryValueW(info.data(), L"\\", &fixed, &fixed_size) || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
        std::fprintf(stderr, "the version resource has no fixed part\n");
        return 1;
    }
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const auto dotted = [](DWORD most, DWORD least) {
        return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." +
               std::to_string(HIWORD(least)) + "." + std::to_string(LOWORD(least));
    };
    expect_equal("file version", dotted(numbers->dwFileVersionMS, numbers->dwFileVersionLS), version + ".0");
    expect_equal("product version", dotted(numbers->dwProductVersionMS, numbers->dwProductVersionLS),
                 version + ".0");

    // The texts, in the language and code page that the resource names.
    const auto text = [&](const wchar_t* name) -> std::string {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
            return "(missing)";
        }
        return narrow(std::wstring(static_cast<const wchar_t*>(value)));
    };
    expect_equal("FileVersion", text(L"FileVersion"), version);
    expect_equal("ProductVersion", text(L"ProductVersion"), version);
    expect_equal("ProductName", text(L"ProductName"), "TORVIK");
    expect_equal("FileDescription", text(L"FileDescription"), argv[3]);
    expect_equal("LegalCopyright", text(L"LegalCopyright"), copyright_line(argv[4]));
    expect_equal("OriginalFilename", text(L"OriginalFilename"), "torvik.exe");
    return failures == 0 ? 0 : 1;
}

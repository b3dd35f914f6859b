// The console host behind run_on_console (Windows only). It starts on a
// console of its own, a pseudo console with no window that the test made,
// and runs the program under test with that console's screen as its
// standard output and standard error, so that the program meets a real
// console, with a code page, as a user's program does; then it reads back
// what the screen shows.
//
//   console_host CODE_PAGE COMMAND_FILE SCREEN_FILE
//
// CODE_PAGE: the console's output code page while the program runs.
// COMMAND_FILE: the program's whole command line, as UTF-16 code units.
// SCREEN_FILE: written when the program has ended: each line of the screen
// up to the cursor's, without its trailing blanks and followed by a line
// feed, as UTF-8. Of a character two cells wide, the console marks the
// second cell, which is left out.
// Exit status: the program's; CONSOLE_HOST_FAILED if the host itself
// failed, with what went wrong in SCREEN_FILE instead.

#include "child_process.hpp"
#include "windows_api.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void write_file(const char* path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int fail(const char* screen_file, const std::string& what)
{
    write_file(screen_file, what + " (Windows error " + std::to_string(GetLastError()) + ")");
    return torvik::test::CONSOLE_HOST_FAILED;
}

std::wstring read_command_line(const char* path)
{
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::wstring command_line;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        command_line += static_cast<wchar_t>(low | (high << 8));
    }
    return command_line;
}

std::string utf8_of(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

/// The lines of the screen up to the cursor's; the cursor's own line only
/// if the cursor has moved along it.
std::wstring screen_text(HANDLE screen)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    const SHORT width = info.dwSize.X;
    const SHORT last_row = info.dwCursorPosition.X == 0 ? static_cast<SHORT>(info.dwCursorPosition.Y - 1)
                                                        : info.dwCursorPosition.Y;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    std::wstring text;
    for (SHORT row = 0; row <= last_row; ++row) {
        SMALL_RECT region{0, row, static_cast<SHORT>(width - 1), row};
        ReadConsoleOutputW(screen, cells.data(), COORD{width, 1}, COORD{0, 0}, &region);
        std::wstring line;
        for (const CHAR_INFO& cell : cells) {
            if ((cell.Attributes & COMMON_LVB_TRAILING_BYTE) == 0) {
                line += cell.Char.UnicodeChar;
            }
        }
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line;
        text += L'\n';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return torvik::test::CONSOLE_HOST_FAILED;
    }
    const auto code_page = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    const char* screen_file = argv[3];

    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr);
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE || nothing == INVALID_HANDLE_VALUE) {
        return fail(screen_file, "cannot open the console's screen");
    }
    if (SetConsoleOutputCP(code_page) == 0) {
        return fail(screen_file, "cannot set the console's code page to " + std::to_string(code_page));
    }

    std::wstring command_line = read_command_line(argv[2]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process{};
    if (start_process(nullptr, command_line.data(), TRUE, 0, nullptr, &startup, &process) == 0) {
        return fail(screen_file, "cannot start the program");
    }
    DWORD exit_code = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(process.hProcess, &exit_code) == 0) {
        return fail(screen_file, "cannot wait for the program");
    }
    write_file(screen_file, utf8_of(screen_text(screen)));
    return static_cast<int>(exit_code);
}

#include "platform_console.hpp"

#include <string_view>

#ifdef _WIN32

#include <io.h>
#include <iterator>
#include <windows.h>

#include <string>

namespace torvik::app {

namespace {

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

/// WriteConsoleW takes the text as it is shown, not as bytes in a code page.
/// The C runtime writes a console stream in text mode, each line feed as
/// CR LF, and so does this, so that a console set to show a lone line feed
/// as a plain step down still starts each line at its left edge.
bool write_console(std::FILE* stream, std::u16string_view text)
{
    // Anything that the C runtime still holds for this stream goes first.
    if (std::fflush(stream) != 0) {
        return false;
    }
    std::wstring shown;
    shown.reserve(text.size());
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            shown += L'\r';
        }
        shown += static_cast<wchar_t>(unit);
    }
    const HANDLE console = handle_of(stream);
    const wchar_t* next = shown.data();
    DWORD left = static_cast<DWORD>(shown.size());
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(console, next, left, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

void write_text_at_once(std::FILE* stream, TextForm form, TextView text)
{
    // In pieces of a fixed buffer, each line feed as CR LF, as the C
    // runtime writes a console stream in text mode; nothing here takes the
    // C runtime's locks or its heap.
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    const auto write_in_pieces = [handle](auto units, auto write) {
        using Unit = typename decltype(units)::value_type;
        Unit piece[128];
        DWORD length = 0;
        for (const Unit unit : units) {
            if (length + 2 > std::size(piece)) {
                write(handle, piece, length);
                length = 0;
            }
            if (unit == Unit{'\n'}) {
                piece[length++] = Unit{'\r'};
            }
            piece[length++] = unit;
        }
        write(handle, piece, length);
    };
    if (form == TextForm::Utf16) {
        write_in_pieces(text.utf16, [](HANDLE console, const char16_t* units, DWORD length) {
            DWORD written = 0;
            WriteConsoleW(console, reinterpret_cast<const wchar_t*>(units), length, &written, nullptr);
        });
    } else {
        write_in_pieces(text.shift_jis, [](HANDLE file, const char* bytes, DWORD length) {
            DWORD written = 0;
            WriteFile(file, bytes, length, &written, nullptr);
        });
    }
}

bool claim_standard_stream(std::FILE* stream)
{
    // Windows keeps the standard handles apart from those of files, and a
    // missing one fails every write.
    static_cast<void>(stream);
    return true;
}

TextForm text_form_of(std::FILE* stream)
{
    // GetConsoleMode answers only for a console: a file, a pipe and the
    // null device NUL, which the C runtime's _isatty takes for a terminal,
    // all fail it.
    DWORD mode = 0;
    const bool is_console = GetConsoleMode(handle_of(stream), &mode) != 0;
    return windows_text_form(is_console, is_console ? GetConsoleOutputCP() : 0);
}

bool write_text(std::FILE* stream, TextForm form, TextView text)
{
    if (form == TextForm::Utf16) {
        return write_console(stream, text.utf16);
    }
    return std::fwrite(text.shift_jis.data(), 1, text.shift_jis.size(), stream) == text.shift_jis.size() &&
           std::ferror(stream) == 0;
}

}  // namespace torvik::app

#else

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <clocale>
#include <cstdlib>
#include <string>

namespace torvik::app {

namespace {

/// The name of the user's locale for character types, as setlocale takes
/// it from the environment: the first of these that is set and not empty.
std::string_view user_locale_name()
{
    for (const char* const variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* const value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

/// Whether the user's locale reads UTF-8. Everything else in the program
/// runs in the C locale, so the user's is set only for as long as it takes
/// to ask; loading it costs time, so it is asked once, and only for a
/// terminal. A locale that cannot be loaded is judged by its name.
bool user_locale_is_utf8()
{
    static const bool utf8 = [] {
        const std::string previous = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "") == nullptr) {
            return locale_name_reads_utf8(user_locale_name());
        }
        const bool answer = names_utf8(nl_langinfo(CODESET));
        std::setlocale(LC_CTYPE, previous.c_str());
        return answer;
    }();
    return utf8;
}

}  // namespace

bool claim_standard_stream(std::FILE* stream)
{
    const int descriptor = fileno(stream);
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
        return true;
    }
    const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device >= 0 && null_device != descriptor) {
        dup2(null_device, descriptor);
        close(null_device);
    }
    return false;
}

TextForm text_form_of(std::FILE* stream)
{
    if (isatty(fileno(stream)) == 0) {
        return TextForm::ShiftJis;
    }
    return user_locale_is_utf8() ? TextForm::Utf8 : TextForm::ShiftJis;
}

bool write_text(std::FILE* stream, TextForm form, TextView text)
{
    const std::string_view bytes = form == TextForm::Utf8 ? text.utf8 : text.shift_jis;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::ferror(stream) == 0;
}

void write_text_at_once(std::FILE* stream, TextForm form, TextView text)
{
    // fileno is not among the async-signal-safe calls; the two streams'
    // numbers are fixed.
    const int descriptor = stream == stdout ? STDOUT_FILENO : STDERR_FILENO;
    std::string_view bytes = form == TextForm::Utf8 ? text.utf8 : text.shift_jis;
    // A full pipe or a terminal held by flow control would hold the run up,
    // and with it a stop that is on its way: a text that finds no room
    // within a moment is dropped. A pipe with room takes a short text whole.
    constexpr int MOMENT_MS = 100;
    pollfd ready{descriptor, POLLOUT, 0};
    while (!bytes.empty() && poll(&ready, 1, MOMENT_MS) == 1 && (ready.revents & POLLOUT) != 0) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            return;  // a write that takes nothing, with errno left from before, would be tried for ever
        }
    }
}

}  // namespace torvik::app

#endif

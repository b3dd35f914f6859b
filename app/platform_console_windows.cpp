// The console streams on Windows. A console on the Japanese code page gets
// the Shift_JIS bytes that it reads natively, a console on any other the
// text as it is shown, through WriteConsoleW; a file, a pipe or the null
// device gets the Shift_JIS bytes. Each line feed goes as CR LF, as the C
// runtime writes a stream in text mode.
#include "platform_console.hpp"

#include <string_view>

#include <io.h>
#include <iterator>
#include <windows.h>

namespace torvik::app {

namespace {

HANDLE handle_of(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

/// WriteConsoleW takes the text as it is shown, not as bytes in a code page.
/// The C runtime writes a console stream in text mode, each line feed as
/// CR LF, and so does this, so that a console set to show a lone line feed
/// as a plain step down still starts each line at its left edge. The text
/// goes in pieces of a fixed buffer: no text needs memory of its own to be
/// shown, the out-of-memory message among them. A piece never ends between
/// the two halves of a surrogate pair.
bool write_console(std::FILE* stream, std::u16string_view text)
{
    // Anything that the C runtime still holds for this stream goes first.
    if (std::fflush(stream) != 0) {
        return false;
    }
    const HANDLE console = handle_of(stream);
    wchar_t piece[256];
    DWORD length = 0;
    const auto write_piece = [&] {
        const wchar_t* next = piece;
        while (length > 0) {
            DWORD written = 0;
            if (WriteConsoleW(console, next, length, &written, nullptr) == 0 || written == 0) {
                return false;
            }
            next += written;
            length -= written;
        }
        return true;
    };
    for (const char16_t unit : text) {
        // Room for CR LF, or for the low half that follows a high one.
        const bool low_half = unit >= 0xDC00 && unit <= 0xDFFF;
        if (!low_half && length + 3 > std::size(piece) && !write_piece()) {
            return false;
        }
        if (unit == u'\n') {
            piece[length++] = L'\r';
        }
        piece[length++] = static_cast<wchar_t>(unit);
    }
    return write_piece();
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

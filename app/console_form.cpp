#include "console_form.hpp"

#include <cstddef>

namespace torvik::app {

namespace {

constexpr unsigned SHIFT_JIS_CODE_PAGE = 932;

/// ASCII letters folded to lower case by byte value, whatever the locale.
char ascii_lower(char byte)
{
    constexpr char ASCII_UPPER_A = 0x41;
    constexpr char ASCII_UPPER_Z = 0x5A;
    constexpr char ASCII_CASE_BIT = 0x20;
    return byte >= ASCII_UPPER_A && byte <= ASCII_UPPER_Z ? static_cast<char>(byte | ASCII_CASE_BIT) : byte;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool names_utf8(std::string_view codeset)
{
    // glibc and macOS say "UTF-8"; some systems spell it "utf8".
    constexpr char UTF8_WITH_DASH[] = {0x55, 0x54, 0x46, 0x2D, 0x38};  // UTF-8
    constexpr char UTF8_PLAIN[] = {0x55, 0x54, 0x46, 0x38};            // UTF8
    return equal_ignoring_ascii_case(codeset, {UTF8_WITH_DASH, sizeof UTF8_WITH_DASH}) ||
           equal_ignoring_ascii_case(codeset, {UTF8_PLAIN, sizeof UTF8_PLAIN});
}

bool locale_name_reads_utf8(std::string_view name)
{
    constexpr char CODESET_MARK = 0x2E;   // .
    constexpr char MODIFIER_MARK = 0x40;  // @
    if (const std::size_t mark = name.find(CODESET_MARK); mark != std::string_view::npos) {
        name.remove_prefix(mark + 1);
    }
    return names_utf8(name.substr(0, name.find(MODIFIER_MARK)));
}

TextForm windows_text_form(bool is_console, unsigned output_code_page)
{
    if (!is_console || output_code_page == SHIFT_JIS_CODE_PAGE) {
        return TextForm::ShiftJis;
    }
    return TextForm::Utf16;
}

}  // namespace torvik::app

/*
 * Compares codeset names with two spellings of UTF-8 and picks a Windows stream's text form, from
 * the arguments alone.
 */
#include "console_form.hpp"

#include "ascii.hpp"

#include <cstddef>

namespace torvik::app {

namespace {

constexpr unsigned SHIFT_JIS_CODE_PAGE = 932;

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // Equal lengths keep b[i] in range below.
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
    return equal_ignoring_ascii_case(codeset, "UTF-8") || equal_ignoring_ascii_case(codeset, "UTF8");
}

bool locale_name_reads_utf8(std::string_view name)
{
    // "ja_JP.UTF-8@x" loses "ja_JP." here and "@x" below; a name without a dot stays whole.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    // With no '@', find gives npos and substr takes the rest.
    return names_utf8(name.substr(0, name.find('@')));
}

TextForm windows_text_form(bool is_console, unsigned output_code_page)
{
    // Without a console the code page is ignored, whatever its value.
    if (!is_console || output_code_page == SHIFT_JIS_CODE_PAGE) {
        return TextForm::ShiftJis;
    }
    return TextForm::Utf16;
}

}  // namespace torvik::app

// How each console stream shows the tool's texts. The choice is made once,
// at start, from what the stream is connected to: platform_console_*.cpp asks
// the system, and the rules that turn its answers into a form are here, the
// same code on every platform, so that each platform's rules can be tested
// on any.
#pragma once

#include <string_view>

namespace torvik::app {

enum class TextForm {
    ShiftJis,  // the exact bytes: files, pipes, devices, a console on code page 932
    Utf8,      // a POSIX terminal whose locale reads UTF-8
    Utf16,     // a Windows console on any other code page, written as UTF-16
};

/// POSIX: whether a locale's character set, as nl_langinfo(CODESET) names
/// it, is UTF-8. A terminal in such a locale is shown UTF-8; one in any
/// other, the C locale's ASCII included, gets the exact bytes.
bool names_utf8(std::string_view codeset);

/// POSIX, where the user's locale cannot be loaded (one that is not
/// installed here, or a name that only another system knows, such as the
/// LC_CTYPE=UTF-8 that macOS sends over ssh): whether the locale's name,
/// language_TERRITORY.codeset@modifier or a codeset alone, says UTF-8.
bool locale_name_reads_utf8(std::string_view name);

/// Windows: a console is written UTF-16 text unless its output code page is
/// 932, which reads the exact bytes as they are; anything that is no
/// console gets the exact bytes.
TextForm windows_text_form(bool is_console, unsigned output_code_page);

}  // namespace torvik::app

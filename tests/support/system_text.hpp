// Texts converted by the system's own converter rather than by the tool's
// character table, so that the tests can hold the tool's UTF-8 and UTF-16
// texts against a conversion that the tool had no part in.
#pragma once

#include <string>

namespace torvik::test {

/// Shift_JIS (code page 932) bytes as UTF-8: converted by iconv on POSIX
/// systems and by the system's code page tables on Windows. Throws
/// std::runtime_error for bytes that are no such text, or if the system
/// cannot convert from code page 932.
std::string utf8_from_shift_jis(const std::string& shift_jis);

/// UTF-16 text as UTF-8, converted in the same way.
std::string utf8_from_utf16(const std::u16string& utf16);

#ifndef _WIN32
/// Whether the system has the locale `name` for the character set.
bool locale_exists(const char* name);
#endif

}  // namespace torvik::test

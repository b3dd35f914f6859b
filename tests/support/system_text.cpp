/*
 * Turns Shift_JIS and UTF-16 text into UTF-8 with the platform's own converters. On Windows both
 * routes meet in a wide string: Shift_JIS is widened first, UTF-16 already has that form, and one
 * shared step then writes UTF-8. Elsewhere each conversion gives one iconv helper its source
 * character set and a bound on growth, from which the output buffer is sized.
 */
#include "system_text.hpp"

#include <stdexcept>

#ifdef _WIN32
#include "windows_api.hpp"
#else
#include <bit>
#include <cstdint>
#include <iconv.h>
#include <locale.h>
#endif

namespace torvik::test {

namespace {

#ifdef _WIN32

constexpr UINT SHIFT_JIS_CODE_PAGE = 932;

// The first call measures, the second fills. `text` must not be empty: a length of 0 is taken as
// failure, and an empty input would give just that.
std::wstring wide_from(UINT code_page, const std::string& text)
{
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) {
        throw std::runtime_error("cannot convert from code page " + std::to_string(code_page));
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_from_wide(const std::wstring& wide)
{
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

#else

/// `input` from the character set `from` to UTF-8, through iconv.
/// `most_per_byte` bounds how many UTF-8 bytes one input byte can become.
std::string utf8_through_iconv(const char* from, std::string input, std::size_t most_per_byte)
{
    const auto no_converter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    const iconv_t converter = iconv_open("UTF-8", from);
    if (converter == no_converter) {
        throw std::runtime_error(std::string("iconv cannot convert from ") + from);
    }
    // iconv is called once, so the buffer must hold the whole result; if it were too small, sound
    // text would be reported as bad.
    std::string utf8(input.size() * most_per_byte + 1, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = utf8.data();
    std::size_t out_left = utf8.size();
    const std::size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
    // Closed before the result is judged, so that the throw below does not leak the converter.
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0) {
        throw std::runtime_error(std::string("not a text in ") + from);
    }
    // iconv has lowered out_left by what it wrote: two double-byte characters are 4 bytes in, the
    // buffer is 9, 3 stay unused, and 6 are kept.
    utf8.resize(utf8.size() - out_left);
    return utf8;
}

#endif

}  // namespace

#ifdef _WIN32

std::string utf8_from_shift_jis(const std::string& shift_jis)
{
    // Empty text is answered here because wide_from would throw on it.
    return shift_jis.empty() ? std::string() : utf8_from_wide(wide_from(SHIFT_JIS_CODE_PAGE, shift_jis));
}

std::string utf8_from_utf16(const std::u16string& utf16)
{
    // wchar_t is a UTF-16 unit on Windows.
    return utf8_from_wide(std::wstring(utf16.begin(), utf16.end()));
}

#else

std::string utf8_from_shift_jis(const std::string& shift_jis)
{
    // A double-byte character becomes three bytes, an ASCII byte one: never
    // more than two for each byte.
    return utf8_through_iconv("CP932", shift_jis, 2);
}

std::string utf8_from_utf16(const std::u16string& utf16)
{
    // A unit of two bytes becomes three at the most.
    const char* from = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    // The units are copied in memory order, which is why `from` has to follow the machine's byte
    // order.
    std::string bytes;
    for (const char16_t unit : utf16) {
        bytes.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    }
    return utf8_through_iconv(from, bytes, 2);
}

bool locale_exists(const char* name)
{
    // newlocale leaves the current locale of the process untouched.
    const locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return false;
    }
    freelocale(locale);
    return true;
}

#endif

}  // namespace torvik::test

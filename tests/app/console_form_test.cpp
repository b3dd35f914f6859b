// The choice of form for each console stream. A wrong choice shows a user
// garbage, or changes the bytes that a script or a log compares. The rules
// of both platforms are tested here on either, and what this system answers
// for streams that are no terminal or console, for real.
#include "console_form.hpp"
#include "platform_console.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using torvik::app::TextForm;

TEST(WindowsTextForm, OnlyAConsoleOnAnotherCodePageIsWrittenUtf16)
{
    struct Case {
        bool is_console;
        unsigned code_page;
        TextForm form;
    };
    const Case cases[] = {
        {true, 932, TextForm::ShiftJis},  // reads the bytes as they are
        {true, 437, TextForm::Utf16},     // the US code page
        {true, 1252, TextForm::Utf16},    // Western Europe
        {true, 936, TextForm::Utf16},     // another double-byte code page: Simplified Chinese
        {true, 65001, TextForm::Utf16},   // UTF-8 set as a console's code page
        {false, 932, TextForm::ShiftJis},
        {false, 437, TextForm::ShiftJis},
        {false, 65001, TextForm::ShiftJis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.is_console ? "console" : "no console") << ", code page " << c.code_page);
        EXPECT_EQ(torvik::app::windows_text_form(c.is_console, c.code_page), c.form);
    }
}

TEST(PosixCodeset, OnlyUtf8CountsAsUtf8)
{
    for (const std::string_view codeset : {"UTF-8", "utf-8", "UTF8", "utf8", "Utf-8"}) {
        SCOPED_TRACE(codeset);
        EXPECT_TRUE(torvik::app::names_utf8(codeset));
    }
    // The C locale's character set as glibc and macOS name it, other sets a
    // Japanese user may have, and near misses.
    for (const std::string_view codeset :
         {"ANSI_X3.4-1968", "US-ASCII", "", "EUC-JP", "SHIFT_JIS", "CP932", "UTF-16", "UTF-", "UTF-88", "UTF-8 "}) {
        SCOPED_TRACE(codeset);
        EXPECT_FALSE(torvik::app::names_utf8(codeset));
    }
}

TEST(PosixLocaleName, AMissingLocaleReadsUtf8WhereItsNameSaysSo)
{
    // language_TERRITORY.codeset@modifier, or as macOS sends it over ssh,
    // a codeset alone.
    for (const std::string_view name : {"en_GB.UTF-8", "ja_JP.utf8", "de_DE.UTF-8@euro", "C.UTF-8", "UTF-8", "utf8"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(torvik::app::locale_name_reads_utf8(name));
    }
    for (const std::string_view name :
         {"", "C", "POSIX", "ja_JP", "ja_JP.SJIS", "ja_JP.eucJP", "en_US.ISO-8859-1", "de_DE@euro", "UTF-8.ja_JP",
          "en_GB.UTF-8 ", "en_GB.UTF-88"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(torvik::app::locale_name_reads_utf8(name));
    }
}

/// A stream on the null device, opened for writing.
std::FILE* open_null_device()
{
#ifdef _WIN32
    // The C runtime's _isatty takes NUL for a terminal.
    return std::fopen("NUL", "wb");
#else
    return std::fopen("/dev/null", "wb");
#endif
}

/// The writing end of a new pipe, as a stream.
std::FILE* open_pipe()
{
    int ends[2];
#ifdef _WIN32
    if (_pipe(ends, 256, _O_BINARY) != 0) {
        return nullptr;
    }
    _close(ends[0]);
    return _fdopen(ends[1], "wb");
#else
    if (pipe(ends) != 0) {
        return nullptr;
    }
    close(ends[0]);
    return fdopen(ends[1], "wb");
#endif
}

TEST(ConsoleStreams, FilesPipesAndTheNullDeviceGetTheShiftJisBytes)
{
    struct Case {
        const char* what;
        std::FILE* stream;
    };
    const Case cases[] = {
        {"a file", std::tmpfile()},
        {"the null device", open_null_device()},
        {"a pipe", open_pipe()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.stream, nullptr);
        EXPECT_EQ(torvik::app::text_form_of(c.stream), TextForm::ShiftJis);
        std::fclose(c.stream);
    }
}

}  // namespace

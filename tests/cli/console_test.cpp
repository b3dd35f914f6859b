// What a user reads on a terminal or a console, and what every other reader
// gets. A terminal whose locale reads UTF-8, or a Windows console on a code
// page other than 932, must be given the texts in a form it can show, or
// the user meets garbage just where an error should say what went wrong.
// Everything else (files, pipes, a terminal in another locale, a console on
// code page 932) must get the very Shift_JIS bytes of before, which scripts
// and logs compare. Each stream is judged on its own.
//
// The expected texts are those of expected_output.hpp, converted from
// Shift_JIS by the system's own converter rather than the tool's table.

#include "cli_fixture.hpp"
#include "system_text.hpp"
#include "cli_data.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvik::cli_test {
namespace {

using test::ProcessOptions;
using test::StreamTarget;
using test::utf8_from_shift_jis;

constexpr std::size_t INPUT_SIZE = 2000;
constexpr std::uint64_t STREAM_SIZE = 2250;  // literals alone: a flag byte per eight
constexpr unsigned PACKED_PARAGRAPHS = 142;  // (12 + 2250 + 15) / 16

/// One run of the tool and what it prints, as Shift_JIS bytes.
struct ToolRun {
    const char* what;
    std::vector<std::string> arguments;
    int exit_code;
    Bytes stdout_text;
    Bytes stderr_text;
    Bytes screen_text;  // what a console's screen shows afterwards
};

/// Which streams are expected as UTF-8; the others, as Shift_JIS.
struct Forms {
    bool stdout_utf8;
    bool stderr_utf8;
};

class ConsoleTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        const Bytes data = unrepeated_data(INPUT_SIZE);
        write_file("in.bin", data);
        write_file("packed.nlt", lzdt_header(PACKED_PARAGRAPHS, 0, INPUT_SIZE) + literal_stream(data));
    }

    /// The usage screen, help, a compression with its progress counter and
    /// statistics, an expansion and a failure: between them, every kind of
    /// text on both streams.
    static std::vector<ToolRun> runs()
    {
        const Bytes failure = error_output(sjis::INPUT_NOT_OPENED);
        // A compression leaves its statistics on the screen and no progress
        // counter: each count, and then the first statistics line, starts at
        // the left edge of the same line, and that line is longer than the
        // 12 columns of a count.
        const Bytes statistics = statistics_lines(INPUT_SIZE, STREAM_SIZE, 112);
        return {
            {"usage", {}, 1, usage_screen(), "", usage_screen()},
            {"help", {"--help"}, 0, help_screen(), "", help_screen()},
            {"compression", {"f", "in.bin", "out.nlt"}, 0,
             compression_stdout({19, 1025}, INPUT_SIZE, STREAM_SIZE, 112), "", statistics + success_line()},
            {"expansion", {"d", "packed.nlt", "back.bin"}, 0, expansion_stdout(INPUT_SIZE), "",
             expansion_stdout(INPUT_SIZE)},
            {"failure", {"d", "missing.nlt", "out.bin"}, 1, "", failure, failure},
        };
    }

    /// Runs each of runs() as `options` says, and checks each stream in its
    /// expected form, byte for byte.
    void expect_forms(const ProcessOptions& options, Forms forms) const
    {
        const auto form = [](const Bytes& text, bool utf8) {
            return utf8 ? utf8_from_shift_jis(text) : console_text(text);
        };
        for (const ToolRun& run : runs()) {
            SCOPED_TRACE(run.what);
            const ProcessResult result = run_tool(run.arguments, options);
            EXPECT_EQ(result.exit_code, run.exit_code);
            EXPECT_EQ(result.stdout_bytes, form(run.stdout_text, forms.stdout_utf8));
            EXPECT_EQ(result.stderr_bytes, form(run.stderr_text, forms.stderr_utf8));
        }
    }

#ifdef _WIN32
    /// Runs each of runs() on a console whose output code page is
    /// `code_page`, and checks what its screen shows.
    void expect_screens(unsigned code_page) const
    {
        for (const ToolRun& run : runs()) {
            SCOPED_TRACE(run.what);
            const test::ConsoleResult result = run_tool_on_console(run.arguments, code_page);
            EXPECT_EQ(result.exit_code, run.exit_code);
            EXPECT_EQ(result.screen, utf8_from_shift_jis(run.screen_text));
        }
    }
#endif
};

TEST(ShiftJisConverter, GivesTheUtf8OfTheTexts)
{
    // 成功しました。 in UTF-8: what the converter of these tests must give.
    EXPECT_EQ(utf8_from_shift_jis(success_line()),
              "\xE6\x88\x90\xE5\x8A\x9F\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82\n");
}

#ifndef _WIN32

// A locale whose character set is UTF-8; Debian always has it.
constexpr const char* UTF8_LOCALE = "C.UTF-8";

ProcessOptions with_locale(const std::string& locale, StreamTarget out, StreamTarget err)
{
    return {out, err, {"LC_ALL=" + locale}};
}

/// Both streams on terminals, in the locale that these settings name.
ProcessOptions on_terminals(std::vector<std::string> settings)
{
    return {StreamTarget::Terminal, StreamTarget::Terminal, std::move(settings)};
}

TEST_F(ConsoleTest, OnATerminalInAUtf8LocaleEveryTextIsUtf8)
{
    if (test::locale_exists(UTF8_LOCALE)) {
        expect_forms(with_locale(UTF8_LOCALE, StreamTarget::Terminal, StreamTarget::Terminal), {true, true});
    }
    // A locale that names UTF-8 but is not installed here, as a container
    // or another system's ssh session brings it, is judged by its name:
    // the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
    const std::vector<std::vector<std::string>> missing_utf8_locales = {
        {"LC_ALL=no_such_locale.UTF-8"},
        {"LC_ALL=no_such_locale.utf8@euro"},
        {"LC_ALL=", "LC_CTYPE=UTF-8"},  // what macOS sends over ssh
        {"LC_ALL=", "LC_CTYPE=", "LANG=no_such_locale.Utf-8"},
    };
    for (const std::vector<std::string>& settings : missing_utf8_locales) {
        SCOPED_TRACE(settings.back());
        expect_forms(on_terminals(settings), {true, true});
    }
}

TEST_F(ConsoleTest, OnATerminalInAnyOtherLocaleTheTextsAreTheShiftJisBytes)
{
    // The C locale's character set is ASCII; a missing locale that names
    // another character set, or none, is no UTF-8 one either, and neither is
    // a UTF-8 name behind a setting that comes first.
    const std::vector<std::vector<std::string>> other_locales = {
        {"LC_ALL=C"},
        {"LC_ALL=POSIX"},
        {"LC_ALL=no_such_locale.ISO-8859-1"},
        {"LC_ALL=no_such_locale"},
        {"LC_ALL=no_such_locale.UTF-16"},
        {"LC_ALL=no_such_locale.SJIS", "LC_CTYPE=UTF-8", "LANG=C.UTF-8"},
    };
    for (const std::vector<std::string>& settings : other_locales) {
        SCOPED_TRACE(settings.front());
        expect_forms(on_terminals(settings), {false, false});
    }
}

TEST_F(ConsoleTest, EachStreamIsJudgedOnItsOwn)
{
    if (!test::locale_exists(UTF8_LOCALE)) {
        GTEST_SKIP() << "no locale " << UTF8_LOCALE << " here";
    }
    // As with `torvik ... > log` or `torvik ... 2> errors.txt` at a terminal.
    struct Case {
        StreamTarget out;
        StreamTarget err;
        Forms forms;
    };
    const Case cases[] = {
        {StreamTarget::Terminal, StreamTarget::File, {true, false}},
        {StreamTarget::File, StreamTarget::Terminal, {false, true}},
        {StreamTarget::Terminal, StreamTarget::Pipe, {true, false}},
        {StreamTarget::Pipe, StreamTarget::Terminal, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stdout " << c.out << ", stderr " << c.err);
        expect_forms(with_locale(UTF8_LOCALE, c.out, c.err), c.forms);
    }
}

#endif

TEST_F(ConsoleTest, ThroughPipesAndFilesTheTextsAreTheShiftJisBytes)
{
    // In a locale that would make a terminal UTF-8, where there is one.
    for (const auto& [out, err] : {std::pair{StreamTarget::Pipe, StreamTarget::Pipe},
                                   std::pair{StreamTarget::Pipe, StreamTarget::File},
                                   std::pair{StreamTarget::File, StreamTarget::Pipe}}) {
        SCOPED_TRACE(::testing::Message() << "stdout " << out << ", stderr " << err);
#ifdef _WIN32
        const ProcessOptions options{out, err, {}};
#else
        const ProcessOptions options = with_locale(UTF8_LOCALE, out, err);
#endif
        expect_forms(options, {false, false});
    }
}

#ifdef _WIN32

TEST_F(ConsoleTest, AConsoleOnAnotherCodePageShowsEveryText)
{
    // The US code page, and UTF-8 set as a console's code page.
    for (const unsigned code_page : {437U, 65001U}) {
        SCOPED_TRACE(::testing::Message() << "code page " << code_page);
        expect_screens(code_page);
    }
}

TEST_F(ConsoleTest, AConsoleOnCodePage932ShowsTheShiftJisBytesAsTheyAre)
{
    if (test::running_under_wine()) {
        GTEST_SKIP() << "Wine's console does not read what it is written in code page 932";
    }
    expect_screens(932);
}

#endif

}  // namespace
}  // namespace torvik::cli_test

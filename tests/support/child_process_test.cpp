// run_process is what every command-line test stands on: an argument split
// or changed on its way, a child started in the wrong folder, a console
// stream translated or mixed with the other would make those tests judge
// the wrong run. Each property is checked here against a small child that
// reports what it got.

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvik::test {
namespace {

class RunProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device entropy;
        root_ = std::filesystem::temp_directory_path() /
                ("torvik-process-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "console");
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    ProcessResult echo(const std::string& status, const std::vector<std::string>& words,
                       const ProcessOptions& options = {}) const
    {
        std::vector<std::string> arguments{status};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return run_process(ECHO_EXE, arguments, root_ / "work", root_ / "console", options);
    }

    std::filesystem::path root_;
};

/// What the echo child writes to standard output for `words`.
std::string echoed(const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words) {
        bytes += word;
        bytes += '\0';
    }
    return bytes;
}

TEST_F(RunProcess, ArgumentsArriveExactlyAsGiven)
{
    // On Windows each of these needs its own quoting on the command line:
    // blanks, quotes, and backslashes, which are literal except before a
    // quote or at the end of a quoted argument.
    std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"", "", ""},
        {"plain", "two words", " leading", "trailing ", "\ttab"},
        {"\"", "\"\"", "say \"hi\"", "a\"b", "\"quoted\""},
        {"\\", "\\\\", "a\\b", "a\\\\b", "a\\ b", "end\\", "end \\", "end \\\\"},
        {"\\\"", "a\\\"b", "a\\\\\"b", "\\\\\\\"", "\" \\\" \\\\\" "},
        {"C:\\folder\\file.bin", "..\\up", ".\\here", "C:/forward/slashes"},
        {"*", "?", "a*b", "[x]", "%PATH%", "$HOME", "a^b", "a&b", "a|b", "<in", ">out"},
        // Characters beyond ASCII, in UTF-8: Latin with macrons, Japanese,
        // Korean, and an emoji outside the Basic Multilingual Plane, which
        // UTF-16 holds as two units. No ANSI code page holds them all.
        {"d\u0101t\u0101", "\uFF15", "\u5165\u529B", "\uD55C\uAE00", "\U0001F600", "a\U0001F600b \u5165"},
    };
#ifndef _WIN32
    // On POSIX an argument is bytes, UTF-8 or not: Shift_JIS (５ and 入力)
    // and bytes that are no text at all.
    cases.push_back({"\x82\x54", "\x93\xFC\x97\xCD", "5\x82\x54", "\xFF\xFE", "\xC3"});
#endif
    for (const std::vector<std::string>& words : cases) {
        SCOPED_TRACE(::testing::Message() << words.size() << " words: " << ::testing::PrintToString(words));
        const ProcessResult result = echo("0", words);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stdout_bytes, echoed(words));
    }
}

TEST_F(RunProcess, ConsoleStreamsAreCapturedApartAndByteForByte)
{
    // Through files, pipes and terminals alike, in every pairing. A pipe or
    // a terminal that were not read while the child runs would hold up a
    // child that writes more than either holds; a terminal that translated
    // line ends would change the bytes.
    std::vector<StreamTarget> targets{StreamTarget::File, StreamTarget::Pipe};
#ifndef _WIN32
    targets.push_back(StreamTarget::Terminal);
#endif
    // Within the longest command line that Windows takes.
    const std::string long_word(30000, 'w');
    for (const StreamTarget out : targets) {
        for (const StreamTarget err : targets) {
            SCOPED_TRACE(::testing::Message() << "stdout " << out << ", stderr " << err);
            const ProcessResult result = echo("0", {"out", long_word}, {out, err, {}});
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.stdout_bytes, echoed({"out", long_word}));
            // Line ends come back as written, and Ctrl-Z does not end the capture.
            EXPECT_EQ(result.stderr_bytes, std::string("\r\n\n\r\x1A", 6) + "stdin 0");
        }
    }
}

TEST_F(RunProcess, TheChildRunsInTheWorkingFolder)
{
    ASSERT_EQ(echo("0", {}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(root_ / "work" / "child_process_echo.ran"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "console" / "child_process_echo.ran"));
}

TEST_F(RunProcess, TheExitStatusIsPassedOn)
{
    for (const int status : {0, 1, 2, 42, 255}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(echo(std::to_string(status), {}).exit_code, status);
    }
}

TEST_F(RunProcess, EachRunReplacesTheEarlierCapture)
{
    ASSERT_EQ(echo("0", {"a much longer word than the next one"}).exit_code, 0);
    EXPECT_EQ(echo("0", {"b"}).stdout_bytes, std::string("b", 2));
}

TEST_F(RunProcess, AProgramThatCannotStartIsReportedNotRun)
{
    EXPECT_THROW(run_process(root_ / "no_such_program", {}, root_ / "work", root_ / "console"), std::runtime_error);
    // A file that exists but is no program at all.
    const std::filesystem::path not_a_program = root_ / "work" / "data.bin";
    std::ofstream(not_a_program, std::ios::binary) << "no program, only text";
    ASSERT_TRUE(std::filesystem::exists(not_a_program));
    EXPECT_THROW(run_process(not_a_program, {}, root_ / "work", root_ / "console"), std::runtime_error);
}

#ifndef _WIN32

/// A POSIX shell running `script`, with what it prints captured.
class RunShell : public RunProcess {
protected:
    void SetUp() override
    {
        RunProcess::SetUp();
        if (!std::filesystem::exists(SHELL)) {
            GTEST_SKIP() << "no POSIX shell here";
        }
    }

    ProcessResult shell(const std::string& script, const ProcessOptions& options) const
    {
        return run_process(SHELL, {"-c", script}, root_ / "work", root_ / "console", options);
    }

    static constexpr const char* SHELL = "/bin/sh";
};

TEST_F(RunShell, AChildFindsATerminalJustWhereOneWasAskedFor)
{
    // Each digit is the status of a test for a terminal: 0 for yes.
    const std::string script = "[ -t 1 ]; out=$?; [ -t 2 ]; printf '%s%s' $out $?";
    struct Case {
        StreamTarget out;
        StreamTarget err;
        const char* expected;
    };
    for (const Case& c : {Case{StreamTarget::Terminal, StreamTarget::Terminal, "00"},
                          Case{StreamTarget::Terminal, StreamTarget::File, "01"},
                          Case{StreamTarget::Pipe, StreamTarget::Terminal, "10"},
                          Case{StreamTarget::File, StreamTarget::Pipe, "11"}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(shell(script, {c.out, c.err, {}}).stdout_bytes, c.expected);
    }
}

TEST_F(RunShell, EnvironmentSettingsReplaceOrAddToTheInheritedOnes)
{
    const char* path = std::getenv("PATH");
    const ProcessResult result = shell("printf '%s|%s|%s' \"$TORVIK_TEST_SETTING\" \"$HOME\" \"$PATH\"",
                                       {StreamTarget::File, StreamTarget::File,
                                        {"TORVIK_TEST_SETTING=a=b c", "HOME=/elsewhere"}});
    EXPECT_EQ(result.stdout_bytes, std::string("a=b c|/elsewhere|") + (path != nullptr ? path : ""));
}

#else

TEST_F(RunProcess, TerminalsAndEnvironmentSettingsAreRefusedOnWindows)
{
    EXPECT_THROW(echo("0", {}, {StreamTarget::Terminal, StreamTarget::File, {}}), std::invalid_argument);
    EXPECT_THROW(echo("0", {}, {StreamTarget::File, StreamTarget::File, {"NAME=value"}}), std::invalid_argument);
}

TEST_F(RunProcess, OnAConsoleTheScreenAndTheExitStatusComeBack)
{
    const ConsoleResult result = run_on_console(ECHO_EXE, {"42", "shown"}, root_ / "work", root_ / "console", 437);
    EXPECT_EQ(result.exit_code, 42);
    EXPECT_NE(result.screen.find("shown"), std::string::npos);
    EXPECT_NE(result.screen.find("stdin 0"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(root_ / "work" / "child_process_echo.ran"));
}

#endif

}  // namespace
}  // namespace torvik::test

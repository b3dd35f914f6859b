// An output that is the run's own standard output or standard error, as
// `torvik f in.bin /dev/stdout > x.nlt` or `| next-step` names it: the data
// goes through that stream as the caller gave it (its position, its append
// mode, its pipe), byte for byte what a named file would get, and every
// text keeps off it. And a text that cannot be written fails the run.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace torvik::cli_test {
namespace {

class StandardStreamsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        write_file("in.bin", mixed_data(3000, 4));
        const ProcessResult reference = run_tool("f", "in.bin", "reference.nlt");
        ASSERT_EQ(reference.exit_code, 0);
        texts_ = reference.stdout_bytes;
        packed_ = read_file("reference.nlt");
    }

    /// Runs `command` under a POSIX shell, with the tool as "$0".
    ProcessResult run_in_shell(const std::string& command) const
    {
        return run_program("/bin/sh", {"-c", command, tool_path()});
    }

    Bytes texts_;   // what a compression of in.bin prints
    Bytes packed_;  // what it writes
};

TEST_F(StandardStreamsTest, TheDataTakesStandardOutputAndTheTextsGoToStandardError)
{
    // Every name of the stream: the file that it is redirected to, by its
    // own name, and where the system has them, the names of the stream.
    std::vector<std::string> names = {utf8_of(stdout_capture_path())};
    for (const std::string name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        if (posix_file_exists(name)) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ProcessResult result = run_tool("f", "in.bin", name);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stdout_bytes, packed_);
        EXPECT_EQ(result.stderr_bytes, texts_);
    }
}

TEST_F(StandardStreamsTest, ThroughAPipe)
{
    if (!posix_file_exists("/dev/stdout")) {
        GTEST_SKIP() << "no /dev/stdout here";
    }
    const ProcessResult result = run_tool({"f", "in.bin", "/dev/stdout"}, {test::StreamTarget::Pipe, test::StreamTarget::File, {}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stdout_bytes, packed_);
    EXPECT_EQ(result.stderr_bytes, texts_);
}

TEST_F(StandardStreamsTest, ALogThatIsAppendedToKeepsWhatItHeld)
{
    if (!posix_file_exists("/bin/sh") || !posix_file_exists("/dev/stdout")) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    // Opened again by name, the log would be written from its start.
    write_file("log", "earlier lines\n");
    const ProcessResult appended = run_in_shell("exec \"$0\" f in.bin /dev/stdout >> log");
    EXPECT_EQ(appended.exit_code, 0);
    EXPECT_EQ(appended.stderr_bytes, texts_);
    EXPECT_EQ(read_file("log"), "earlier lines\n" + packed_);

    // And behind what the same stream was given before the run.
    const ProcessResult behind = run_in_shell("{ printf 'header:'; exec \"$0\" f in.bin /dev/stdout; } > after");
    EXPECT_EQ(behind.exit_code, 0);
    EXPECT_EQ(read_file("after"), "header:" + packed_);
}

TEST_F(StandardStreamsTest, TheDataTakesStandardErrorAndTheTextsGoToStandardOutput)
{
    if (!posix_file_exists("/dev/stderr")) {
        GTEST_SKIP() << "no /dev/stderr here";
    }
    const ProcessResult result = run_tool("f", "in.bin", "/dev/stderr");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, packed_);
    EXPECT_EQ(result.stdout_bytes, texts_);

    // A message as well: the size warning of an expansion that ran short.
    write_file("short.nlt", packed_.substr(0, packed_.size() - 1));
    const ProcessResult warned = run_tool("d", "short.nlt", "/dev/stderr");
    EXPECT_EQ(warned.exit_code, 0);
    EXPECT_TRUE(warned.stdout_bytes.ends_with(console_text(error_output(sjis::SIZE_MISMATCH_WARNING) + success_line())))
        << warned.stdout_bytes;
    EXPECT_EQ(warned.stderr_bytes.find(sjis::SIZE_MISMATCH_WARNING), Bytes::npos);
}

TEST_F(StandardStreamsTest, WithBothStreamsTheOutputTheTextsGoNowhere)
{
    if (!posix_file_exists("/bin/sh") || !posix_file_exists("/dev/stdout")) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    const ProcessResult result = run_in_shell("exec \"$0\" f in.bin /dev/stdout > both 2>&1");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file("both"), packed_);
}

TEST_F(StandardStreamsTest, TheNullDeviceIsNoStreamToKeepTextsOff)
{
    if (!posix_file_exists("/bin/sh") || !posix_file_exists("/dev/null")) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    // Texts and data meet on a device as they always have: a script that
    // throws both away sees no texts move to standard error.
    const ProcessResult result = run_in_shell("exec \"$0\" f in.bin /dev/null > /dev/null");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, "");
}

TEST_F(StandardStreamsTest, AWarningThatCannotBeShownFailsTheRunAndSaysSoOnTheOtherStream)
{
    if (!posix_file_exists("/bin/sh") || !posix_file_exists("/dev/full")) {
        GTEST_SKIP() << "no POSIX shell or /dev/full here";
    }
    write_file("short.nlt", packed_.substr(0, packed_.size() - 1));
    // Full, or closed: a stream closed fails as soon as it is written to.
    for (const std::string redirection : {"2>/dev/full", "2>&-"}) {
        SCOPED_TRACE(redirection);
        const ProcessResult result = run_in_shell("exec \"$0\" d short.nlt out.bin " + redirection);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.stdout_bytes,
                  console_text(expanded_size_line(3000) + error_output(sjis::STANDARD_ERROR_FAILED)));
        EXPECT_FALSE(file_exists("out.bin"));
    }
}

TEST_F(StandardStreamsTest, AClosedStreamFailsARunOnlyIfItIsWrittenTo)
{
    if (!posix_file_exists("/bin/sh") || !posix_file_exists("/dev/full")) {
        GTEST_SKIP() << "no POSIX shell or /dev/full here";
    }
    ASSERT_EQ(run_tool("f", "in.bin", "in.nlt").exit_code, 0);
    const Bytes plain = read_file("in.bin");
    // A quiet run writes nothing to either stream, closed or full.
    for (const std::string redirection : {">&-", "2>&-", ">/dev/full", "2>/dev/full"}) {
        SCOPED_TRACE(redirection);
        std::filesystem::remove(path_of("out.bin"));
        const ProcessResult result = run_in_shell("exec \"$0\" -q d in.nlt out.bin " + redirection);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stdout_bytes, "");
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(read_file("out.bin"), plain);
    }

    // A run that writes to one fails at its first text. The closed stream
    // is taken up meanwhile by the null device, so the output is never
    // given its number: it would pass for the run's standard output, take
    // the data that way and send the texts to standard error.
    // With standard input closed as well, the null device first comes as
    // number 0, and must be moved to 1.
    for (const std::string redirection : {">&-", "<&- >&-"}) {
        SCOPED_TRACE(redirection);
        std::filesystem::remove(path_of("out.bin"));
        const ProcessResult closed_output = run_in_shell("exec \"$0\" f in.bin out.bin " + redirection);
        EXPECT_EQ(closed_output.exit_code, 1);
        EXPECT_EQ(closed_output.stderr_bytes, console_text(error_output(sjis::STANDARD_OUTPUT_FAILED)));
        EXPECT_FALSE(file_exists("out.bin"));
    }
}

TEST_F(StandardStreamsTest, OnOneSharedStreamTheTextsComeBeforeAMessage)
{
    // `> log 2>&1`: standard output is buffered, standard error is not, so
    // the texts must be handed on before a message is written.
    if (!posix_file_exists("/bin/sh")) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    write_file("short.nlt", packed_.substr(0, packed_.size() - 1));
    const ProcessResult result = run_in_shell("exec \"$0\" d short.nlt out.bin >log 2>&1");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file("log"),
              console_text(expanded_size_line(3000) + error_output(sjis::SIZE_MISMATCH_WARNING) + success_line()));
}

}  // namespace
}  // namespace torvik::cli_test

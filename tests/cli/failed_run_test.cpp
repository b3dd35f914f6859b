// What every failed run leaves behind: its message alone on standard error,
// nothing on standard output, exit status 1, the input as it was, and an
// output file that is empty, or that was never touched when the run failed
// before creating it.

#include "cli_fixture.hpp"
#include "test_data.hpp"

#include <filesystem>

namespace torvik::cli_test {
namespace {

TEST_F(CliTest, EveryFailureLeavesOnlyItsMessageAndAnEmptyOrUntouchedOutput)
{
    enum class Output {
        untouched,  // the run ends before the output is created
        absent,     // it cannot be created at all
        emptied,    // created, then the run fails before writing to it
    };
    struct Case {
        const char* name;
        std::string switch_text;
        std::string input_name;
        std::string output_name;
        Bytes message;
        Output output;
    };
    const std::vector<Case> cases = {
        {"missing input", "f", "missing.bin", "out.bin", sjis::INPUT_NOT_OPENED, Output::untouched},
        {"output folder missing", "f", "in.bin", "no_such_folder/out.bin", sjis::OUTPUT_NOT_CREATED, Output::absent},
        {"ID too large", "f65536", "in.bin", "out.bin", sjis::INVALID_ID, Output::emptied},
        {"ID with a sign", "d+1", "in.bin", "out.bin", sjis::INVALID_ID, Output::emptied},
        {"expanding a plain file", "d", "in.bin", "out.bin", sjis::NOT_NOLT_FILE, Output::emptied},
        {"cutting a plain file", "c", "in.bin", "out.bin", sjis::NOT_FRBM_FILE, Output::emptied},
        {"compressing a large file", "e", "large.bin", "out.bin", sjis::INPUT_TOO_LARGE, Output::emptied},
    };
    const Bytes plain = mixed_data(200, 5);
    const Bytes large = mixed_data(65537, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("in.bin", plain);
        write_file("large.bin", large);
        if (c.output != Output::absent) {
            write_file(c.output_name, "earlier contents");
        }

        expect_failure(run_tool(c.switch_text, c.input_name, c.output_name), c.message);

        EXPECT_EQ(read_file("in.bin"), plain);
        EXPECT_EQ(read_file("large.bin"), large);
        switch (c.output) {
        case Output::untouched: EXPECT_EQ(read_file(c.output_name), "earlier contents"); break;
        case Output::absent: EXPECT_FALSE(file_exists(c.output_name)); break;
        case Output::emptied: EXPECT_EQ(read_file(c.output_name), ""); break;
        }
    }
}

TEST_F(CliTest, OnlyARegularFileIsTakenAsInput)
{
    // A folder may open for reading on some systems, and would then read
    // as empty and be "compressed" into a header.
    std::filesystem::create_directory(path_of("folder"));
    for (const std::string switch_text : {"f", "d"}) {
        SCOPED_TRACE(switch_text);
        expect_failure(run_tool(switch_text, "folder", "out.bin"), sjis::INPUT_NOT_OPENED);
        EXPECT_FALSE(file_exists("out.bin"));
    }
}

TEST_F(CliTest, AnOutputNamingTheInputItselfIsRefusedBeforeItIsTruncated)
{
    const Bytes input = rebuildable_frbm_file(mixed_data(100, 7), 0);
    write_file("in.bin", input);
    std::vector<std::string> other_names = {"in.bin", "./in.bin", "../work/in.bin", path_of("in.bin").string()};
    // Links are made where the system lets us; they must be seen through.
    std::error_code link_error;
    std::filesystem::create_symlink("in.bin", path_of("symbolic.bin"), link_error);
    if (!link_error) {
        other_names.push_back("symbolic.bin");
    }
    std::filesystem::create_hard_link(path_of("in.bin"), path_of("hard.bin"), link_error);
    if (!link_error) {
        other_names.push_back("hard.bin");
    }
    for (const std::string& output_name : other_names) {
        // A bad ID does not get reported first: the file would be lost by then.
        for (const std::string switch_text : {"f", "e", "c", "d", "f65536"}) {
            SCOPED_TRACE(switch_text + " in.bin " + output_name);
            expect_failure(run_tool(switch_text, "in.bin", output_name), sjis::SAME_FILE);
            EXPECT_EQ(read_file("in.bin"), input);
        }
    }
}

TEST_F(CliTest, AWriteThatFailsIsReportedInsteadOfSuccess)
{
    // A device that refuses every write, where the system has one.
    const std::string full_device = "/dev/full";
    if (!std::filesystem::exists(full_device)) {
        GTEST_SKIP() << "no " << full_device << " here";
    }
    write_file("in.bin", "abc");
    const ProcessResult result = run_tool("f", "in.bin", full_device);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_bytes, error_output(sjis::OUTPUT_WRITE_FAILED));
    // The statistics were printed while compressing; the success line must
    // not follow them.
    EXPECT_EQ(result.stdout_bytes, progress_line(3) + statistics_lines(3, 4, 133));
}

}  // namespace
}  // namespace torvik::cli_test

namespace torvik::cli_test {
namespace {

// Inputs that open but are no regular file would be measured as empty, read
// as endless, or could not be read twice; each must be refused before the
// output exists, whatever the mode.
TEST_F(CliTest, DevicesAreRefusedAsInputInEveryMode)
{
    const std::vector<std::string> devices = {"/dev/zero", "/dev/null", "/dev/stdin"};
    for (const std::string& device : devices) {
        if (!std::filesystem::exists(device)) {
            continue;
        }
        for (const std::string switch_text : {"c", "e", "f", "d"}) {
            SCOPED_TRACE(switch_text + " " + device);
            expect_failure(run_tool(switch_text, device, "out.bin"), sjis::INPUT_NOT_OPENED);
            EXPECT_FALSE(file_exists("out.bin"));
        }
    }
}

// A real file whose writes start failing partway, as on a full disk: the
// shell's file-size limit makes every write past the first 512 bytes fail
// (with the signal that would end the process ignored, as such a limit is
// usually met). The run must end with the write message and leave the
// output empty, not a truncated NOLT file reported as a success.
TEST_F(CliTest, AWriteFailingPartwayLeavesAnEmptyOutput)
{
    const std::filesystem::path shell = "/bin/sh";
    if (!std::filesystem::exists(shell)) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    const Bytes random_input = mixed_data(4000, 11);
    write_file("source.bin", random_input);
    ASSERT_EQ(run_tool("f", "source.bin", "packed.bin").exit_code, 0);
    const Bytes packed_input = read_file("packed.bin");
    struct Case {
        const char* switch_text;
        const Bytes* input;
    };
    for (const Case& c : {Case{"f", &random_input}, Case{"d", &packed_input}}) {
        SCOPED_TRACE(c.switch_text);
        write_file("in.bin", *c.input);
        write_file("out.bin", "earlier contents");
        const ProcessResult result = run_program(
            shell, {"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"", tool_path(), c.switch_text, "in.bin",
                    "out.bin"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.stderr_bytes, error_output(sjis::OUTPUT_WRITE_FAILED));
        EXPECT_EQ(result.stdout_bytes.find(success_line()), Bytes::npos);
        EXPECT_EQ(read_file("out.bin"), "");
        EXPECT_EQ(read_file("in.bin"), *c.input);
    }
}

}  // namespace
}  // namespace torvik::cli_test

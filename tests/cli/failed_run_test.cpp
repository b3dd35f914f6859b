// What every failed run leaves behind: its message alone on standard error,
// nothing on standard output, exit status 1, the input as it was, and an
// output as it was before the run, or no output at all where the run made
// it or began to write it: a build takes any file that is there and newer
// than its input for a result.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvik::cli_test {
namespace {

// This file's tests: failed runs through the built tool.
class FailedRunTest : public CliTest {};

TEST_F(FailedRunTest, EveryRefusalLeavesOnlyItsMessageAndTheOutputAsItWas)
{
    // Every check comes before writing begins, so a refused run never
    // empties an existing output. Where there was none, a run that got as
    // far as opening the output (the ID check and later) made one, and
    // removes it again: an empty file would pass with make for up to date.
    struct Case {
        const char* name;
        std::string switch_text;
        std::string input_name;
        Bytes message;
    };
    const std::vector<Case> cases = {
        {"missing input", "f", "missing.bin", sjis::INPUT_NOT_OPENED},
        {"ID too large", "f65536", "in.bin", sjis::INVALID_ID},
        {"ID not a number", "fx", "in.bin", sjis::INVALID_ID},
        {"ID with a sign", "d+1", "in.bin", sjis::INVALID_ID},
        {"expanding a plain file", "d", "in.bin", sjis::NOT_NOLT_FILE},
        {"swapped arguments: expanding the FRBM file", "d", "map.frb", sjis::NOT_NOLT_FILE},
        {"cutting a plain file", "c", "in.bin", sjis::NOT_FRBM_FILE},
        {"compressing a large file", "e", "large.bin", sjis::INPUT_TOO_LARGE},
    };
    const Bytes plain = mixed_data(200, 5);
    const Bytes large = mixed_data(65537, 6);
    const Bytes frbm = rebuildable_frbm_file(mixed_data(200, 8), 0);
    write_file("in.bin", plain);
    write_file("large.bin", large);
    write_file("map.frb", frbm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("out.nlt", "yesterday's output");
        expect_failure(run_tool(c.switch_text, c.input_name, "out.nlt"), c.message);
        EXPECT_EQ(read_file("out.nlt"), "yesterday's output");

        std::filesystem::remove(path_of("out.nlt"));
        expect_failure(run_tool(c.switch_text, c.input_name, "out.nlt"), c.message);
        EXPECT_FALSE(file_exists("out.nlt"));

        EXPECT_EQ(read_file("in.bin"), plain);
        EXPECT_EQ(read_file("large.bin"), large);
        EXPECT_EQ(read_file("map.frb"), frbm);
    }

    expect_failure(run_tool("f", "in.bin", "no_such_folder/out.bin"), sjis::OUTPUT_NOT_CREATED);
    EXPECT_FALSE(file_exists("no_such_folder"));
}

TEST_F(FailedRunTest, OnlyARegularFileIsTakenAsInput)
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

TEST_F(FailedRunTest, AnOutputNamingTheInputItselfIsRefusedBeforeItIsTruncated)
{
    const Bytes input = rebuildable_frbm_file(mixed_data(100, 7), 0);
    write_file("in.bin", input);
    std::filesystem::create_directory(path_of("sub"));
    std::vector<std::string> other_names = {
        "in.bin", "./in.bin", "../work/in.bin", "sub/../in.bin", utf8_of(path_of("in.bin")),
    };
#ifdef _WIN32
    // Windows names a file in many spellings: any letter case, either
    // separator, an absolute path with or without its drive letter, and
    // one behind the prefix that turns off the rewriting of names.
    const std::string absolute = utf8_of(std::filesystem::path(path_of("in.bin")).make_preferred());
    const std::u8string forward_slashes = path_from_utf8(absolute).generic_u8string();
    std::string upper_case = absolute;
    std::transform(upper_case.begin(), upper_case.end(), upper_case.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    other_names.insert(other_names.end(), {
        "IN.BIN",
        "In.Bin",
        ".\\in.bin",
        "sub\\..\\in.bin",
        ".\\SUB\\..\\IN.BIN",
        "..\\work\\in.bin",
        upper_case,                                        // C:\USERS\...\WORK\IN.BIN
        std::string(forward_slashes.begin(), forward_slashes.end()),  // C:/users/.../work/in.bin
        absolute.substr(absolute.find('\\')),              // \users\...\work\in.bin, on the current drive
        "\\\\?\\" + absolute,                              // \\?\C:\users\...\work\in.bin
    });
#endif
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

    // An input that cannot be opened for writing is still the input, not
    // an output that cannot be created. (Where the system lets the run
    // write to it regardless, as it does for root, the open files tell.)
    const auto write_permissions = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write;
    std::filesystem::permissions(path_of("in.bin"), write_permissions, std::filesystem::perm_options::remove);
    for (const std::string output_name : {"in.bin", "./in.bin", "sub/../in.bin"}) {
        for (const std::string switch_text : {"f", "d", "f65536"}) {
            SCOPED_TRACE("read-only: " + switch_text + " in.bin " + output_name);
            expect_failure(run_tool(switch_text, "in.bin", output_name), sjis::SAME_FILE);
            EXPECT_EQ(read_file("in.bin"), input);
        }
    }
    std::filesystem::permissions(path_of("in.bin"), write_permissions, std::filesystem::perm_options::add);
}

TEST_F(FailedRunTest, AnotherFileIsWrittenEvenWithTheInputsContentsOrName)
{
    // The refusal goes by the file's identity alone: a copy of the input,
    // byte for byte, or a file of the same name in another folder is a
    // different file and takes the output as usual.
    const Bytes input = rebuildable_frbm_file(mixed_data(100, 7), 0);
    write_file("in.bin", input);
    const ProcessResult reference = run_tool("f", "in.bin", "expected.bin");
    ASSERT_EQ(reference.exit_code, 0);
    const Bytes expected = read_file("expected.bin");
    ASSERT_NE(expected, input);
    const Bytes success = console_text(success_line());
    ASSERT_GE(reference.stdout_bytes.size(), success.size());
    ASSERT_EQ(reference.stdout_bytes.substr(reference.stdout_bytes.size() - success.size()), success);

    std::filesystem::create_directory(path_of("sub"));
    std::vector<std::string> names = {"copy.bin", "sub/in.bin"};
#ifdef _WIN32
    names.push_back("sub\\copy.bin");
#endif
    // Where letter case tells names apart, the upper-case name is another
    // file as well.
    if (!std::filesystem::exists(path_of("IN.BIN"))) {
        names.push_back("IN.BIN");
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        write_file(name, input);
        const ProcessResult result = run_tool("f", "in.bin", name);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(result.stdout_bytes, reference.stdout_bytes);
        EXPECT_EQ(read_file(name), expected);
        EXPECT_EQ(read_file("in.bin"), input);
    }
}

TEST_F(FailedRunTest, AWriteThatFailsIsReportedInsteadOfSuccess)
{
    // A device that refuses every write, where the system has one.
    const std::string full_device = "/dev/full";
    if (!posix_file_exists(full_device)) {
        GTEST_SKIP() << "no " << full_device << " here";
    }
    write_file("in.bin", "abc");
    const ProcessResult result = run_tool("f", "in.bin", full_device);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_bytes, console_text(error_output(sjis::OUTPUT_WRITE_FAILED)));
    // The statistics were printed while compressing; the success line must
    // not follow them.
    EXPECT_EQ(result.stdout_bytes, console_text(progress_line(3) + statistics_lines(3, 4, 133)));
}

}  // namespace
}  // namespace torvik::cli_test

namespace torvik::cli_test {
namespace {

// Inputs that open but are no regular file would be measured as empty, read
// as endless, or could not be read twice; each must be refused before the
// output exists, whatever the mode.
TEST_F(FailedRunTest, DevicesAreRefusedAsInputInEveryMode)
{
#ifdef _WIN32
    // The null device, under its reserved name in either letter case and
    // under its device path, and the console.
    const std::vector<std::string> devices = {"NUL", "nul", "\\\\.\\NUL", "CON", "CONIN$"};
#else
    std::vector<std::string> devices;
    for (const std::string device : {"/dev/zero", "/dev/null", "/dev/stdin"}) {
        if (posix_file_exists(device)) {
            devices.push_back(device);
        }
    }
    if (devices.empty()) {
        GTEST_SKIP() << "no device files here";
    }
#endif
    for (const std::string& device : devices) {
        for (const std::string switch_text : {"c", "e", "f", "d"}) {
            SCOPED_TRACE(switch_text + " " + device);
            expect_failure(run_tool(switch_text, device, "out.bin"), sjis::INPUT_NOT_OPENED);
            EXPECT_FALSE(file_exists("out.bin"));
        }
    }
}

// A FIFO that no one writes to would make the opening wait for ever, and a
// socket cannot be opened as a file at all: both are refused at once, before
// the output is touched.
TEST_F(FailedRunTest, PipesAndSocketsAreRefusedAsInputWithoutWaiting)
{
    const std::filesystem::path shell = "/bin/sh";
    const std::filesystem::path timeout = "/usr/bin/timeout";
    if (!posix_file_exists(shell) || !posix_file_exists(timeout) || !posix_file_exists("/usr/bin/perl")) {
        GTEST_SKIP() << "no POSIX shell, timeout(1) or perl here";
    }
    const std::string make_them = "mkfifo fifo && perl -MSocket -e 'socket(S, PF_UNIX, SOCK_STREAM, 0) or exit 1; "
                                  "bind(S, pack_sockaddr_un(\"socket\")) or exit 1'";
    ASSERT_EQ(run_program(shell, {"-c", make_them}).exit_code, 0);
    for (const std::string input : {"fifo", "socket"}) {
        for (const std::string switch_text : {"c", "e", "f", "d"}) {
            SCOPED_TRACE(switch_text + " " + input);
            write_file("out.bin", "earlier contents");
            // Were the opening to wait, timeout(1) would end it with status 124.
            expect_failure(run_program(timeout, {"10", tool_path(), switch_text, input, "out.bin"}),
                           sjis::INPUT_NOT_OPENED);
            EXPECT_EQ(read_file("out.bin"), "earlier contents");
        }
    }
}

// A read that the system reports as failed (here the process's own memory
// at address 0, which /proc offers as a file of size 0) ends the run with
// the read message, never as the end of the data.
TEST_F(FailedRunTest, AFailedReadIsReportedNotTakenForTheEndOfTheData)
{
    const std::string unreadable = "/proc/self/mem";
    if (!posix_file_exists(unreadable)) {
        GTEST_SKIP() << "no " << unreadable << " here";
    }
    for (const std::string switch_text : {"c", "e", "f", "d"}) {
        SCOPED_TRACE(switch_text);
        write_file("out.bin", "earlier contents");
        expect_failure(run_tool(switch_text, unreadable, "out.bin"), sjis::INPUT_READ_FAILED);
        EXPECT_EQ(read_file("out.bin"), "earlier contents");
    }
}

// A device is written as it is: the null device takes a whole run, and
// there is nothing in it to empty.
TEST_F(FailedRunTest, ADeviceAsOutputTakesTheRunAsItIs)
{
#ifdef _WIN32
    const std::string null_device = "NUL";
#else
    const std::string null_device = "/dev/null";
    if (!posix_file_exists(null_device)) {
        GTEST_SKIP() << "no " << null_device << " here";
    }
#endif
    write_file("in.bin", "abc");
    expect_success(run_tool("f", "in.bin", null_device), compression_stdout({3}, 3, 4, 133));
    write_file("in.nlt", lzdt_header(1, 0, 3) + bytes({0x07, 0x61, 0x62, 0x63}));
    expect_success(run_tool("d", "in.nlt", null_device), expansion_stdout(3));
}

// A real file whose writes start failing partway, as on a full disk: the
// shell's file-size limit makes every write past the first 512 bytes fail,
// and sends SIGXFSZ, which would end the run there and then unless it is
// ignored (by the caller) or taken (by the tool itself). Either way the run
// must end with the write message and leave the output as it was (its
// earlier contents, or none), not a truncated NOLT file, and not be killed
// with its partial file left behind.
TEST_F(FailedRunTest, AWriteFailingPartwayLeavesTheOutputAsItWas)
{
    const std::filesystem::path shell = "/bin/sh";
    if (!posix_file_exists(shell)) {
        GTEST_SKIP() << "no POSIX shell here";
    }
    const Bytes random_input = mixed_data(4000, 11);
    write_file("source.bin", random_input);
    ASSERT_EQ(run_tool("f", "source.bin", "packed.bin").exit_code, 0);
    const Bytes packed_input = read_file("packed.bin");
    struct Case {
        std::string switch_text;
        const Bytes* input;
        std::string signal_setting;  // what the shell does about SIGXFSZ first
    };
    const std::string ignored = "trap '' XFSZ && ";
    const Case cases[] = {
        {"f", &random_input, ""},
        {"d", &packed_input, ""},
        {"f", &random_input, ignored},
        {"d", &packed_input, ignored},
    };
    for (const Case& c : cases) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(c.switch_text + ", " + c.signal_setting + (existing ? ", over earlier contents" : ", no output"));
            write_file("in.bin", *c.input);
            std::filesystem::remove(path_of("out.bin"));
            if (existing) {
                write_file("out.bin", "earlier contents");
            }
            const ProcessResult result = run_program(
                shell, {"-c", "ulimit -f 1 && " + c.signal_setting + "exec \"$0\" \"$@\"", tool_path(),
                        c.switch_text, "in.bin", "out.bin"});
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.stderr_bytes, console_text(error_output(sjis::OUTPUT_WRITE_FAILED)));
            EXPECT_EQ(result.stdout_bytes.find(console_text(success_line())), Bytes::npos);
            if (existing) {
                EXPECT_EQ(read_file("out.bin"), "earlier contents");
            } else {
                EXPECT_FALSE(file_exists("out.bin"));
            }
            // Nothing else is left in the folder: no private file either.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path_of(".")),
                                    std::filesystem::directory_iterator()),
                      existing ? 4 : 3);  // source.bin, packed.bin, in.bin and out.bin
            EXPECT_EQ(read_file("in.bin"), *c.input);
        }
    }
}

#ifndef _WIN32
// Memory that runs out anywhere in a run, from the tool's start to its last
// allocation: under every address-space limit, a page apart, from one that
// lets the run succeed down to where the tool cannot even start, the run
// succeeds or fails with the out-of-memory message alone, its output whole
// or gone. Below some limit the system cannot start the program at all: the
// kernel or the C library's start gives up (SIGSEGV, SIGKILL) or the loader
// does (status 127), before any of the tool's own code runs. Nothing else
// may end a run: not std::terminate's abort, where the exception that
// reports the failure could not be allocated.
TEST_F(FailedRunTest, RunningOutOfMemoryUnderAnyLimitEndsWithItsMessage)
{
#ifdef TORVIK_TOOL_EMULATED
    GTEST_SKIP() << "the tool runs under an emulator here, whose own memory the limit would hold";
#else
    constexpr std::uint64_t KIB = 1024;
    const Bytes frbm = rebuildable_frbm_file(mixed_data(4000, 3), 7);
    write_file("in.frb", frbm);
    ASSERT_EQ(run_tool("e7", "in.frb", "in.nlt").exit_code, 0);
    const Bytes nolt = read_file("in.nlt");
    struct Case {
        std::string switch_text;
        std::string input;
        const Bytes* output;  // what a successful run writes
    };
    const Case cases[] = {{"e7", "in.frb", &nolt}, {"d7", "in.nlt", &frbm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switch_text);
        const ProcessResult unlimited = run_tool(c.switch_text, c.input, "out.bin");
        ASSERT_EQ(unlimited.exit_code, 0);
        // Nothing where execve itself refuses the program under the limit.
        const auto run_under = [&](std::uint64_t limit) -> std::optional<ProcessResult> {
            std::filesystem::remove(path_of("out.bin"));
            test::ProcessOptions options;
            options.address_space_limit = limit;
            try {
                return run_tool({c.switch_text, c.input, "out.bin"}, options);
            } catch (const std::runtime_error&) {
                return std::nullopt;
            }
        };
        const auto succeeded = [&](const std::optional<ProcessResult>& result) {
            return result && result->exit_code == 0 && result->stdout_bytes == unlimited.stdout_bytes &&
                   result->stderr_bytes.empty() && read_file("out.bin") == *c.output;
        };
        // The smallest limit that lets the run succeed, found where memory
        // is plenty above it. Under AddressSanitizer, which reserves far
        // more address space, the tool runs under no small limit.
        std::uint64_t too_little = 256 * KIB;
        std::uint64_t enough = 64 * 1024 * KIB;
        const std::optional<ProcessResult> plenty = run_under(enough);
        if (!plenty || plenty->exit_code != 0) {
            GTEST_SKIP() << "the tool does not run under a limit of " << enough / KIB << " KiB here";
        }
        ASSERT_TRUE(succeeded(plenty));
        while (enough - too_little > 4 * KIB) {
            const std::uint64_t middle = (too_little + enough) / 2 / (4 * KIB) * (4 * KIB);
            (succeeded(run_under(middle)) ? enough : too_little) = middle;
        }
        unsigned ran_out = 0;
        for (std::uint64_t limit = enough; limit >= 256 * KIB; limit -= 4 * KIB) {
            SCOPED_TRACE(std::to_string(limit / KIB) + " KiB");
            const std::optional<ProcessResult> result = run_under(limit);
            if (!result || succeeded(result)) {
                continue;
            }
            if (result->exit_code == 1 && result->stderr_bytes == console_text(error_output(sjis::OUT_OF_MEMORY))) {
                ++ran_out;
                EXPECT_EQ(result->stdout_bytes, "");
                EXPECT_FALSE(file_exists("out.bin"));
                continue;
            }
            const bool not_started = result->exit_code == -SIGSEGV || result->exit_code == -SIGKILL ||
                                     (result->exit_code == 127 && result->stdout_bytes.empty());
            EXPECT_TRUE(not_started) << "exit " << result->exit_code << ", standard error: " << result->stderr_bytes;
            EXPECT_FALSE(file_exists("out.bin"));
        }
        EXPECT_GT(ran_out, 0U) << "no limit between starting and succeeding, below " << enough / KIB << " KiB";
    }
#endif
}
#endif

}  // namespace
}  // namespace torvik::cli_test

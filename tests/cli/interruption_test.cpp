// A run stopped from outside, as a user stops it (Ctrl+C, Ctrl+\, a kill, a
// closed terminal or console), in the middle of writing a large output: the
// output must be removed, not cut short where a later step would take it
// for a whole file, and the run must end as the interruption ends a
// program, so that whoever started it sees that it was stopped.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace torvik::cli_test {
namespace {

struct Interruption {
    const char* name;  // as interrupted_run takes it
    int exit_code;     // how the run is seen to end
};

// This file's tests: runs stopped from outside.
class InterruptionTest : public CliTest {
protected:
    /// Runs the tool on in.nlt through interrupted_run, which stops it with
    /// `interruption` once out.bin has begun.
    ProcessResult run_interrupted(const char* interruption) const
    {
        return run_program(INTERRUPTED_RUN_EXE, {interruption, "out.bin", tool_path(), "d", "in.nlt", "out.bin"});
    }

    /// Stops a run halfway through writing its output: whether the run made
    /// the output or found one there, the output that it began to write is
    /// gone.
    void expect_no_output_after(const Interruption& interruption) const
    {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(interruption.name) + (existing ? ", over an existing output" : ""));
            std::filesystem::remove(path_of("out.bin"));
            if (existing) {
                write_file("out.bin", "yesterday's output");
            }
            const ProcessResult result = run_interrupted(interruption.name);
            EXPECT_EQ(result.exit_code, interruption.exit_code);
            EXPECT_EQ(result.stdout_bytes, "");
            EXPECT_EQ(result.stderr_bytes, "");
            EXPECT_FALSE(file_exists("out.bin"));
        }
    }
};

// A NOLT file whose expansion takes long enough to be stopped halfway:
// 1,000,000 groups give 144,000,000 bytes; a whole expansion warns, as its
// header's size is only the low 16 bits of that.
constexpr std::size_t GROUPS = 1000000;
constexpr std::uint64_t EXPANDED_SIZE = reference_groups_size(GROUPS);

Bytes long_expansion()
{
    return reference_groups_file(GROUPS);
}

#ifdef _WIN32
// Each console event ends a Windows program with the status of Ctrl+C.
const int STOPPED_BY_CTRL_C = static_cast<int>(0xC000013AU);
const std::vector<Interruption> INTERRUPTIONS = {
    {"CTRL_C", STOPPED_BY_CTRL_C}, {"CTRL_BREAK", STOPPED_BY_CTRL_C}, {"CLOSE", STOPPED_BY_CTRL_C}};
#else
// As a shell reports a program that a signal ended: 128 plus its number.
// The usual three; the Ctrl+\ of a terminal, which dumps core, is tested on
// its own below.
const std::vector<Interruption> INTERRUPTIONS = {{"INT", 128 + SIGINT}, {"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}};
#endif

TEST_F(InterruptionTest, AnInterruptionWhileWritingLeavesNoOutput)
{
    write_file("in.nlt", long_expansion());
    for (const Interruption& interruption : INTERRUPTIONS) {
        expect_no_output_after(interruption);
    }
}

#ifndef _WIN32
TEST_F(InterruptionTest, AQuitFromTheTerminalWhileWritingLeavesNoOutput)
{
#ifdef TORVIK_TOOL_EMULATED
    GTEST_SKIP() << "qemu-user reports a signal that dumps core with a line of its own on standard error "
                    "(\"qemu: uncaught target signal 3 (Quit) - core dumped\"), which the tool never writes";
#endif
    write_file("in.nlt", long_expansion());
    expect_no_output_after({"QUIT", 128 + SIGQUIT});
}
#endif

TEST_F(InterruptionTest, ASignalThatTheCallerIgnoresStaysIgnored)
{
    // nohup starts a program with SIGHUP ignored so that it runs on after
    // the terminal closes: the tool must not take that choice back.
    if (!posix_file_exists("/bin/sh")) {
        GTEST_SKIP() << "only POSIX systems have signals to ignore";
    }
    write_file("in.nlt", long_expansion());
    const ProcessResult result = run_interrupted("IGNORED_HUP");
    expect_warned_success(result, expansion_stdout(EXPANDED_SIZE & 0xFFFF));
    EXPECT_EQ(std::filesystem::file_size(path_of("out.bin")), EXPANDED_SIZE);
}

#ifdef _WIN32

TEST_F(InterruptionTest, AnOutputHeldOpenWithoutDeleteSharingIsLeftEmptyAndOld)
{
    // An editor or a virus scanner may hold the output open without letting
    // it be deleted: a stop then leaves it empty, dated as old as the file
    // system keeps, and says so. This test holds it so itself.
    write_file("in.nlt", long_expansion());
    write_file("out.bin", "yesterday's output");
    const HANDLE holder = CreateFileW(path_of("out.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ProcessResult result = run_interrupted("CTRL_C");
    FILETIME modified{};
    const bool dated = GetFileTime(holder, nullptr, nullptr, &modified) != 0;
    CloseHandle(holder);
    EXPECT_EQ(result.exit_code, STOPPED_BY_CTRL_C);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, console_text(error_output(sjis::OUTPUT_NOT_REMOVED)));
    EXPECT_EQ(read_file("out.bin"), "");
    // Before 1980-01-03, the latest that any file system's oldest is.
    constexpr ULONGLONG LATEST_OLDEST = 119601792000000000ULL;
    ASSERT_TRUE(dated);
    EXPECT_LT((ULONGLONG{modified.dwHighDateTime} << 32) | modified.dwLowDateTime, LATEST_OLDEST);
}

#endif

}  // namespace
}  // namespace torvik::cli_test

// A run stopped from outside, as a user stops it (Ctrl+C, Ctrl+\, a kill, a
// closed terminal or console), in the middle of writing a large output: the
// output's name must hold what it held before, never a part of the new
// output that a later step would take for a whole file, the private file
// that the run wrote must be gone, and the run must end as the
// interruption ends a program, so that whoever started it sees that it was
// stopped.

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

/// The private files that runs left in `folder`.
std::vector<std::string> private_files_in(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".torvik-")) {
            found.push_back(name);
        }
    }
    return found;
}

// This file's tests: runs stopped from outside.
class InterruptionTest : public CliTest {
protected:
    /// Runs the tool on in.nlt through interrupted_run, which stops it with
    /// `interruption` once out.bin has begun.
    ProcessResult run_interrupted(const char* interruption) const
    {
        return run_program(INTERRUPTED_RUN_EXE, {interruption, "out.bin", tool_path(), "d", "in.nlt", "out.bin"});
    }

    /// Stops a run halfway through writing its output: whether there was
    /// no output or yesterday's, the name holds what it held, and the file
    /// that the run began to write is gone.
    void expect_output_as_it_was_after(const Interruption& interruption) const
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
            if (existing) {
                EXPECT_EQ(read_file("out.bin"), "yesterday's output");
            } else {
                EXPECT_FALSE(file_exists("out.bin"));
            }
            EXPECT_EQ(private_files_in(path_of(".")), std::vector<std::string>());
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
// The usual three, and SIGXFSZ sent by another process, which stops the
// run as any other signal does (the one that the system sends at the
// file-size limit fails a write instead). The Ctrl+\ of a terminal, which
// dumps core, is tested on its own below.
const std::vector<Interruption> INTERRUPTIONS = {
    {"INT", 128 + SIGINT}, {"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}, {"XFSZ", 128 + SIGXFSZ}};
#endif

TEST_F(InterruptionTest, AnInterruptionWhileWritingLeavesTheOutputAsItWas)
{
    write_file("in.nlt", long_expansion());
    for (const Interruption& interruption : INTERRUPTIONS) {
        expect_output_as_it_was_after(interruption);
    }
}

#ifndef _WIN32
TEST_F(InterruptionTest, AQuitFromTheTerminalWhileWritingLeavesTheOutputAsItWas)
{
#ifdef TORVIK_TOOL_EMULATED
    GTEST_SKIP() << "qemu-user reports a signal that dumps core with a line of its own on standard error "
                    "(\"qemu: uncaught target signal 3 (Quit) - core dumped\"), which the tool never writes";
#endif
    write_file("in.nlt", long_expansion());
    expect_output_as_it_was_after({"QUIT", 128 + SIGQUIT});
}

TEST_F(InterruptionTest, SigkillLeavesTheOutputAsItWasAndOnlyAPrivateFileOfTheDocumentedName)
{
    // No program can catch SIGKILL: the run's private file stays, under the
    // name that the documentation gives so that a user can delete it, and
    // the output's name still holds yesterday's output.
    write_file("in.nlt", long_expansion());
    write_file("out.bin", "yesterday's output");
    const ProcessResult result = run_interrupted("KILL");
    EXPECT_EQ(result.exit_code, 128 + SIGKILL);
    EXPECT_EQ(read_file("out.bin"), "yesterday's output");
    const std::vector<std::string> left = private_files_in(path_of("."));
    ASSERT_EQ(left.size(), 1U);
    const std::string& name = left[0];
    EXPECT_EQ(name.size(), 24U) << name;
    EXPECT_TRUE(name.starts_with(".torvik-") && name.ends_with(".tmp")) << name;
    EXPECT_EQ(name.substr(8, 12).find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << name;
    EXPECT_GT(std::filesystem::file_size(path_of(name)), 0U);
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

TEST_F(InterruptionTest, AnOutputHeldOpenByAnotherProgramKeepsItsOldContent)
{
    // An editor or a virus scanner may hold the output open, letting it be
    // deleted or not: a stop while the run writes its private file leaves
    // the name as it was, and removes the private file. This test holds the
    // output so itself.
    write_file("in.nlt", long_expansion());
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                                DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE((sharing & FILE_SHARE_DELETE) != 0 ? "held with delete sharing" : "held without delete sharing");
        write_file("out.bin", "yesterday's output");
        const HANDLE holder = CreateFileW(path_of("out.bin").c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const ProcessResult result = run_interrupted("CTRL_C");
        CloseHandle(holder);
        EXPECT_EQ(result.exit_code, STOPPED_BY_CTRL_C);
        EXPECT_EQ(result.stdout_bytes, "");
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(read_file("out.bin"), "yesterday's output");
        EXPECT_EQ(private_files_in(path_of(".")), std::vector<std::string>());
    }
}

#endif

}  // namespace
}  // namespace torvik::cli_test

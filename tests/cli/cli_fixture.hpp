// Running the built tool as a user does: in a fresh folder of its own, on
// real files, with its console output and exit status captured.
#pragma once

#include "child_process.hpp"
#include "expected_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace torvik::cli_test {

using test::ProcessResult;

/// Each test gets an empty working folder, removed again afterwards. File
/// names in the tests are relative to it, and the tool runs inside it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs the tool with exactly these arguments.
    ProcessResult run_tool(const std::vector<std::string>& arguments) const;

    /// Runs `torvik SWITCH INPUT OUTPUT`.
    ProcessResult run_tool(const std::string& switch_text, const std::string& input,
                           const std::string& output) const;

    /// Runs the tool with its console streams connected as `options` says.
    ProcessResult run_tool(const std::vector<std::string>& arguments, const test::ProcessOptions& options) const;

#ifdef _WIN32
    /// Runs the tool on a console of its own whose output code page is
    /// `code_page`, and reads what its screen shows.
    test::ConsoleResult run_tool_on_console(const std::vector<std::string>& arguments, unsigned code_page) const;
#endif

    /// Runs another program in the working folder, for instance a shell
    /// that starts the tool under conditions of its own.
    ProcessResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) const;

    /// The same, with the child's streams and user as `options` says.
    ProcessResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const test::ProcessOptions& options) const;

    /// The built tool.
    static std::string tool_path() { return TORVIK_EXE; }

    /// Whether a device or program that only POSIX systems have, such as
    /// /dev/full or /bin/sh, is there for the tool to use. Never for a
    /// Windows build, even under Wine, whose drive Z: shows the host's
    /// files: the tool would meet them as a Windows program cannot.
    static bool posix_file_exists(const std::filesystem::path& path);

    /// A path in the working folder. Names are UTF-8, as the tool's
    /// arguments are in the tests (see run_process).
    std::filesystem::path path_of(const std::string& name) const { return work_dir_ / path_from_utf8(name); }

    /// A path from its UTF-8 text, which on POSIX are its very bytes.
    static std::filesystem::path path_from_utf8(const std::string& text);

    /// A path as UTF-8 text, to be given to the tool as an argument.
    static std::string utf8_of(const std::filesystem::path& path);

    /// The file that the tool's standard output goes to when it is captured
    /// in a file, as it is by default.
    std::filesystem::path stdout_capture_path() const { return test::stdout_capture_file(capture_dir_); }

    void write_file(const std::string& name, const Bytes& contents) const;
    Bytes read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

private:
    std::filesystem::path root_dir_;     // removed as a whole after the test
    std::filesystem::path work_dir_;     // where the tool runs and the test's files lie
    std::filesystem::path capture_dir_;  // the tool's captured console output, kept apart
};

/// A successful run: exit status 0, nothing on standard error, exactly
/// `expected_stdout` on standard output.
void expect_success(const ProcessResult& result, const Bytes& expected_stdout);

/// A successful expansion whose stream gave another length than its header
/// records: exit status 0, exactly `expected_stdout` on standard output,
/// and the size warning alone on standard error.
void expect_warned_success(const ProcessResult& result, const Bytes& expected_stdout);

/// A failed run: exit status 1, nothing on standard output, exactly the
/// message on its own line on standard error.
void expect_failure(const ProcessResult& result, const Bytes& message);

/// The usage screen: exit status 1, the screen on standard output, nothing
/// on standard error.
void expect_usage(const ProcessResult& result);

}  // namespace torvik::cli_test

/*
 * Gives each test a private folder tree and runs the tool, or another program, inside it. SetUp
 * makes a root with two folders side by side, one for the test's files and one for captured
 * console output. The run methods hand both to the process helpers, so a capture never appears
 * among the files a test lists or compares. TearDown deletes the whole root. The free functions at
 * the end check exit status and both output streams of a finished run.
 */
#include "cli_fixture.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace torvik::cli_test {

void CliTest::SetUp()
{
    // A random name keeps test programs that run at the same time apart.
    std::random_device entropy;
    for (int attempt = 0;; ++attempt) {
        const auto name = "torvik-cli-" + std::to_string(entropy()) + "-" + std::to_string(entropy());
        root_dir_ = std::filesystem::temp_directory_path() / name;
        // create_directory returns false when the folder already exists, so only a name that this
        // call itself created is accepted. Other errors throw from here.
        if (std::filesystem::create_directory(root_dir_)) {
            break;
        }
        // Attempts count from 0, so the 101st name already taken ends the search.
        if (attempt == 100) {
            throw std::runtime_error("cannot make a temporary folder");
        }
    }
    work_dir_ = root_dir_ / "work";
    capture_dir_ = root_dir_ / "console";
    std::filesystem::create_directory(work_dir_);
    std::filesystem::create_directory(capture_dir_);
}

void CliTest::TearDown()
{
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(root_dir_, ignored);
}

ProcessResult CliTest::run_tool(const std::vector<std::string>& arguments) const
{
    return test::run_process(TORVIK_EXE, arguments, work_dir_, capture_dir_);
}

ProcessResult CliTest::run_tool(const std::string& switch_text, const std::string& input,
                                const std::string& output) const
{
    return run_tool(std::vector<std::string>{switch_text, input, output});
}

ProcessResult CliTest::run_tool(const std::vector<std::string>& arguments, const test::ProcessOptions& options) const
{
    return test::run_process(TORVIK_EXE, arguments, work_dir_, capture_dir_, options);
}

#ifdef _WIN32
test::ConsoleResult CliTest::run_tool_on_console(const std::vector<std::string>& arguments, unsigned code_page) const
{
    return test::run_on_console(TORVIK_EXE, arguments, work_dir_, capture_dir_, code_page);
}
#endif

ProcessResult CliTest::run_program(const std::filesystem::path& program,
                                   const std::vector<std::string>& arguments) const
{
    return test::run_process(program, arguments, work_dir_, capture_dir_);
}

ProcessResult CliTest::run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   const test::ProcessOptions& options) const
{
    return test::run_process(program, arguments, work_dir_, capture_dir_, options);
}

std::filesystem::path CliTest::path_from_utf8(const std::string& text)
{
    // A path built from char8_t text is read as UTF-8 on every platform, while plain char text
    // would go through the native narrow encoding on Windows.
    return std::u8string(text.begin(), text.end());
}

std::string CliTest::utf8_of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

void CliTest::write_file(const std::string& name, const Bytes& contents) const
{
    // Binary mode keeps Windows from turning line feeds into CR LF, and earlier contents are
    // replaced.
    std::ofstream stream(path_of(name), std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open also ends up here, because writing to such a stream leaves it in the failed
    // state.
    if (!stream) {
        throw std::runtime_error("cannot write " + name);
    }
}

Bytes CliTest::read_file(const std::string& name) const
{
    std::ifstream stream(path_of(name), std::ios::binary);
    if (!stream) {
        // The failure is recorded without ending the test, so an unreadable file cannot pass for
        // an empty one.
        ADD_FAILURE() << "cannot read " << name;
        return {};
    }
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool CliTest::file_exists(const std::string& name) const
{
    return std::filesystem::exists(path_of(name));
}

bool CliTest::posix_file_exists(const std::filesystem::path& path)
{
#ifdef _WIN32
    static_cast<void>(path);
    return false;
#else
    return std::filesystem::exists(path);
#endif
}

void expect_success(const ProcessResult& result, const Bytes& expected_stdout)
{
    // The EXPECT checks are not fatal, so one run can report a wrong status and wrong output
    // together.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    EXPECT_EQ(result.stdout_bytes, console_text(expected_stdout));
}

void expect_warned_success(const ProcessResult& result, const Bytes& expected_stdout)
{
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, console_text(error_output(sjis::SIZE_MISMATCH_WARNING)));
    EXPECT_EQ(result.stdout_bytes, console_text(expected_stdout));
}

void expect_failure(const ProcessResult& result, const Bytes& message)
{
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, console_text(error_output(message)));
}

void expect_usage(const ProcessResult& result)
{
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stdout_bytes, console_text(usage_screen()));
    EXPECT_EQ(result.stderr_bytes, "");
}

}  // namespace torvik::cli_test

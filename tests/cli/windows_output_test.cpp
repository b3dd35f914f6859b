// Outputs as Windows meets them. An output that another program holds
// open, as an editor, a viewer or a virus scanner does: a holder that lets
// the file be written keeps the run's private file from being renamed over
// the name (under Wine whether it lets the file be deleted or not), so the
// run must copy its whole output into the name, and leave no private file;
// a holder that bars writing keeps the name as it was, and the run fails.
// What the name shows besides the data (hidden or not) must not come from
// the private file, which is hidden. cmd's own redirection, which holds the
// file so that no one else may write it, is the run's standard stream: the
// data goes through it. And a run whose texts fail after its data is whole
// leaves the name as it was.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include "windows_api.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvik::cli_test {
namespace {

class WindowsOutputTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        write_file("in.bin", mixed_data(5000, 7));
        const ProcessResult reference = run_tool("f", "in.bin", "packed.nlt");
        ASSERT_EQ(reference.exit_code, 0);
        texts_ = reference.stdout_bytes;
        packed_ = read_file("packed.nlt");
        std::filesystem::remove(path_of("packed.nlt"));
    }

    /// A successful run that printed what the reference run printed.
    void expect_reference_run(const ProcessResult& result) const
    {
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stdout_bytes, texts_);
        EXPECT_EQ(result.stderr_bytes, "");
    }

    /// Opens `name` for reading as another program would, letting others
    /// share it as `sharing` says.
    HANDLE hold(const std::string& name, DWORD sharing) const
    {
        return CreateFileW(path_of(name).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    /// Every file in the working folder, the private files that a run left
    /// among them.
    std::vector<std::string> files_here() const
    {
        std::vector<std::string> names;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path_of("."))) {
            names.push_back(utf8_of(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    /// What cmd runs, the tool first: `command` follows the tool's name.
    ProcessResult run_in_cmd(const std::string& command) const
    {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        const std::filesystem::path cmd = std::filesystem::path(std::wstring(system, length)) / L"cmd.exe";
        const std::string tool = utf8_of(std::filesystem::absolute(tool_path()).make_preferred());
        return run_program(cmd, {"/c", tool + " " + command});
    }

    /// Runs the tool with standard output a pipe whose reader has gone,
    /// and standard error into `errors_name` in the working folder.
    ProcessResult run_into_closed_pipe(const std::string& arguments, const std::string& errors_name) const
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE reader = nullptr;
        HANDLE writer = nullptr;
        if (CreatePipe(&reader, &writer, &inherited, 0) == 0) {
            throw std::runtime_error("no pipe");
        }
        CloseHandle(reader);
        const HANDLE errors = CreateFileW(path_of(errors_name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writer;
        startup.hStdError = errors;
        const std::filesystem::path tool = std::filesystem::absolute(tool_path()).make_preferred();
        std::wstring command_line = L'"' + tool.wstring() + L"\" " + path_from_utf8(arguments).wstring();
        PROCESS_INFORMATION process{};
        const BOOL started = start_process(tool.c_str(), command_line.data(), TRUE, CREATE_NO_WINDOW,
                                           path_of(".").c_str(), &startup, &process);
        CloseHandle(writer);
        CloseHandle(errors);
        if (started == 0) {
            throw std::runtime_error("the tool could not be started");
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ProcessResult result;
        result.exit_code = static_cast<int>(status);
        result.stderr_bytes = read_file(errors_name);
        return result;
    }

    Bytes texts_;   // what a compression of in.bin prints
    Bytes packed_;  // what it writes
};

// Longer than the new output, so that what is left of it would show.
const Bytes OLD_OUTPUT(20000, 'o');

TEST_F(WindowsOutputTest, AHolderSeesTheWholeNewOutputOrTheOldOne)
{
    struct Holder {
        const char* name;
        DWORD sharing;
        bool writable;  // the run may write the file: it gets the new output
    };
    // A holder that bars writing bars replacing too, whether it lets the
    // file be deleted or not.
    const Holder holders[] = {
        {"writing shared", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"writing and deleting shared", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"reading shared alone", FILE_SHARE_READ, false},
        {"reading and deleting shared", FILE_SHARE_READ | FILE_SHARE_DELETE, false},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.name);
        write_file("out.nlt", OLD_OUTPUT);
        const HANDLE held = hold("out.nlt", holder.sharing);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const ProcessResult result = run_tool("f", "in.bin", "out.nlt");
        CloseHandle(held);
        if (holder.writable) {
            expect_reference_run(result);
            EXPECT_EQ(read_file("out.nlt"), packed_);
        } else {
            expect_failure(result, sjis::OUTPUT_NOT_CREATED);
            EXPECT_EQ(read_file("out.nlt"), OLD_OUTPUT);
        }
        EXPECT_EQ(files_here(), (std::vector<std::string>{"in.bin", "out.nlt"}));
    }
}

TEST_F(WindowsOutputTest, TheNameKeepsItsOwnAttributesNotThoseOfThePrivateFile)
{
    // A fresh output is no hidden file, though the file it was written as
    // was one.
    ASSERT_EQ(run_tool("f", "in.bin", "fresh.nlt").exit_code, 0);
    const DWORD fresh = GetFileAttributesW(path_of("fresh.nlt").c_str());
    ASSERT_NE(fresh, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(fresh & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0U);

    // A hidden one stays hidden, renamed over or copied into.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        write_file("hidden.nlt", OLD_OUTPUT);
        ASSERT_NE(SetFileAttributesW(path_of("hidden.nlt").c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
        const HANDLE holder = held ? hold("hidden.nlt", FILE_SHARE_READ | FILE_SHARE_WRITE) : INVALID_HANDLE_VALUE;
        ASSERT_EQ(held, holder != INVALID_HANDLE_VALUE);
        const ProcessResult result = run_tool("f", "in.bin", "hidden.nlt");
        if (held) {
            CloseHandle(holder);
        }
        expect_reference_run(result);
        EXPECT_EQ(read_file("hidden.nlt"), packed_);
        const DWORD hidden = GetFileAttributesW(path_of("hidden.nlt").c_str());
        ASSERT_NE(hidden, INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(hidden & FILE_ATTRIBUTE_HIDDEN, 0U);
        ASSERT_NE(SetFileAttributesW(path_of("hidden.nlt").c_str(), FILE_ATTRIBUTE_NORMAL), 0);
    }
}

TEST_F(WindowsOutputTest, CmdsRedirectionIsTheRunsStandardOutput)
{
    // The data goes through the stream, the texts to standard error, and
    // appended to, the file keeps its head.
    const ProcessResult written = run_in_cmd("f in.bin log.c > log.c");
    EXPECT_EQ(written.exit_code, 0);
    EXPECT_EQ(written.stderr_bytes, texts_);
    EXPECT_EQ(read_file("log.c"), packed_);

    write_file("log", "earlier lines\r\n");
    const ProcessResult appended = run_in_cmd("f in.bin log >> log");
    EXPECT_EQ(appended.exit_code, 0);
    EXPECT_EQ(appended.stderr_bytes, texts_);
    EXPECT_EQ(read_file("log"), "earlier lines\r\n" + packed_);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"in.bin", "log", "log.c"}));
}

TEST_F(WindowsOutputTest, TextsThatFailAfterTheDataLeaveTheNameAsItWas)
{
    // An expansion's first text comes once its output is whole in the
    // private file: failing then, into a pipe whose reader has gone, the
    // run must leave an existing output's old content, and make no output
    // where there was none.
    write_file("in.nlt", packed_);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an existing output" : "no output before");
        std::filesystem::remove(path_of("out.bin"));
        if (existing) {
            write_file("out.bin", OLD_OUTPUT);
        }
        const ProcessResult result = run_into_closed_pipe("d in.nlt out.bin", "errors.txt");
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.stderr_bytes, console_text(error_output(sjis::STANDARD_OUTPUT_FAILED)));
        if (existing) {
            EXPECT_EQ(read_file("out.bin"), OLD_OUTPUT);
            EXPECT_EQ(files_here(), (std::vector<std::string>{"errors.txt", "in.bin", "in.nlt", "out.bin"}));
        } else {
            EXPECT_EQ(files_here(), (std::vector<std::string>{"errors.txt", "in.bin", "in.nlt"}));
        }
    }
}

}  // namespace
}  // namespace torvik::cli_test

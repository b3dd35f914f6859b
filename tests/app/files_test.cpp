// The front end's files in process, where a run can be cut short at a byte
// of our choosing: a read that fails partway, a run that ends before it
// writes or after its last byte, and an interruption from outside before
// and after writing has begun. Whatever stops a run, the output's name
// holds what it held before (an existing file's old content, or nothing),
// and the run's private file beside it is gone. And the one look-up by
// name, which picks between two messages.
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "nolt_files.hpp"
#include "platform_files.hpp"
#include "test_data.hpp"
#include "test_source.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace {

using torvik::app::Failure;
using torvik::app::InputFile;
using torvik::app::OutputFile;
using torvik::app::ToolFailure;
using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

/// What the output's name holds after a run: nothing at all, or a file's
/// contents.
using LeftBehind = std::optional<std::string>;
const LeftBehind NO_FILE;

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On Windows a death test's child is a new process that runs the
        // test over from its start: it works in its parent's folder, which
        // the environment names, rather than in one of its own.
        if (const char* parents = std::getenv(FOLDER_VARIABLE)) {
            folder_ = parents;
            return;
        }
        std::random_device entropy;
        folder_ = std::filesystem::temp_directory_path() /
                  ("torvik-files-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
        std::filesystem::create_directory(folder_);
        owns_folder_ = true;
#ifdef _WIN32
        _putenv_s(FOLDER_VARIABLE, folder_.string().c_str());
#endif
        write(input_path(), "the input file");
    }

    void TearDown() override
    {
        if (!owns_folder_) {
            return;
        }
#ifdef _WIN32
        _putenv_s(FOLDER_VARIABLE, "");
#endif
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path input_path() const { return folder_ / "in.bin"; }
    std::filesystem::path output_path() const { return folder_ / "out.bin"; }

    static void write(const std::filesystem::path& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    }

    /// The run's private files in the output's folder, by their names'
    /// pattern, and the bytes that they hold together.
    std::pair<int, std::uintmax_t> private_files() const
    {
        std::pair<int, std::uintmax_t> found{0, 0};
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".torvik-") && name.ends_with(".tmp") && name.size() == 24) {
                ++found.first;
                found.second += entry.file_size();
            }
        }
        return found;
    }

    static LeftBehind left_at(const std::filesystem::path& path)
    {
        if (!std::filesystem::exists(path)) {
            return NO_FILE;
        }
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// The output as it was before a run: a file with these contents, or
    /// none at all.
    void prepare_output(const LeftBehind& before) const
    {
        std::filesystem::remove(output_path());
        if (before) {
            write(output_path(), *before);
        }
    }

    /// A compression in `mode`, or an expansion without one, of `source`,
    /// into the output file as the driver opens it; the failure it ended
    /// with, if any.
    std::optional<Failure> convert(std::optional<PackMode> mode, torvik::test::TestSource& source) const
    {
        const InputFile input(input_path());
        OutputFile output(output_path(), input);
        try {
            if (mode) {
                torvik::nolt::pack_file(*mode, source, output, 0, quiet_);
            } else {
                torvik::nolt::unpack_file(source, output, 0);
            }
            output.finish();
            output.keep();
        } catch (const ToolFailure& failure) {
            return failure.failure();
        }
        return std::nullopt;
    }

    static constexpr const char* FOLDER_VARIABLE = "TORVIK_FILES_TEST_FOLDER";
    std::filesystem::path folder_;
    bool owns_folder_ = false;  // made by this process, and removed again
    mutable torvik::lzss::EncodeObserver quiet_;
};

TEST_F(Files, AReadFailingPartwayLeavesTheOutputsNameAsItWas)
{
    // A NOLT file whose stream expands to far more than the decoder holds
    // back before it writes, so that a read failing near its end comes
    // after many bytes have reached the output.
    const Bytes data = torvik::test::make_data(torvik::test::DataKind::Mixed, 200000, 1);
    const Bytes stream = torvik::lzss::encode(data);
    const Bytes packed = torvik::test::join(
        {torvik::test::as_vector(torvik::test::lzdt_header(0, 0, data.size() & 0xFFFF)), stream});
    struct Case {
        const char* name;
        std::optional<PackMode> mode;
        const Bytes* input;
        std::size_t failing_from;
        bool after_writing;  // the output has bytes on disk when the read fails
    };
    // Compression reads its whole input before it writes, so a failure
    // finds the output as it was; expansion writes as it goes.
    const Case cases[] = {
        {"compression, early", PackMode::Forced, &data, 100, false},
        {"compression, late", PackMode::Auto, &data, 65000, false},
        {"expansion, in the header", std::nullopt, &packed, 5, false},
        {"expansion, in the stream", std::nullopt, &packed, packed.size() - 100, true},
    };
    for (const Case& c : cases) {
        for (const LeftBehind& before : {LeftBehind("earlier contents"), NO_FILE}) {
            SCOPED_TRACE(std::string(c.name) + (before ? ", over an existing output" : ", no output before"));
            prepare_output(before);
            bool output_written = false;
            torvik::test::TestSource source(*c.input);
            source.in_chunks_of(1000).failing_from(c.failing_from, [&] {
                // By its size, read from the folder: on Windows the file
                // cannot be opened while the run holds it.
                const auto [count, size] = private_files();
                EXPECT_EQ(count, 1);
                output_written = size > 0;
                EXPECT_EQ(left_at(output_path()), before) << "the name changed before the run succeeded";
                throw ToolFailure(Failure::InputReadFailed);
            });
            EXPECT_EQ(convert(c.mode, source), Failure::InputReadFailed);
            EXPECT_EQ(output_written, c.after_writing) << "the failure did not come where the case says";
            // Whether or not the run had begun to write, the name holds
            // what it held, and the run's own file is gone.
            EXPECT_EQ(left_at(output_path()), before);
            EXPECT_EQ(private_files().first, 0);
            EXPECT_EQ(left_at(input_path()), "the input file");
        }
    }

    // The same input read to its end goes through whole.
    write(output_path(), "earlier contents, longer than the NOLT file will be");
    torvik::test::TestSource whole(packed);
    EXPECT_EQ(convert(std::nullopt, whole), std::nullopt);
    EXPECT_EQ(left_at(output_path()), std::string(data.begin(), data.end()));
    EXPECT_EQ(private_files().first, 0);
}

TEST_F(Files, ARunThatEndsBeforeWritingLeavesTheOutputAsItFoundIt)
{
    // An output that was there keeps its contents; a missing one is not
    // made, not even empty for a build to take as up to date. The run's
    // data waits in a private file meanwhile.
    for (const LeftBehind& before : {LeftBehind("earlier contents"), NO_FILE}) {
        SCOPED_TRACE(before ? "over an existing output" : "no output before");
        prepare_output(before);
        {
            const InputFile input(input_path());
            const OutputFile output(output_path(), input);
            EXPECT_EQ(left_at(output_path()), before);
            EXPECT_EQ(private_files(), std::make_pair(1, std::uintmax_t{0}));
            // Ends without keep(): a run that fails before writing.
        }
        EXPECT_EQ(left_at(output_path()), before);
        EXPECT_EQ(private_files().first, 0);
    }
}

TEST_F(Files, ASuccessWithNothingToWriteLeavesAnEmptyOutput)
{
    for (const LeftBehind& before : {LeftBehind("earlier contents"), NO_FILE}) {
        SCOPED_TRACE(before ? "over an existing output" : "no output before");
        prepare_output(before);
        {
            const InputFile input(input_path());
            OutputFile output(output_path(), input);
            output.finish();
            output.keep();
        }
        EXPECT_EQ(left_at(output_path()), "");
    }
}

TEST_F(Files, AFailureAfterTheLastByteLeavesTheOutputsNameAsItWas)
{
    // The texts come after the data; a run whose texts cannot be written
    // fails after finish(), and must not change the name either.
    for (const LeftBehind& before : {LeftBehind("earlier contents"), NO_FILE}) {
        SCOPED_TRACE(before ? "over an existing output" : "no output before");
        prepare_output(before);
        {
            const InputFile input(input_path());
            OutputFile output(output_path(), input);
            const std::uint8_t some_bytes[] = {1, 2, 3};
            output.write(some_bytes);
            output.finish();
            EXPECT_EQ(private_files(), std::make_pair(1, std::uintmax_t{3}));
        }
        EXPECT_EQ(left_at(output_path()), before);
        EXPECT_EQ(private_files().first, 0);
    }
}

TEST_F(Files, ALinkedOutputIsReplacedWhereTheLinkLedAndOtherNamesKeepTheOldFile)
{
    // Through a symbolic link, the file that it leads to is replaced, in
    // its own folder, and the link stays a link to the new content; a
    // failed run leaves that file as it was. A hard link is another name of
    // the old file: it keeps the old content, whole, either way.
    std::filesystem::create_directory(folder_ / "real");
    const std::filesystem::path target = folder_ / "real" / "out.bin";
    const std::filesystem::path other_name = folder_ / "other_name.bin";
    const std::uint8_t some_bytes[] = {'n', 'e', 'w'};
    const auto run = [&](bool succeeding) {
        const InputFile input(input_path());
        OutputFile output(output_path(), input);
        output.write(some_bytes);
        output.finish();
        if (succeeding) {
            output.keep();
        }
    };
    write(target, "earlier contents");
    std::error_code no_links;
    std::filesystem::create_symlink(target, output_path(), no_links);
    if (!no_links) {
        for (const bool succeeding : {false, true}) {
            SCOPED_TRACE(succeeding ? "through a symbolic link, succeeding" : "through a symbolic link, failing");
            run(succeeding);
            EXPECT_EQ(left_at(target), succeeding ? "new" : "earlier contents");
            EXPECT_TRUE(std::filesystem::is_symlink(output_path()));
            EXPECT_EQ(private_files().first, 0);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "real"),
                                    std::filesystem::directory_iterator()),
                      1) << "a private file was left where the link led";
        }
        std::filesystem::remove(output_path());
    }

    std::filesystem::create_hard_link(target, output_path(), no_links);
    if (no_links) {
        GTEST_SKIP() << "no hard links here: " << no_links.message();
    }
    for (const bool succeeding : {false, true}) {
        SCOPED_TRACE(succeeding ? "a hard link, succeeding" : "a hard link, failing");
        std::filesystem::remove(other_name);
        write(output_path(), "earlier contents");
        std::filesystem::create_hard_link(output_path(), other_name);
        run(succeeding);
        EXPECT_EQ(left_at(output_path()), succeeding ? "new" : "earlier contents");
        EXPECT_EQ(left_at(other_name), "earlier contents");
        EXPECT_EQ(private_files().first, 0);
    }
}

TEST_F(Files, NamesFileTellsTheInputByAnyNameFromEveryOtherFile)
{
    // Only an output that cannot be opened is looked up by name, to choose
    // between the same-file message and the output message.
    std::filesystem::create_directory(folder_ / "sub");
    write(folder_ / "other.bin", "the input file");
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool names_the_input;
    };
    std::vector<Case> cases = {
        {"the same path", input_path(), true},
        {"through .", folder_ / "." / "in.bin", true},
        {"through sub/..", folder_ / "sub" / ".." / "in.bin", true},
        {"another file with the same contents", folder_ / "other.bin", false},
        {"a missing file", folder_ / "missing.bin", false},
        {"the folder", folder_, false},
    };
    std::error_code no_link;
    std::filesystem::create_symlink(input_path(), folder_ / "symbolic.bin", no_link);
    if (!no_link) {
        cases.push_back({"a symbolic link", folder_ / "symbolic.bin", true});
    }
    std::filesystem::create_hard_link(input_path(), folder_ / "hard.bin", no_link);
    if (!no_link) {
        cases.push_back({"a hard link", folder_ / "hard.bin", true});
    }
    const torvik::app::platform::FileHandle input = torvik::app::platform::open_input(input_path());
    ASSERT_NE(input, torvik::app::platform::NO_FILE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(torvik::app::platform::names_file(c.path, input), c.names_the_input);
    }
    torvik::app::platform::close_file(input);
}

TEST(ReadFailureMessage, IsTheShiftJisText)
{
    // エラー : 入力ファイルを読み込めません。
    const std::string expected =
        "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD"
        "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";
    EXPECT_EQ(torvik::app::messages::failure_message(Failure::InputReadFailed).shift_jis, expected);
}

// Interruptions, in a child process of the test's own (a death test) that
// is stopped as a user would stop the tool.

#ifdef _WIN32

using Interruption = DWORD;
constexpr Interruption INTERRUPTIONS[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT};

/// Delivers a console event the way Windows itself does: on a new thread
/// that runs the process's console control routine, which calls the
/// handlers.
void interrupt_this_process(Interruption event)
{
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    const HANDLE thread =
        CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
}

/// Whether a process ended as one stopped by `event` ends.
auto ended_by(Interruption event)
{
    static_cast<void>(event);  // each ends with the status of Ctrl+C
    return ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

#else

// One signal of each kind that the handler serves alike: the usual three,
// one sent by programs rather than users, and one that a write raises.
using Interruption = int;
constexpr Interruption INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE};

void interrupt_this_process(Interruption signal_number)
{
    std::raise(signal_number);
}

auto ended_by(Interruption signal_number)
{
    return ::testing::KilledBySignal(signal_number);
}

#endif

TEST_F(Files, AnInterruptionLeavesTheOutputsNameAsItWasAndRemovesThePrivateFile)
{
    const std::uint8_t some_bytes[] = {1, 2, 3};
    for (const Interruption event : INTERRUPTIONS) {
        SCOPED_TRACE(::testing::Message() << "event " << event);
        for (const LeftBehind& before : {LeftBehind("earlier contents"), NO_FILE}) {
            SCOPED_TRACE(before ? "over an existing output" : "no output before");
            prepare_output(before);
            EXPECT_EXIT(
                {
                    const InputFile input(input_path());
                    const OutputFile output(output_path(), input);
                    interrupt_this_process(event);
                },
                ended_by(event), "");
            EXPECT_EQ(left_at(output_path()), before);
            EXPECT_EQ(private_files().first, 0);

            prepare_output(before);
            EXPECT_EXIT(
                {
                    const InputFile input(input_path());
                    OutputFile output(output_path(), input);
                    output.write(some_bytes);
                    interrupt_this_process(event);
                },
                ended_by(event), "");
            EXPECT_EQ(left_at(output_path()), before);
            EXPECT_EQ(private_files().first, 0);
            EXPECT_EQ(left_at(input_path()), "the input file");
        }
    }
}

}  // namespace

// The front end's files in process, where a run can be cut short at a byte
// of our choosing: a read that fails partway, and an interruption from
// outside before and after writing has begun. Whatever stops a run, an
// output that writing began on is left empty, never partial, and one that
// it had not begun on keeps what it held.
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "platform_files.hpp"
#include "test_data.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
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

/// The bytes of `data` as a source whose reads fail from `failing_from`
/// on, as InputFile's do when the system reports a read error.
class FailingSource final : public torvik::lzss::ByteSource {
public:
    FailingSource(const Bytes& data, std::size_t failing_from) : data_(data), failing_from_(failing_from) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        if (position_ + buffer.size() > failing_from_ && position_ < data_.size()) {
            throw ToolFailure(Failure::InputReadFailed);
        }
        const std::size_t count = std::min(buffer.size(), data_.size() - position_);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
        position_ += count;
        return count;
    }

private:
    const Bytes& data_;
    std::size_t failing_from_;
    std::size_t position_ = 0;
};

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

    static std::string contents_of(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    /// A compression in `mode`, or an expansion without one, of `data` read
    /// through a source that fails from `failing_from` on, into the output
    /// file as the driver opens it; the failure it ended with, if any.
    std::optional<Failure> convert(std::optional<PackMode> mode, const Bytes& data, std::size_t failing_from) const
    {
        const InputFile input(input_path());
        OutputFile output(output_path(), input);
        FailingSource source(data, failing_from);
        try {
            if (mode) {
                torvik::lzss::EncodeObserver quiet;
                torvik::nolt::pack_file(*mode, source, output, 0, quiet);
            } else {
                torvik::nolt::unpack_file(source, output, 0);
            }
            output.close();
        } catch (const ToolFailure& failure) {
            return failure.failure();
        }
        return std::nullopt;
    }

    static constexpr const char* FOLDER_VARIABLE = "TORVIK_FILES_TEST_FOLDER";
    std::filesystem::path folder_;
    bool owns_folder_ = false;  // made by this process, and removed again
};

TEST_F(Files, AReadFailingPartwayLeavesNoPartialOutput)
{
    // A payload that gives a NOLT file of many groups.
    const Bytes data = torvik::test::make_data(torvik::test::DataKind::Mixed, 200000, 1);
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, Bytes(data.begin(), data.begin() + 65536), 0);
    struct Case {
        const char* name;
        std::optional<PackMode> mode;
        const Bytes* input;
        std::size_t failing_from;
        const char* left_behind;  // what the output holds afterwards
    };
    // Compression reads its whole input before it writes, so a failure
    // finds the output as it was; expansion writes as it goes, so the bytes
    // written before the failure are taken back.
    const Case cases[] = {
        {"compression, early", PackMode::Forced, &data, 100, "earlier contents"},
        {"compression, late", PackMode::Auto, &data, 65000, "earlier contents"},
        {"expansion, in the header", std::nullopt, &packed, 5, "earlier contents"},
        {"expansion, in the stream", std::nullopt, &packed, packed.size() - 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(output_path(), "earlier contents");
        EXPECT_EQ(convert(c.mode, *c.input, c.failing_from), Failure::InputReadFailed);
        EXPECT_EQ(contents_of(output_path()), c.left_behind);
        EXPECT_EQ(contents_of(input_path()), "the input file");
    }

    // The same input read to its end goes through whole.
    write(output_path(), "earlier contents, longer than the NOLT file will be");
    EXPECT_EQ(convert(std::nullopt, packed, std::numeric_limits<std::size_t>::max()), std::nullopt);
    EXPECT_EQ(contents_of(output_path()), std::string(data.begin(), data.begin() + 65536));
}

TEST_F(Files, AnOutputNeverWrittenToStaysAsItWasAndASuccessWithNothingToWriteEmptiesIt)
{
    write(output_path(), "earlier contents");
    {
        const InputFile input(input_path());
        const OutputFile output(output_path(), input);
        // Closed without close(): a run that ends before writing.
    }
    EXPECT_EQ(contents_of(output_path()), "earlier contents");
    {
        const InputFile input(input_path());
        OutputFile output(output_path(), input);
        output.close();
    }
    EXPECT_EQ(contents_of(output_path()), "");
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

using Interruption = int;
constexpr Interruption INTERRUPTIONS[] = {SIGINT, SIGTERM, SIGHUP};

void interrupt_this_process(Interruption signal_number)
{
    std::raise(signal_number);
}

auto ended_by(Interruption signal_number)
{
    return ::testing::KilledBySignal(signal_number);
}

#endif

TEST_F(Files, AnInterruptionEmptiesAnOutputOnceWritingHasBegunAndOnlyThen)
{
    const std::uint8_t some_bytes[] = {1, 2, 3};
    for (const Interruption event : INTERRUPTIONS) {
        SCOPED_TRACE(::testing::Message() << "event " << event);
        write(output_path(), "earlier contents");
        EXPECT_EXIT(
            {
                torvik::app::platform::prepare_for_interruptions();
                const InputFile input(input_path());
                const OutputFile output(output_path(), input);
                interrupt_this_process(event);
            },
            ended_by(event), "");
        EXPECT_EQ(contents_of(output_path()), "earlier contents");

        EXPECT_EXIT(
            {
                torvik::app::platform::prepare_for_interruptions();
                const InputFile input(input_path());
                OutputFile output(output_path(), input);
                output.write(some_bytes);
                interrupt_this_process(event);
            },
            ended_by(event), "");
        EXPECT_EQ(contents_of(output_path()), "");
        EXPECT_EQ(contents_of(input_path()), "the input file");
    }
}

}  // namespace

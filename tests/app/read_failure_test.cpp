// A read error in the middle of the input looks to the codec like the end of
// the data, so without a check a cut-short output would pass for a complete
// one. The input here is a stream whose reads fail after a given offset, fed
// through the tool's own file layer; the run must end in the read failure
// and leave the output file empty.
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

using torvik::app::Failure;
using torvik::app::InputFile;
using torvik::app::OutputFile;
using torvik::app::ToolFailure;
using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

#if defined(__GLIBC__)

/// A readable, seekable stream over `data` that fails every read which
/// reaches `failing_from` or beyond.
struct FailingReads {
    Bytes data;
    std::size_t failing_from = 0;
    std::size_t position = 0;
};

ssize_t failing_read(void* cookie, char* buffer, std::size_t size)
{
    auto& stream = *static_cast<FailingReads*>(cookie);
    if (stream.position + size > stream.failing_from && stream.position < stream.data.size()) {
        errno = EIO;
        return -1;
    }
    std::size_t count = 0;
    while (count < size && stream.position < stream.data.size()) {
        buffer[count++] = static_cast<char>(stream.data[stream.position++]);
    }
    return static_cast<ssize_t>(count);
}

int failing_seek(void* cookie, off64_t* offset, int whence)
{
    auto& stream = *static_cast<FailingReads*>(cookie);
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(stream.position)
                                              : static_cast<off64_t>(stream.data.size());
    stream.position = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(stream.position);
    return 0;
}

std::FILE* open_failing(FailingReads& stream)
{
    const cookie_io_functions_t functions{failing_read, nullptr, failing_seek, nullptr};
    std::FILE* file = fopencookie(&stream, "rb", functions);
    // Unbuffered, so that the failure strikes exactly where it is placed
    // rather than at the next block boundary of the stream's buffer.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

/// A payload that gives a NOLT file of many groups.
Bytes sample_data(std::size_t size)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 5));
    }
    return data;
}

class ReadFailure : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(output_path_); }

    std::uintmax_t output_size() const { return std::filesystem::file_size(output_path_); }

    /// Runs a compression in `mode`, or an expansion without one, on an
    /// input that fails from `failing_from` on, as the driver does; returns
    /// the failure it ended with, if any.
    std::optional<Failure> run(std::optional<PackMode> mode, const Bytes& input, std::size_t failing_from)
    {
        FailingReads stream{input, failing_from};
        InputFile in;
        in.adopt(open_failing(stream));
        OutputFile out;
        EXPECT_TRUE(out.open(output_path_.string().c_str()));
        try {
            if (mode) {
                torvik::lzss::EncodeObserver quiet;
                torvik::nolt::pack_file(*mode, in, out, 0, quiet);
            } else {
                torvik::nolt::unpack_file(in, out, 0);
            }
            torvik::app::finish_files(in, out);
        } catch (const ToolFailure& failure) {
            return failure.failure();
        }
        return std::nullopt;
    }

    std::filesystem::path output_path_ =
        std::filesystem::temp_directory_path() / ("torvik-read-failure-" + std::to_string(::getpid()) + ".bin");
};

TEST_F(ReadFailure, EndsCompressionAndExpansionWithTheReadMessageAndAnEmptyOutput)
{
    const Bytes data = sample_data(20000);
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, data, 0);
    struct Case {
        const char* name;
        std::optional<PackMode> mode;
        const Bytes* input;
        std::size_t failing_from;
    };
    const Case cases[] = {
        {"compression, early", PackMode::Forced, &data, 100},
        {"compression, late", PackMode::Forced, &data, 19990},
        {"expansion, in the stream", std::nullopt, &packed, packed.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.mode, *c.input, c.failing_from), Failure::InputReadFailed);
        EXPECT_EQ(output_size(), 0U);
    }

    // The same inputs read without failure go through: the check itself
    // does not refuse good input.
    EXPECT_EQ(run(PackMode::Forced, data, data.size() + 1), std::nullopt);
    EXPECT_EQ(output_size(), packed.size());
}

#endif  // __GLIBC__

TEST(ReadFailureMessage, IsTheShiftJisText)
{
    // エラー : 入力ファイルを読み込めません。
    const std::string expected =
        "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD"
        "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";
    EXPECT_EQ(torvik::app::messages::failure_message(Failure::InputReadFailed).shift_jis, expected);
}

}  // namespace

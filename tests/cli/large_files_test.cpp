// Files beyond 2 GiB, which a 32-bit file offset cannot reach: on every
// system, 32-bit ones included, an input of that size is opened and judged
// like any other, and an expansion writes past 2^31 - 1 bytes in full.
// The inputs have no blocks on disk behind them; the expansion takes seconds
// and gigabytes of disk, and under an emulator would take minutes: it is
// left to the systems that run the tool themselves.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace torvik::cli_test {
namespace {

// This file's tests: inputs and outputs past 2 GiB.
class LargeFilesTest : public CliTest {};

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

TEST_F(LargeFilesTest, AnInputPast2GiBIsOpenedAndJudged)
{
    // Zeros, with no blocks on disk behind them: too large to compress, and
    // no NOLT file. A size cut to 32 bits would give 0 for 4 GiB, which
    // compresses into a header alone.
    struct Case {
        std::string switch_text;
        Bytes message;
    };
    const Case cases[] = {
        {"c", sjis::INPUT_TOO_LARGE},
        {"e", sjis::INPUT_TOO_LARGE},
        {"f", sjis::INPUT_TOO_LARGE},
        {"d", sjis::NOT_NOLT_FILE},
    };
    for (const std::uint64_t size : {2 * GIB, 4 * GIB, 4 * GIB + 100}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        write_file("big.bin", "");
        std::filesystem::resize_file(path_of("big.bin"), size);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.switch_text);
            expect_failure(run_tool(c.switch_text, "big.bin", "out.bin"), c.message);
            EXPECT_FALSE(file_exists("out.bin"));
        }
        for (const std::string listing : {"l", "t"}) {
            SCOPED_TRACE(listing);
            expect_failure(run_tool({listing, "big.bin"}), sjis::NOT_NOLT_FILE);
        }
        EXPECT_EQ(std::filesystem::file_size(path_of("big.bin")), size);
    }
}

TEST_F(LargeFilesTest, AnExpansionPast2GiBIsWrittenWhole)
{
#ifdef TORVIK_TOOL_EMULATED
    GTEST_SKIP() << "an expansion past 2 GiB takes minutes under an emulator";
#endif
    // 15,000,000 groups expand to 2,160,000,000 bytes of zeros, past the
    // 2,147,483,647 that a signed 32-bit offset holds.
    constexpr std::size_t GROUPS = 15000000;
    constexpr std::uint64_t EXPANDED_SIZE = reference_groups_size(GROUPS);
    static_assert(EXPANDED_SIZE > 2 * GIB);
    write_file("in.nlt", reference_groups_file(GROUPS));

    expect_warned_success(run_tool("d", "in.nlt", "out.bin"), expansion_stdout(EXPANDED_SIZE & 0xFFFF));
    ASSERT_EQ(std::filesystem::file_size(path_of("out.bin")), EXPANDED_SIZE);
    // The end of the file, read where only a 64-bit offset reaches.
    std::ifstream output(path_of("out.bin"), std::ios::binary);
    output.seekg(static_cast<std::streamoff>(EXPANDED_SIZE - 144));
    Bytes tail(145, 'x');
    output.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(output.gcount(), 144);
    tail.resize(144);
    EXPECT_EQ(tail, Bytes(144, '\0'));
}

}  // namespace
}  // namespace torvik::cli_test

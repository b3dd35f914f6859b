// Compressing with the tool and expanding the result with the tool again,
// on files of many sizes with literals and references of every kind.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace torvik::cli_test {
namespace {

// This file's tests: compression and expansion back, through files.
class CliRoundTripTest : public CliTest {};

/// Checks the console output of a compression against the NOLT file it
/// wrote: the statistics must count the payload and exactly the stream
/// bytes behind the header.
void expect_compressed(const ProcessResult& result, std::size_t payload_size, const Bytes& nolt_file,
                       std::size_t header_size)
{
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.stderr_bytes, "");
    if (payload_size == 0) {
        EXPECT_EQ(result.stdout_bytes, console_text(success_line()));
        return;
    }
    const auto in = static_cast<std::uint32_t>(payload_size);
    const auto out = static_cast<std::uint32_t>(nolt_file.size() - header_size);
    const Bytes tail = console_text(statistics_lines(in, out, out * 100 / in) + success_line());
    ASSERT_GE(result.stdout_bytes.size(), tail.size());
    EXPECT_EQ(result.stdout_bytes.substr(result.stdout_bytes.size() - tail.size()), tail);

    // In front of the statistics: one count for the first item, which
    // reads at most 18 bytes after the first fill of 18, and then one as
    // the count first passes each multiple of 1024.
    const Bytes counts = result.stdout_bytes.substr(0, result.stdout_bytes.size() - tail.size());
    const std::size_t expected_lines = 1 + (payload_size - 1) / 1024;
    ASSERT_EQ(counts.size(), 13 * expected_lines);
    for (std::size_t line = 0; line < expected_lines; ++line) {
        const Bytes text = counts.substr(13 * line, 13);
        const std::uint64_t count = std::stoull(text.substr(0, 12));
        EXPECT_EQ(text, console_text(progress_line(count)));
        const std::uint64_t low = line == 0 ? std::min<std::uint64_t>(payload_size, 19) : 1024 * line + 1;
        EXPECT_GE(count, low) << "count " << line;
        EXPECT_LE(count, std::min<std::size_t>(payload_size, line == 0 ? 36 : 1024 * line + 18)) << "count " << line;
    }
}

TEST_F(CliRoundTripTest, AutoThenExpandGivesBackAnFrbmFileWhoseHeaderItCanRebuild)
{
    for (const std::size_t size : {48U, 49U, 50U, 63U, 64U, 65U, 66U, 67U, 4143U, 4144U, 4145U, 4146U, 65535U, 65536U}) {
        const auto seed = static_cast<std::uint32_t>(size);
        SCOPED_TRACE(::testing::Message() << size << " bytes, seed " << seed);
        const Bytes original = rebuildable_frbm_file(mixed_data(size - 48, seed), 4660);
        ASSERT_EQ(original.size(), size);
        write_file("in.bin", original);

        const ProcessResult packed = run_tool("e4660", "in.bin", "packed.bin");
        const Bytes nolt = read_file("packed.bin");
        expect_compressed(packed, size - 48, nolt, 52);
        ASSERT_GE(nolt.size(), 52U);
        EXPECT_EQ(nolt.substr(0, 4), "FRLZ");
        EXPECT_EQ(nolt.substr(4, 2), u16le(static_cast<unsigned>((nolt.size() + 15) / 16)));
        EXPECT_EQ(nolt.substr(6, 6), u16le(4660) + "BM" + u16le(static_cast<unsigned>(size - 48)));

        expect_success(run_tool("d4660", "packed.bin", "back.bin"), expansion_stdout(size - 48));
        EXPECT_EQ(read_file("back.bin"), original);
    }
}

TEST_F(CliRoundTripTest, AutoThenExpandRegeneratesTheFieldsThatTheNoltFileDoesNotKeep)
{
    // Bytes 0-1, 4-5 and 6-7 of an FRBM header are not stored: expansion
    // writes "FR", the true paragraph count and its own ID instead, and
    // every other byte comes back unchanged.
    const Bytes payload = mixed_data(300, 1);
    const Bytes original = "\x01\x02" "BM" + u16le(0xFFFF) + u16le(0x1111) + sample_descriptor() + payload;
    write_file("in.bin", original);
    ASSERT_EQ(run_tool("e5", "in.bin", "packed.bin").exit_code, 0);
    expect_success(run_tool("d6", "packed.bin", "back.bin"), expansion_stdout(300));
    EXPECT_EQ(read_file("back.bin"), "FRBM" + u16le(22) + u16le(6) + sample_descriptor() + payload);  // 348 bytes
}

TEST_F(CliRoundTripTest, ForcedThenExpandGivesBackAnyFile)
{
    struct Case {
        std::size_t size;
        unsigned shown;  // data_size: the size's low 16 bits
    };
    const std::vector<Case> cases = {
        {0, 0},       {1, 1},       {17, 17},     {18, 18},         {19, 19},
        {4095, 4095}, {4096, 4096}, {4097, 4097}, {65535, 65535}, {65536, 0},
    };
    for (const Case& c : cases) {
        const auto seed = static_cast<std::uint32_t>(1000 + c.size);
        SCOPED_TRACE(::testing::Message() << c.size << " bytes, seed " << seed);
        const Bytes original = mixed_data(c.size, seed);
        write_file("in.bin", original);

        const ProcessResult packed = run_tool("f", "in.bin", "packed.bin");
        const Bytes nolt = read_file("packed.bin");
        expect_compressed(packed, c.size, nolt, 12);
        ASSERT_GE(nolt.size(), 12U);
        EXPECT_EQ(nolt.substr(0, 4), "FRLZ");
        EXPECT_EQ(nolt.substr(4, 2), u16le(static_cast<unsigned>((nolt.size() + 15) / 16)));
        EXPECT_EQ(nolt.substr(6, 6), u16le(0) + "DT" + u16le(c.shown));

        // The ID given to an LZDT expansion has nowhere to go.
        expect_success(run_tool("d99", "packed.bin", "back.bin"), expansion_stdout(c.shown));
        EXPECT_EQ(read_file("back.bin"), original);
    }
}

TEST_F(CliRoundTripTest, ForcedThenExpandKeepsAnFrbmHeaderAsData)
{
    const Bytes original = rebuildable_frbm_file(mixed_data(500, 2), 77);
    write_file("in.bin", original);
    ASSERT_EQ(run_tool("f", "in.bin", "packed.bin").exit_code, 0);
    EXPECT_EQ(read_file("packed.bin").substr(8, 4), "DT" + u16le(548));
    // A different ID on expansion must not touch the stored header.
    expect_success(run_tool("d1", "packed.bin", "back.bin"), expansion_stdout(548));
    EXPECT_EQ(read_file("back.bin"), original);
}

TEST_F(CliRoundTripTest, AutoThenExpandGivesBackShortFilesWhole)
{
    // Under 48 bytes nothing is taken for an FRBM header, "BM" or not.
    for (const std::size_t size : {1U, 4U, 30U, 47U}) {
        SCOPED_TRACE(::testing::Message() << size << " bytes");
        const Bytes original = ("FRBM" + mixed_data(size, 3)).substr(0, size);
        write_file("in.bin", original);
        ASSERT_EQ(run_tool("e", "in.bin", "packed.bin").exit_code, 0);
        EXPECT_EQ(read_file("packed.bin").substr(8, 2), "DT");
        expect_success(run_tool("d", "packed.bin", "back.bin"), expansion_stdout(size));
        EXPECT_EQ(read_file("back.bin"), original);
    }
}

TEST_F(CliRoundTripTest, CutThenExpandGivesThePayload)
{
    for (const std::size_t payload_size : {0U, 1U, 100U, 5000U, 65488U}) {
        const auto seed = static_cast<std::uint32_t>(2000 + payload_size);
        SCOPED_TRACE(::testing::Message() << payload_size << " payload bytes, seed " << seed);
        const Bytes payload = mixed_data(payload_size, seed);
        write_file("in.bin", rebuildable_frbm_file(payload, 9));

        const ProcessResult packed = run_tool("c9", "in.bin", "packed.bin");
        const Bytes nolt = read_file("packed.bin");
        expect_compressed(packed, payload_size, nolt, 12);
        ASSERT_GE(nolt.size(), 12U);
        EXPECT_EQ(nolt.substr(6, 6), u16le(9) + "DT" + u16le(static_cast<unsigned>(payload_size)));

        expect_success(run_tool("d9", "packed.bin", "back.bin"), expansion_stdout(payload_size));
        EXPECT_EQ(read_file("back.bin"), payload);
    }
}

TEST_F(CliRoundTripTest, BestThenExpandGivesBackEveryFileAndIsNeverLarger)
{
    // The smallest file of each switch, at the sizes where the window and
    // the counts turn: its console output as for any compression, the
    // default file's header but for the paragraphs, never larger than the
    // default file, and expanded back byte for byte.
    struct Mode {
        std::string letter;
        std::size_t header_size;    // of the NOLT file
        std::size_t payload_start;  // where the payload begins in an FRBM file
    };
    const Mode modes[] = {{"c", 12, 48}, {"e", 52, 48}, {"f", 12, 0}};
    for (const std::size_t payload_size : {0U, 1U, 18U, 19U, 1024U, 1025U, 4096U, 4097U, 65488U}) {
        const auto seed = static_cast<std::uint32_t>(3000 + payload_size);
        const Bytes original = rebuildable_frbm_file(mixed_data(payload_size, seed), 21);
        write_file("in.bin", original);
        for (const Mode& mode : modes) {
            SCOPED_TRACE(::testing::Message() << mode.letter << " on " << payload_size << " payload bytes, seed "
                                              << seed);
            ASSERT_EQ(run_tool(mode.letter + "21", "in.bin", "default.bin").exit_code, 0);
            const Bytes standard = read_file("default.bin");
            const ProcessResult packed = run_tool({"--best", mode.letter + "21", "in.bin", "best.bin"});
            const Bytes best = read_file("best.bin");
            expect_compressed(packed, original.size() - mode.payload_start, best, mode.header_size);
            EXPECT_LE(best.size(), standard.size());
            // Somewhere in so many references the longest match first loses.
            if (payload_size == 65488) {
                EXPECT_LT(best.size(), standard.size());
            }
            ASSERT_GE(best.size(), mode.header_size);
            EXPECT_EQ(best.substr(0, 4) + best.substr(6, mode.header_size - 6),
                      standard.substr(0, 4) + standard.substr(6, mode.header_size - 6));
            EXPECT_EQ(best.substr(4, 2), u16le(static_cast<unsigned>((best.size() + 15) / 16)));

            // The header records the payload's length in 16 bits.
            expect_success(run_tool("d21", "best.bin", "back.bin"),
                           expansion_stdout((original.size() - mode.payload_start) & 0xFFFF));
            EXPECT_EQ(read_file("back.bin"), mode.letter == "c" ? original.substr(48) : original);
        }
    }
}

}  // namespace
}  // namespace torvik::cli_test

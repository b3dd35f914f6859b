// What the encoder reports to its caller: the progress counts and the final
// sizes that the front end prints.
//
// Users compare these lines with what the tool has always printed, so the
// counts are exact: one for the first item, then one each time the input
// count first passes another multiple of 1024. Faults guarded against: a
// count taken before the refill instead of after it, a threshold skipped or
// reported twice, a report for empty input. (The ratio that the tool
// prints from these sizes is the tool's own.)

#include "codec_test_support.hpp"
#include "memory_io.hpp"
#include "worked_streams.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/lzss/format.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace torvik::lzss::test {
namespace {

struct ReportCase {
    std::string name;                     // test name suffix
    Bytes data;                           // input
    std::vector<std::uint64_t> progress;  // every progress count, in order
    std::uint64_t code_bytes_out;         // stream size
};

void PrintTo(const ReportCase& report, std::ostream* out)
{
    *out << report.name;
}

struct ObservedRun {
    RecordingObserver observer;
    EncodeStats result;
    Bytes stream;
};

ObservedRun encode_observed(std::span<const std::uint8_t> data)
{
    ObservedRun run;
    SpanSource source(data);
    VectorSink sink(run.stream);
    run.result = encode_stream(source, sink, run.observer);
    return run;
}

/// Every hand-worked stream with its counts, and two longer inputs whose
/// counts follow from their items.
std::vector<ReportCase> report_cases()
{
    std::vector<ReportCase> cases;
    for (const torvik::test::WorkedStream& worked : torvik::test::encoder_streams()) {
        cases.push_back({worked.name, worked.data, worked.progress, worked.stream.size()});
    }
    // Literals only: each item reads one byte, so each count is one above
    // its multiple of 1024. 5000 + 625 flag bytes out.
    cases.push_back({"LiteralsOnly", unrepeated_bytes(5000), {19, 1025, 2049, 3073, 4097}, 5625});
    // Items of 18 bytes each: 36, then 18 x 57 = 1026 and 18 x 114 = 2052.
    // 166 references of 18 and one of 12: 334 + 21 flag bytes.
    cases.push_back({"ZerosInWholeReferences", filled(3000, 0x00), {36, 1026, 2052}, 355});
    return cases;
}

class EncoderReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(EncoderReportTest, ReportsExactCountsAndSizes)
{
    const ReportCase& expected = GetParam();
    const ObservedRun run = encode_observed(expected.data);

    EXPECT_EQ(run.observer.progress_counts, expected.progress);
    ASSERT_EQ(run.observer.finished_stats.size(), 1U);
    const EncodeStats& stats = run.observer.finished_stats.front();
    EXPECT_EQ(stats.bytes_in, expected.data.size());
    EXPECT_EQ(stats.code_bytes_out, expected.code_bytes_out);

    EXPECT_EQ(run.result.bytes_in, stats.bytes_in);
    EXPECT_EQ(run.result.code_bytes_out, stats.code_bytes_out);
    EXPECT_EQ(run.stream.size(), expected.code_bytes_out);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncoderReportTest, ::testing::ValuesIn(report_cases()),
                         [](const auto& test_case) { return test_case.param.name; });

// Empty input: nothing written and nothing reported, not even the sizes.
TEST(EncoderReports, EmptyInputReportsNothing)
{
    const ObservedRun run = encode_observed({});
    EXPECT_TRUE(run.observer.progress_counts.empty());
    EXPECT_TRUE(run.observer.finished_stats.empty());
    EXPECT_EQ(run.result.bytes_in, 0U);
    EXPECT_EQ(run.result.code_bytes_out, 0U);
    EXPECT_TRUE(run.stream.empty());
}

// For any input the counts follow one rule: as many counts as the input
// passes multiples of 1024, plus the first; each count lies within one item
// (at most 18 bytes) above its multiple; the first covers the first fill and
// at least the first byte behind it, when there is one.
TEST(EncoderReports, ProgressFollowsTheInputCount)
{
    for (const DataKind kind : {DataKind::Zeros, DataKind::Random, DataKind::FewSymbols, DataKind::Text}) {
        for (const std::size_t size : {std::size_t{1}, std::size_t{19}, std::size_t{1024}, std::size_t{1025},
                                       std::size_t{1042}, std::size_t{1043}, std::size_t{20000},
                                       std::size_t{65536}}) {
            SCOPED_TRACE(std::string(kind_name(kind)) + ", " + std::to_string(size) + " bytes");
            const Bytes data = make_data(kind, size, static_cast<std::uint32_t>(size));
            const ObservedRun run = encode_observed(data);
            const auto n = static_cast<std::uint64_t>(size);
            const std::vector<std::uint64_t>& counts = run.observer.progress_counts;

            ASSERT_EQ(counts.size(), 1 + (n - 1) / 1024);
            EXPECT_GE(counts[0], std::min<std::uint64_t>(n, MAX_MATCH + 1));
            EXPECT_LE(counts[0], std::min<std::uint64_t>(n, 2 * MAX_MATCH));
            for (std::size_t i = 1; i < counts.size(); ++i) {
                EXPECT_GT(counts[i], 1024 * i) << "count " << i;
                EXPECT_LE(counts[i], std::min<std::uint64_t>(n, 1024 * i + MAX_MATCH)) << "count " << i;
            }

            ASSERT_EQ(run.observer.finished_stats.size(), 1U);
            EXPECT_EQ(run.observer.finished_stats.front().bytes_in, n);
            EXPECT_EQ(run.observer.finished_stats.front().code_bytes_out, run.stream.size());
            EXPECT_EQ(run.result.code_bytes_out, run.stream.size());
        }
    }
}

}  // namespace
}  // namespace torvik::lzss::test

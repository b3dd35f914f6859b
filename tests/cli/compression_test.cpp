// Compression through the tool in modes c, e and f: the exact NOLT files
// and console output for small inputs, the header fields, the size limit,
// and how each mode treats an FRBM header.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvik::cli_test {
namespace {

// This file's tests: compression through the built tool.
class CompressionTest : public CliTest {};

/// The two bytes of a reference to ring position `position`, `length`
/// bytes long: the low eight position bits, then the high four beside the
/// length less three.
Bytes reference(unsigned position, unsigned length)
{
    return bytes({static_cast<int>(position & 0xFF), static_cast<int>(((position >> 4) & 0xF0) | (length - 3))});
}

/// Header bytes that a compression must not carry over: an FRBM header's
/// own paragraph count and ID.
const Bytes FOREIGN_FRBM_HEADER = frbm_header(0x7777, 0x5555, sample_descriptor());

TEST_F(CompressionTest, SmallInputsGiveTheHandWorkedStreamsInEveryCompressionMode)
{
    // The statistics count the payload and the stream, never a header, so
    // the console output is the same in all four runs.
    for (const test::WorkedStream& worked : test::encoder_streams()) {
        SCOPED_TRACE(worked.name);
        const Bytes payload = test::as_string(worked.data);
        const Bytes stream = test::as_string(worked.stream);
        const Bytes expected_stdout =
            compression_stdout(worked.progress, payload.size(), stream.size(), worked.ratio_percent);
        const auto data_size = static_cast<unsigned>(payload.size());
        // The whole file in 16-byte units, rounded up: ParagraphsCountTheWholeFileRoundedUp
        // pins the rounding at its edges.
        const auto lzdt_paragraphs = static_cast<unsigned>((12 + stream.size() + 15) / 16);
        const auto lzbm_paragraphs = static_cast<unsigned>((52 + stream.size() + 15) / 16);
        const Bytes lzdt_file = lzdt_header(lzdt_paragraphs, 3, data_size) + stream;

        write_file("plain.bin", payload);
        write_file("frbm.bin", FOREIGN_FRBM_HEADER + payload);

        expect_success(run_tool("f3", "plain.bin", "f.bin"), expected_stdout);
        EXPECT_EQ(read_file("f.bin"), lzdt_file);

        // Too short to be an FRBM file: compressed whole.
        expect_success(run_tool("e3", "plain.bin", "e_plain.bin"), expected_stdout);
        EXPECT_EQ(read_file("e_plain.bin"), lzdt_file);

        expect_success(run_tool("c3", "frbm.bin", "c.bin"), expected_stdout);
        EXPECT_EQ(read_file("c.bin"), lzdt_file);

        expect_success(run_tool("e3", "frbm.bin", "e_frbm.bin"), expected_stdout);
        EXPECT_EQ(read_file("e_frbm.bin"), lzbm_header(lzbm_paragraphs, 3, data_size, sample_descriptor()) + stream);
    }
}

TEST_F(CompressionTest, ParagraphsCountTheWholeFileRoundedUp)
{
    // Data without repeats is coded as literals, n bytes into
    // n + ceil(n / 8), which puts the file length where wanted.
    struct Case {
        std::string switch_text;
        Bytes input;
        std::size_t file_length;
        unsigned paragraphs;
    };
    const Bytes payload10 = unrepeated_data(10);  // a 12-byte stream
    const Bytes payload11 = unrepeated_data(11);  // a 13-byte stream
    const std::vector<Case> cases = {
        {"f", "abc", 16, 1},                                  // 12 + 4
        {"f", "abcd", 17, 2},                                 // 12 + 5
        {"f", unrepeated_data(17), 32, 2},                   // 12 + 20
        {"f", unrepeated_data(18), 33, 3},                   // 12 + 21
        {"e", FOREIGN_FRBM_HEADER + payload10, 64, 4},        // 52 + 12
        {"e", FOREIGN_FRBM_HEADER + payload11, 65, 5},        // 52 + 13
        {"c", FOREIGN_FRBM_HEADER + unrepeated_data(17), 32, 2},
        {"c", FOREIGN_FRBM_HEADER + unrepeated_data(18), 33, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.switch_text << " to a " << c.file_length << "-byte file");
        write_file("in.bin", c.input);
        const ProcessResult result = run_tool(c.switch_text, "in.bin", "out.bin");
        EXPECT_EQ(result.exit_code, 0);
        const Bytes output = read_file("out.bin");
        ASSERT_EQ(output.size(), c.file_length);
        EXPECT_EQ(output.substr(4, 2), u16le(c.paragraphs));
        const bool lzbm = c.switch_text == "e";
        const Bytes payload = c.input.substr(c.switch_text == "f" ? 0 : 48);
        EXPECT_EQ(output.substr(lzbm ? 52 : 12), literal_stream(payload));
    }
}

TEST_F(CompressionTest, ProgressIsCountedOnceForTheFirstItemAndThenPerKilobyte)
{
    // Without repeats every item is one literal: the first count is the
    // first fill of 18 plus one, then one count as the input first passes
    // each multiple of 1024. Reaching 4096 exactly prints nothing more.
    struct Case {
        std::size_t size;
        std::vector<std::uint64_t> progress;
        std::uint64_t stream_length;  // size + size / 8, rounded up
        unsigned paragraphs;
        unsigned ratio;
    };
    const std::vector<Case> cases = {
        {19, {19}, 22, 3, 115},
        {1024, {19}, 1152, 73, 112},
        {1025, {19, 1025}, 1154, 73, 112},
        {4096, {19, 1025, 2049, 3073}, 4608, 289, 112},
        {4097, {19, 1025, 2049, 3073, 4097}, 4610, 289, 112},
    };
    // The smallest stream of such data is the same, and counts the same:
    // what a one-pass run has read by the end of each item.
    for (const Case& c : cases) {
        const Bytes data = unrepeated_data(c.size);
        write_file("in.bin", data);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"f", "in.bin", "out.bin"}, {"--best", "f", "in.bin", "out.bin"}}) {
            SCOPED_TRACE(::testing::Message() << c.size << " bytes, " << arguments.front());
            expect_success(run_tool(arguments), compression_stdout(c.progress, c.size, c.stream_length, c.ratio));
            const Bytes output = read_file("out.bin");
            EXPECT_EQ(output.size(), 12 + c.stream_length);
            EXPECT_EQ(output, lzdt_header(c.paragraphs, 0, static_cast<unsigned>(c.size)) + literal_stream(data));
        }
    }
}

TEST_F(CompressionTest, TheLargestAcceptedInputOfZerosIsOneChainOfReferences)
{
    // 65,536 bytes, exactly the limit: data_size keeps only the low 16 bits
    // and so holds 0. Each item after the first names the position just
    // behind it (the most recent equal string) with the full 18 bytes:
    // 1 + 3,639 references of 18 and a last one of 16, eight per group
    // behind a zero flag byte, 456 groups of which the last holds one item.
    constexpr unsigned STREAM_LENGTH = 455 * 17 + 3;  // 7,738
    constexpr unsigned PARAGRAPHS = 485;              // (12 + 7,738) / 16, rounded up
    constexpr unsigned RATIO = 11;                    // 773,800 / 65,536

    Bytes stream;
    std::vector<std::uint64_t> progress;
    unsigned cur_pos = 4078;
    std::uint64_t bytes_in = 18;  // the first fill
    std::uint64_t next_progress = 0;
    for (unsigned item = 0; item < 3641; ++item) {
        if (item % 8 == 0) {
            stream += '\0';
        }
        const unsigned length = item == 3640 ? 16 : 18;
        stream += reference(item == 0 ? 4060 : (cur_pos + 4095) % 4096, length);
        cur_pos = (cur_pos + length) % 4096;
        // Each item reads as many bytes as it codes until the input is
        // used up; a count is printed when the total first passes 0, 1024,
        // 2048 and so on.
        bytes_in = std::min<std::uint64_t>(bytes_in + length, 65536);
        if (bytes_in > next_progress) {
            progress.push_back(bytes_in);
            next_progress += 1024;
        }
    }
    ASSERT_EQ(stream.size(), STREAM_LENGTH);
    ASSERT_EQ(progress.size(), 64U);
    EXPECT_EQ(progress.front(), 36U);
    EXPECT_EQ(progress.back(), 64530U);

    write_file("zeros.bin", Bytes(65536, '\0'));
    const Bytes expected_stdout = compression_stdout(progress, 65536, STREAM_LENGTH, RATIO);
    // Auto sees no "BM" at bytes 2-3 and compresses the file whole, as f
    // does. No stream of fewer items can cover the input, and of the equal
    // ones the smallest stream takes the longer item first: this chain.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--best"}}) {
        for (const std::string switch_text : {"f", "e"}) {
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {switch_text, "zeros.bin", "out.bin"});
            SCOPED_TRACE(::testing::Message() << options.size() << " options, " << switch_text);
            expect_success(run_tool(arguments), expected_stdout);
            EXPECT_EQ(read_file("out.bin"), lzdt_header(PARAGRAPHS, 0, 0) + stream);
        }
    }
}

TEST_F(CompressionTest, BestMakesTheSmallestStreamWhereTheLongestMatchFirstLoses)
{
    // ABCx, then B to S, then A to S: 41 bytes. The default stream takes
    // ABC (4078, 3) and then D to S (4084, 16); a literal A and then B to S
    // (4082, 18) save a byte. Both begin with the same 22 literals, in
    // groups of eight behind a flag byte of all literals.
    const Bytes data = "ABCxBCDEFGHIJKLMNOPQRSABCDEFGHIJKLMNOPQRS";
    const Bytes literals = bytes({0xFF}) + "ABCxBCDE" + bytes({0xFF}) + "FGHIJKLM";
    // Six literals and two references, then seven literals and one.
    const Bytes greedy = literals + bytes({0x3F}) + "NOPQRS" + reference(4078, 3) + reference(4084, 16);
    const Bytes smallest = literals + bytes({0x7F}) + "NOPQRSA" + reference(4082, 18);
    ASSERT_EQ(greedy.size(), 29U);
    ASSERT_EQ(smallest.size(), 28U);
    write_file("plain.bin", data);
    write_file("frbm.bin", FOREIGN_FRBM_HEADER + data);

    // The first item's count is the first fill and the literal A; 2,800 /
    // 41 and 2,900 / 41 are the ratios.
    expect_success(run_tool("f3", "plain.bin", "default.nlt"), compression_stdout({19}, 41, 29, 70));
    EXPECT_EQ(read_file("default.nlt"), lzdt_header(3, 3, 41) + greedy);

    struct Case {
        std::vector<std::string> arguments;
        Bytes stdout_text;
        Bytes file;
        Bytes expanded;  // what d3 makes of it
    };
    const Bytes shown = compression_stdout({19}, 41, 28, 68);
    const Bytes lzdt = lzdt_header(3, 3, 41) + smallest;
    const Bytes lzbm = lzbm_header(5, 3, 41, sample_descriptor()) + smallest;
    const Bytes rebuilt = rebuildable_frbm_file(data, 3);
    const std::vector<Case> cases = {
        {{"--best", "f3", "plain.bin", "out.nlt"}, shown, lzdt, data},
        {{"--best", "E3", "plain.bin", "out.nlt"}, shown, lzdt, data},
        {{"--best", "c3", "frbm.bin", "out.nlt"}, shown, lzdt, data},
        {{"--best", "e3", "frbm.bin", "out.nlt"}, shown, lzbm, rebuilt},
        // Quiet, before or after it: the same file, nothing printed.
        {{"-q", "--best", "f3", "plain.bin", "out.nlt"}, "", lzdt, data},
        {{"--best", "--quiet", "e3", "frbm.bin", "out.nlt"}, "", lzbm, rebuilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
        std::filesystem::remove(path_of("out.nlt"));
        expect_success(run_tool(c.arguments), c.stdout_text);
        EXPECT_EQ(read_file("out.nlt"), c.file);
        expect_success(run_tool("d3", "out.nlt", "back.bin"), expansion_stdout(41));
        EXPECT_EQ(read_file("back.bin"), c.expanded);
    }
}

TEST_F(CompressionTest, BestIsRefusedWhatTheDefaultIs)
{
    // The same checks in the same order, the same messages, and the output
    // left as it was.
    struct Case {
        std::string switch_text;
        Bytes input;
        Bytes message;
    };
    const std::vector<Case> cases = {
        {"c", mixed_data(3000, 4), sjis::NOT_FRBM_FILE},
        {"e", Bytes(65537, '\0'), sjis::INPUT_TOO_LARGE},
        {"f65536", mixed_data(3000, 4), sjis::INVALID_ID},
        {"c", Bytes(65537, '\0'), sjis::INPUT_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switch_text);
        write_file("in.bin", c.input);
        write_file("out.nlt", "earlier contents");
        expect_failure(run_tool({"--best", c.switch_text, "in.bin", "out.nlt"}), c.message);
        EXPECT_EQ(read_file("out.nlt"), "earlier contents");
        expect_failure(run_tool({"--best", c.switch_text, "in.bin", "new.nlt"}), c.message);
        EXPECT_FALSE(file_exists("new.nlt"));
    }
    expect_failure(run_tool({"--best", "f", "missing.bin", "new.nlt"}), sjis::INPUT_NOT_OPENED);
    EXPECT_FALSE(file_exists("new.nlt"));
}

TEST_F(CompressionTest, AnFrbmFileOfTheLargestSizeKeepsItsPayloadLength)
{
    // 65,536 bytes in all, of which 65,488 (0xFFD0) are payload.
    write_file("in.bin", rebuildable_frbm_file(mixed_data(65488, 11), 0));
    EXPECT_EQ(run_tool("c", "in.bin", "cut.bin").exit_code, 0);
    const Bytes cut = read_file("cut.bin");
    ASSERT_GE(cut.size(), 12U);
    EXPECT_EQ(cut.substr(0, 4), "FRLZ");
    EXPECT_EQ(cut.substr(8, 4), "DT" + u16le(0xFFD0));

    EXPECT_EQ(run_tool("e", "in.bin", "auto.bin").exit_code, 0);
    const Bytes automatic = read_file("auto.bin");
    ASSERT_GE(automatic.size(), 52U);
    EXPECT_EQ(automatic.substr(8, 4), "BM" + u16le(0xFFD0));
    EXPECT_EQ(automatic.substr(12, 40), sample_descriptor());
}

TEST_F(CompressionTest, InputsOverTheLimitAreRefusedInEveryCompressionMode)
{
    // The size is tested first: in Cut, a file that is too large and not
    // FRBM either gets the size message.
    struct Case {
        std::string switch_text;
        Bytes input;
    };
    const Bytes frbm_too_large = rebuildable_frbm_file(Bytes(65489, 'p'), 0);
    const std::vector<Case> cases = {
        {"c", Bytes(65537, '\0')}, {"e", Bytes(65537, '\0')}, {"f", Bytes(65537, '\0')},
        {"c", frbm_too_large},     {"e", frbm_too_large},     {"f", Bytes(100000, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.switch_text << " on " << c.input.size() << " bytes");
        write_file("in.bin", c.input);
        write_file("out.bin", "earlier contents");
        expect_failure(run_tool(c.switch_text, "in.bin", "out.bin"), sjis::INPUT_TOO_LARGE);
        EXPECT_EQ(read_file("out.bin"), "earlier contents");
    }
}

TEST_F(CompressionTest, TheSizeIsWhatTheInputHoldsNotWhatTheFileSystemSays)
{
    // Files under /proc report a size of 0 however much they hold. The
    // tool's own command line and environment are such files, with
    // contents that the test chooses.
    const std::filesystem::path env = "/usr/bin/env";
    if (!posix_file_exists("/proc/self/environ") || !posix_file_exists(env)) {
        GTEST_SKIP() << "no /proc or env(1) here";
    }
    struct Case {
        const char* name;
        std::string switch_text;
        std::filesystem::path program;  // the tool, or env(1) starting it
        std::vector<std::string> arguments;
        Bytes contents;  // what the /proc file holds in that run
    };
    const Bytes zero(1, '\0');
    const std::string value(1000, 's');
    const std::vector<Case> cases = {
        {"command line", "f", tool_path(), {"f", "/proc/self/cmdline", "out.nlt"},
         tool_path() + zero + "f" + zero + "/proc/self/cmdline" + zero + "out.nlt" + zero},
        {"environment", "e", env, {"-i", "SMALL=" + value, tool_path(), "e", "/proc/self/environ", "out.nlt"},
         "SMALL=" + value + zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes from a regular file give the expected run.
        write_file("same.bin", c.contents);
        const ProcessResult expected = run_tool(c.switch_text, "same.bin", "same.nlt");
        ASSERT_EQ(expected.exit_code, 0);
        const ProcessResult result = run_program(c.program, c.arguments);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.stderr_bytes, "");
        EXPECT_EQ(result.stdout_bytes, expected.stdout_bytes);
        EXPECT_EQ(read_file("out.nlt"), read_file("same.nlt"));
    }

    // An environment over the size limit is refused at once.
    write_file("out.nlt", "earlier contents");
    const std::string large_value(70000, 'l');
    expect_failure(run_program(env, {"-i", "LARGE=" + large_value, tool_path(), "f", "/proc/self/environ", "out.nlt"}),
                   sjis::INPUT_TOO_LARGE);
    EXPECT_EQ(read_file("out.nlt"), "earlier contents");
}

TEST_F(CompressionTest, AHugeInputIsRefusedAtOnce)
{
    // Sparse files where the file system makes them so, of sizes whose low
    // 32 bits, all that a 32-bit file position keeps, are 0, 1 and 65,536:
    // each is refused as too large after its first 65,537 bytes, in every
    // mode.
    constexpr std::uintmax_t FOUR_GIB = std::uintmax_t{1} << 32;
    write_file("huge.bin", "");
    for (const std::uintmax_t size : {FOUR_GIB, FOUR_GIB + 1, FOUR_GIB + 65536}) {
        std::filesystem::resize_file(path_of("huge.bin"), size);
        for (const std::string switch_text : {"c", "e", "f"}) {
            SCOPED_TRACE(::testing::Message() << switch_text << " on " << size << " bytes");
            write_file("out.nlt", "earlier contents");
            expect_failure(run_tool(switch_text, "huge.bin", "out.nlt"), sjis::INPUT_TOO_LARGE);
            EXPECT_EQ(read_file("out.nlt"), "earlier contents");
        }
    }
    std::filesystem::remove(path_of("huge.bin"));
}

TEST_F(CompressionTest, HeaderOnlyFrbmFilesGiveHeaderOnlyNoltFiles)
{
    // No payload: nothing is coded and nothing but the success line shows.
    write_file("in.bin", FOREIGN_FRBM_HEADER);

    expect_success(run_tool("c9", "in.bin", "cut.bin"), success_line());
    EXPECT_EQ(read_file("cut.bin"), lzdt_header(1, 9, 0));

    expect_success(run_tool("e9", "in.bin", "auto.bin"), success_line());
    EXPECT_EQ(read_file("auto.bin"), lzbm_header(4, 9, 0, sample_descriptor()));
}

TEST_F(CompressionTest, AnEmptyFileGivesTheLzdtHeaderAlone)
{
    write_file("empty.bin", "");
    for (const std::string switch_text : {"f7", "e7"}) {
        SCOPED_TRACE(switch_text);
        expect_success(run_tool(switch_text, "empty.bin", "out.bin"), success_line());
        EXPECT_EQ(read_file("out.bin"), lzdt_header(1, 7, 0));
    }
}

TEST_F(CompressionTest, EachModeTreatsALeadingHeaderItsOwnWay)
{
    // Files built from data without repeats, so that whatever part of them
    // is compressed comes out as literals. Only bytes 2-3 make an FRBM file,
    // and only if the whole 48-byte header is there.
    struct Case {
        const char* name;
        std::string switch_text;
        Bytes input;
        Bytes expected;  // the NOLT file; empty when the run must fail and leave the output as it was
    };
    const Bytes descriptor = sample_descriptor();
    const Bytes payload = unrepeated_data(30);
    const Bytes bm_not_fr = "XYBM" + u16le(0x7777) + u16le(0x5555) + descriptor + payload;
    const Bytes fr_not_bm = "FRXY" + unrepeated_data(60);
    const Bytes frbm = FOREIGN_FRBM_HEADER + payload;
    const Bytes short_frbm = "FRBM" + unrepeated_data(43);  // 47 bytes
    const auto size = [](const Bytes& b) { return static_cast<unsigned>(b.size()); };
    const auto whole = [&](const Bytes& file, unsigned paragraphs) {
        return lzdt_header(paragraphs, 2, size(file)) + literal_stream(file);
    };
    const std::vector<Case> cases = {
        // 30 literals make a 34-byte stream.
        {"auto, BM without FR", "e2", bm_not_fr, lzbm_header(6, 2, 30, descriptor) + literal_stream(payload)},
        {"cut, BM without FR", "c2", bm_not_fr, lzdt_header(3, 2, 30) + literal_stream(payload)},
        {"auto, FR without BM", "e2", fr_not_bm, whole(fr_not_bm, 6)},      // 12 + 72
        {"forced, FR without BM", "f2", fr_not_bm, whole(fr_not_bm, 6)},
        {"cut, FR without BM", "c2", fr_not_bm, ""},
        {"forced, FRBM", "f2", frbm, whole(frbm, 7)},                       // 12 + 88
        {"auto, 47 bytes", "e2", short_frbm, whole(short_frbm, 5)},         // 12 + 53
        {"forced, 47 bytes", "f2", short_frbm, whole(short_frbm, 5)},
        {"cut, 47 bytes", "c2", short_frbm, ""},
        {"auto, 4 bytes", "e2", "FRBM", whole("FRBM", 2)},                  // 12 + 5
        {"cut, 4 bytes", "c2", "FRBM", ""},
        {"cut, 3 bytes", "c2", "FRB", ""},
        {"cut, 1 byte", "c2", "B", ""},
        {"cut, empty", "c2", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("in.bin", c.input);
        write_file("out.bin", "earlier contents");
        const ProcessResult result = run_tool(c.switch_text, "in.bin", "out.bin");
        if (c.expected.empty()) {
            expect_failure(result, sjis::NOT_FRBM_FILE);
            EXPECT_EQ(read_file("out.bin"), "earlier contents");
        } else {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.stderr_bytes, "");
            EXPECT_EQ(read_file("out.bin"), c.expected);
        }
    }
}

}  // namespace
}  // namespace torvik::cli_test

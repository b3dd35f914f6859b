// The command line: when the usage screen appears, which IDs are taken and
// how they land in the header, that letter case does not matter, and which
// check wins when several would fail.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <iterator>

namespace torvik::cli_test {
namespace {

// This file's tests: the command line as a user types it.
class CommandLineTest : public CliTest {};

/// How many entries the working folder holds: a run that shows the usage
/// screen must not have created anything.
std::size_t entries_in(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST_F(CommandLineTest, WrongArgumentCountShowsUsageAndTouchesNoFile)
{
    write_file("in.bin", "a");
    const std::vector<std::vector<std::string>> command_lines = {
        {},
        {"f"},
        {"f", "in.bin"},
        {"f", "in.bin", "out.bin", "extra.bin"},
        {"f", "in.bin", "out.bin", "extra.bin", "more.bin"},
    };
    for (const auto& arguments : command_lines) {
        SCOPED_TRACE(::testing::Message() << arguments.size() << " arguments");
        expect_usage(run_tool(arguments));
        EXPECT_EQ(entries_in(path_of("")), 1U);
        EXPECT_EQ(read_file("in.bin"), "a");
    }
}

TEST_F(CommandLineTest, UnknownSwitchShowsUsageEvenWhenTheInputIsMissing)
{
    // The switch is judged before any file is opened, so a missing input
    // must not turn these into the input message. The bytes with the high
    // bit set would pass as c or C if the top bit were masked off.
    const std::vector<std::string> first_arguments = {
        "", "x", "1", "-d", "/d", "g5", "b", "G", "B", "\x82", "\x82\x54", "\xE3", "\xC3", " d",
        // Characters whose first UTF-16 unit, as a Windows command line
        // holds them, has a switch letter for its low byte: Ń (0x0143, C),
        // full-width ｄ (0xFF44, D), Ŧ (0x0166, f), Ņ (0x0145, E), and a
        // character outside the Basic Multilingual Plane whose first unit
        // is 0xD843 (C).
        "\u0143", "\uFF44", "\u0166", "\u0145", "\u0143" "5", "\U00020C43",
    };
    for (const std::string& first : first_arguments) {
        SCOPED_TRACE("first argument \"" + first + "\"");
        expect_usage(run_tool(first, "missing.bin", "out.bin"));
        EXPECT_FALSE(file_exists("out.bin"));
    }
}

TEST_F(CommandLineTest, AcceptedIdsAreWrittenIntoTheHeaderLowByteFirst)
{
    struct Case {
        std::string switch_text;
        unsigned id;
    };
    const std::vector<Case> cases = {
        {"f", 0},
        {"f0", 0},
        {"f1", 1},
        {"f256", 256},
        {"f4660", 0x1234},
        {"f65535", 65535},
        {"f00065535", 65535},
        // Built by appending: GCC 12 takes "f" + std::string(...) on 32-bit
        // targets for a memcpy onto itself (-Wrestrict), which it is not.
        {std::string("f").append(100, '0').append("7"), 7},
    };
    write_file("in.bin", "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switch_text);
        // The single byte a is coded as 01 61.
        expect_success(run_tool(c.switch_text, "in.bin", "out.bin"), compression_stdout({1}, 1, 2, 200));
        EXPECT_EQ(read_file("out.bin"), lzdt_header(1, c.id, 1) + bytes({0x01, 0x61}));
    }
}

TEST_F(CommandLineTest, RefusedIdsFailInEveryModeAndLeaveTheOutputAsItWas)
{
    // Digit strings whose value wraps to a small number in 32 or 64 bits
    // must still count as too large.
    const std::vector<std::string> id_texts = {
        "65536",
        "99999999999999999999999",
        "4294967296",
        "4294967297",
        "18446744073709551616",
        "18446744073709551623",
        "+5",
        "-5",
        " 5",
        "5 ",
        "1.0",
        "5a",
        "0x10",
        "e",  // as in "ce": the second letter is the ID text
        sjis::FULL_WIDTH_FIVE,
        "5" + sjis::FULL_WIDTH_FIVE,
        // Digits that are not ASCII, and characters whose UTF-16 unit has
        // a digit for its low byte: ĵ (0x0135, 5), İ (0x0130, 0), and the
        // full-width ０ and ５.
        "\u0135",
        "1\u0130",
        "\uFF10",
        "\uFF15",
    };
    // An input that each mode would accept, so that only the ID can fail.
    const Bytes frbm_file = rebuildable_frbm_file("abc", 0);
    const Bytes nolt_file = lzdt_header(1, 0, 1) + bytes({0x01, 0x61});
    struct Mode {
        std::string letter;
        Bytes input;
    };
    const std::vector<Mode> modes = {{"c", frbm_file}, {"e", frbm_file}, {"f", frbm_file}, {"d", nolt_file}};

    for (const Mode& mode : modes) {
        write_file("in.bin", mode.input);
        for (const std::string& id_text : id_texts) {
            SCOPED_TRACE("switch \"" + mode.letter + id_text + "\"");
            // A typo in the ID costs nothing: yesterday's output stays.
            write_file("out.bin", "earlier contents");
            expect_failure(run_tool(mode.letter + id_text, "in.bin", "out.bin"), sjis::INVALID_ID);
            EXPECT_EQ(read_file("out.bin"), "earlier contents");
            EXPECT_EQ(read_file("in.bin"), mode.input);
            // The ID is checked after the output is opened: the file that
            // the run made is removed again, so that no build takes it for
            // a result.
            expect_failure(run_tool(mode.letter + id_text, "in.bin", "new.bin"), sjis::INVALID_ID);
            EXPECT_FALSE(file_exists("new.bin"));
        }
    }
}

TEST_F(CommandLineTest, UpperCaseSwitchesRunExactlyLikeLowerCase)
{
    const Bytes frbm_file = rebuildable_frbm_file("abracadabra abracadabra", 5);
    const Bytes lzbm_file = lzbm_header(5, 5, 3, sample_descriptor()) + bytes({0x07, 0x61, 0x62, 0x63});
    struct Case {
        std::string lower;
        std::string upper;
        Bytes input;
        int exit_code;  // keeps two runs that fail alike from passing unnoticed
    };
    const std::vector<Case> cases = {
        {"c5", "C5", frbm_file, 0},
        {"e5", "E5", frbm_file, 0},
        {"f5", "F5", frbm_file, 0},
        {"d5", "D5", lzbm_file, 0},
        {"c", "C", "not an FRBM file, long enough to hold its header", 1},
        {"d", "D", frbm_file, 1},
        {"e65536", "E65536", frbm_file, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower + " against " + c.upper);
        write_file("in.bin", c.input);
        const ProcessResult lower = run_tool(c.lower, "in.bin", "lower.bin");
        const ProcessResult upper = run_tool(c.upper, "in.bin", "upper.bin");
        EXPECT_EQ(lower.exit_code, c.exit_code);
        EXPECT_EQ(upper.exit_code, lower.exit_code);
        EXPECT_EQ(upper.stdout_bytes, lower.stdout_bytes);
        EXPECT_EQ(upper.stderr_bytes, lower.stderr_bytes);
        EXPECT_EQ(read_file("upper.bin"), read_file("lower.bin"));
        EXPECT_NE(lower.stdout_bytes, console_text(usage_screen()));
    }
}

TEST_F(CommandLineTest, MissingInputIsReportedBeforeTheOutputIsTouched)
{
    // The input is opened first, so neither a bad ID nor an impossible
    // output name can be what is reported, and an existing output keeps
    // its contents.
    for (const std::string switch_text : {"f", "d", "c", "e3", "f65536", "d-1"}) {
        SCOPED_TRACE(switch_text);
        expect_failure(run_tool(switch_text, "missing.bin", "out.bin"), sjis::INPUT_NOT_OPENED);
        EXPECT_FALSE(file_exists("out.bin"));

        write_file("kept.bin", "earlier contents");
        expect_failure(run_tool(switch_text, "missing.bin", "kept.bin"), sjis::INPUT_NOT_OPENED);
        EXPECT_EQ(read_file("kept.bin"), "earlier contents");

        expect_failure(run_tool(switch_text, "missing.bin", "no_such_folder/out.bin"), sjis::INPUT_NOT_OPENED);
    }
}

TEST_F(CommandLineTest, UncreatableOutputIsReportedBeforeTheIdAndTheContents)
{
    // The input suits no mode and the IDs are bad: the output message must
    // still come first, and the input must be left as it was.
    const Bytes input = "neither NOLT nor FRBM";
    write_file("in.bin", input);
    for (const std::string switch_text : {"f", "d", "c", "e", "f65536", "d-1"}) {
        SCOPED_TRACE(switch_text);
        expect_failure(run_tool(switch_text, "in.bin", "no_such_folder/out.bin"), sjis::OUTPUT_NOT_CREATED);
        EXPECT_FALSE(file_exists("no_such_folder"));
        EXPECT_EQ(read_file("in.bin"), input);
    }
}

TEST_F(CommandLineTest, TheIdIsCheckedBeforeTheInputsContents)
{
    // Each input would fail in its mode, but the bad ID is what gets
    // reported: the driver tests it before the input is read.
    struct Case {
        std::string switch_text;
        Bytes input;
    };
    const std::vector<Case> cases = {
        {"d70000", rebuildable_frbm_file("abc", 0)},  // not a NOLT file
        {"c70000", "no FRBM header in this file, though it is long enough"},
        {"f70000", Bytes(65537, 'z')},  // too large to compress
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switch_text);
        write_file("in.bin", c.input);
        expect_failure(run_tool(c.switch_text, "in.bin", "out.bin"), sjis::INVALID_ID);
        EXPECT_FALSE(file_exists("out.bin"));
    }
}

}  // namespace
}  // namespace torvik::cli_test

// The command-line forms beside the conversion: help, version, a quiet
// run, and the listing and testing of a NOLT file. Each takes an argument
// pattern that before only printed the usage screen, so no existing script
// can meet them by chance; what the conversion does stays byte for byte.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvik::cli_test {
namespace {

class OtherCommandsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        write_file("in.bin", mixed_data(3000, 9));
        write_file("map.frb", rebuildable_frbm_file(mixed_data(2000, 10), 0));
        ASSERT_EQ(run_tool("f7", "in.bin", "in.nlt").exit_code, 0);
        ASSERT_EQ(run_tool("e12", "map.frb", "map.nlt").exit_code, 0);
    }

    /// The names in the working folder.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_of("."))) {
            names.insert(utf8_of(entry.path().filename()));
        }
        return names;
    }
};

TEST_F(OtherCommandsTest, HelpAndVersionAloneSucceedOnStandardOutput)
{
    const std::vector<std::pair<std::string, Bytes>> alone = {
        {"-h", help_screen()},
        {"--help", help_screen()},
        {"-V", version_line()},
        {"--version", version_line()},
    };
    for (const auto& [option, text] : alone) {
        SCOPED_TRACE(option);
        expect_success(run_tool({option}), text);
    }
    // Anything more, or anything else, is the usage screen alone, as ever:
    // the other forms follow it only for help itself.
    const std::vector<std::vector<std::string>> others = {
        {"-h", "in.bin"},   {"--help", "in.bin", "out.bin"}, {"-V", "-V"}, {"-v"},        {"-H"},
        {"--Help"},         {"-q", "-h"},                    {"-q"},       {"--quiet"},   {"-q", "-V"},
        {"-h", "-h"},       {"-help"},                       {"--h"},      {"--help="},   {"-hq"},
        {"help"},           {"-?"},                          {"/h"},       {"-h", "-q"},  {"--help", "-V"},
        {"-q", "e", "in.bin"}, {"-q", "-q", "f", "in.bin", "out.bin"}, {"l"}, {"l", "in.nlt", "out.bin"},
        {"l5", "in.nlt"},   {"t", "in.nlt", "in.nlt"},       {"x", "in.nlt"}, {"-l", "in.nlt"},
    };
    const std::set<std::string> before = files();
    for (const std::vector<std::string>& arguments : others) {
        SCOPED_TRACE(arguments.front() + " and " + std::to_string(arguments.size() - 1) + " more");
        expect_usage(run_tool(arguments));
    }
    EXPECT_EQ(files(), before);
}

TEST_F(OtherCommandsTest, BestGoesOnlyBeforeACompressingSwitch)
{
    // --best chooses how to compress: before c, e or f, once, with or
    // without -q on either side of it. Any other use of it, or a spelling
    // that is not its own, is a command line that the tool does not take.
    const std::vector<std::vector<std::string>> others = {
        {"--best"},
        {"--best", "-h"},
        {"--best", "--help"},
        {"-h", "--best"},
        {"--best", "-V"},
        {"-q", "--best", "--version"},
        {"--best", "d", "in.nlt", "out.bin"},
        {"--best", "D12", "map.nlt", "out.bin"},
        {"-q", "--best", "d", "in.nlt", "out.bin"},
        {"--best", "-q", "d", "in.nlt", "out.bin"},
        {"--best", "l", "in.nlt"},
        {"-q", "--best", "t", "map.nlt"},
        {"--best", "--best", "f", "in.bin", "out.bin"},
        {"--best", "-q", "--best", "f", "in.bin", "out.bin"},
        {"-q", "--best", "-q", "f", "in.bin", "out.bin"},
        {"--best", "f", "in.bin"},
        {"--best", "f", "in.bin", "out.bin", "more.bin"},
        {"f", "in.bin", "out.bin", "--best"},
        {"--BEST", "f", "in.bin", "out.bin"},
        {"--best=1", "f", "in.bin", "out.bin"},
        {"-best", "f", "in.bin", "out.bin"},
        {"-b", "f", "in.bin", "out.bin"},
        {"-9", "f", "in.bin", "out.bin"},
        {"-qbest", "f", "in.bin", "out.bin"},
    };
    const std::set<std::string> before = files();
    for (const std::vector<std::string>& arguments : others) {
        SCOPED_TRACE(arguments.front() + " and " + std::to_string(arguments.size() - 1) + " more");
        expect_usage(run_tool(arguments));
    }
    EXPECT_EQ(files(), before);
}

TEST_F(OtherCommandsTest, AQuietRunPrintsOnlyItsWarningsAndErrors)
{
    // The same files as a run that prints, and the same exit status; of the
    // texts only warnings and errors remain.
    write_file("short.nlt", read_file("in.nlt").substr(0, 200));
    struct Case {
        std::string switch_text;
        std::string input;
        int exit_code;
        Bytes stderr_text;
    };
    const Case cases[] = {
        {"f", "in.bin", 0, ""},
        {"e3", "map.frb", 0, ""},
        {"c", "map.frb", 0, ""},
        {"d12", "map.nlt", 0, ""},
        {"d", "short.nlt", 0, error_output(sjis::SIZE_MISMATCH_WARNING)},
        {"c", "in.bin", 1, error_output(sjis::NOT_FRBM_FILE)},
        {"f65536", "in.bin", 1, error_output(sjis::INVALID_ID)},
    };
    for (const Case& c : cases) {
        for (const std::string quiet : {"-q", "--quiet"}) {
            SCOPED_TRACE(quiet + " " + c.switch_text + " " + c.input);
            const ProcessResult loud = run_tool(c.switch_text, c.input, "loud.out");
            const ProcessResult result = run_tool({quiet, c.switch_text, c.input, "quiet.out"});
            EXPECT_EQ(result.exit_code, c.exit_code);
            EXPECT_EQ(loud.exit_code, c.exit_code);
            EXPECT_EQ(result.stdout_bytes, "");
            EXPECT_EQ(result.stderr_bytes, console_text(c.stderr_text));
            EXPECT_EQ(loud.stderr_bytes, result.stderr_bytes);
            EXPECT_EQ(file_exists("quiet.out"), file_exists("loud.out"));
            if (file_exists("loud.out")) {
                EXPECT_EQ(read_file("quiet.out"), read_file("loud.out"));
            }
            std::filesystem::remove(path_of("quiet.out"));
            std::filesystem::remove(path_of("loud.out"));
        }
    }
}

TEST_F(OtherCommandsTest, ListingShowsWhatTheHeaderRecordsWithoutExpandingAnything)
{
    const Bytes packed = read_file("in.nlt");
    const Bytes map = read_file("map.nlt");
    const auto paragraphs = [](std::size_t size) { return static_cast<unsigned>((size + 15) / 16); };
    write_file("cut.nlt", packed.substr(0, packed.size() - 20));
    write_file("padded.nlt", packed + Bytes(32, '\0'));
    // A header alone, and its stream bytes never looked at: an LZDT header
    // in front of bytes that are no stream of this data at all.
    write_file("header.nlt", lzdt_header(1, 65535, 65535));
    struct Case {
        std::string file;
        Bytes stdout_text;
        Bytes stderr_text;
    };
    const Case cases[] = {
        {"in.nlt", listing("LZDT", 7, paragraphs(packed.size()), 3000, packed.size()), ""},
        {"map.nlt", listing("LZBM", 12, paragraphs(map.size()), 2000, map.size()), ""},
        {"header.nlt", listing("LZDT", 65535, 1, 65535, 12), ""},
        // A paragraph count that the file's length does not give: cut
        // short, or grown since it was made.
        {"cut.nlt", listing("LZDT", 7, paragraphs(packed.size()), 3000, packed.size() - 20),
         error_output(sjis::PARAGRAPHS_MISMATCH_WARNING)},
        {"padded.nlt", listing("LZDT", 7, paragraphs(packed.size()), 3000, packed.size() + 32),
         error_output(sjis::PARAGRAPHS_MISMATCH_WARNING)},
    };
    const std::set<std::string> before = files();
    for (const Case& c : cases) {
        for (const std::string letter : {"l", "L"}) {
            SCOPED_TRACE(letter + " " + c.file);
            const ProcessResult result = run_tool({letter, c.file});
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(result.stdout_bytes, console_text(c.stdout_text));
            EXPECT_EQ(result.stderr_bytes, console_text(c.stderr_text));
        }
    }
    // What is no NOLT file, or no file at all, gets the messages of before.
    expect_failure(run_tool({"l", "map.frb"}), sjis::NOT_NOLT_FILE);
    expect_failure(run_tool({"l", "missing.nlt"}), sjis::INPUT_NOT_OPENED);
    EXPECT_EQ(files(), before);
}

/// A NOLT file with its paragraphs field, bytes 4-5, set to `paragraphs`.
Bytes with_paragraphs(Bytes file, unsigned paragraphs)
{
    file[4] = static_cast<char>(paragraphs & 0xFF);
    file[5] = static_cast<char>(paragraphs >> 8);
    return file;
}

/// The 16-bit little-endian header field at `offset`.
unsigned field_at(const Bytes& file, std::size_t offset)
{
    return static_cast<unsigned char>(file[offset]) + 256u * static_cast<unsigned char>(file[offset + 1]);
}

unsigned paragraphs_of(std::size_t size)
{
    return static_cast<unsigned>((size + 15) / 16);
}

TEST_F(OtherCommandsTest, TestingChecksTheRecordedSizeAndParagraphsAsTheListingDoes)
{
    // A sound file expands to the size its header records and is as long
    // as its paragraphs say. The test fails with the listing's warning for
    // paragraphs that disagree, and with the size warning, as an error, for
    // a stream that gives another size; both, paragraphs first, when both
    // disagree. The listing itself still succeeds with its warning.
    const Bytes packed = read_file("in.nlt");
    const Bytes map = read_file("map.nlt");
    const unsigned recorded = paragraphs_of(packed.size());
    const Bytes cut = packed.substr(0, packed.size() - 20);
    const Bytes longer = packed + bytes({0x1A, 0x05});  // a further reference: eight more bytes
    // Longer than any compression makes, though equal to the recorded size
    // in its low 16 bits.
    const Bytes overlong = lzdt_header(0, 0, 3000) + literal_stream(mixed_data(65536 + 3000, 5));
    struct Case {
        std::string name;
        Bytes file;
        bool paragraphs_agree;
        bool size_agrees;
    };
    const Case cases[] = {
        {"sound LZDT", packed, true, true},
        {"sound LZBM", map, true, true},
        {"one paragraph too many", with_paragraphs(packed, recorded + 1), false, true},
        {"one paragraph too few", with_paragraphs(packed, recorded - 1), false, true},
        {"no paragraphs", with_paragraphs(packed, 0), false, true},
        {"65535 paragraphs", with_paragraphs(packed, 65535), false, true},
        {"LZBM, one paragraph too many", with_paragraphs(map, paragraphs_of(map.size()) + 1), false, true},
        {"cut short, paragraphs as made", cut, false, false},
        {"cut short, paragraphs of its length", with_paragraphs(cut, paragraphs_of(cut.size())), true, false},
        {"run on, paragraphs of its length", with_paragraphs(longer, paragraphs_of(longer.size())), true, false},
        {"run on, a paragraph too many", with_paragraphs(longer, paragraphs_of(longer.size()) + 1), false, false},
        {"overlong, paragraphs of its length", with_paragraphs(overlong, paragraphs_of(overlong.size())), true,
         false},
        {"overlong, no paragraphs", overlong, false, false},
    };
    for (const Case& c : cases) {
        write_file("case.nlt", c.file);
        const Bytes paragraphs_warning = c.paragraphs_agree ? "" : error_output(sjis::PARAGRAPHS_MISMATCH_WARNING);
        const Bytes size_warning = c.size_agrees ? "" : error_output(sjis::SIZE_MISMATCH_WARNING);
        for (const std::string letter : {"t", "T"}) {
            SCOPED_TRACE(letter + ", " + c.name);
            const ProcessResult result = run_tool({letter, "case.nlt"});
            const ProcessResult quiet = run_tool({"-q", letter, "case.nlt"});
            const bool sound = c.paragraphs_agree && c.size_agrees;
            EXPECT_EQ(result.exit_code, sound ? 0 : 1);
            EXPECT_EQ(result.stdout_bytes, sound ? console_text(sjis::SOUND_FILE) : "");
            EXPECT_EQ(result.stderr_bytes, console_text(paragraphs_warning + size_warning));
            EXPECT_EQ(quiet.exit_code, result.exit_code);
            EXPECT_EQ(quiet.stdout_bytes, "");
            EXPECT_EQ(quiet.stderr_bytes, result.stderr_bytes);
        }
        SCOPED_TRACE("l, " + c.name);
        const ProcessResult listed = run_tool({"l", "case.nlt"});
        EXPECT_EQ(listed.exit_code, 0);
        EXPECT_EQ(listed.stdout_bytes,
                  console_text(listing(c.file.substr(8, 2) == "BM" ? "LZBM" : "LZDT", field_at(c.file, 6),
                                       field_at(c.file, 4), field_at(c.file, 10), c.file.size())));
        EXPECT_EQ(listed.stderr_bytes, console_text(paragraphs_warning));
    }
}

TEST_F(OtherCommandsTest, TestingLeavesEveryFileAsItWasAndRefusesWhatIsNoNoltFile)
{
    const std::set<std::string> before = files();
    expect_success(run_tool({"t", "in.nlt"}), sjis::SOUND_FILE);
    expect_failure(run_tool({"t", "map.frb"}), sjis::NOT_NOLT_FILE);
    expect_failure(run_tool({"t", "missing.nlt"}), sjis::INPUT_NOT_OPENED);
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace torvik::cli_test

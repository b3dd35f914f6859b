// Expansion through the tool (mode d): both header forms, the rebuilt FRBM
// header, the number shown afterwards, the warning for a file cut short,
// and the inputs that are refused.

#include "cli_fixture.hpp"
#include "test_data.hpp"

namespace torvik::cli_test {
namespace {

TEST_F(CliTest, AnLzdtFileExpandsToItsStreamAlone)
{
    // The number shown is the stored data_size, whatever the stream gives.
    // Where the two disagree the file was cut short or damaged: the run
    // still succeeds, with the same output, and says so on standard error.
    struct Case {
        const char* name;
        Bytes stream;
        Bytes payload;
    };
    const std::vector<Case> cases = {
        {"empty stream", "", ""},
        {"ABCABCABCABC", bytes({0x07, 0x41, 0x42, 0x43, 0xEE, 0xF6}), "ABCABCABCABC"},
        {"abracadabra twice",
         bytes({0x7F, 0x61, 0x62, 0x72, 0x61, 0x63, 0x61, 0x64, 0xEE, 0xF1, 0x01, 0x20, 0xEE, 0xF8}),
         "abracadabra abracadabra"},
        {"zeros from the window", bytes({0x00, 0xDC, 0xF2}), Bytes(5, '\0')},
        {"one byte repeated", bytes({0x01, 0x78, 0xEE, 0xFF}), Bytes(19, 'x')},
        {"reference cut short", bytes({0x01, 0x41, 0xEE}), "A"},
        {"eight literals", "\xFF" "abcdefgh", "abcdefgh"},
        // Bytes behind the last item are decoded as further tokens.
        {"trailing reference", bytes({0x07, 0x41, 0x42, 0x43, 0xEE, 0xF6, 0x1A, 0x05}),
         "ABCABCABCABC" + Bytes(8, '\0')},
    };
    // Anything but "BM" at bytes 8-9 is the LZDT form.
    for (const Bytes& subtype : {Bytes("DT"), Bytes("XY"), Bytes(2, '\0'), Bytes("MB")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", subtype \"" << subtype << "\"");
            const auto size = static_cast<unsigned>(c.payload.size());
            // The stored paragraphs and ID are not looked at either.
            const Bytes file_start = "FRLZ" + u16le(0xABCD) + u16le(0x1357) + subtype;
            write_file("in.bin", file_start + u16le(size) + c.stream);
            expect_success(run_tool("d7", "in.bin", "out.bin"), expansion_stdout(size));
            EXPECT_EQ(read_file("out.bin"), c.payload);

            write_file("in.bin", file_start + u16le(4660) + c.stream);
            expect_warned_success(run_tool("d7", "in.bin", "out.bin"), expansion_stdout(4660));
            EXPECT_EQ(read_file("out.bin"), c.payload);
        }
    }
}

TEST_F(CliTest, AFileCutShortExpandsAsFarAsItGoesWithAWarning)
{
    // Made by the tool itself, then cut at the end of its header, inside
    // its first group, halfway, and one byte before its end; or made longer
    // by bytes appended after the stream.
    const Bytes payload = mixed_data(5000, 21);
    write_file("plain.bin", payload);
    write_file("frbm.bin", rebuildable_frbm_file(payload, 4));
    ASSERT_EQ(run_tool("f", "plain.bin", "lzdt.bin").exit_code, 0);
    ASSERT_EQ(run_tool("e", "frbm.bin", "lzbm.bin").exit_code, 0);
    struct Form {
        const char* name;
        Bytes nolt_file;
        std::size_t header_size;
        Bytes expanded;  // what the whole file expands to with ID 4
    };
    const std::vector<Form> forms = {
        {"LZDT", read_file("lzdt.bin"), 12, payload},
        {"LZBM", read_file("lzbm.bin"), 52, rebuildable_frbm_file(payload, 4)},
    };
    for (const Form& form : forms) {
        const std::size_t size = form.nolt_file.size();
        ASSERT_GT(size, form.header_size + 10);
        const std::size_t header_output = form.expanded.size() - payload.size();  // a rebuilt FRBM header
        for (const std::size_t kept : {form.header_size, form.header_size + 1, form.header_size + 5,
                                       (form.header_size + size) / 2, size - 1}) {
            SCOPED_TRACE(::testing::Message() << form.name << " cut to " << kept << " of " << size << " bytes");
            write_file("in.nlt", form.nolt_file.substr(0, kept));
            expect_warned_success(run_tool("d4", "in.nlt", "out.bin"), expansion_stdout(5000));
            const Bytes output = read_file("out.bin");
            EXPECT_LT(output.size(), form.expanded.size());
            EXPECT_GE(output.size(), header_output);
            EXPECT_EQ(output, form.expanded.substr(0, output.size()));
        }
        // Whatever the appended bytes decode to comes after the whole data.
        SCOPED_TRACE(::testing::Message() << form.name << " with bytes appended");
        write_file("in.nlt", form.nolt_file + bytes({0xFF, 0x7A, 0x7A, 0x7A}));
        expect_warned_success(run_tool("d4", "in.nlt", "out.bin"), expansion_stdout(5000));
        const Bytes output = read_file("out.bin");
        EXPECT_GT(output.size(), form.expanded.size());
        EXPECT_EQ(output.substr(0, form.expanded.size()), form.expanded);
    }
}

TEST_F(CliTest, TheSizesAreComparedInTheirLow16Bits)
{
    // A stream of references to the zeroed window: 3,641 of 18 bytes and
    // one of 3, eight to a group behind a zero flag byte, give 65,541 zeros,
    // whose low 16 bits are 5; one of 2 more gives 65,542.
    Bytes stream;
    for (unsigned item = 0; item < 3642; ++item) {
        if (item % 8 == 0) {
            stream += '\0';
        }
        stream += item == 3641 ? bytes({0xDC, 0xF0}) : bytes({0xDC, 0xFF});
    }
    write_file("in.bin", lzdt_header(0, 0, 5) + stream);
    expect_success(run_tool("d", "in.bin", "out.bin"), expansion_stdout(5));
    EXPECT_EQ(read_file("out.bin"), Bytes(65541, '\0'));

    write_file("in.bin", lzdt_header(0, 0, 6) + stream);
    expect_warned_success(run_tool("d", "in.bin", "out.bin"), expansion_stdout(6));
    EXPECT_EQ(read_file("out.bin"), Bytes(65541, '\0'));
}

TEST_F(CliTest, AnLzbmFileExpandsBehindARebuiltFrbmHeader)
{
    // The rebuilt header counts 48 bytes plus data_size in 16-byte units
    // and takes its ID from this run's command line; the NOLT header's own
    // paragraphs and ID are ignored.
    struct Case {
        std::string switch_text;
        unsigned data_size;
        unsigned paragraphs;
        unsigned id;
    };
    const std::vector<Case> cases = {
        {"d", 0, 3, 0},
        {"d7", 1, 4, 7},
        {"d65535", 16, 4, 65535},
        {"d00012", 17, 5, 12},
        {"d", 65535, 4099, 0},  // (65,535 + 63) / 16 still fits in 16 bits
    };
    const Bytes descriptor = sample_descriptor();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.switch_text << ", data_size " << c.data_size);
        // Exactly the 52-byte header: no stream, so the header alone comes
        // out, and any data that the header records was cut off.
        write_file("in.bin", lzbm_header(0xBEEF, 0x4321, c.data_size, descriptor));
        const ProcessResult result = run_tool(c.switch_text, "in.bin", "out.bin");
        if (c.data_size == 0) {
            expect_success(result, expansion_stdout(0));
        } else {
            expect_warned_success(result, expansion_stdout(c.data_size));
        }
        EXPECT_EQ(read_file("out.bin"), frbm_header(c.paragraphs, c.id, descriptor));
    }

    write_file("in.bin", lzbm_header(0, 0, 23, descriptor) +
                             bytes({0x7F, 0x61, 0x62, 0x72, 0x61, 0x63, 0x61, 0x64, 0xEE, 0xF1, 0x01, 0x20, 0xEE, 0xF8}));
    expect_success(run_tool("d3", "in.bin", "out.bin"), expansion_stdout(23));
    EXPECT_EQ(read_file("out.bin"), frbm_header(5, 3, descriptor) + "abracadabra abracadabra");
}

TEST_F(CliTest, FilesThatAreNotNoltAreRefused)
{
    // A NOLT file starts with "FR" "LZ" and holds its whole header: 12
    // bytes, or 52 when bytes 8-9 say "BM".
    const Bytes descriptor = sample_descriptor();
    const Bytes full_lzbm = lzbm_header(4, 0, 0, descriptor);
    struct Case {
        const char* name;
        Bytes input;
    };
    const std::vector<Case> cases = {
        {"an FRBM file", rebuildable_frbm_file("abc", 0)},
        {"tags swapped", "LZFR" + u16le(1) + u16le(0) + "DT" + u16le(0)},
        {"lower-case tags", "frlz" + u16le(1) + u16le(0) + "DT" + u16le(0)},
        {"FR alone", "FRXY" + u16le(1) + u16le(0) + "DT" + u16le(0)},
        {"LZ alone", "XYLZ" + u16le(1) + u16le(0) + "DT" + u16le(0)},
        {"FR at the wrong place", "LZLZ" + u16le(1) + u16le(0) + "DT" + u16le(0)},
        {"empty", ""},
        {"FRLZ alone", "FRLZ"},
        {"LZDT header one byte short", lzdt_header(1, 0, 0).substr(0, 11)},
        {"LZBM header of 12 bytes", full_lzbm.substr(0, 12)},
        {"LZBM header one byte short", full_lzbm.substr(0, 51)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("in.bin", c.input);
        write_file("out.bin", "earlier contents");
        expect_failure(run_tool("d", "in.bin", "out.bin"), sjis::NOT_NOLT_FILE);
        EXPECT_EQ(read_file("out.bin"), "earlier contents");
    }
}

}  // namespace
}  // namespace torvik::cli_test

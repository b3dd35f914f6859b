// Expansion through the tool (mode d): both header forms, the rebuilt FRBM
// header, the number shown afterwards, and the inputs that are refused.

#include "cli_fixture.hpp"
#include "test_data.hpp"

namespace torvik::cli_test {
namespace {

TEST_F(CliTest, AnLzdtFileExpandsToItsStreamAlone)
{
    // data_size is only shown, never compared with what the stream gives,
    // so a deliberately wrong one must come out as stored.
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
            // The stored paragraphs and ID are not looked at either.
            write_file("in.bin", "FRLZ" + u16le(0xABCD) + u16le(0x1357) + subtype + u16le(4660) + c.stream);
            expect_success(run_tool("d7", "in.bin", "out.bin"), expansion_stdout(4660));
            EXPECT_EQ(read_file("out.bin"), c.payload);
        }
    }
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
        // Exactly the 52-byte header: no stream, so the header alone comes out.
        write_file("in.bin", lzbm_header(0xBEEF, 0x4321, c.data_size, descriptor));
        expect_success(run_tool(c.switch_text, "in.bin", "out.bin"), expansion_stdout(c.data_size));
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
        EXPECT_EQ(read_file("out.bin"), "");
    }
}

}  // namespace
}  // namespace torvik::cli_test

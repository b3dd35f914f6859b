// Expansion through the tool (mode d): both header forms, the rebuilt FRBM
// header, the number shown afterwards, the warning for a file cut short,
// and the inputs that are refused.

#include "cli_fixture.hpp"
#include "cli_data.hpp"

namespace torvik::cli_test {
namespace {

// This file's tests: expansion through the built tool.
class ExpansionTest : public CliTest {};

TEST_F(ExpansionTest, AnLzdtFileExpandsToItsStreamAlone)
{
    // The number shown is the stored data_size, whatever the stream gives.
    // Where the two disagree the file was cut short or damaged: the run
    // still succeeds, with the same output, and says so on standard error.
    // Every hand-worked stream, those that only a decoder meets included;
    // anything but "BM" at bytes 8-9 is the LZDT form, and the streams take
    // turns with four such subtypes.
    std::vector<const test::WorkedStream*> streams;
    for (const auto* table : {&test::encoder_streams(), &test::decoder_only_streams()}) {
        for (const test::WorkedStream& worked : *table) {
            streams.push_back(&worked);
        }
    }
    const Bytes subtypes[] = {"DT", "XY", Bytes(2, '\0'), "MB"};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const Bytes& subtype = subtypes[i % std::size(subtypes)];
        SCOPED_TRACE(::testing::Message() << streams[i]->name << ", subtype \"" << subtype << "\"");
        const Bytes stream = test::as_string(streams[i]->stream);
        const Bytes payload = test::as_string(streams[i]->data);
        const auto size = static_cast<unsigned>(payload.size());
        // The stored paragraphs and ID are not looked at either.
        const Bytes file_start = "FRLZ" + u16le(0xABCD) + u16le(0x1357) + subtype;
        write_file("in.bin", file_start + u16le(size) + stream);
        expect_success(run_tool("d7", "in.bin", "out.bin"), expansion_stdout(size));
        EXPECT_EQ(read_file("out.bin"), payload);

        write_file("in.bin", file_start + u16le(4660) + stream);
        expect_warned_success(run_tool("d7", "in.bin", "out.bin"), expansion_stdout(4660));
        EXPECT_EQ(read_file("out.bin"), payload);
    }
}

TEST_F(ExpansionTest, APayloadLongerThanAnyCompressionMakesIsWarnedOf)
{
    // 68,536 bytes agree with a recorded 3,000 in their low 16 bits, but
    // no compression makes a payload beyond 65,536 bytes: the file is
    // damaged. The bytes that the stream gives are written all the same.
    const Bytes payload = mixed_data(65536 + 3000, 5);
    write_file("in.nlt", lzdt_header(0, 0, 3000) + literal_stream(payload));
    expect_warned_success(run_tool("d", "in.nlt", "out.bin"), expansion_stdout(3000));
    EXPECT_EQ(read_file("out.bin"), payload);
}

TEST_F(ExpansionTest, AnLzbmFileExpandsBehindARebuiltFrbmHeader)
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

    // (48 + 23 + 15) / 16 = 5 paragraphs.
    const test::WorkedStream& abracadabra = test::worked_stream("Abracadabra");
    write_file("in.bin", lzbm_header(0, 0, 23, descriptor) + test::as_string(abracadabra.stream));
    expect_success(run_tool("d3", "in.bin", "out.bin"), expansion_stdout(23));
    EXPECT_EQ(read_file("out.bin"), frbm_header(5, 3, descriptor) + test::as_string(abracadabra.data));
}

TEST_F(ExpansionTest, FilesThatAreNotNoltAreRefused)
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

// What the encoder writes for real data is fixed for good: files made by
// earlier versions must come out of this one byte for byte. The hand-worked
// vectors are a few bytes long, and the plain reference trees follow the
// same rules as the fast ones, so a changed tie-break that both shared would
// pass them all. This test encodes every kind of the corpus at sizes around
// the edges that matter (the first fill and the seeded zeros, the ring's
// wrap, the largest input) and compares the length and a digest of each
// stream with those recorded from the encoder of commit 4f8ab7a, before any
// of its speed work.
#include "codec_test_support.hpp"
#include "corpus.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace torvik::lzss::test {
namespace {

/// FNV-1a, 64 bits: small, fixed, and enough to tell two streams apart.
std::uint64_t digest(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3;
    }
    return hash;
}

/// Input sizes, each a prefix of a kind's sample: one byte; the first fill
/// and one past it; the input that just fills the ring behind START_POS and
/// those around the first wrap of the ring and of the look-ahead behind it;
/// inputs that wrap it several times; and the largest ones.
constexpr std::array SIZES = {
    std::size_t{1},     std::size_t{18},    std::size_t{19},    std::size_t{1000},  std::size_t{4077},
    std::size_t{4078},  std::size_t{4079},  std::size_t{4096},  std::size_t{4097},  std::size_t{4114},
    std::size_t{4115},  std::size_t{12345}, std::size_t{40000}, std::size_t{65535}, std::size_t{65536},
};

struct Recorded {
    const char* kind;         // the corpus kind
    std::size_t offset;       // where in the kind's sample the input begins
    std::size_t size;         // input bytes
    std::size_t stream_size;  // bytes of its token stream
    std::uint64_t digest;     // digest() of the token stream
};

// clang-format off
constexpr Recorded RECORDED[] = {
    {"english", 0, 1, 2, 0x082F6E07B4E90DE8},
    {"english", 0, 18, 21, 0x655C9DC182E805A9},
    {"english", 0, 19, 22, 0x652342AE40995425},
    {"english", 0, 1000, 799, 0xC2B1E04339F6F38B},
    {"english", 0, 4077, 2496, 0xF4789E6F8A7D05CC},
    {"english", 0, 4078, 2496, 0xA96A805045AA9E4A},
    {"english", 0, 4079, 2496, 0xA96A815045AA9FFD},
    {"english", 0, 4096, 2507, 0x430F707C70904EE6},
    {"english", 0, 4097, 2508, 0x95B713734FBE20E4},
    {"english", 0, 4114, 2515, 0x89B62D5B64A3FF79},
    {"english", 0, 4115, 2516, 0x2915965C95AA1828},
    {"english", 0, 12345, 6824, 0x3A780FD2E53EDACD},
    {"english", 0, 40000, 21045, 0x91D800D04E05A6D8},
    {"english", 0, 65535, 34255, 0xD3E5ACA0CE4B2863},
    {"english", 0, 65536, 34256, 0x98A2471697715794},

    {"source", 0, 1, 2, 0x082EF907B4E84719},
    {"source", 0, 18, 21, 0x53B01F2DDDC01EC2},
    {"source", 0, 19, 22, 0xDC22CFCBDACFC8EB},
    {"source", 0, 1000, 710, 0x6FD5F9B68772D6E0},
    {"source", 0, 4077, 2069, 0x841C1734CC6D57EA},
    {"source", 0, 4078, 2069, 0x841C1234CC6D4F6B},
    {"source", 0, 4079, 2069, 0x841C1134CC6D4DB8},
    {"source", 0, 4096, 2071, 0x0053165E961C4FB7},
    {"source", 0, 4097, 2071, 0x0053155E961C4E04},
    {"source", 0, 4114, 2076, 0x64DC205A4C0E59FA},
    {"source", 0, 4115, 2076, 0x64DC215A4C0E5BAD},
    {"source", 0, 12345, 5345, 0xEEC340F5081ECA74},
    {"source", 0, 40000, 15334, 0xDDE213955D1DB4E7},
    {"source", 0, 65535, 24668, 0x95B6491CC1184120},
    {"source", 0, 65536, 24669, 0x8BC5F6DC23DC86D5},

    {"x86_64", 0, 1, 2, 0x082F4907B4E8CF09},
    {"x86_64", 0, 18, 14, 0x0575D4807D06448F},
    {"x86_64", 0, 19, 15, 0xB0B0E0154BC9CEDB},
    {"x86_64", 0, 1000, 366, 0x77CE6E779182FC9E},
    {"x86_64", 0, 4077, 1571, 0x557ED1277405B900},
    {"x86_64", 0, 4078, 1571, 0x557ED4277405BE19},
    {"x86_64", 0, 4079, 1571, 0x557ED3277405BC66},
    {"x86_64", 0, 4096, 1577, 0x614F10B7071A5AE3},
    {"x86_64", 0, 4097, 1577, 0x614F0FB7071A5930},
    {"x86_64", 0, 4114, 1581, 0x000EA8874A73AD16},
    {"x86_64", 0, 4115, 1583, 0x7113B396D9301DAF},
    {"x86_64", 0, 12345, 4975, 0xB0D63939EABE18CF},
    {"x86_64", 0, 40000, 19461, 0xC52EB38562978363},
    {"x86_64", 0, 65535, 27586, 0xD732AB95AEC4206A},
    {"x86_64", 0, 65536, 27586, 0xD732A695AEC417EB},
    {"x86_64", 8192, 4096, 2542, 0x0D97A2042DCDFE14},

    {"tiles", 0, 1, 2, 0x082F3307B4E8A9A7},
    {"tiles", 0, 18, 10, 0xA8BDE9307FD4E9BB},
    {"tiles", 0, 19, 10, 0xA8BDEA307FD4EB6E},
    {"tiles", 0, 1000, 282, 0x49FDFEB1EA7DEF8D},
    {"tiles", 0, 4077, 1007, 0x07FD7AD1EC7E42C2},
    {"tiles", 0, 4078, 1008, 0x267CA3B4E70FB467},
    {"tiles", 0, 4079, 1008, 0x07E221B4D46BED3F},
    {"tiles", 0, 4096, 1012, 0x4F504371E6350FEC},
    {"tiles", 0, 4097, 1013, 0xCB7E6EB284360699},
    {"tiles", 0, 4114, 1018, 0x9BECFA1BD6D8B346},
    {"tiles", 0, 4115, 1018, 0x9BECF91BD6D8B193},
    {"tiles", 0, 12345, 2819, 0x19AF07CFD72BB6E5},
    {"tiles", 0, 40000, 8745, 0x5A17AEC2E548488F},
    {"tiles", 0, 65535, 14544, 0xAF11182F53D82F46},
    {"tiles", 0, 65536, 14545, 0x992FEF7EBA510499},

    {"runs", 0, 1, 2, 0x082F2207B4E88CC4},
    {"runs", 0, 18, 3, 0xD6623718699554D2},
    {"runs", 0, 19, 4, 0x616FC091E38FF0A4},
    {"runs", 0, 1000, 360, 0x2C2137A058616ABB},
    {"runs", 0, 4077, 914, 0xBA6F9DB661284867},
    {"runs", 0, 4078, 914, 0xBA6F9EB661284A1A},
    {"runs", 0, 4079, 914, 0xBA6F9FB661284BCD},
    {"runs", 0, 4096, 916, 0xC44DBEACBCC890EF},
    {"runs", 0, 4097, 916, 0xC44DBDACBCC88F3C},
    {"runs", 0, 4114, 918, 0xB4B143A156D62890},
    {"runs", 0, 4115, 918, 0xB4B144A156D62A43},
    {"runs", 0, 12345, 3453, 0x003D7A760216C4E0},
    {"runs", 0, 40000, 10555, 0xE7B243533426EEB7},
    {"runs", 0, 65535, 16873, 0xCA0BA6543842E2EE},
    {"runs", 0, 65536, 16873, 0xCA0BA7543842E4A1},

    {"random", 0, 1, 2, 0x082FC407B4E9A00A},
    {"random", 0, 18, 21, 0x203611B5F9CC400D},
    {"random", 0, 19, 22, 0xB377BA13A93A2A12},
    {"random", 0, 1000, 1125, 0xA5EF88660BF0E70C},
    {"random", 0, 4077, 4586, 0xE8B9D046C26B2291},
    {"random", 0, 4078, 4587, 0x49C2D2BF74840083},
    {"random", 0, 4079, 4588, 0xF7FA6C6A75EC458A},
    {"random", 0, 4096, 4607, 0xBF1C7A05634A690D},
    {"random", 0, 4097, 4608, 0x46A31984C5FC32AD},
    {"random", 0, 4114, 4627, 0x05A19C18C3C44E6A},
    {"random", 0, 4115, 4629, 0x8EFC991708CE8C71},
    {"random", 0, 12345, 13886, 0xE75B71499BF07F0B},
    {"random", 0, 40000, 44983, 0x5BD0B7751BCBCD64},
    {"random", 0, 65535, 73705, 0x6429E75859761578},
    {"random", 0, 65536, 73706, 0x121B068D8BCAEE5C},

    {"zeros", 0, 1, 2, 0x082F2207B4E88CC4},
    {"zeros", 0, 18, 3, 0xD6623718699554D2},
    {"zeros", 0, 19, 4, 0x616FC091E38FF0A4},
    {"zeros", 0, 1000, 119, 0xAE243832532A7A66},
    {"zeros", 0, 4077, 483, 0xE438383230227B67},
    {"zeros", 0, 4078, 483, 0xE4383732302279B4},
    {"zeros", 0, 4079, 483, 0xE4382E3230226A69},
    {"zeros", 0, 4096, 485, 0xBBA876FD16284B0E},
    {"zeros", 0, 4097, 485, 0xBBA871FD1628428F},
    {"zeros", 0, 4114, 487, 0x0769647EB602B9EA},
    {"zeros", 0, 4115, 487, 0x0769577EB602A3D3},
    {"zeros", 0, 12345, 1458, 0xB9715CBDD8C9CE25},
    {"zeros", 0, 40000, 4724, 0x2FFFB61392117DFA},
    {"zeros", 0, 65535, 7738, 0xB4435386AEB51C3B},
    {"zeros", 0, 65536, 7738, 0xB4435286AEB51A88},
};
// clang-format on

/// The line of RECORDED that this result would need, for the message of a
/// failure.
std::string recorded_line(const char* kind, std::size_t offset, std::size_t size, std::span<const std::uint8_t> stream)
{
    std::array<char, 160> line{};
    std::snprintf(line.data(), line.size(), "{\"%s\", %zu, %zu, %zu, 0x%016" PRIX64 "},", kind, offset, size,
                  stream.size(), digest(stream));
    return line.data();
}

const corpus::Sample& sample_of(const std::vector<corpus::Sample>& samples, const std::string& kind)
{
    const auto found = std::find_if(samples.begin(), samples.end(),
                                    [&kind](const corpus::Sample& sample) { return sample.kind == kind; });
    if (found == samples.end()) {
        throw std::invalid_argument("no corpus kind " + kind);
    }
    return *found;
}

const Recorded* recorded_for(const std::string& kind, std::size_t offset, std::size_t size)
{
    for (const Recorded& entry : RECORDED) {
        if (entry.kind == kind && entry.offset == offset && entry.size == size) {
            return &entry;
        }
    }
    return nullptr;
}

/// Every kind of the corpus; each is a test of its own.
constexpr std::array KINDS = {"english", "source", "x86_64", "tiles", "runs", "random", "zeros"};

class RecordedStreams : public testing::TestWithParam<const char*> {};

TEST_P(RecordedStreams, EveryInputOfTheKindCodesToTheRecordedStream)
{
    static const std::vector<corpus::Sample> samples = corpus::load_samples(corpus::source_corpus_dir());
    const corpus::Sample& sample = sample_of(samples, GetParam());

    struct Cut {
        std::size_t offset;
        std::size_t size;
    };
    std::vector<Cut> cuts;
    for (const std::size_t size : SIZES) {
        cuts.push_back({0, size});
    }
    // The kind's small input, where it is not a prefix.
    if (sample.small_offset != 0) {
        cuts.push_back({sample.small_offset, corpus::SMALL_SIZE});
    }

    for (const Cut& cut : cuts) {
        SCOPED_TRACE(sample.kind + ", " + std::to_string(cut.size) + " bytes from offset " +
                     std::to_string(cut.offset));
        const std::span input = std::span(sample.bytes).subspan(cut.offset, cut.size);
        const Bytes stream = encode(input);
        const std::string wanted = recorded_line(GetParam(), cut.offset, cut.size, stream);
        const Recorded* const recorded = recorded_for(sample.kind, cut.offset, cut.size);
        if (recorded == nullptr) {
            ADD_FAILURE() << "nothing recorded; this encoder writes " << wanted;
            continue;
        }
        EXPECT_EQ(stream.size(), recorded->stream_size) << "this encoder writes " << wanted;
        EXPECT_EQ(digest(stream), recorded->digest) << "this encoder writes " << wanted;
        EXPECT_EQ(first_difference(input, decode(stream)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RecordedStreams,
                         testing::ValuesIn(KINDS),
                         [](const testing::TestParamInfo<const char*>& kind) { return std::string(kind.param); });

TEST(RecordedStreamsOfTheCorpus, CoverEveryKind)
{
    // A kind added to the corpus must have its streams recorded too.
    for (const corpus::Sample& sample : corpus::load_samples(corpus::source_corpus_dir())) {
        EXPECT_NE(std::find(KINDS.begin(), KINDS.end(), sample.kind), KINDS.end()) << sample.kind;
    }
}

}  // namespace
}  // namespace torvik::lzss::test

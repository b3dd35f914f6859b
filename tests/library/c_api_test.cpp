// The C interface must make the same files as the C++ one and keep the
// promises its header makes a C caller: a status for every outcome, the
// size needed when the output does not fit, and never a byte written
// outside the buffer or an exception thrown out of a call.
#include "nolt_files.hpp"
#include "test_data.hpp"

#include "torvik/nolt/container.hpp"
#include "torvik/torvik.h"
#include "torvik/version.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

/// Filled in front of and behind a call's output, so that a stray write
/// shows.
constexpr std::uint8_t GUARD = 0xA5;
constexpr std::size_t GUARD_SIZE = 64;

Bytes bytes_of(const std::string& text) { return torvik::test::as_vector(text); }

Bytes frbm_file(const std::string& payload, std::uint16_t id)
{
    return torvik::test::as_vector(torvik::test::rebuildable_frbm_file(payload, id));
}

/// One call's outcome: its status, *output_size, the bytes it wrote into
/// the first `capacity` bytes of its buffer, and whether it wrote anything
/// past them.
struct Outcome {
    int status = 1;
    std::size_t output_size = 12345;
    Bytes written;
    bool wrote_past_capacity = false;
};

/// Runs `call(output, capacity, &output_size)` on a buffer of `capacity`
/// bytes with guards behind it.
template <typename Call>
Outcome run(std::size_t capacity, const Call& call)
{
    Bytes buffer(capacity + GUARD_SIZE, GUARD);
    Outcome outcome;
    outcome.status = call(buffer.data(), capacity, &outcome.output_size);
    outcome.written.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(capacity));
    for (std::size_t i = capacity; i < buffer.size(); ++i) {
        outcome.wrote_past_capacity = outcome.wrote_past_capacity || buffer[i] != GUARD;
    }
    return outcome;
}

Outcome pack(int mode, const Bytes& input, std::uint16_t id, std::size_t capacity)
{
    return run(capacity, [&](void* output, std::size_t room, std::size_t* size) {
        return torvik_pack(mode, input.data(), input.size(), id, output, room, size);
    });
}

Outcome unpack(const Bytes& input, std::uint16_t id, std::size_t capacity, torvik_expanded_sizes* sizes = nullptr)
{
    return run(capacity, [&](void* output, std::size_t room, std::size_t* size) {
        return torvik_unpack_with_sizes(input.data(), input.size(), id, output, room, size, sizes);
    });
}

struct ModeCase {
    torvik_pack_mode c_mode;
    PackMode mode;
};
constexpr ModeCase MODES[] = {
    {TORVIK_PACK_CUT, PackMode::Cut},
    {TORVIK_PACK_AUTO, PackMode::Auto},
    {TORVIK_PACK_FORCED, PackMode::Forced},
};

// Each mode gives the C++ library's file, byte for byte, and expanding it
// gives the C++ library's expansion, in a buffer of the bound's size and
// in one of exactly the size needed.
TEST(CInterface, PacksAndUnpacksAsTheCppLibraryDoes)
{
    const Bytes frbm = frbm_file("tile tile tile tile tile", 6);
    for (const ModeCase& m : MODES) {
        SCOPED_TRACE(static_cast<int>(m.c_mode));
        const Bytes expected = torvik::nolt::pack(m.mode, frbm, 6);
        for (const std::size_t capacity : {torvik_pack_bound(frbm.size()), expected.size()}) {
            const Outcome packed = pack(m.c_mode, frbm, 6, capacity);
            ASSERT_EQ(packed.status, TORVIK_OK) << torvik_error_name(packed.status);
            EXPECT_EQ(packed.output_size, expected.size());
            EXPECT_EQ(Bytes(packed.written.begin(), packed.written.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                      expected);
            EXPECT_FALSE(packed.wrote_past_capacity);
        }

        const torvik::nolt::Unpacked back = torvik::nolt::unpack(expected, 6);
        torvik_expanded_sizes sizes{};
        const Outcome unpacked = unpack(expected, 6, back.bytes.size(), &sizes);
        ASSERT_EQ(unpacked.status, TORVIK_OK) << torvik_error_name(unpacked.status);
        EXPECT_EQ(unpacked.output_size, back.bytes.size());
        EXPECT_EQ(unpacked.written, back.bytes);
        EXPECT_EQ(sizes.payload_size, back.sizes.payload_size);
        EXPECT_EQ(sizes.data_size, back.sizes.data_size);
        EXPECT_EQ(sizes.agree, 1);
    }
    // An empty input may come as a null pointer: a header alone.
    std::size_t size = 0;
    Bytes output(TORVIK_LZDT_HEADER_SIZE);
    EXPECT_EQ(torvik_pack(TORVIK_PACK_FORCED, nullptr, 0, 1, output.data(), output.size(), &size), TORVIK_OK);
    EXPECT_EQ(output, torvik::nolt::pack(PackMode::Forced, {}, 1));
}

// TORVIK_PACK_BEST beside each mode gives the C++ library's smallest file,
// byte for byte, within the bound of every file; without it the default
// file stays as it is. The input is one where the default file is larger.
TEST(CInterface, TheBestOptionMakesTheSmallestFileInEveryMode)
{
    const Bytes frbm = frbm_file("ABCxBCDEFGHIJKLMNOPQRSABCDEFGHIJKLMNOPQRS", 6);
    const torvik::lzss::EncodeOptions smallest{torvik::lzss::Parse::Smallest};
    for (const ModeCase& m : MODES) {
        SCOPED_TRACE(static_cast<int>(m.c_mode));
        const Bytes expected = torvik::nolt::pack(m.mode, frbm, 6, smallest);
        ASSERT_LT(expected.size(), torvik::nolt::pack(m.mode, frbm, 6).size());
        // Written either way round: | gives an int, which C++20 takes
        // without a warning, the option being of the modes' enum.
        for (const int mode : {m.c_mode | TORVIK_PACK_BEST, TORVIK_PACK_BEST | m.c_mode}) {
            const Outcome packed = pack(mode, frbm, 6, torvik_pack_bound(frbm.size()));
            ASSERT_EQ(packed.status, TORVIK_OK) << torvik_error_name(packed.status);
            EXPECT_EQ(Bytes(packed.written.begin(), packed.written.begin() + static_cast<std::ptrdiff_t>(packed.output_size)),
                      expected);
            EXPECT_FALSE(packed.wrote_past_capacity);
        }
        const Outcome short_by_one = pack(m.c_mode | TORVIK_PACK_BEST, frbm, 6, expected.size() - 1);
        EXPECT_EQ(short_by_one.status, TORVIK_ERROR_OUTPUT_TOO_SMALL);
        EXPECT_EQ(short_by_one.output_size, expected.size());
        EXPECT_FALSE(short_by_one.wrote_past_capacity);
    }
    // The refusals are the default's.
    EXPECT_EQ(pack(TORVIK_PACK_CUT | TORVIK_PACK_BEST, bytes_of("no FRBM file"), 0, 100).status,
              TORVIK_ERROR_NOT_FRBM_FILE);
    EXPECT_EQ(pack(TORVIK_PACK_FORCED | TORVIK_PACK_BEST, Bytes(TORVIK_MAX_PACK_INPUT_SIZE + 1), 0, 100).status,
              TORVIK_ERROR_INPUT_TOO_LARGE);
}

// One byte less than needed, or no buffer at all, gives the size needed
// and writes nothing past the capacity, however the result would run over.
TEST(CInterface, AnOutputTooSmallGivesTheSizeNeeded)
{
    const Bytes data = torvik::test::make_data(torvik::test::DataKind::Text, 5000, 3);
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, data, 0);
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        const Outcome outcome = pack(TORVIK_PACK_FORCED, data, 0, capacity);
        EXPECT_EQ(outcome.status, TORVIK_ERROR_OUTPUT_TOO_SMALL);
        EXPECT_EQ(outcome.output_size, packed.size());
        EXPECT_FALSE(outcome.wrote_past_capacity);
    }
    for (const std::size_t capacity : {std::size_t{0}, std::size_t{1}, data.size() / 2, data.size() - 1}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        torvik_expanded_sizes sizes{};
        const Outcome outcome = unpack(packed, 0, capacity, &sizes);
        EXPECT_EQ(outcome.status, TORVIK_ERROR_OUTPUT_TOO_SMALL);
        EXPECT_EQ(outcome.output_size, data.size());
        EXPECT_FALSE(outcome.wrote_past_capacity);
        EXPECT_EQ(sizes.payload_size, data.size());  // the sizes are known all the same
    }
    // No buffer at all asks for the size alone.
    std::size_t needed = 0;
    EXPECT_EQ(torvik_unpack(packed.data(), packed.size(), 0, nullptr, 0, &needed), TORVIK_ERROR_OUTPUT_TOO_SMALL);
    EXPECT_EQ(needed, data.size());
    EXPECT_EQ(torvik_pack(TORVIK_PACK_FORCED, data.data(), data.size(), 0, nullptr, 0, &needed),
              TORVIK_ERROR_OUTPUT_TOO_SMALL);
    EXPECT_EQ(needed, packed.size());
}

// Each refusal of the C++ library arrives as its own status, with a size of
// 0 and nothing written, and reading a header refuses as expansion does.
TEST(CInterface, RefusalsArriveAsTheirStatuses)
{
    const Bytes too_large(TORVIK_MAX_PACK_INPUT_SIZE + 1, 0x42);
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, frbm_file("tiles", 0), 0);
    const Bytes cut_lzbm(lzbm.begin(), lzbm.begin() + TORVIK_LZBM_HEADER_SIZE - 1);
    const Bytes plain = bytes_of("no header here, and no FRBM file either, whatever its length is");
    struct Case {
        const char* name;
        Outcome outcome;
        int expected;
    };
    const Case cases[] = {
        {"too large, forced", pack(TORVIK_PACK_FORCED, too_large, 0, 100), TORVIK_ERROR_INPUT_TOO_LARGE},
        {"too large, cut", pack(TORVIK_PACK_CUT, too_large, 0, 100), TORVIK_ERROR_INPUT_TOO_LARGE},
        {"cut, no FRBM file", pack(TORVIK_PACK_CUT, plain, 0, 1000), TORVIK_ERROR_NOT_FRBM_FILE},
        {"expanding no NOLT file", unpack(plain, 0, 1000), TORVIK_ERROR_NOT_NOLT_FILE},
        {"expanding a cut LZBM header", unpack(cut_lzbm, 0, 1000), TORVIK_ERROR_HEADER_CUT_SHORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome.status, c.expected) << torvik_error_name(c.outcome.status);
        EXPECT_EQ(c.outcome.output_size, 0U);
        EXPECT_EQ(c.outcome.written, Bytes(c.outcome.written.size(), GUARD));
        EXPECT_FALSE(c.outcome.wrote_past_capacity);
    }

    torvik_header header{};
    EXPECT_EQ(torvik_read_header(plain.data(), plain.size(), &header), TORVIK_ERROR_NOT_NOLT_FILE);
    EXPECT_EQ(torvik_read_header(cut_lzbm.data(), cut_lzbm.size(), &header), TORVIK_ERROR_HEADER_CUT_SHORT);
    EXPECT_EQ(torvik_read_header(lzbm.data(), 4, &header), TORVIK_ERROR_HEADER_CUT_SHORT);
}

// What a C caller can get wrong is refused, not trusted: null pointers
// with a size, a mode that does not exist, an output that overlaps the
// input (which expansion would read after writing it), and nowhere to put
// the size.
TEST(CInterface, InvalidArgumentsAreRefusedBeforeAnythingIsWritten)
{
    const Bytes file = torvik::nolt::pack(PackMode::Forced, bytes_of("ABCABCABCABC"), 0);
    Bytes output(100, GUARD);
    std::size_t size = 99;
    const auto refused = [&](int status) {
        const bool ok = status == TORVIK_ERROR_INVALID_ARGUMENT && size == 0 && output == Bytes(100, GUARD);
        size = 99;
        return ok;
    };
    // No mode but the three, and no bit beyond them but TORVIK_PACK_BEST's,
    // since later options may take them: a library that does not know an
    // option must not ignore it.
    for (const int mode : {3, -1, 0xFF, 0x200 | TORVIK_PACK_AUTO, 0x200 | TORVIK_PACK_BEST | TORVIK_PACK_CUT,
                           TORVIK_PACK_BEST | 3, 0x10000 | TORVIK_PACK_FORCED, std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::min() | TORVIK_PACK_AUTO, std::numeric_limits<int>::max()}) {
        EXPECT_TRUE(refused(torvik_pack(mode, file.data(), file.size(), 0, output.data(), 100, &size))) << mode;
    }
    EXPECT_TRUE(refused(torvik_pack(TORVIK_PACK_FORCED, nullptr, 1, 0, output.data(), 100, &size)));
    EXPECT_TRUE(refused(torvik_pack(TORVIK_PACK_FORCED, file.data(), file.size(), 0, nullptr, 100, &size)));
    EXPECT_TRUE(refused(torvik_unpack(nullptr, 1, 0, output.data(), 100, &size)));
    EXPECT_TRUE(refused(torvik_unpack(file.data(), file.size(), 0, nullptr, 100, &size)));
    EXPECT_EQ(torvik_pack(TORVIK_PACK_FORCED, file.data(), file.size(), 0, output.data(), 100, nullptr),
              TORVIK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(torvik_unpack(file.data(), file.size(), 0, output.data(), 100, nullptr), TORVIK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(output, Bytes(100, GUARD));

    torvik_header header{};
    EXPECT_EQ(torvik_read_header(file.data(), file.size(), nullptr), TORVIK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(torvik_read_header(nullptr, 12, &header), TORVIK_ERROR_INVALID_ARGUMENT);
}

// An output that shares a single byte with the input is refused, since
// expansion would read bytes that it has overwritten; buffers that only
// touch are apart. The input stands in the middle of one large buffer and
// the output, of 100 bytes, at offsets from it.
TEST(CInterface, AnOutputOverlappingTheInputIsRefused)
{
    const Bytes file = torvik::nolt::pack(PackMode::Forced, bytes_of("ABCABCABCABC"), 0);
    const auto file_size = static_cast<std::ptrdiff_t>(file.size());
    constexpr std::ptrdiff_t CAPACITY = 100;
    struct Case {
        const char* name;
        std::ptrdiff_t offset;  // of the output from the input
        bool overlaps;
    };
    const Case cases[] = {
        {"ending just before the input", -CAPACITY, false},
        {"ending on the input's first byte", 1 - CAPACITY, true},
        {"starting before the input", -8, true},
        {"at the input", 0, true},
        {"starting inside the input", 1, true},
        {"starting on the input's last byte", file_size - 1, true},
        {"starting just after the input", file_size, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes memory(400, GUARD);
        std::uint8_t* const input = memory.data() + 150;
        std::copy(file.begin(), file.end(), input);
        std::uint8_t* const output = input + c.offset;
        std::size_t size = 0;
        const int status = torvik_pack(TORVIK_PACK_FORCED, input, file.size(), 0, output, CAPACITY, &size);
        EXPECT_EQ(status, c.overlaps ? TORVIK_ERROR_INVALID_ARGUMENT : TORVIK_OK);
        std::copy(file.begin(), file.end(), input);
        EXPECT_EQ(torvik_unpack(input, file.size(), 0, output, CAPACITY, &size),
                  c.overlaps ? TORVIK_ERROR_INVALID_ARGUMENT : TORVIK_OK);
        if (!c.overlaps) {
            EXPECT_EQ(Bytes(output, output + 12), bytes_of("ABCABCABCABC"));
        }
    }
}

// A size near SIZE_MAX says that a buffer runs on to the top of the
// address space: whether it meets the other buffer then follows from where
// the two start, and from nothing else. Buffers are never read or written
// beyond what the call needs, so the sizes may be claimed.
TEST(CInterface, SizesNearTheTopOfTheAddressSpaceAreJudgedByWhereTheBuffersStart)
{
    const Bytes data = bytes_of("ABCABCABCABC");
    const Bytes file = torvik::nolt::pack(PackMode::Forced, data, 0);
    constexpr std::size_t HUGE_SIZE = std::numeric_limits<std::size_t>::max();
    struct Case {
        const char* name;
        bool input_first;  // the input lies below the output
        bool input_huge;   // the input's size is HUGE_SIZE, not its own
        bool output_huge;  // the output's capacity is HUGE_SIZE, not 100
        bool overlaps;
    };
    const Case cases[] = {
        {"an output below the input, reaching over it", false, false, true, true},
        {"an output above the input, reaching on from there", true, false, true, false},
        {"an input below the output, reaching over it", true, true, false, true},
        {"both reaching on", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes memory(400, GUARD);
        std::uint8_t* const low = memory.data() + 50;
        std::uint8_t* const high = memory.data() + 250;
        std::uint8_t* const input = c.input_first ? low : high;
        std::uint8_t* const output = c.input_first ? high : low;
        const std::size_t input_size = c.input_huge ? HUGE_SIZE : file.size();
        const std::size_t capacity = c.output_huge ? HUGE_SIZE : 100;
        std::copy(file.begin(), file.end(), input);
        std::size_t size = 0;
        EXPECT_EQ(torvik_pack(TORVIK_PACK_FORCED, input, input_size, 0, output, capacity, &size),
                  c.overlaps ? TORVIK_ERROR_INVALID_ARGUMENT : TORVIK_OK);
        EXPECT_EQ(torvik_unpack(input, input_size, 0, output, capacity, &size),
                  c.overlaps ? TORVIK_ERROR_INVALID_ARGUMENT : TORVIK_OK);
        if (!c.overlaps) {
            EXPECT_EQ(Bytes(output, output + static_cast<std::ptrdiff_t>(size)), data);
        }
    }
}

// An expansion says whether the stream gave the size that the header
// records, as the tool's warning does, and the header can be read without
// expanding anything.
TEST(CInterface, TellsTheSizesAndReadsTheHeader)
{
    const Bytes data = bytes_of("ABCABCABCABC");
    const Bytes lzdt = torvik::nolt::pack(PackMode::Forced, data, 0x0102);
    torvik_expanded_sizes sizes{};
    const Outcome cut = unpack(Bytes(lzdt.begin(), lzdt.end() - 1), 0, 100, &sizes);
    EXPECT_EQ(cut.status, TORVIK_OK);
    EXPECT_EQ(cut.output_size, 3U);  // the three literals before the reference cut off
    EXPECT_EQ(sizes.payload_size, 3U);
    EXPECT_EQ(sizes.data_size, 12);
    EXPECT_EQ(sizes.agree, 0);

    torvik_header header{};
    ASSERT_EQ(torvik_read_header(lzdt.data(), TORVIK_LZDT_HEADER_SIZE, &header), TORVIK_OK);
    EXPECT_EQ(header.form, TORVIK_FORM_LZDT);
    EXPECT_EQ(header.file_id, 0x0102);
    EXPECT_EQ(header.paragraphs, 2);
    EXPECT_EQ(header.data_size, 12);

    const Bytes frbm = frbm_file("tile tile tile tile tile", 7);
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, frbm, 9);
    ASSERT_EQ(torvik_read_header(lzbm.data(), lzbm.size(), &header), TORVIK_OK);
    EXPECT_EQ(header.form, TORVIK_FORM_LZBM);
    EXPECT_EQ(header.file_id, 9);
    EXPECT_EQ(header.paragraphs, (lzbm.size() + 15) / 16);
    EXPECT_EQ(header.data_size, frbm.size() - 48);
}

// The bound of an expansion, from the header and the length alone, is
// reached by a file whose stream is longest references alone, in both
// forms, and is never passed; an input that is no NOLT file has none.
TEST(CInterface, UnpackBoundIsReachedAndNeverPassed)
{
    const Bytes lzbm = torvik::nolt::pack(PackMode::Auto, frbm_file("tiles", 4), 4);
    const Bytes lzdt = torvik::nolt::pack(PackMode::Forced, bytes_of("tiles"), 4);
    const Bytes headers[] = {Bytes(lzdt.begin(), lzdt.begin() + TORVIK_LZDT_HEADER_SIZE),
                             Bytes(lzbm.begin(), lzbm.begin() + TORVIK_LZBM_HEADER_SIZE)};
    for (const Bytes& header : headers) {
        for (const std::size_t groups : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
            // Each group a flag byte of references and eight longest
            // references; the file cut anywhere in its last group.
            Bytes file = header;
            for (std::size_t group = 0; group < groups; ++group) {
                file.push_back(0x00);
                for (int item = 0; item < 8; ++item) {
                    file.push_back(0x00);
                    file.push_back(0x0F);
                }
            }
            for (std::size_t cut = 0; cut <= (groups == 0 ? 0 : 16); ++cut) {
                const Bytes cut_file(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut));
                SCOPED_TRACE(std::to_string(header.size()) + "-byte header, " + std::to_string(cut_file.size()) +
                             " bytes");
                std::size_t bound = 0;
                ASSERT_EQ(torvik_unpack_bound(cut_file.data(), cut_file.size(), &bound), TORVIK_OK);
                const torvik::nolt::Unpacked unpacked = torvik::nolt::unpack(cut_file, 4);
                EXPECT_LE(unpacked.bytes.size(), bound);
                if (cut % 2 == 0) {  // no reference cut in half
                    EXPECT_EQ(unpacked.bytes.size(), bound);
                }
                const Outcome outcome = unpack(cut_file, 4, bound);
                EXPECT_EQ(outcome.status, TORVIK_OK);
                EXPECT_FALSE(outcome.wrote_past_capacity);
            }
        }
    }
    // Ordinary files expand to far less than their bound.
    const Bytes data = torvik::test::make_data(torvik::test::DataKind::Text, 5000, 9);
    const Bytes packed = torvik::nolt::pack(PackMode::Forced, data, 0);
    std::size_t bound = 0;
    ASSERT_EQ(torvik_unpack_bound(packed.data(), packed.size(), &bound), TORVIK_OK);
    EXPECT_GE(bound, data.size());

    const Bytes plain = bytes_of("no header here");
    struct Refusal {
        const std::uint8_t* input;
        std::size_t input_size;
        int status;
    };
    const Refusal refusals[] = {
        {plain.data(), plain.size(), TORVIK_ERROR_NOT_NOLT_FILE},
        {lzbm.data(), TORVIK_LZBM_HEADER_SIZE - 1, TORVIK_ERROR_HEADER_CUT_SHORT},
        {nullptr, 12, TORVIK_ERROR_INVALID_ARGUMENT},
    };
    for (const Refusal& refusal : refusals) {
        bound = 99;
        EXPECT_EQ(torvik_unpack_bound(refusal.input, refusal.input_size, &bound), refusal.status);
        EXPECT_EQ(bound, 0U);
    }
    EXPECT_EQ(torvik_unpack_bound(lzdt.data(), lzdt.size(), nullptr), TORVIK_ERROR_INVALID_ARGUMENT);
}

// The bound is the C++ one within the size limit, and 0 beyond it, where
// the sum could otherwise wrap around a small size_t.
TEST(CInterface, PackBoundIsTheCppBoundWithinTheLimit)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{9},
                                   std::size_t{TORVIK_MAX_PACK_INPUT_SIZE}}) {
        EXPECT_EQ(torvik_pack_bound(size), torvik::nolt::max_packed_size(size)) << size;
    }
    EXPECT_EQ(torvik_pack_bound(TORVIK_MAX_PACK_INPUT_SIZE + 1), 0U);
    EXPECT_EQ(torvik_pack_bound(std::numeric_limits<std::size_t>::max()), 0U);
}

// Every status has its own name, the one it is spelt with in the header;
// the version is the library's own.
TEST(CInterface, NamesEveryStatusAndTheVersion)
{
    const std::pair<int, std::string_view> names[] = {
        {TORVIK_OK, "TORVIK_OK"},
        {TORVIK_ERROR_INPUT_TOO_LARGE, "TORVIK_ERROR_INPUT_TOO_LARGE"},
        {TORVIK_ERROR_NOT_FRBM_FILE, "TORVIK_ERROR_NOT_FRBM_FILE"},
        {TORVIK_ERROR_NOT_NOLT_FILE, "TORVIK_ERROR_NOT_NOLT_FILE"},
        {TORVIK_ERROR_OUTPUT_TOO_SMALL, "TORVIK_ERROR_OUTPUT_TOO_SMALL"},
        {TORVIK_ERROR_OUT_OF_MEMORY, "TORVIK_ERROR_OUT_OF_MEMORY"},
        {TORVIK_ERROR_INVALID_ARGUMENT, "TORVIK_ERROR_INVALID_ARGUMENT"},
        {TORVIK_ERROR_HEADER_CUT_SHORT, "TORVIK_ERROR_HEADER_CUT_SHORT"},
        {TORVIK_ERROR_INTERNAL, "TORVIK_ERROR_INTERNAL"},
    };
    for (const auto& [status, name] : names) {
        EXPECT_EQ(torvik_error_name(status), name);
    }
    EXPECT_EQ(std::string_view(torvik_error_name(1)), "unknown status");
    EXPECT_EQ(std::string_view(torvik_error_name(-9)), "unknown status");
    EXPECT_EQ(std::string_view(torvik_version()), TORVIK_VERSION_STRING);
    EXPECT_EQ(torvik_version_number(), TORVIK_VERSION_NUMBER);
    EXPECT_EQ(std::to_string(torvik_version_number() / 10000) + "." + std::to_string(torvik_version_number() / 100 % 100) +
                  "." + std::to_string(torvik_version_number() % 100),
              torvik_version());
}

}  // namespace

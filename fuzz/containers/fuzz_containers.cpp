// Arbitrary files through the container layer in every mode, as the tool
// runs it: on real (temporary) files. A refusal must come before any output;
// an accepted file must give a NOLT file whose fields agree with its token
// stream, and an expansion exactly the rebuilt header and the decoded stream.
#include "files.hpp"
#include "torvik/lzss/decoder.hpp"
#include "torvik/nolt/container.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using torvik::nolt::Mode;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::FILE* file_holding(std::span<const std::uint8_t> bytes)
{
    std::FILE* file = std::tmpfile();
    check(file != nullptr);
    check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::rewind(file);
    return file;
}

std::vector<std::uint8_t> contents(std::FILE* file)
{
    std::vector<std::uint8_t> bytes;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

std::vector<std::uint8_t> tail(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset >= bytes.size() ? std::vector<std::uint8_t>{}
                                  : std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                                              bytes.end());
}

void run_mode(Mode mode, std::span<const std::uint8_t> data)
{
    constexpr std::uint16_t ID = 0x1234;
    torvik::app::InputFile input;
    input.adopt(file_holding(data));
    std::FILE* const out = std::tmpfile();
    check(out != nullptr);
    torvik::app::OutputFile output;
    output.adopt(out);

    try {
        if (mode == Mode::Expand) {
            const std::uint16_t data_size = torvik::nolt::unpack_file(input, output, ID);
            std::fflush(out);
            const torvik::nolt::UnpackPlan plan = torvik::nolt::plan_unpack(data.first(std::min<std::size_t>(data.size(), 52)));
            check(plan.data_size == data_size);
            std::vector<std::uint8_t> expected = torvik::nolt::unpack_header(plan, ID);
            const std::vector<std::uint8_t> body = torvik::lzss::decode(tail(data, plan.stream_offset));
            expected.insert(expected.end(), body.begin(), body.end());
            check(contents(out) == expected);
        } else {
            torvik::lzss::EncodeObserver quiet;
            torvik::nolt::pack_file(mode, input, output, ID, quiet);
            std::fflush(out);
            check(data.size() <= torvik::nolt::MAX_PACK_INPUT_SIZE);
            const std::vector<std::uint8_t> packed = contents(out);
            const torvik::nolt::UnpackPlan plan = torvik::nolt::plan_unpack(packed);
            check(torvik::nolt::read_u16(packed, 4) == (packed.size() + 15) / 16);
            check(torvik::nolt::read_u16(packed, 6) == ID);
            const std::vector<std::uint8_t> payload = torvik::lzss::decode(tail(packed, plan.stream_offset));
            const std::size_t offset = data.size() - payload.size();
            check(offset == 0 || (offset == 48 && mode != Mode::Forced));
            check(payload == tail(data, offset));
            check(plan.data_size == (payload.size() & 0xFFFF));
        }
    } catch (const torvik::nolt::Error&) {
        // Refused before writing: nothing may have reached the output.
        std::fflush(out);
        check(contents(out).empty());
    }
    check(!input.read_failed());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A little beyond the size limit, so that the refusal is reached too.
    if (size > torvik::nolt::MAX_PACK_INPUT_SIZE + 64) {
        return -1;
    }
    const std::span<const std::uint8_t> bytes(data, size);
    for (const Mode mode : {Mode::Cut, Mode::Auto, Mode::Forced, Mode::Expand}) {
        run_mode(mode, bytes);
    }
    return 0;
}

// Arbitrary files through the container layer in every mode, as the tool
// runs it: on real (temporary) files. The expectations are worked out here
// from the file layouts, not from the library's own helpers:
//   - a refusal comes for exactly the inputs that the rules refuse, and
//     before any output;
//   - every header field of a NOLT file agrees with the input and with the
//     file's own length;
//   - expanding it again gives back the payload, behind a rebuilt FRBM
//     header for the LZBM form;
//   - expanding any file that reads as a NOLT file writes the header that
//     its fields call for, and reports the sizes it wrote.
#include "files.hpp"
#include "nolt_files.hpp"
#include "torvik/nolt/container.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using torvik::nolt::ErrorKind;
using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t ID = 0x1234;
constexpr std::size_t FRBM_HEADER = 48;
constexpr std::size_t LZDT_HEADER = 12;
constexpr std::size_t LZBM_HEADER = 52;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

unsigned u16_at(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes[offset] | (unsigned{bytes[offset + 1]} << 8);
}

bool tag_at(std::span<const std::uint8_t> bytes, std::size_t offset, char first, char second)
{
    return bytes[offset] == static_cast<std::uint8_t>(first) && bytes[offset + 1] == static_cast<std::uint8_t>(second);
}

/// A folder of this process's own for the two files of every run, removed
/// when the process ends.
class WorkFolder {
public:
    WorkFolder()
    {
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path() /
                ("torvik-fuzz-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
        check(std::filesystem::create_directory(path_));
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& work_folder()
{
    static const WorkFolder folder;
    return folder.path();
}

void write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    check(static_cast<bool>(stream));
}

Bytes read_whole(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    check(static_cast<bool>(stream));
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

/// One run of pack_file (a mode) or unpack_file (no mode) on temporary
/// files: what it wrote, its sizes for an expansion, or its refusal.
struct Run {
    Bytes output;
    std::optional<ErrorKind> refusal;
    torvik::nolt::ExpandedSizes sizes;
};

Run run(std::optional<PackMode> mode, std::span<const std::uint8_t> data)
{
    const std::filesystem::path input_path = work_folder() / "in.bin";
    const std::filesystem::path output_path = work_folder() / "out.bin";
    write_whole(input_path, data);
    // A fresh output each time: a refused run leaves one as it finds it.
    std::filesystem::remove(output_path);

    Run result;
    {
        torvik::app::InputFile input(input_path);
        torvik::app::OutputFile output(output_path, input);
        try {
            if (mode) {
                torvik::lzss::EncodeObserver quiet;
                torvik::nolt::pack_file(*mode, input, output, ID, quiet);
            } else {
                result.sizes = torvik::nolt::unpack_file(input, output, ID);
            }
            output.finish();
            output.keep();
        } catch (const torvik::nolt::Error& refusal) {
            result.refusal = refusal.kind();
        }
    }
    // A refused run removes the output that it made.
    check(std::filesystem::exists(output_path) == !result.refusal);
    if (!result.refusal) {
        result.output = read_whole(output_path);
    }
    return result;
}

bool is_frbm(std::span<const std::uint8_t> data)
{
    return data.size() >= FRBM_HEADER && tag_at(data, 2, 'B', 'M');
}

/// The FRBM header that expanding an LZBM file with `descriptor` and
/// `data_size` writes.
Bytes rebuilt_frbm_header(std::span<const std::uint8_t> descriptor, unsigned data_size)
{
    const auto paragraphs = static_cast<unsigned>((FRBM_HEADER + data_size + 15) / 16);
    return torvik::test::as_vector(torvik::test::frbm_header(paragraphs, ID, torvik::test::as_string(descriptor)));
}

void check_compression(PackMode mode, std::span<const std::uint8_t> data)
{
    const Run packed = run(mode, data);
    const bool frbm = mode != PackMode::Forced && is_frbm(data);
    if (data.size() > torvik::nolt::MAX_PACK_INPUT_SIZE) {
        check(packed.refusal == ErrorKind::InputTooLarge && packed.output.empty());
        return;
    }
    if (mode == PackMode::Cut && !frbm) {
        check(packed.refusal == ErrorKind::NotFrbmFile && packed.output.empty());
        return;
    }
    check(!packed.refusal);

    const bool lzbm = frbm && mode == PackMode::Auto;
    const std::span<const std::uint8_t> payload = frbm ? data.subspan(FRBM_HEADER) : data;
    const Bytes& file = packed.output;
    check(file.size() >= (lzbm ? LZBM_HEADER : LZDT_HEADER));
    check(tag_at(file, 0, 'F', 'R') && tag_at(file, 2, 'L', 'Z'));
    check(u16_at(file, 4) == (file.size() + 15) / 16);
    check(u16_at(file, 6) == ID);
    check(lzbm ? tag_at(file, 8, 'B', 'M') : tag_at(file, 8, 'D', 'T'));
    check(u16_at(file, 10) == (payload.size() & 0xFFFF));
    if (lzbm) {
        check(std::equal(data.begin() + 8, data.begin() + FRBM_HEADER, file.begin() + LZDT_HEADER));
    }
    // Nothing costs more than a literal, and a flag byte per eight.
    const std::size_t stream_size = file.size() - (lzbm ? LZBM_HEADER : LZDT_HEADER);
    check(stream_size <= payload.size() + (payload.size() + 7) / 8);

    const Run expanded = run(std::nullopt, file);
    check(!expanded.refusal && expanded.sizes.agree() && expanded.sizes.payload_size == payload.size());
    Bytes expected = lzbm ? rebuilt_frbm_header(data.subspan(8, FRBM_HEADER - 8), u16_at(file, 10)) : Bytes{};
    expected.insert(expected.end(), payload.begin(), payload.end());
    check(expanded.output == expected);
}

void check_expansion(std::span<const std::uint8_t> data)
{
    const Run expanded = run(std::nullopt, data);
    const bool nolt = data.size() >= 4 && tag_at(data, 0, 'F', 'R') && tag_at(data, 2, 'L', 'Z');
    const bool lzbm = nolt && data.size() >= 10 && tag_at(data, 8, 'B', 'M');
    if (!nolt) {
        check(expanded.refusal == ErrorKind::NotNoltFile && expanded.output.empty());
        return;
    }
    if (data.size() < (lzbm ? LZBM_HEADER : LZDT_HEADER)) {
        check(expanded.refusal == ErrorKind::HeaderCutShort && expanded.output.empty());
        return;
    }
    check(!expanded.refusal);
    const unsigned data_size = u16_at(data, 10);
    check(expanded.sizes.data_size == data_size);
    const std::size_t header_size = lzbm ? FRBM_HEADER : 0;
    check(expanded.output.size() == header_size + expanded.sizes.payload_size);
    if (lzbm) {
        const Bytes header = rebuilt_frbm_header(data.subspan(LZDT_HEADER, FRBM_HEADER - 8), data_size);
        check(std::equal(header.begin(), header.end(), expanded.output.begin()));
    }
    // A reference of two bytes gives at most 18: no stream expands further.
    const std::size_t stream_size = data.size() - (lzbm ? LZBM_HEADER : LZDT_HEADER);
    check(expanded.sizes.payload_size <= 9 * std::uint64_t{stream_size});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A little beyond the size limit, so that the refusal is reached too.
    if (size > torvik::nolt::MAX_PACK_INPUT_SIZE + 64) {
        return -1;
    }
    const std::span<const std::uint8_t> bytes(data, size);
    for (const PackMode mode : {PackMode::Cut, PackMode::Auto, PackMode::Forced}) {
        check_compression(mode, bytes);
    }
    check_expansion(bytes);
    return 0;
}

// Arbitrary files through the tool's files layer, as the tool runs it: real
// (temporary) files, read by InputFile and written by OutputFile, in every
// mode and in expansion. What the containers make of any input is the
// in-memory target's concern (fuzz/containers); here the files must carry
// it unchanged:
//   - a run writes to its output file exactly the bytes that the
//     in-memory operation returns for the input file's bytes;
//   - a refused run leaves an existing output file as it was, and makes
//     none where there was none.
// Each run costs two real files, so this target runs far fewer inputs a
// second than the in-memory one.
#include "files.hpp"
#include "torvik/nolt/container.hpp"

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

using torvik::nolt::PackMode;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t ID = 0x1234;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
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

/// What a run in memory gives: the file it makes, or nothing if refused.
std::optional<Bytes> in_memory(std::optional<PackMode> mode, std::span<const std::uint8_t> data)
{
    try {
        return mode ? torvik::nolt::pack(*mode, data, ID) : torvik::nolt::unpack(data, ID).bytes;
    } catch (const torvik::nolt::Error&) {
        return std::nullopt;
    }
}

/// One run of pack_file (a mode) or unpack_file (no mode) from a file of
/// `data` to an output file that held something before, or to none.
void check_run(std::optional<PackMode> mode, std::span<const std::uint8_t> data, bool existing)
{
    const std::filesystem::path input_path = work_folder() / "in.bin";
    const std::filesystem::path output_path = work_folder() / "out.bin";
    write_whole(input_path, data);
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    std::filesystem::remove(output_path);
    if (existing) {
        write_whole(output_path, earlier);
    }

    bool refused = false;
    {
        torvik::app::InputFile input(input_path);
        torvik::app::OutputFile output(output_path, input);
        try {
            if (mode) {
                torvik::nolt::pack_file(*mode, input, output, ID);
            } else {
                torvik::nolt::unpack_file(input, output, ID);
            }
            output.finish();
            output.keep();
        } catch (const torvik::nolt::Error&) {
            refused = true;
        }
    }
    const std::optional<Bytes> expected = in_memory(mode, data);
    check(refused == !expected.has_value());
    if (expected || existing) {
        check(read_whole(output_path) == (expected ? *expected : earlier));
    } else {
        check(!std::filesystem::exists(output_path));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A little beyond the size limit, so that the refusal is reached too.
    if (size > torvik::nolt::MAX_PACK_INPUT_SIZE + 64) {
        return -1;
    }
    const std::span<const std::uint8_t> bytes(data, size);
    // An existing output for every other operation, and from one input to
    // the next the others.
    static unsigned turn = 0;
    ++turn;
    unsigned operation = 0;
    for (const PackMode mode : torvik::nolt::PACK_MODES) {
        check_run(mode, bytes, (turn + operation++) % 2 == 0);
    }
    check_run(std::nullopt, bytes, (turn + operation) % 2 == 0);
    return 0;
}

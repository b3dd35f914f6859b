// Writes the files that the page's tests choose and drop: the corpus, FRBM
// files made from it, NOLT files in both forms, and the files at the edges
// of every rule (the size limit, a header cut short, a size that disagrees),
// each named by what it is:
//
//   make_inputs FOLDER
//
// The page's results for them are compared with the native tool's on the
// same files, so these need not be right answers themselves: they need to
// reach every path. The FRBM and NOLT headers of the odd cases are built
// field by field (tests/shared), apart from the library under test.
#include "corpus.hpp"
#include "nolt_files.hpp"
#include "test_data.hpp"
#include "torvik/nolt/container.hpp"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace torvik;
using test::ByteString;

class Folder {
public:
    explicit Folder(std::filesystem::path path) : path_(std::move(path)) { std::filesystem::create_directories(path_); }

    void write(const std::string& name, const ByteString& bytes) const
    {
        std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            throw std::runtime_error("cannot write " + (path_ / name).string());
        }
    }

private:
    std::filesystem::path path_;
};

ByteString data_of(test::DataKind kind, std::size_t size, std::uint32_t seed)
{
    return test::as_string(test::make_data(kind, size, seed));
}

ByteString packed(nolt::PackMode mode, const ByteString& input, std::uint16_t id)
{
    return test::as_string(nolt::pack(mode, test::as_vector(input), id));
}

/// The paragraphs of a whole file of `size` bytes, as a header records them.
unsigned paragraphs_of(std::size_t size)
{
    return static_cast<unsigned>((size + 15) / 16) & 0xFFFF;
}

void write_corpus(const Folder& folder)
{
    for (const corpus::Input& input : corpus::load_corpus(corpus::source_corpus_dir())) {
        const std::string name = input.kind + "-" + std::to_string(input.bytes.size() / 1024) + "KiB";
        const ByteString bytes = test::as_string(input.bytes);
        folder.write(name + ".bin", bytes);
        // Made by the library from every input: an LZDT file of each, and
        // from the small ones an FRBM file and the LZBM file made of that.
        folder.write(name + ".nlt", packed(nolt::PackMode::Forced, bytes, 9));
        if (input.bytes.size() == corpus::SMALL_SIZE) {
            const ByteString frbm = test::rebuildable_frbm_file(bytes, 3);
            folder.write(name + ".frb", frbm);
            folder.write(name + "-frbm.nlt", packed(nolt::PackMode::Auto, frbm, 21));
        }
    }
}

void write_edges(const Folder& folder)
{
    constexpr std::size_t LIMIT = nolt::MAX_PACK_INPUT_SIZE;
    constexpr std::size_t FRBM_HEADER = 48;
    const ByteString text = data_of(test::DataKind::Text, 3000, 5);

    // The size limit, for data and for FRBM files.
    folder.write("empty.bin", ByteString());
    folder.write("too-large.bin", data_of(test::DataKind::Mixed, LIMIT + 1, 1));
    folder.write("largest.frb", test::rebuildable_frbm_file(data_of(test::DataKind::Text, LIMIT - FRBM_HEADER, 2), 4));
    folder.write("too-large.frb",
                 test::rebuildable_frbm_file(data_of(test::DataKind::Text, LIMIT - FRBM_HEADER + 1, 3), 4));
    // FRBM files that are one only in part.
    folder.write("header-only.frb", test::rebuildable_frbm_file(ByteString(), 6));
    folder.write("short-frbm.bin", test::rebuildable_frbm_file(ByteString(), 6).substr(0, FRBM_HEADER - 1));
    folder.write("bm-only.bin", "XXBM" + text);

    // NOLT files that are one only in part: "FR" "LZ" and too short for
    // their header, in both forms.
    const ByteString lzbm = packed(nolt::PackMode::Auto, test::rebuildable_frbm_file(text, 8), 8);
    folder.write("cut-short.nlt", test::lzdt_header(1, 2, 3).substr(0, 10));
    folder.write("cut-short-lzbm.nlt", lzbm.substr(0, 30));
    folder.write("not-nolt.bin", "FRDT" + text);

    // NOLT files whose stream and header disagree: a size recorded wrong,
    // a stream cut short (its paragraphs then disagree too), paragraphs
    // recorded wrong over a sound stream, and a stream that gives nothing.
    const ByteString stream = test::as_string(test::literal_stream(test::as_vector(text)));
    const std::size_t lzdt_size = 12 + stream.size();
    folder.write("size-mismatch.nlt", test::lzdt_header(paragraphs_of(lzdt_size), 5, 2999) + stream);
    folder.write("cut-stream.nlt", lzbm.substr(0, lzbm.size() / 2));
    folder.write("paragraphs.nlt", test::lzdt_header(paragraphs_of(lzdt_size) + 1, 5, 3000) + stream);
    folder.write("header-only.nlt", test::lzdt_header(1, 0, 0));
    folder.write("header-only-lzbm.nlt", test::lzbm_header(4, 7, 0, test::sample_descriptor()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_inputs FOLDER\n";
        return 2;
    }
    try {
        const Folder folder{std::filesystem::path(argv[1])};
        write_corpus(folder);
        write_edges(folder);
    } catch (const std::exception& failure) {
        std::cerr << "make_inputs: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}

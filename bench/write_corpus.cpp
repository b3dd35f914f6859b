// Writes every input of the corpus to a folder, one file each, named as
// the benchmark names them with '/' turned into '-' ("english-64KiB.bin"),
// so that programs outside the benchmark can be run on the same bytes:
// bench/whole_process.py times the tool and gzip on them as processes.
// Files named after the folder join the corpus as the benchmark takes them
// ("GPL-3-64KiB.bin").
//
//     torvik_write_corpus FOLDER [FILE...]
#include "corpus.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: torvik_write_corpus FOLDER [FILE...]\n");
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        std::vector<torvik::corpus::Input> inputs = torvik::corpus::load_corpus(torvik::corpus::source_corpus_dir());
        for (int i = 2; i < argc; ++i) {
            for (torvik::corpus::Input& input : torvik::corpus::inputs_of(torvik::corpus::sample_of_file(argv[i]))) {
                inputs.push_back(std::move(input));
            }
        }
        for (const torvik::corpus::Input& input : inputs) {
            std::string name = input.name();
            std::replace(name.begin(), name.end(), '/', '-');
            std::ofstream file(folder / (name + ".bin"), std::ios::binary);
            file.write(reinterpret_cast<const char*>(input.bytes.data()),
                       static_cast<std::streamsize>(input.bytes.size()));
            if (!file.flush()) {
                std::fprintf(stderr, "torvik_write_corpus: cannot write %s\n", name.c_str());
                return 1;
            }
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "torvik_write_corpus: %s\n", failure.what());
        return 1;
    }
    return 0;
}

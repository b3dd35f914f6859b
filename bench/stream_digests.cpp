// Prints, for each of many generated inputs, what the encoder makes of it:
// the stream's size and digest, the progress counts, the final sizes and
// the sizes of the sink's writes. Built once against each of two encoders
// (bench/compare_streams.sh does that), the two outputs must be the same
// line for line: speed work may change how fast the encoder is, never a
// byte of what it writes or reports.
//
//     torvik_stream_digests FIRST COUNT [FILE...]
//
// Case n is the same input on every machine: its kind is n modulo 13, and
// every other case takes a size from a fixed list (around the first fill,
// the window's edges and the largest NOLT input), the rest a random one up
// to 70,000 bytes. The source hands the input over in chunks of random
// sizes. Files named on the command line give the kind "piece of a file".
// Only the public interface is used, so that any build of the codec, old or
// new, can be measured. Built with STREAM_DIGESTS_SMALLEST, for builds that
// have Parse::Smallest, each input gets a second line: the same for the
// smallest stream, its source cut into the same chunks.
#include "splitmix.hpp"
#include "torvik/lzss/encoder.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using torvik::bench::Random;

/// FNV-1a over 64-bit values.
class Digest {
public:
    void add(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3U;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325U;
};

/// Hands the data over in chunks: whole buffers, single bytes, small
/// pieces, or sizes at random, by `mode`.
class ChunkedSource final : public torvik::lzss::ByteSource {
public:
    ChunkedSource(const Bytes& data, std::uint64_t seed, std::size_t mode) : data_(data), random_(seed), mode_(mode) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        std::size_t wanted = buffer.size();
        if (mode_ == 1) {
            wanted = 1;
        } else if (mode_ == 2) {
            wanted = 1 + random_.below(40);
        } else if (mode_ == 3 && random_.below(3) != 0) {
            wanted = 1 + random_.below(buffer.size());
        }
        const std::size_t count = std::min({wanted, buffer.size(), data_.size() - at_});
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer.begin());
        at_ += count;
        return count;
    }

private:
    const Bytes& data_;
    Random random_;
    std::size_t mode_;
    std::size_t at_ = 0;
};

class RecordingSink final : public torvik::lzss::ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override
    {
        for (const std::uint8_t byte : bytes) {
            stream.add(byte);
        }
        size += bytes.size();
        writes.add(bytes.size());
        ++write_count;
    }

    Digest stream;          // every byte written
    std::size_t size = 0;   // bytes written
    Digest writes;          // the size of each write, in order
    std::size_t write_count = 0;
};

class RecordingObserver final : public torvik::lzss::EncodeObserver {
public:
    void progress(std::uint64_t bytes_in) override
    {
        counts.add(bytes_in);
        ++count;
    }
    void finished(const torvik::lzss::EncodeStats& stats) override
    {
        final_stats = stats;
        ++finished_count;
    }

    Digest counts;
    std::size_t count = 0;
    torvik::lzss::EncodeStats final_stats;
    int finished_count = 0;
};

constexpr int KINDS = 13;

/// One line for run `n` of data of kind `kind`: the stream, the progress
/// counts, the final sizes and the sink's writes.
void print_run(std::uint64_t n, const char* parse, int kind, std::size_t size, const RecordingSink& sink,
               const RecordingObserver& observer, const torvik::lzss::EncodeStats& stats)
{
    std::printf("%" PRIu64 " %s %d in %zu out %zu stream %016" PRIx64 " progress %zu %016" PRIx64
                " finished %d %" PRIu64 " %" PRIu64 " returned %" PRIu64 " %" PRIu64 " writes %zu %016" PRIx64 "\n",
                n, parse, kind, size, sink.size, sink.stream.value(), observer.count, observer.counts.value(),
                observer.finished_count, observer.final_stats.bytes_in, observer.final_stats.code_bytes_out,
                stats.bytes_in, stats.code_bytes_out, sink.write_count, sink.writes.value());
}

/// `size` bytes of data of kind `kind`, from `random`.
void make_data(Bytes& data, std::size_t size, int kind, Random& random, const std::vector<Bytes>& files)
{
    data.clear();
    const auto push = [&](std::uint8_t byte) {
        if (data.size() < size) {
            data.push_back(byte);
        }
    };
    switch (kind) {
    case 0:  // zeros
        data.assign(size, 0);
        break;
    case 1:  // random bytes
        while (data.size() < size) {
            push(random.byte());
        }
        break;
    case 2: {  // two to five letters: deep trees, many ties
        const std::size_t letters = 2 + random.below(4);
        while (data.size() < size) {
            push(static_cast<std::uint8_t>('a' + random.below(letters)));
        }
        break;
    }
    case 3: {  // words
        static constexpr std::array<const char*, 16> WORDS{"the ", "of ", "and ", "a ",    "to ",  "in ",   "is ", "you ",
                                                           "that ", "it ", "was ", "for ", "on ", "with ", ".\n", ", "};
        while (data.size() < size) {
            for (const char* letter = WORDS[random.below(WORDS.size())]; *letter != '\0'; ++letter) {
                push(static_cast<std::uint8_t>(*letter));
            }
        }
        break;
    }
    case 4:  // runs of zeros, 0xFF and other bytes, short and long
        while (data.size() < size) {
            const std::uint8_t value = random.below(3) == 0 ? 0 : (random.below(2) != 0 ? 0xFF : random.byte());
            const std::size_t length = 1 + random.below(random.below(4) == 0 ? 3000 : 40);
            for (std::size_t k = 0; k < length; ++k) {
                push(value);
            }
        }
        break;
    case 5: {  // a short period, now and then changed
        Bytes period(1 + random.below(40));
        for (std::uint8_t& byte : period) {
            byte = random.byte();
        }
        for (std::size_t i = 0; i < size; ++i) {
            push(random.below(100) == 0 ? random.byte() : period[i % period.size()]);
        }
        break;
    }
    case 6: {  // 32-byte tiles from a small set, some touched
        std::vector<Bytes> tiles(12, Bytes(32));
        for (Bytes& tile : tiles) {
            const std::uint8_t a = random.byte();
            const std::uint8_t b = random.byte();
            for (std::size_t k = 0; k < tile.size(); ++k) {
                tile[k] = random.below(4) != 0 ? ((k & 4) != 0 ? a : b) : random.byte();
            }
        }
        while (data.size() < size) {
            Bytes tile = tiles[random.below(tiles.size())];
            if (random.below(3) == 0) {
                tile[random.below(tile.size())] ^= static_cast<std::uint8_t>(1 + random.below(255));
            }
            for (const std::uint8_t byte : tile) {
                push(byte);
            }
        }
        break;
    }
    case 7:  // a piece of one of the files, from anywhere in it
        if (files.empty()) {
            data.assign(size, 1);
        } else {
            const Bytes& file = files[random.below(files.size())];
            const std::size_t from = file.size() > size ? random.below(file.size() - size) : 0;
            for (std::size_t i = 0; i < size; ++i) {
                push(file[(from + i) % file.size()]);
            }
        }
        break;
    case 8: {  // pieces of the kinds above, one after another
        Bytes piece;
        while (data.size() < size) {
            const std::size_t length = std::min(size - data.size(), 1 + random.below(random.below(3) == 0 ? 5000 : 300));
            make_data(piece, length, static_cast<int>(random.below(8)), random, files);
            data.insert(data.end(), piece.begin(), piece.end());
        }
        break;
    }
    case 9: {  // beginnings of one string with different endings: ties
        Bytes start(3 + random.below(14));
        for (std::uint8_t& byte : start) {
            byte = static_cast<std::uint8_t>('a' + random.below(3));
        }
        while (data.size() < size) {
            const std::size_t cut = 1 + random.below(start.size());
            for (std::size_t k = 0; k < cut; ++k) {
                push(start[k]);
            }
            push(static_cast<std::uint8_t>('A' + random.below(26)));
        }
        break;
    }
    case 10:  // one byte value throughout
        data.assign(size, random.byte());
        break;
    case 11: {  // repeats from just within and just beyond the window's reach
        Bytes head(64);
        for (std::uint8_t& byte : head) {
            byte = random.byte();
        }
        while (data.size() < size) {
            const std::size_t gap = 4070 + random.below(20);
            for (std::size_t k = 0; k < gap; ++k) {
                push(random.below(8) != 0 ? random.byte() : head[k % head.size()]);
            }
            for (std::size_t k = 0; k < 30; ++k) {
                push(head[k]);
            }
        }
        break;
    }
    default: {  // a period close to the window's length
        Bytes period(4070 + random.below(30));
        for (std::uint8_t& byte : period) {
            byte = random.below(2) != 0 ? 0 : random.byte();
        }
        for (std::size_t i = 0; i < size; ++i) {
            push(period[i % period.size()]);
        }
        break;
    }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: torvik_stream_digests FIRST COUNT [FILE...]\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    std::vector<Bytes> files;
    for (int i = 3; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.empty()) {
            std::fprintf(stderr, "torvik_stream_digests: %s is empty or cannot be read\n", argv[i]);
            return 1;
        }
        files.push_back(std::move(bytes));
    }
    // Around no input, the first fill (18), the window's edges (4078 coded
    // bytes, 4096) and its second turn, and the largest NOLT input.
    static constexpr std::array<std::size_t, 48> SIZES{
        0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,    13,    14,    15,
        16,   17,   18,   19,   20,   4077, 4078, 4079, 4080, 4081, 4082, 4083, 4084,  4085,  4086,  4087,
        4088, 4089, 4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 8191, 8192, 8193, 65535, 65536, 65537};

    Bytes data;
    for (std::uint64_t n = first; n < first + count; ++n) {
        Random random(n * 7919 + 17);
        const int kind = static_cast<int>(n % KINDS);
        const std::size_t size = (n / KINDS) % 2 == 0 ? SIZES[(n / (2 * KINDS)) % SIZES.size()]
                                                      : random.below(random.below(4) == 0 ? 70001 : 9000);
        make_data(data, size, kind, random, files);

        const std::size_t chunking = random.below(4);
        ChunkedSource source(data, n, chunking);
        RecordingSink sink;
        RecordingObserver observer;
        const torvik::lzss::EncodeStats stats = torvik::lzss::encode_stream(source, sink, observer);
        print_run(n, "kind", kind, size, sink, observer, stats);
#if defined(STREAM_DIGESTS_SMALLEST)
        ChunkedSource smallest_source(data, n, chunking);
        RecordingSink smallest_sink;
        RecordingObserver smallest_observer;
        const torvik::lzss::EncodeOptions smallest{torvik::lzss::Parse::Smallest};
        const torvik::lzss::EncodeStats smallest_stats =
            torvik::lzss::encode_stream(smallest_source, smallest_sink, smallest_observer, smallest);
        print_run(n, "smallest", kind, size, smallest_sink, smallest_observer, smallest_stats);
#endif
    }
    return 0;
}

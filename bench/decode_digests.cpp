// Prints, for each of many generated token streams, what the decoders make
// of it: the size and digest of the data that decode_stream writes, its
// count, and the size and digest of what decode returns. Built once
// against each of two codecs (bench/compare_decoders.sh does that), the two
// outputs must be the same line for line: a faster decoder may change how
// it gets there, never a byte of what it gives.
//
//     torvik_decode_digests FIRST COUNT
//
// Case n is the same stream on every machine. Most are streams no encoder
// writes, sound or damaged: random flags, literals and references, in half
// of them with stretches of groups of eight literals, the references often
// close behind the write position (copies that overlap themselves), at it
// (a whole ring back) or anywhere in the ring (often at positions not
// written yet, which hold the window's zeros or the bytes of a ring ago);
// cut anywhere, with a byte changed here and there. The rest are random
// bytes. Their sizes run from none to a few bytes, around the first
// WINDOW_SIZE bytes of output and up to well past 64 KiB. The source hands
// the stream over in chunks of random sizes. Only the public interface is
// used, so that any build of the codec can be measured.
#include "splitmix.hpp"
#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/format.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using torvik::bench::Random;

/// FNV-1a over bytes.
std::uint64_t digest_of(std::span<const std::uint8_t> bytes)
{
    std::uint64_t hash = 0xCBF29CE484222325U;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3U;
    }
    return hash;
}

/// Hands the stream over in chunks of random sizes, from 1 byte up.
class ChunkedSource final : public torvik::lzss::ByteSource {
public:
    ChunkedSource(std::span<const std::uint8_t> data, Random& random) : rest_(data), random_(random) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        const std::size_t wanted = 1 + random_.below(random_.below(2) == 0 ? 64 : 20000);
        const std::size_t count = std::min({buffer.size(), rest_.size(), wanted});
        std::copy_n(rest_.begin(), count, buffer.begin());
        rest_ = rest_.subspan(count);
        return count;
    }

private:
    std::span<const std::uint8_t> rest_;
    Random& random_;
};

class CollectingSink final : public torvik::lzss::ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override { data.insert(data.end(), bytes.begin(), bytes.end()); }

    Bytes data;
};

using torvik::lzss::MIN_MATCH;
using torvik::lzss::POSITION_MASK;
using torvik::lzss::START_POS;
using torvik::lzss::WINDOW_SIZE;

/// `items` items of a stream no encoder writes (see the file's opening).
Bytes made_stream(Random& random, std::size_t items)
{
    Bytes stream;
    int write_pos = START_POS;
    std::size_t flag_at = 0;
    const std::size_t literal_odds = 2 + random.below(4);  // one item in this many is a literal
    // In half the streams, stretches of whole groups of literals, as
    // incompressible data gives, up to 60 groups long.
    const bool literal_stretches = random.below(2) == 0;
    std::size_t literal_groups_left = 0;
    for (std::size_t item = 0; item < items; ++item) {
        if (item % 8 == 0) {
            flag_at = stream.size();
            stream.push_back(0);
            if (literal_groups_left > 0) {
                --literal_groups_left;
            } else if (literal_stretches && random.below(4) == 0) {
                literal_groups_left = random.below(60);
            }
        }
        if (literal_groups_left > 0 || random.below(literal_odds) == 0) {
            stream[flag_at] = static_cast<std::uint8_t>(stream[flag_at] | (1U << (item % 8)));
            stream.push_back(random.byte());
            write_pos = (write_pos + 1) & POSITION_MASK;
            continue;
        }
        int back = 0;
        switch (random.below(5)) {
        case 0:
            back = static_cast<int>(random.below(20));  // 0 names the write position itself
            break;
        case 1:
            back = WINDOW_SIZE - 1 - static_cast<int>(random.below(20));
            break;
        case 2:
            back = 16 + static_cast<int>(random.below(200));
            break;
        default:
            back = static_cast<int>(random.below(WINDOW_SIZE));
            break;
        }
        const int position = (write_pos - back) & POSITION_MASK;
        const int length_code = static_cast<int>(random.below(16));
        stream.push_back(static_cast<std::uint8_t>(position & 0xFF));
        stream.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | length_code));
        write_pos = (write_pos + length_code + MIN_MATCH) & POSITION_MASK;
    }
    return stream;
}

Bytes case_stream(std::uint64_t n)
{
    Random random(n * 0x2545F4914F6CDD1DU + 7);
    if (n % 4 == 3) {
        // Random bytes.
        Bytes stream(random.below(2) == 0 ? random.below(40) : random.below(20000));
        for (std::uint8_t& byte : stream) {
            byte = random.byte();
        }
        return stream;
    }
    std::size_t items = 0;
    switch (random.below(4)) {
    case 0:
        items = random.below(40);
        break;
    case 1:
        items = 300 + random.below(1200);  // around the first WINDOW_SIZE bytes out
        break;
    case 2:
        items = random.below(6000);
        break;
    default:
        items = random.below(30000);
        break;
    }
    Bytes stream = made_stream(random, items);
    if (random.below(2) == 0) {
        stream.resize(stream.size() - std::min(stream.size(), random.below(40)));  // cut
    }
    const std::size_t changes = random.below(3) == 0 ? random.below(8) : 0;
    for (std::size_t k = 0; k < changes && !stream.empty(); ++k) {
        stream[random.below(stream.size())] = random.byte();
    }
    return stream;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: torvik_decode_digests FIRST COUNT\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    for (std::uint64_t n = first; n < first + count; ++n) {
        const Bytes stream = case_stream(n);
        Random chunks(n);
        ChunkedSource source(stream, chunks);
        CollectingSink sink;
        const std::uint64_t written = torvik::lzss::decode_stream(source, sink);
        const Bytes in_memory = torvik::lzss::decode(stream);
        std::printf("%" PRIu64 " stream %zu: decode_stream %zu %016" PRIx64 " count %" PRIu64 ", decode %zu %016" PRIx64
                    "\n",
                    n, stream.size(), sink.data.size(), digest_of(sink.data), written, in_memory.size(),
                    digest_of(in_memory));
    }
    return 0;
}

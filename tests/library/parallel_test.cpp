// Encoders and decoders share nothing: several running at once in threads,
// each on its own data, must each give exactly what a lone run gives,
// through the C++ interface and the C one. Under ThreadSanitizer this also
// shows any hidden shared state.
#include "test_data.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"
#include "torvik/torvik.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// Data of a different character for each thread: few symbols, so that the
/// match finder works hard, and a length that differs too.
Bytes data_for(unsigned thread_index)
{
    return torvik::test::make_data(torvik::test::DataKind::FewSymbols, 20000 + 3000 * thread_index,
                                   1000 + thread_index);
}

TEST(Parallel, IndependentRunsInThreadsMatchLoneRuns)
{
    constexpr unsigned THREADS = 8;
    std::vector<Bytes> inputs;
    std::vector<Bytes> expected_streams;
    std::vector<Bytes> expected_files;
    for (unsigned i = 0; i < THREADS; ++i) {
        inputs.push_back(data_for(i));
        expected_streams.push_back(torvik::lzss::encode(inputs.back()));
        expected_files.push_back(torvik::nolt::pack(torvik::nolt::PackMode::Forced, inputs.back(), 0));
    }

    std::vector<Bytes> streams(THREADS);
    std::vector<Bytes> decoded(THREADS);
    std::vector<Bytes> unpacked(THREADS);
    std::vector<Bytes> c_packed(THREADS);
    std::vector<Bytes> c_unpacked(THREADS);
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < THREADS; ++i) {
            workers.emplace_back([&, i] {
                for (int round = 0; round < 3; ++round) {
                    streams[i] = torvik::lzss::encode(inputs[i]);
                    decoded[i] = torvik::lzss::decode(streams[i]);
                    const Bytes packed = torvik::nolt::pack(torvik::nolt::PackMode::Forced, inputs[i], 0);
                    unpacked[i] = torvik::nolt::unpack(packed, 0).bytes;

                    std::size_t size = 0;
                    c_packed[i].resize(torvik_pack_bound(inputs[i].size()));
                    torvik_pack(TORVIK_PACK_FORCED, inputs[i].data(), inputs[i].size(), 0, c_packed[i].data(),
                                c_packed[i].size(), &size);
                    c_packed[i].resize(size);
                    c_unpacked[i].resize(inputs[i].size());
                    torvik_unpack(c_packed[i].data(), c_packed[i].size(), 0, c_unpacked[i].data(),
                                  c_unpacked[i].size(), &size);
                    c_unpacked[i].resize(size);
                }
            });
        }
    }

    for (unsigned i = 0; i < THREADS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(streams[i], expected_streams[i]);
        EXPECT_EQ(decoded[i], inputs[i]);
        EXPECT_EQ(unpacked[i], inputs[i]);
        EXPECT_EQ(c_packed[i], expected_files[i]);
        EXPECT_EQ(c_unpacked[i], inputs[i]);
    }
}

}  // namespace

// A caller's source, sink or observer may throw to stop a run, at its first
// call or at any later one. The exception must reach the caller unchanged,
// and after it nothing more may happen: no further read, no write (a codec
// that flushed its buffer while unwinding would write bytes after the throw,
// or end the process if the sink threw again), no further report.
#include "test_data.hpp"
#include "test_source.hpp"

#include "torvik/lzss/decoder.hpp"
#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// What the callbacks throw: not a standard exception, so that only the
/// very object thrown can be caught as one.
struct CallbackStop {
    std::string thrower;  // which callback threw
    int call = 0;         // at which of its calls
};

/// Counts the calls of every callback, throws from one of them at a chosen
/// call, and counts whatever calls come after that.
class Callbacks {
public:
    enum Which { Read, Write, Progress, Finished };

    Callbacks(Which thrower, int throwing_call) : thrower_(thrower), throwing_call_(throwing_call) {}

    /// Counts a call of `which`, and throws if it is the chosen one.
    void call(Which which)
    {
        if (thrown_) {
            ++calls_after_throw_;
            return;
        }
        const int count = ++calls_[which];
        if (which == thrower_ && count == throwing_call_) {
            thrown_ = true;
            throw CallbackStop{name(which), count};
        }
    }

    /// From now on every call counts as one after the throw, as if one of
    /// the callbacks had thrown.
    void stop() { thrown_ = true; }

    int calls(Which which) const { return calls_[which]; }
    int calls_after_throw() const { return calls_after_throw_; }
    static std::string name(Which which)
    {
        static const char* const names[] = {"read", "write", "progress", "finished"};
        return names[which];
    }

private:
    Which thrower_;
    int throwing_call_;
    int calls_[4] = {};
    bool thrown_ = false;
    int calls_after_throw_ = 0;
};

class Sink final : public torvik::lzss::ByteSink {
public:
    explicit Sink(Callbacks& callbacks) : callbacks_(callbacks) {}

    void write(std::span<const std::uint8_t> bytes) override
    {
        callbacks_.call(Callbacks::Write);
        written.insert(written.end(), bytes.begin(), bytes.end());
    }

    Bytes written;

private:
    Callbacks& callbacks_;
};

class Observer final : public torvik::lzss::EncodeObserver {
public:
    explicit Observer(Callbacks& callbacks) : callbacks_(callbacks) {}

    void progress(std::uint64_t) override { callbacks_.call(Callbacks::Progress); }
    void finished(const torvik::lzss::EncodeStats&) override { callbacks_.call(Callbacks::Finished); }

private:
    Callbacks& callbacks_;
};

/// Few symbols: matches of every length, many progress reports, and a
/// token stream long enough for many writes.
Bytes sample(std::size_t size)
{
    return torvik::test::make_data(torvik::test::DataKind::FewSymbols, size, 77);
}

using Operation = std::function<void(torvik::lzss::ByteSource&, torvik::lzss::ByteSink&, torvik::lzss::EncodeObserver&)>;

struct ThrowCase {
    const char* name;
    Operation operation;
    Bytes input;
    std::size_t chunk;  // bytes per read
    Callbacks::Which thrower;
    int throwing_call;
};

void PrintTo(const ThrowCase& c, std::ostream* out)
{
    *out << c.name;
}

void encode(torvik::lzss::ByteSource& in, torvik::lzss::ByteSink& out, torvik::lzss::EncodeObserver& observer)
{
    torvik::lzss::encode_stream(in, out, observer);
}

/// The smallest stream, which reads all its input before it writes.
void encode_smallest(torvik::lzss::ByteSource& in, torvik::lzss::ByteSink& out, torvik::lzss::EncodeObserver& observer)
{
    torvik::lzss::encode_stream(in, out, observer, torvik::lzss::EncodeOptions{torvik::lzss::Parse::Smallest});
}

void decode(torvik::lzss::ByteSource& in, torvik::lzss::ByteSink& out, torvik::lzss::EncodeObserver&)
{
    torvik::lzss::decode_stream(in, out);
}

void pack(torvik::lzss::ByteSource& in, torvik::lzss::ByteSink& out, torvik::lzss::EncodeObserver& observer)
{
    torvik::nolt::pack_file(torvik::nolt::PackMode::Forced, in, out, 7, observer);
}

void unpack(torvik::lzss::ByteSource& in, torvik::lzss::ByteSink& out, torvik::lzss::EncodeObserver&)
{
    torvik::nolt::unpack_file(in, out, 7);
}

std::vector<ThrowCase> throw_cases()
{
    // 300,000 bytes give about 140 progress reports, and token streams of
    // about 140,000 bytes that the encoder writes in many blocks; expanded,
    // several blocks of output.
    const Bytes data = sample(300000);
    const Bytes stream = torvik::lzss::encode(data);
    const Bytes small = sample(60000);
    const Bytes packed = torvik::nolt::pack(torvik::nolt::PackMode::Forced, small, 7);
    using C = Callbacks;
    return {
        {"EncodeReadFirst", encode, data, 1000, C::Read, 1},
        {"EncodeReadLater", encode, data, 1000, C::Read, 40},
        {"EncodeWriteFirst", encode, data, 1000, C::Write, 1},
        {"EncodeWriteLater", encode, data, 1000, C::Write, 5},
        {"EncodeProgressFirst", encode, data, 1000, C::Progress, 1},
        {"EncodeProgressLater", encode, data, 1000, C::Progress, 60},
        {"EncodeFinished", encode, data, 1000, C::Finished, 1},
        {"SmallestReadFirst", encode_smallest, data, 1000, C::Read, 1},
        {"SmallestReadLater", encode_smallest, data, 1000, C::Read, 40},
        {"SmallestWriteFirst", encode_smallest, data, 1000, C::Write, 1},
        {"SmallestWriteLater", encode_smallest, data, 1000, C::Write, 5},
        {"SmallestProgressFirst", encode_smallest, data, 1000, C::Progress, 1},
        {"SmallestProgressLater", encode_smallest, data, 1000, C::Progress, 60},
        {"SmallestFinished", encode_smallest, data, 1000, C::Finished, 1},
        {"DecodeReadFirst", decode, stream, 1000, C::Read, 1},
        {"DecodeReadLater", decode, stream, 1000, C::Read, 30},
        {"DecodeWriteFirst", decode, stream, 1000, C::Write, 1},
        {"DecodeWriteLater", decode, stream, 1000, C::Write, 3},
        {"PackReadFirst", pack, small, 1000, C::Read, 1},
        {"PackReadLater", pack, small, 1000, C::Read, 20},
        {"PackWrite", pack, small, 1000, C::Write, 1},
        {"PackProgressFirst", pack, small, 1000, C::Progress, 1},
        {"PackProgressLater", pack, small, 1000, C::Progress, 30},
        {"PackFinished", pack, small, 1000, C::Finished, 1},
        {"UnpackReadFirst", unpack, packed, 10, C::Read, 1},
        {"UnpackReadLater", unpack, packed, 10, C::Read, 500},
        {"UnpackWriteFirst", unpack, packed, 10, C::Write, 1},
    };
}

class ThrowingCallback : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrowingCallback, PropagatesUnchangedAndEndsTheRun)
{
    const ThrowCase& c = GetParam();
    Callbacks callbacks(c.thrower, c.throwing_call);
    torvik::test::TestSource source(c.input);
    source.in_chunks_of(c.chunk).on_each_read([&callbacks] { callbacks.call(Callbacks::Read); });
    Sink sink(callbacks);
    Observer observer(callbacks);

    bool caught = false;
    try {
        c.operation(source, sink, observer);
    } catch (const CallbackStop& stop) {
        caught = true;
        EXPECT_EQ(stop.thrower, Callbacks::name(c.thrower));
        EXPECT_EQ(stop.call, c.throwing_call);
    }
    ASSERT_TRUE(caught) << "the run ended without the exception; the chosen call may never have come";
    EXPECT_EQ(callbacks.calls_after_throw(), 0);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ThrowingCallback, ::testing::ValuesIn(throw_cases()),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The cases above must reach the calls they throw at: a run without a throw
// makes at least that many of each.
TEST(ThrowingCallback, CasesReachTheirCalls)
{
    for (const ThrowCase& c : throw_cases()) {
        SCOPED_TRACE(c.name);
        Callbacks counting(c.thrower, 0);
        torvik::test::TestSource source(c.input);
        source.in_chunks_of(c.chunk).on_each_read([&counting] { counting.call(Callbacks::Read); });
        Sink sink(counting);
        Observer observer(counting);
        c.operation(source, sink, observer);
        EXPECT_GE(counting.calls(c.thrower), c.throwing_call);
    }
}

// A source that reports more bytes than its buffer holds has broken its
// promise, and its bytes cannot be trusted: every operation must throw
// std::length_error at that read, before using its count (which would
// overrun the operation's own buffers), and then read, write and report
// nothing more.
TEST(BrokenSource, AReadReportingMoreThanItsBufferIsRefusedAndEndsTheRun)
{
    const Bytes data = sample(300000);
    const Bytes stream = torvik::lzss::encode(data);
    const Bytes small = sample(60000);
    const Bytes packed = torvik::nolt::pack(torvik::nolt::PackMode::Forced, small, 7);
    struct Case {
        const char* name;
        Operation operation;
        const Bytes* input;
        std::size_t failing_from;  // the read that would hand out this byte overfills
    };
    const Case cases[] = {
        {"encode, first read", encode, &data, 0},
        {"encode, later read", encode, &data, data.size() / 2},
        {"smallest stream, later read", encode_smallest, &data, data.size() / 2},
        {"decode, first read", decode, &stream, 0},
        {"decode, later read", decode, &stream, stream.size() / 2},
        {"pack, first read", pack, &small, 0},
        {"pack, later read", pack, &small, small.size() / 2},
        {"unpack, in the header", unpack, &packed, 5},
        {"unpack, in the stream", unpack, &packed, packed.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts every call, and from the broken read on, the calls after it.
        Callbacks callbacks(Callbacks::Read, 0);
        torvik::test::TestSource source(*c.input);
        source.in_chunks_of(1000)
            .overfilling_from(c.failing_from, [&callbacks] { callbacks.stop(); })
            .on_each_read([&callbacks] { callbacks.call(Callbacks::Read); });
        Sink sink(callbacks);
        Observer observer(callbacks);
        EXPECT_THROW(c.operation(source, sink, observer), std::length_error);
        EXPECT_TRUE(source.failed()) << "the broken read never came";
        EXPECT_EQ(callbacks.calls_after_throw(), 0);
    }
}

}  // namespace

// A ByteSource over bytes in memory that behaves as a test asks: short
// reads, a read that fails at a chosen byte, a source that breaks its
// promise about the count, and a tally of the reads that its contract
// forbids.
//
// Header-only, so that it serves every suite whichever build of the codec
// the suite links: the library itself or its internals' static twin.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace torvik::test {

/// What a TestSource throws by default when its read fails.
struct SourceFailure {};

/// Reads the whole of its data, in reads as large as asked for, unless told
/// otherwise by the setters, each of which returns the source itself.
class TestSource final : public lzss::ByteSource {
public:
    /// `data` must outlive the source.
    explicit TestSource(std::span<const std::uint8_t> data) : data_(data) {}

    /// At most `chunk` bytes a read, so that reads are many.
    TestSource& in_chunks_of(std::size_t chunk)
    {
        chunk_ = chunk;
        return *this;
    }

    /// The read that would hand out the byte at `offset` calls `fail`
    /// instead, which throws, as a file's read fails partway.
    TestSource& failing_from(std::size_t offset, std::function<void()> fail = [] { throw SourceFailure{}; })
    {
        failing_from_ = offset;
        fail_ = std::move(fail);
        return *this;
    }

    /// The read that would hand out the byte at `offset` calls `fault` and
    /// then reports one byte more than its buffer holds, as a broken source
    /// would.
    TestSource& overfilling_from(std::size_t offset, std::function<void()> fault = [] {})
    {
        failing_from(offset, std::move(fault));
        overfills_ = true;
        return *this;
    }

    /// `call` is made at the start of every read, before anything else.
    TestSource& on_each_read(std::function<void()> call)
    {
        on_read_ = std::move(call);
        return *this;
    }

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        ++reads_;
        if (ended_) {
            ++reads_after_end_;
        }
        if (on_read_) {
            on_read_();
        }
        const std::size_t count = std::min({buffer.size(), data_.size() - position_, chunk_});
        const bool failing = count != 0 && position_ + count > failing_from_;
        if (failing) {
            failed_ = true;
            fail_();
        }
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
        position_ += count;
        ended_ = count == 0;
        return failing && overfills_ ? buffer.size() + 1 : count;
    }

    /// Bytes handed out so far.
    std::size_t position() const { return position_; }
    /// Whether a read has failed, by throwing or by overfilling.
    bool failed() const { return failed_; }
    int reads() const { return reads_; }
    /// Reads after the source had reported its end, which the codec must
    /// never make.
    int reads_after_end() const { return reads_after_end_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t chunk_ = std::numeric_limits<std::size_t>::max();         // most bytes a read hands out
    std::size_t failing_from_ = std::numeric_limits<std::size_t>::max();  // first byte no read hands out
    std::function<void()> fail_;     // called by the failing read
    bool overfills_ = false;         // the failing read overfills rather than throwing
    std::function<void()> on_read_;  // called by every read first
    std::size_t position_ = 0;       // offset of the next byte to hand out
    bool ended_ = false;             // the last read returned 0
    bool failed_ = false;            // a read has failed
    int reads_ = 0;
    int reads_after_end_ = 0;
};

}  // namespace torvik::test

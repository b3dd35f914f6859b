// The encoder's buffers in front of its ByteSource and ByteSink, so that
// one virtual call moves a block: the reader hands out the first fill a
// byte at a time and the rest in blocks, the writer takes whole groups.
// (The decoder keeps buffers of its own, laid out for its copies.)
//
// The writer hands its bytes on only when asked to or when it is full,
// never on its own while being destroyed: a run that ends in an exception
// (a callback that threw) must write nothing more, and a second throw from
// a destructor during unwinding would end the process.
#pragma once

#include "torvik/lzss/byte_stream.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace torvik::lzss::detail {

inline constexpr std::size_t IO_BLOCK_SIZE = 4096;

class BufferedReader {
public:
    explicit BufferedReader(ByteSource& source) : source_(source) {}

    /// The next byte, or -1 once the source has ended. The end is final:
    /// every later call reports it again without asking the source.
    int get()
    {
        if (next_ == filled_ && !refill()) {
            return -1;
        }
        return buffer_[next_++];
    }

    /// The next bytes, at least one and at most `wanted` (which must be at
    /// least one), taken as read; empty once the source has ended. For loops
    /// that would otherwise call get() for each byte.
    std::span<const std::uint8_t> take(std::size_t wanted)
    {
        if (next_ == filled_ && !refill()) {
            return {};
        }
        const std::size_t count = std::min(wanted, filled_ - next_);
        const std::span<const std::uint8_t> bytes = std::span(buffer_).subspan(next_, count);
        next_ += count;
        return bytes;
    }

private:
    bool refill()
    {
        if (ended_) {
            return false;
        }
        next_ = 0;
        filled_ = read_checked(source_, buffer_);
        ended_ = filled_ == 0;
        return !ended_;
    }

    ByteSource& source_;
    std::array<std::uint8_t, IO_BLOCK_SIZE> buffer_;  // bytes read ahead; none is read before it is written
    std::size_t next_ = 0;    // index of the next byte to hand out
    std::size_t filled_ = 0;  // bytes of buffer_ holding data
    bool ended_ = false;      // the source has reported its end
};

class BufferedWriter {
public:
    explicit BufferedWriter(ByteSink& sink) : sink_(sink) {}
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;
    ~BufferedWriter() = default;

    /// Takes `bytes` behind those held, handing them on as the buffer fills.
    void put(std::span<const std::uint8_t> bytes)
    {
        // Whole groups, mostly: a group fits in one copy unless the buffer
        // fills on the way.
        while (!bytes.empty()) {
            if (filled_ == buffer_.size()) {
                flush();
            }
            const std::size_t count = std::min(bytes.size(), buffer_.size() - filled_);
            std::memcpy(&buffer_[filled_], bytes.data(), count);
            filled_ += count;
            bytes = bytes.subspan(count);
        }
    }

    /// Hands everything held so far to the sink.
    void flush()
    {
        if (filled_ != 0) {
            sink_.write(std::span(buffer_).first(filled_));
            filled_ = 0;
        }
    }

private:
    ByteSink& sink_;
    std::array<std::uint8_t, IO_BLOCK_SIZE> buffer_;  // bytes not yet written; none is read before it is written
    std::size_t filled_ = 0;                            // bytes of buffer_ in use
};

}  // namespace torvik::lzss::detail

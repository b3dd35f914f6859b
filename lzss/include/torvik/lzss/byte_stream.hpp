// Where the codec's bytes come from and go to.
//
// The codec reads and writes through these two small interfaces so that it
// knows nothing of files: the NOLT library and the tool adapt their inputs
// and outputs to them, and so can any program. Both move blocks, not single
// bytes, so one virtual call serves many bytes.
//
// Either may throw to stop a run: the codec lets the exception pass to its
// caller unchanged, and once a callback has thrown, the run reads, writes
// and reports nothing more.
#pragma once

#include "torvik/export.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace torvik::lzss {

class TORVIK_LZSS_API ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Fills the front of `buffer` and returns how many bytes it stored;
    /// 0 means the data has ended (or can no longer be read). Once it has
    /// returned 0 it is not asked again.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
};

class TORVIK_LZSS_API ByteSink {
public:
    virtual ~ByteSink() = default;

    /// Takes all of `bytes`, in order.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace torvik::lzss

/*
 * Serves reads from a shrinking view of memory and appends writes to a vector.
 */
#include "memory_io.hpp"

#include <algorithm>

namespace torvik::lzss {

std::size_t SpanSource::read(std::span<std::uint8_t> buffer)
{
    // With 3 bytes left and room for 8, this gives 3, then 0.
    const std::size_t count = std::min(buffer.size(), rest_.size());
    std::copy_n(rest_.begin(), count, buffer.begin());
    rest_ = rest_.subspan(count);
    return count;
}

void VectorSink::write(std::span<const std::uint8_t> bytes)
{
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

}  // namespace torvik::lzss

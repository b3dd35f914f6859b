// Token streams worked out by hand, the one table of them that every suite
// reads: the codec's vectors and reports, the NOLT library, and the tool's
// compression and expansion.
//
// Files compressed long ago must still expand, and TORVIK must keep writing
// the very bytes it always wrote, so the encoder's output is checked byte for
// byte, not only by a round trip. Each stream of the first table serves
// every way: the encoder must write exactly these bytes, report exactly
// these counts, the decoder must give the data back, and the tool must do
// the same through its files and console. The second table holds streams no
// encoder writes (cut items, trailing bytes, references into parts of the
// window not yet written) that every decoder must still take as they come.
#pragma once

#include "test_bytes.hpp"

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace torvik::test {

struct WorkedStream {
    const char* name;                     // a test name suffix, letters and digits
    ByteVector data;                      // the uncompressed bytes
    ByteVector stream;                    // their token stream
    std::vector<std::uint64_t> progress;  // the encoder's progress counts, in order
    unsigned ratio_percent = 0;           // stream size as a percentage of the data's, cut
};

/// The streams that the encoder writes for their data.
const std::vector<WorkedStream>& encoder_streams();

/// Streams that only a decoder meets; `progress` and `ratio_percent` are
/// not used.
const std::vector<WorkedStream>& decoder_only_streams();

/// The stream of either table with this name; throws if there is none.
const WorkedStream& worked_stream(std::string_view name);

/// How GoogleTest names a stream in its messages: by its name, not its
/// bytes.
void PrintTo(const WorkedStream& stream, std::ostream* out);

}  // namespace torvik::test

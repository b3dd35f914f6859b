/*
 * Builds headers by joining raw byte strings, with each number written low byte first; a
 * descriptor is appended unchecked, so its length sets the header's length.
 */
#include "nolt_files.hpp"

namespace torvik::test {

ByteString u16le(unsigned value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

ByteString lzdt_header(unsigned paragraphs, unsigned file_id, unsigned data_size)
{
    return "FRLZ" + u16le(paragraphs) + u16le(file_id) + "DT" + u16le(data_size);
}

ByteString lzbm_header(unsigned paragraphs, unsigned file_id, unsigned data_size, const ByteString& descriptor)
{
    return "FRLZ" + u16le(paragraphs) + u16le(file_id) + "BM" + u16le(data_size) + descriptor;
}

ByteString frbm_header(unsigned paragraphs, unsigned file_id, const ByteString& descriptor)
{
    return "FRBM" + u16le(paragraphs) + u16le(file_id) + descriptor;
}

ByteString sample_descriptor()
{
    ByteString descriptor;
    for (int i = 0; i < 40; ++i) {
        // Counts down from 200 to 5, so no value repeats and none is zero.
        descriptor += static_cast<char>(static_cast<unsigned char>(0xC8 - 5 * i));
    }
    return descriptor;
}

ByteString rebuildable_frbm_file(const ByteString& payload, unsigned file_id)
{
    // Rounds up to whole 16-byte units: a 1-byte payload gives (48 + 1 + 15) / 16 = 4.
    const auto paragraphs = static_cast<unsigned>((48 + payload.size() + 15) / 16);
    return frbm_header(paragraphs, file_id, sample_descriptor()) + payload;
}

}  // namespace torvik::test

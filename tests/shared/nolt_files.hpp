// NOLT and FRBM files as the tests expect them, built field by field from
// the file layouts, independently of the library's own header records, so
// that a wrong byte there cannot hide behind a shared constant.
//
//   FRBM header  48 bytes  "FR" "BM" paragraphs file_id descriptor[40]
//   LZDT header  12 bytes  "FR" "LZ" paragraphs file_id "DT" data_size
//   LZBM header  52 bytes  "FR" "LZ" paragraphs file_id "BM" data_size descriptor[40]
//
// Every number is a 16-bit field, low byte first.
#pragma once

#include "test_bytes.hpp"

namespace torvik::test {

/// A 16-bit field as the headers hold it: low byte first.
ByteString u16le(unsigned value);

/// The 12-byte header of the LZDT form.
ByteString lzdt_header(unsigned paragraphs, unsigned file_id, unsigned data_size);

/// The 52-byte header of the LZBM form.
ByteString lzbm_header(unsigned paragraphs, unsigned file_id, unsigned data_size, const ByteString& descriptor);

/// The 48-byte header of an FRBM file, "FR" "BM" in front.
ByteString frbm_header(unsigned paragraphs, unsigned file_id, const ByteString& descriptor);

/// A 40-byte descriptor whose bytes all differ, so that a byte moved,
/// dropped or swapped on its way through a header shows.
ByteString sample_descriptor();

/// An FRBM file that expansion can rebuild byte for byte: "FR" "BM", its
/// own paragraph count, `file_id`, the sample descriptor and `payload`.
ByteString rebuildable_frbm_file(const ByteString& payload, unsigned file_id);

}  // namespace torvik::test

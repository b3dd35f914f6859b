// The container operations on the tool's open files: compression into a
// NOLT file and expansion of one. Both make all their checks before they
// write the first byte, so a refused input leaves the output empty.
#pragma once

#include "files.hpp"
#include "nolt_format.hpp"
#include "torvik/lzss/encoder.hpp"

#include <cstdint>

namespace torvik::app {

/// Compresses `input` into a NOLT file on `output` in mode Cut, Auto or
/// Forced. Progress and statistics go to `observer`.
void pack_file(Mode mode, InputFile& input, OutputFile& output, std::uint16_t output_id,
               lzss::EncodeObserver& observer);

/// Expands the NOLT file `input` onto `output`, rebuilding an FRBM header
/// for the LZBM form. Returns the header's data_size, which is what the
/// tool shows afterwards, whatever length the stream expanded to.
std::uint16_t unpack_file(InputFile& input, OutputFile& output, std::uint16_t output_id);

/// Closes both files after a conversion, input first, and makes sure that
/// nothing was lost on the way: the codec takes a failed read for the end
/// of the data and does not see failed writes, so both are caught here.
/// Throws input_read_failed or output_write_failed, leaving the output
/// emptied, rather than let a damaged file pass for a good one.
void finish_files(InputFile& input, OutputFile& output);

}  // namespace torvik::app

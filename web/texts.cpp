// The tool's texts for the page, and the tool's rules that decide which of
// them a run shows.
//
// The page shows what the tool would print for the same run, in the same
// words: each text comes from app/messages.hpp, where every text of the
// tool is spelt once, in its UTF-8 form, so that a text changed there
// changes on the page too. The conversions themselves go through the C
// interface (<torvik/torvik.h>), called from the page's worker.
//
// Every call returns a NUL-terminated UTF-8 string that stays valid until
// the next call of this file; the worker copies it out at once. The worker
// is the module's only thread.
#include "messages.hpp"
#include "output_id.hpp"
#include "torvik/nolt/container.hpp"
#include "torvik/torvik.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace torvik::app;

std::string last_text;

const char* hand_over(TextView text)
{
    last_text = text.utf8;
    return last_text.c_str();
}

}  // namespace

extern "C" {

/// The ID that an ID text gives, as the tool judges it: 0 to 65535, or -1
/// for a text that the tool refuses. The text is `length` bytes of UTF-8,
/// so any character outside ASCII is refused, as on the command line.
EMSCRIPTEN_KEEPALIVE int torvik_web_parse_id(const char* text, std::size_t length)
{
    const std::optional<std::uint16_t> id = parse_output_id(std::string_view(text, length));
    return id ? *id : -1;
}

/// The error message for a status of torvik_pack or torvik_unpack other
/// than TORVIK_OK: the container rules' refusals as the tool words them
/// (a NOLT file cut short inside its header is no NOLT file to it), and
/// memory that could not be had. Any other status is a fault that no input
/// should cause.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_refusal(int status)
{
    using torvik::nolt::ErrorKind;
    switch (status) {
    case TORVIK_ERROR_INPUT_TOO_LARGE: return hand_over(messages::failure_message(ErrorKind::InputTooLarge));
    case TORVIK_ERROR_NOT_FRBM_FILE: return hand_over(messages::failure_message(ErrorKind::NotFrbmFile));
    case TORVIK_ERROR_NOT_NOLT_FILE: return hand_over(messages::failure_message(ErrorKind::NotNoltFile));
    case TORVIK_ERROR_HEADER_CUT_SHORT: return hand_over(messages::failure_message(ErrorKind::HeaderCutShort));
    case TORVIK_ERROR_OUT_OF_MEMORY: return hand_over(messages::failure_message(Failure::OutOfMemory));
    default: return hand_over(messages::failure_message(Failure::Unexpected));
    }
}

/// The ID is not a number from 0 to 65535.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_invalid_id()
{
    return hand_over(messages::failure_message(Failure::InvalidId));
}

/// The browser could not read the file that was chosen.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_input_not_opened()
{
    return hand_over(messages::failure_message(Failure::InputNotOpened));
}

/// The last line of every successful run.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_success()
{
    return hand_over(messages::SUCCESS.view());
}

/// The three lines of statistics after a compression of `bytes_in` bytes
/// into a token stream of `bytes_out`, or nothing when there was nothing
/// to compress: the tool's encoder prints none then.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_statistics(std::uint32_t bytes_in, std::uint32_t bytes_out)
{
    last_text.clear();
    if (bytes_in > 0) {
        last_text += messages::INPUT_SIZE.with(bytes_in).view().utf8;
        last_text += messages::OUTPUT_SIZE.with(bytes_out).view().utf8;
        last_text += messages::RATIO.with(messages::ratio_percent(bytes_in, bytes_out)).view().utf8;
    }
    return last_text.c_str();
}

/// The ratio that the statistics' last line shows, for the page's own
/// reading of it.
EMSCRIPTEN_KEEPALIVE std::uint32_t torvik_web_ratio_percent(std::uint32_t bytes_in, std::uint32_t bytes_out)
{
    return static_cast<std::uint32_t>(messages::ratio_percent(bytes_in, bytes_out));
}

/// The line after an expansion: the data size that the header records.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_expanded_size(std::uint16_t data_size)
{
    return hand_over(messages::EXPANDED_SIZE.with(data_size).view());
}

/// The warning after an expansion whose stream gave another size than the
/// header records.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_size_mismatch_warning()
{
    return hand_over(messages::SIZE_MISMATCH_WARNING.view());
}

/// What the listing (switch l) of a NOLT file shows, one item a line: its
/// header as torvik_read_header reads it, and the file's own size.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_listing(const torvik_header* header, double file_size)
{
    const auto size = static_cast<std::uint64_t>(file_size);
    last_text = (header->form == TORVIK_FORM_LZBM ? messages::FORM_LZBM : messages::FORM_LZDT).view().utf8;
    last_text += messages::FILE_ID.with(header->file_id).view().utf8;
    last_text += messages::PARAGRAPHS.with(header->paragraphs).view().utf8;
    last_text += messages::DATA_SIZE.with(header->data_size).view().utf8;
    last_text += messages::FILE_SIZE.with(size).view().utf8;
    return last_text.c_str();
}

/// The warning that follows the listing when the paragraphs that the
/// header records disagree with the file's length, or an empty text when
/// they agree.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_paragraphs_warning(const torvik_header* header, double file_size)
{
    last_text.clear();
    if (torvik::nolt::paragraphs_for(static_cast<std::uint64_t>(file_size)) != header->paragraphs) {
        last_text = messages::PARAGRAPHS_MISMATCH_WARNING.view().utf8;
    }
    return last_text.c_str();
}

}  // extern "C"

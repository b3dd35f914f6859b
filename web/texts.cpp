// The tool's texts for the page, and the tool's rules that decide which of
// them a run shows.
//
// The page shows what the tool would print for the same run, in the same
// words: each text comes from app/messages.hpp, where every text of the
// tool is spelt once, in its UTF-8 form, so that a text changed there
// changes on the page too. Expansions go through the C interface
// (<torvik/torvik.h>), called from the page's worker; a compression runs
// here, through the NOLT library as the tool's own driver runs it, since
// the statistics lines are what the encoder reports of its run, and the C
// interface hands back the file alone.
//
// The worker reads the C interface's numbers and the layouts of its
// structures from torvik_web_c_layout, made here from <torvik/torvik.h> by
// the compiler that builds the module, so that it never spells them again.
//
// Every call returns a NUL-terminated UTF-8 string that stays valid until
// the next call of this file; the worker copies it out at once. The worker
// is the module's only thread.
#include "messages.hpp"
#include "output_id.hpp"
#include "requests.hpp"
#include "torvik/nolt/container.hpp"
#include "torvik/torvik.h"


#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace torvik::app;

std::string last_text;

const char* hand_over(TextView text)
{
    last_text = text.utf8;
    return last_text.c_str();
}

/// The last compression's NOLT file and its statistics lines (none after
/// a refusal, or when there was nothing to compress).
std::vector<std::uint8_t> packed;
std::string packed_statistics;

/// Collects what the tool prints after a compression: its three lines of
/// statistics, made from the sizes that the encoder reports.
class StatisticsLines final : public torvik::lzss::EncodeObserver {
public:
    void finished(const torvik::lzss::EncodeStats& stats) override
    {
        const std::uint64_t ratio = messages::ratio_percent(stats.bytes_in, stats.code_bytes_out);
        packed_statistics = messages::INPUT_SIZE.with(stats.bytes_in).view().utf8;
        packed_statistics += messages::OUTPUT_SIZE.with(stats.code_bytes_out).view().utf8;
        packed_statistics += messages::RATIO.with(ratio).view().utf8;
    }
};

/// Gathers the NOLT file that pack_file writes.
class PackedSink final : public torvik::lzss::ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override { packed.insert(packed.end(), bytes.begin(), bytes.end()); }
};

/// `"name":value,` for the layout's text.
void add_number(std::string& text, std::string_view name, long long value)
{
    text += '"';
    text += name;
    text += "\":";
    text += std::to_string(value);
    text += ',';
}

}  // namespace

extern "C" {

/// The numbers and layouts of <torvik/torvik.h> that the worker uses, as
/// one JSON object: each status, mode, option and form by its C name, the
/// sizes that the header defines, and for each structure its size and its
/// fields' offsets in this module's memory.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_c_layout()
{
    std::string text = "{";
#define TORVIK_WEB_NUMBER(name) add_number(text, #name, name)
    TORVIK_WEB_NUMBER(TORVIK_OK);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_INPUT_TOO_LARGE);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_NOT_FRBM_FILE);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_NOT_NOLT_FILE);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_OUTPUT_TOO_SMALL);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_OUT_OF_MEMORY);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_INVALID_ARGUMENT);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_HEADER_CUT_SHORT);
    TORVIK_WEB_NUMBER(TORVIK_ERROR_INTERNAL);
    TORVIK_WEB_NUMBER(TORVIK_PACK_CUT);
    TORVIK_WEB_NUMBER(TORVIK_PACK_AUTO);
    TORVIK_WEB_NUMBER(TORVIK_PACK_FORCED);
    TORVIK_WEB_NUMBER(TORVIK_PACK_BEST);
    TORVIK_WEB_NUMBER(TORVIK_FORM_LZDT);
    TORVIK_WEB_NUMBER(TORVIK_FORM_LZBM);
    TORVIK_WEB_NUMBER(TORVIK_LZBM_HEADER_SIZE);
    TORVIK_WEB_NUMBER(TORVIK_MAX_PACK_INPUT_SIZE);
#undef TORVIK_WEB_NUMBER
#define TORVIK_WEB_FIELD(type, field) add_number(text, #type "." #field, offsetof(type, field))
    add_number(text, "sizeof size_t", sizeof(std::size_t));
    add_number(text, "sizeof torvik_header", sizeof(torvik_header));
    TORVIK_WEB_FIELD(torvik_header, form);
    TORVIK_WEB_FIELD(torvik_header, file_id);
    TORVIK_WEB_FIELD(torvik_header, paragraphs);
    TORVIK_WEB_FIELD(torvik_header, data_size);
    add_number(text, "sizeof torvik_expanded_sizes", sizeof(torvik_expanded_sizes));
    TORVIK_WEB_FIELD(torvik_expanded_sizes, agree);
#undef TORVIK_WEB_FIELD
    text.back() = '}';
    last_text = text;
    return last_text.c_str();
}

/// Compresses the `size` bytes at `input` with ID `id`, as torvik_pack
/// does with the same mode (a mode of torvik_pack_mode, TORVIK_PACK_BEST
/// beside it or not), and returns its status. After TORVIK_OK the file is
/// at torvik_web_packed_data, torvik_web_packed_size bytes long, and
/// torvik_web_packed_statistics gives the lines that the tool prints of
/// the run, until the next compression.
EMSCRIPTEN_KEEPALIVE int torvik_web_pack(int mode, const std::uint8_t* input, std::size_t size, std::uint16_t id)
{
    packed.clear();
    packed_statistics.clear();
    const std::optional<torvik::c_interface::PackRequest> request = torvik::c_interface::pack_request_of(mode);
    if (!request) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    const int status = torvik::c_interface::guarded([&] {
        torvik::lzss::SpanSource source(std::span(input, size));
        PackedSink sink;
        StatisticsLines statistics;
        torvik::nolt::pack_file(request->mode, source, sink, id, statistics, request->options);
        return TORVIK_OK;
    });
    if (status != TORVIK_OK) {
        packed.clear();
        packed_statistics.clear();
    }
    return status;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* torvik_web_packed_data()
{
    return packed.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t torvik_web_packed_size()
{
    return packed.size();
}

/// The statistics lines of the last compression: none when it had nothing
/// to compress, since the tool's encoder prints none then.
EMSCRIPTEN_KEEPALIVE const char* torvik_web_packed_statistics()
{
    return packed_statistics.c_str();
}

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

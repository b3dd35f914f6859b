// The C interface over the NOLT library. Each call checks its arguments,
// makes spans of the caller's buffers, calls the C++ function and turns its
// result, or whatever it throws, into a status: an exception must never
// unwind into a C caller's frames, where it is undefined what happens.
//
// Compression makes its file in memory first, as the C++ pack() does, so
// that a refused or oversized result writes nothing. Expansion writes
// straight into the caller's buffer and only counts what goes past its
// end, so that asking for the size needed costs no memory of the size of
// the result; an expansion can be nine times as large as its input.
#include "torvik/torvik.h"

#include "requests.hpp"
#include "torvik/nolt/container.hpp"
#include "torvik/version.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace torvik::c_interface;

// The C header spells the C++ facts again, for C; they must agree.
static_assert(TORVIK_LZDT_HEADER_SIZE == torvik::nolt::LZDT_HEADER_SIZE);
static_assert(TORVIK_LZBM_HEADER_SIZE == torvik::nolt::LZBM_HEADER_SIZE);
static_assert(TORVIK_FRBM_HEADER_SIZE == torvik::nolt::FRBM_HEADER_SIZE);
static_assert(TORVIK_MAX_PACK_INPUT_SIZE == torvik::nolt::MAX_PACK_INPUT_SIZE);
static_assert(TORVIK_PACK_CUT == static_cast<int>(torvik::nolt::PackMode::Cut));
static_assert(TORVIK_PACK_AUTO == static_cast<int>(torvik::nolt::PackMode::Auto));
static_assert(TORVIK_PACK_FORCED == static_cast<int>(torvik::nolt::PackMode::Forced));
static_assert(std::size(torvik::nolt::PACK_MODES) == 3, "every mode has its C name above");
static_assert(TORVIK_PACK_BOUND(0) == torvik::nolt::max_packed_size(0));
static_assert(TORVIK_PACK_BOUND(9) == torvik::nolt::max_packed_size(9));
static_assert(TORVIK_PACK_BOUND(TORVIK_MAX_PACK_INPUT_SIZE) ==
              torvik::nolt::max_packed_size(TORVIK_MAX_PACK_INPUT_SIZE));
static_assert(TORVIK_VERSION_NUMBER ==
              torvik::VERSION_MAJOR * 10000 + torvik::VERSION_MINOR * 100 + torvik::VERSION_PATCH);

/// A buffer that a pointer and a size may describe: a null pointer only
/// with size 0.
bool valid_buffer(const void* data, std::size_t size)
{
    return data != nullptr || size == 0;
}

/// Whether two buffers share a byte. The addresses are compared as
/// numbers, by their distance apart: an end computed as a pointer or a sum
/// could pass the top of the address space for a size near SIZE_MAX, which
/// is undefined for a pointer and wraps around for a number.
bool overlap(const void* first, std::size_t first_size, const void* second, std::size_t second_size)
{
    if (first_size == 0 || second_size == 0) {
        return false;
    }
    const auto a = reinterpret_cast<std::uintptr_t>(first);
    const auto b = reinterpret_cast<std::uintptr_t>(second);
    return a <= b ? b - a < first_size : a - b < second_size;
}

/// The checks that torvik_pack and torvik_unpack share; output_size is set
/// to 0 before anything else, so that a failure never leaves it stale.
bool valid_conversion(const void* input, std::size_t input_size, const void* output, std::size_t output_capacity,
                      std::size_t* output_size)
{
    if (output_size == nullptr) {
        return false;
    }
    *output_size = 0;
    return valid_buffer(input, input_size) && valid_buffer(output, output_capacity) &&
           !overlap(input, input_size, output, output_capacity);
}

std::span<const std::uint8_t> bytes_of(const void* data, std::size_t size)
{
    return size == 0 ? std::span<const std::uint8_t>() : std::span(static_cast<const std::uint8_t*>(data), size);
}

/// A length for *output_size; on a system whose size_t cannot hold it, the
/// largest size_t, which no buffer there can have.
std::size_t as_size(std::uint64_t length)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(length, std::numeric_limits<std::size_t>::max()));
}

/// Gives `file` to the caller: its size in *output_size and, where it fits
/// in `output_capacity`, its bytes in `output`.
int give_out(const std::vector<std::uint8_t>& file, void* output, std::size_t output_capacity,
             std::size_t* output_size)
{
    *output_size = file.size();
    if (file.size() > output_capacity) {
        return TORVIK_ERROR_OUTPUT_TOO_SMALL;
    }
    std::copy(file.begin(), file.end(), static_cast<std::uint8_t*>(output));
    return TORVIK_OK;
}

}  // namespace

extern "C" {

size_t torvik_pack_bound(size_t input_size)
{
    if (input_size > TORVIK_MAX_PACK_INPUT_SIZE) {
        return 0;
    }
    return static_cast<std::size_t>(torvik::nolt::max_packed_size(input_size));
}

int torvik_pack(int mode, const void* input, size_t input_size, uint16_t output_id, void* output,
                size_t output_capacity, size_t* output_size)
{
    if (!valid_conversion(input, input_size, output, output_capacity, output_size)) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    const std::optional<PackRequest> request = pack_request_of(mode);
    if (!request) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    return guarded([&] {
        return give_out(torvik::nolt::pack(request->mode, bytes_of(input, input_size), output_id, request->options),
                        output, output_capacity, output_size);
    });
}

int torvik_unpack_with_sizes(const void* input, size_t input_size, uint16_t output_id, void* output,
                             size_t output_capacity, size_t* output_size, torvik_expanded_sizes* sizes)
{
    if (!valid_conversion(input, input_size, output, output_capacity, output_size)) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    return guarded([&] {
        const torvik::nolt::Unpacked file = torvik::nolt::unpack(bytes_of(input, input_size), output_id);
        const torvik::nolt::ExpandedSizes& found = file.sizes;
        if (sizes != nullptr) {
            *sizes = {found.payload_size, found.data_size, found.agree() ? 1 : 0};
        }
        return give_out(file.bytes, output, output_capacity, output_size);
    });
}

int torvik_unpack(const void* input, size_t input_size, uint16_t output_id, void* output, size_t output_capacity,
                  size_t* output_size)
{
    return torvik_unpack_with_sizes(input, input_size, output_id, output, output_capacity, output_size, nullptr);
}

int torvik_unpack_bound(const void* input, size_t input_size, size_t* bound)
{
    if (bound == nullptr) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    *bound = 0;
    if (!valid_buffer(input, input_size)) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    return guarded([&] {
        const std::span<const std::uint8_t> file = bytes_of(input, input_size);
        *bound = as_size(torvik::nolt::max_unpacked_size(torvik::nolt::read_header(file), file.size()));
        return TORVIK_OK;
    });
}

int torvik_read_header(const void* input, size_t input_size, torvik_header* header)
{
    if (header == nullptr || !valid_buffer(input, input_size)) {
        return TORVIK_ERROR_INVALID_ARGUMENT;
    }
    return guarded([&] {
        const torvik::nolt::Header found = torvik::nolt::read_header(bytes_of(input, input_size));
        header->form = found.form == torvik::nolt::Form::Lzbm ? TORVIK_FORM_LZBM : TORVIK_FORM_LZDT;
        header->file_id = found.file_id;
        header->paragraphs = found.paragraphs;
        header->data_size = found.data_size;
        return TORVIK_OK;
    });
}

const char* torvik_version(void)
{
    return torvik::library_version();
}

int torvik_version_number(void)
{
    // Compiled into the library: the number of the release that it is.
    return TORVIK_VERSION_NUMBER;
}

const char* torvik_error_name(int status)
{
    switch (status) {
    case TORVIK_OK: return "TORVIK_OK";
    case TORVIK_ERROR_INPUT_TOO_LARGE: return "TORVIK_ERROR_INPUT_TOO_LARGE";
    case TORVIK_ERROR_NOT_FRBM_FILE: return "TORVIK_ERROR_NOT_FRBM_FILE";
    case TORVIK_ERROR_NOT_NOLT_FILE: return "TORVIK_ERROR_NOT_NOLT_FILE";
    case TORVIK_ERROR_OUTPUT_TOO_SMALL: return "TORVIK_ERROR_OUTPUT_TOO_SMALL";
    case TORVIK_ERROR_OUT_OF_MEMORY: return "TORVIK_ERROR_OUT_OF_MEMORY";
    case TORVIK_ERROR_INVALID_ARGUMENT: return "TORVIK_ERROR_INVALID_ARGUMENT";
    case TORVIK_ERROR_HEADER_CUT_SHORT: return "TORVIK_ERROR_HEADER_CUT_SHORT";
    case TORVIK_ERROR_INTERNAL: return "TORVIK_ERROR_INTERNAL";
    default: return "unknown status";
    }
}

}  // extern "C"

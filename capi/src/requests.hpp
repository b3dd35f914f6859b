// How a call of the C interface reads its mode and turns what the C++
// libraries throw into a status: the one place of both, for the C calls
// and for the page's module, which compresses through the same rules.
#pragma once

#include "torvik/torvik.h"

#include "torvik/lzss/encoder.hpp"
#include "torvik/nolt/container.hpp"

#include <new>
#include <optional>

namespace torvik::c_interface {

/// What torvik_pack's mode asks for: a mode of the library's list, and the
/// encoder's choices that the option bits above it make.
struct PackRequest {
    torvik::nolt::PackMode mode;
    torvik::lzss::EncodeOptions options;
};

/// The bits of torvik_pack's mode that name the mode itself; every bit
/// above them is an option.
constexpr int MODE_BITS = 0xFF;
/// Every option that this library knows.
constexpr int KNOWN_OPTIONS = TORVIK_PACK_BEST;
static_assert((KNOWN_OPTIONS & MODE_BITS) == 0);

/// The request that torvik_pack's mode argument makes, a mode in its low
/// bits and options above them; nothing for one whose low bits name no
/// mode, or with a bit set that no option has, which a later release may
/// give a meaning that this one would silently leave out.
inline std::optional<PackRequest> pack_request_of(int mode_with_options)
{
    if ((mode_with_options & ~(MODE_BITS | KNOWN_OPTIONS)) != 0) {
        return std::nullopt;
    }
    const torvik::lzss::EncodeOptions options{(mode_with_options & TORVIK_PACK_BEST) != 0
                                                  ? torvik::lzss::Parse::Smallest
                                                  : torvik::lzss::Parse::Greedy};
    for (const torvik::nolt::PackMode mode : torvik::nolt::PACK_MODES) {
        if (static_cast<int>(mode) == (mode_with_options & MODE_BITS)) {
            return PackRequest{mode, options};
        }
    }
    return std::nullopt;
}

/// The status of a refusal of the container rules.
inline int status_of(torvik::nolt::ErrorKind kind)
{
    using torvik::nolt::ErrorKind;
    switch (kind) {
    case ErrorKind::InputTooLarge: return TORVIK_ERROR_INPUT_TOO_LARGE;
    case ErrorKind::NotFrbmFile: return TORVIK_ERROR_NOT_FRBM_FILE;
    case ErrorKind::NotNoltFile: return TORVIK_ERROR_NOT_NOLT_FILE;
    case ErrorKind::HeaderCutShort: return TORVIK_ERROR_HEADER_CUT_SHORT;
    }
    return TORVIK_ERROR_INTERNAL;  // unreachable: every ErrorKind is listed above
}

/// Runs `call` and gives its status, or the status of what it threw.
template <typename Call>
inline int guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (const torvik::nolt::Error& refusal) {
        return status_of(refusal.kind());
    } catch (const std::bad_alloc&) {
        return TORVIK_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return TORVIK_ERROR_INTERNAL;
    }
}

}  // namespace torvik::c_interface

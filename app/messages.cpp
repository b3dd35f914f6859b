#include "messages.hpp"

#include "ascii.hpp"

#include <cstddef>
#include <string>

namespace torvik::app::messages {

namespace {

std::string decimal(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<char>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

}  // namespace

ComposedText NumberLine::with(std::uint64_t value) const
{
    ComposedText line;
    line.append(before_);
    line.append_ascii(decimal(value));
    line.append(after_);
    return line;
}

std::uint64_t ratio_percent(std::uint64_t bytes_in, std::uint64_t bytes_out)
{
    // Never asked for an empty input, which prints no statistics.
    return bytes_in == 0 ? 0 : bytes_out * 100 / bytes_in;
}

ComposedText progress_counter(std::uint64_t bytes_in)
{
    constexpr std::size_t WIDTH = 12;
    std::string count = decimal(bytes_in);
    count.insert(count.begin(), count.size() < WIDTH ? WIDTH - count.size() : 0, ' ');
    count += '\r';
    ComposedText line;
    line.append_ascii(count);
    return line;
}

TextView failure_message(Failure failure)
{
    switch (failure) {
    case Failure::InputNotOpened: return INPUT_NOT_OPENED.view();
    case Failure::OutputNotCreated: return OUTPUT_NOT_CREATED.view();
    case Failure::InvalidId: return INVALID_ID.view();
    case Failure::SameFile: return SAME_FILE.view();
    case Failure::InputReadFailed: return INPUT_READ_FAILED.view();
    case Failure::OutputWriteFailed: return OUTPUT_WRITE_FAILED.view();
    case Failure::StandardOutputFailed: return STANDARD_OUTPUT_FAILED.view();
    case Failure::StandardErrorFailed: return STANDARD_ERROR_FAILED.view();
    case Failure::OutOfMemory: return OUT_OF_MEMORY.view();
    case Failure::ExpandedSizeMismatch: return SIZE_MISMATCH_WARNING.view();
    case Failure::ParagraphsMismatch: return PARAGRAPHS_MISMATCH_WARNING.view();
    case Failure::Unexpected: return UNEXPECTED.view();
    }
    return INPUT_NOT_OPENED.view();  // unreachable: every Failure is listed above
}

TextView failure_message(nolt::ErrorKind refusal)
{
    switch (refusal) {
    case nolt::ErrorKind::InputTooLarge: return INPUT_TOO_LARGE.view();
    case nolt::ErrorKind::NotFrbmFile: return NOT_FRBM_FILE.view();
    case nolt::ErrorKind::NotNoltFile: return NOT_NOLT_FILE.view();
    // A NOLT file too short for its own header is no NOLT file to the
    // tool's users, as it always has been.
    case nolt::ErrorKind::HeaderCutShort: return NOT_NOLT_FILE.view();
    }
    return NOT_NOLT_FILE.view();  // unreachable: every ErrorKind is listed above
}

}  // namespace torvik::app::messages

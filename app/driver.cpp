#include "driver.hpp"

#include "console.hpp"
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <type_traits>

namespace torvik::app {

namespace {

constexpr std::int64_t MAX_OUTPUT_ID = 65535;

/// The library's compression mode for one of the three compressing modes.
nolt::PackMode pack_mode(Mode mode)
{
    switch (mode) {
    case Mode::Cut: return nolt::PackMode::Cut;
    case Mode::Auto: return nolt::PackMode::Auto;
    case Mode::Forced:
    case Mode::Expand: break;  // Expand compresses nothing and never asks
    }
    return nolt::PackMode::Forced;
}

/// Prints the encoder's progress counter and its statistics lines.
class ConsoleReport final : public lzss::EncodeObserver {
public:
    void progress(std::uint64_t bytes_in) override { print(messages::progress_counter(bytes_in)); }

    void finished(const lzss::EncodeStats& stats) override
    {
        print(messages::INPUT_SIZE.with(stats.bytes_in));
        print(messages::OUTPUT_SIZE.with(stats.code_bytes_out));
        print(messages::RATIO.with(messages::ratio_percent(stats.bytes_in, stats.code_bytes_out)));
    }
};

/// The switch argument as it is judged: ASCII characters as they are, and
/// any other character as a byte outside ASCII, which is neither a switch
/// letter nor a digit. A wide character is never cut down to its low byte,
/// which could make a letter of it.
std::string switch_text_of(std::basic_string_view<NativeChar> argument)
{
    constexpr char NOT_ASCII = static_cast<char>(0x80);
    std::string text;
    for (const NativeChar unit : argument) {
        const auto value = static_cast<std::make_unsigned_t<NativeChar>>(unit);
        text += value < 0x80 ? static_cast<char>(value) : NOT_ASCII;
    }
    return text;
}

int run_checked(int argc, const NativeChar* const* argv)
{
    // The command line is judged before any file is touched.
    const std::string switch_text = argc == 4 ? switch_text_of(argv[1]) : std::string();
    const std::optional<Mode> mode = switch_text.empty() ? std::nullopt : mode_for_switch(switch_text[0]);
    if (!mode) {
        print(messages::USAGE_SCREEN.view());
        finish_console();
        return 1;
    }

    // The input is opened first, so that a missing input leaves any file
    // under the output's name untouched. The output is opened as it is, and
    // emptied only once every check below and in the container layer has
    // passed and the first byte is written: a refused run leaves it as it
    // was, and removes it if the run made it.
    InputFile input(argv[2]);
    OutputFile output(argv[3], input);
    keep_texts_off(output.standard_streams());
    // The ID is checked only now, with both files open, so that the
    // messages come in the order that users and scripts know: a missing
    // input or an output that cannot be made is reported before a bad ID.
    const std::int64_t output_id = parse_output_id(std::string_view(switch_text).substr(1));
    if (output_id < 0 || output_id > MAX_OUTPUT_ID) {
        throw ToolFailure(Failure::InvalidId);
    }
    const auto id = static_cast<std::uint16_t>(output_id);

    if (*mode == Mode::Expand) {
        const nolt::ExpandedSizes expanded = nolt::unpack_file(input, output, id);
        output.finish();
        print(messages::EXPANDED_SIZE.with(expanded.data_size));
        // The stream ended early or ran on: the file was cut short or damaged.
        if (!expanded.agree()) {
            print_warning(messages::SIZE_MISMATCH_WARNING.view());
        }
    } else {
        ConsoleReport report;
        nolt::pack_file(pack_mode(*mode), input, output, id, report);
        output.finish();
    }
    print(messages::SUCCESS.view());
    // Only a run whose every text has arrived has succeeded; until then a
    // failure still removes the output.
    finish_console();
    output.keep();
    return 0;
}

}  // namespace

std::optional<Mode> mode_for_switch(char letter)
{
    // Compared as ASCII byte values, whatever the compiler's character set.
    switch (static_cast<unsigned char>(letter)) {
    case 0x43: case 0x63: return Mode::Cut;     // C c
    case 0x45: case 0x65: return Mode::Auto;    // E e
    case 0x46: case 0x66: return Mode::Forced;  // F f
    case 0x44: case 0x64: return Mode::Expand;  // D d
    default: return std::nullopt;
    }
}

std::int64_t parse_output_id(std::string_view text)
{
    constexpr unsigned char ASCII_ZERO = 0x30;
    constexpr unsigned char ASCII_NINE = 0x39;
    // Beyond this the exact value no longer matters, only that it is too
    // large; stopping here keeps a long digit string from overflowing.
    constexpr std::int64_t TOO_LARGE = MAX_OUTPUT_ID + 1;

    std::int64_t value = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ASCII_ZERO || byte > ASCII_NINE) {
            return -1;
        }
        value = std::min(value * 10 + (byte - ASCII_ZERO), TOO_LARGE);
    }
    return value;
}

int run_tool(int argc, const NativeChar* const* argv)
{
    // Every exception ends here, after the output has been let go of as a
    // failed run must (a throw that no handler caught would end the process
    // without unwinding, and leave a partial output behind).
    try {
        start_console();
        return run_checked(argc, argv);
    } catch (const ToolFailure& failure) {
        fatal_error(messages::failure_message(failure.failure()));
    } catch (const nolt::Error& refusal) {
        fatal_error(messages::failure_message(refusal.kind()));
    } catch (const std::bad_alloc&) {
        fatal_error(messages::failure_message(Failure::OutOfMemory));
    } catch (...) {
        fatal_error(messages::failure_message(Failure::Unexpected));
    }
}

}  // namespace torvik::app

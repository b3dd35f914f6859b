#include "driver.hpp"

#include "ascii.hpp"
#include "console.hpp"
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "output_id.hpp"
#include "torvik/nolt/container.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace torvik::app {

namespace {

/// The operating mode, chosen by the switch letter.
enum class Mode {
    Cut,     // c: drop an FRBM header, compress the payload in LZDT form
    Auto,    // e: LZBM form for an FRBM file, LZDT form for anything else
    Forced,  // f: compress the whole input in LZDT form, header or not
    Expand,  // d: expand a NOLT file
};

/// The mode for a switch letter, upper or lower case alike; nothing for any
/// other character.
std::optional<Mode> mode_for_switch(char letter)
{
    switch (letter) {
    case 'C': case 'c': return Mode::Cut;
    case 'E': case 'e': return Mode::Auto;
    case 'F': case 'f': return Mode::Forced;
    case 'D': case 'd': return Mode::Expand;
    default: return std::nullopt;
    }
}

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

/// An argument as it is judged: ASCII characters as they are, and any
/// other character as a byte outside ASCII, which is neither a switch
/// letter nor a digit. A wide character is never cut down to its low byte,
/// which could make a letter of it.
std::string ascii_text_of(std::basic_string_view<NativeChar> argument)
{
    constexpr char NOT_ASCII = static_cast<char>(0x80);
    std::string text;
    for (const NativeChar unit : argument) {
        const auto value = static_cast<std::make_unsigned_t<NativeChar>>(unit);
        text += value < 0x80 ? static_cast<char>(value) : NOT_ASCII;
    }
    return text;
}

/// What a command line asks for.
struct Command {
    enum class Kind { Usage, Help, Version, Convert, List, Test };

    Kind kind = Kind::Usage;
    bool quiet = false;             // no progress, statistics or success texts
    Mode mode = Mode::Forced;       // Convert: the switch letter's mode
    std::string id_text;            // Convert: what follows the switch letter
    std::filesystem::path input;    // Convert, List, Test
    std::filesystem::path output;   // Convert
};

/// Reads the command line; nothing in it touches a file.
Command command_of(int argc, const NativeChar* const* argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        words.push_back(ascii_text_of(argv[i]));
    }
    Command command;
    if (words.size() == 1 && (words[0] == "-h" || words[0] == "--help")) {
        command.kind = Command::Kind::Help;
        return command;
    }
    if (words.size() == 1 && (words[0] == "-V" || words[0] == "--version")) {
        command.kind = Command::Kind::Version;
        return command;
    }
    // The files' names are taken as the system gave them, never as judged.
    const NativeChar* const* names = argv + 1;
    if (!words.empty() && (words[0] == "-q" || words[0] == "--quiet")) {
        command.quiet = true;
        words.erase(words.begin());
        ++names;
    }
    if (words.size() == 3 && !words[0].empty()) {
        if (const std::optional<Mode> mode = mode_for_switch(words[0][0])) {
            command.kind = Command::Kind::Convert;
            command.mode = *mode;
            command.id_text = words[0].substr(1);
            command.input = names[1];
            command.output = names[2];
        }
    } else if (words.size() == 2 && (words[0] == "l" || words[0] == "L" || words[0] == "t" || words[0] == "T")) {
        command.kind = words[0] == "l" || words[0] == "L" ? Command::Kind::List : Command::Kind::Test;
        command.input = names[1];
    }
    return command;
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

/// Takes an expansion's bytes and keeps none of them, for a test.
class DiscardingSink final : public lzss::ByteSink {
public:
    void write(std::span<const std::uint8_t>) override {}
};

/// Ends a successful run: only one whose every text has arrived has
/// succeeded.
int succeed()
{
    finish_console();
    return 0;
}

int convert(const Command& command)
{
    // The input is opened first, so that a missing input leaves any file
    // under the output's name untouched. The output is opened as it is, and
    // emptied only once every check below and in the container layer has
    // passed and the first byte is written: a refused run leaves it as it
    // was, and removes it if the run made it.
    InputFile input(command.input);
    OutputFile output(command.output, input);
    keep_texts_off(output.standard_streams());
    // The ID is checked only now, with both files open, so that the
    // messages come in the order that users and scripts know: a missing
    // input or an output that cannot be made is reported before a bad ID.
    const std::optional<std::uint16_t> id = parse_output_id(command.id_text);
    if (!id) {
        throw ToolFailure(Failure::InvalidId);
    }

    if (command.mode == Mode::Expand) {
        const nolt::ExpandedSizes expanded = nolt::unpack_file(input, output, *id);
        output.finish();
        if (!command.quiet) {
            print(messages::EXPANDED_SIZE.with(expanded.data_size));
        }
        // The stream ended early or ran on: the file was cut short or damaged.
        if (!expanded.agree()) {
            print_warning(messages::SIZE_MISMATCH_WARNING.view());
        }
    } else {
        if (command.quiet) {
            nolt::pack_file(pack_mode(command.mode), input, output, *id);
        } else {
            ConsoleReport report;
            nolt::pack_file(pack_mode(command.mode), input, output, *id, report);
        }
        output.finish();
    }
    if (!command.quiet) {
        print(messages::SUCCESS.view());
    }
    // Until the texts have arrived a failure still removes the output.
    const int status = succeed();
    output.keep();
    return status;
}

/// Fills as much of `buffer` as `input` still holds; how much it filled.
std::size_t read_into(lzss::ByteSource& input, std::span<std::uint8_t> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t got = lzss::read_checked(input, buffer.subspan(filled));
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

int list(const Command& command)
{
    // Only the header is read as such; the rest is counted, never expanded.
    constexpr std::size_t LONGEST_HEADER = nolt::LZBM_HEADER_SIZE;
    InputFile input(command.input);
    std::vector<std::uint8_t> buffer(64 * 1024);
    const std::size_t head_size = read_into(input, std::span(buffer).first(LONGEST_HEADER));
    const nolt::Header header = nolt::read_header(std::span(buffer).first(head_size));
    // A short read is the end: the input is not asked again after it.
    std::uint64_t file_size = head_size;
    for (bool more = head_size == LONGEST_HEADER; more;) {
        const std::size_t got = read_into(input, buffer);
        file_size += got;
        more = got == buffer.size();
    }

    print(header.form == nolt::Form::Lzbm ? messages::FORM_LZBM.view() : messages::FORM_LZDT.view());
    print(messages::FILE_ID.with(header.file_id));
    print(messages::PARAGRAPHS.with(header.paragraphs));
    print(messages::DATA_SIZE.with(header.data_size));
    print(messages::FILE_SIZE.with(file_size));
    // The header keeps the length in 16-byte units, in 16 bits.
    if (((file_size + 15) / 16 & 0xFFFF) != header.paragraphs) {
        print_warning(messages::PARAGRAPHS_MISMATCH_WARNING.view());
    }
    return succeed();
}

int test(const Command& command)
{
    InputFile input(command.input);
    DiscardingSink nowhere;
    if (!nolt::unpack_file(input, nowhere, 0).agree()) {
        throw ToolFailure(Failure::ExpandedSizeMismatch);
    }
    if (!command.quiet) {
        print(messages::SOUND_FILE.view());
    }
    return succeed();
}

int run(const Command& command)
{
    switch (command.kind) {
    case Command::Kind::Usage:
        print(messages::USAGE_SCREEN.view());
        finish_console();
        return 1;
    case Command::Kind::Help: print(messages::USAGE_SCREEN.view()); return succeed();
    case Command::Kind::Version: print(messages::VERSION.view()); return succeed();
    case Command::Kind::Convert: return convert(command);
    case Command::Kind::List: return list(command);
    case Command::Kind::Test: return test(command);
    }
    return 1;  // unreachable: every kind is handled above
}

}  // namespace

int run_tool(int argc, const NativeChar* const* argv)
{
    // Every exception ends here, after the output has been let go of as a
    // failed run must (a throw that no handler caught would end the process
    // without unwinding, and leave a partial output behind).
    try {
        start_console();
        return run(command_of(argc, argv));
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

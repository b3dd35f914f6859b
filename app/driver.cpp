#include "driver.hpp"

#include "ascii.hpp"
#include "console.hpp"
#include "failure.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "output_id.hpp"
#include "torvik/nolt/container.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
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

/// What a switch letter asks for: a compression in one of the library's
/// modes, or, with no mode, an expansion.
struct Switch {
    char letter;                              // lower case; upper case is the same switch
    std::optional<nolt::PackMode> pack_mode;  // none: expand a NOLT file
};

constexpr Switch SWITCHES[] = {
    {'c', nolt::PackMode::Cut},
    {'e', nolt::PackMode::Auto},
    {'f', nolt::PackMode::Forced},
    {'d', std::nullopt},
};

/// The switch of a letter, upper or lower case alike; nothing for any other
/// character.
std::optional<Switch> switch_of(char letter)
{
    const char lower = ascii_lower(letter);
    for (const Switch& entry : SWITCHES) {
        if (entry.letter == lower) {
            return entry;
        }
    }
    return std::nullopt;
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
    bool quiet = false;                       // no progress, statistics or success texts
    bool best = false;                        // Convert, compressing: the smallest stream, not the default one
    std::optional<nolt::PackMode> pack_mode;  // Convert: the switch letter's mode; none to expand
    std::string id_text;                      // Convert: what follows the switch letter
    std::filesystem::path input;              // Convert, List, Test
    std::filesystem::path output;             // Convert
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
    // The options, before the form in either order, each once.
    for (;;) {
        if (!words.empty() && !command.quiet && (words[0] == "-q" || words[0] == "--quiet")) {
            command.quiet = true;
        } else if (!words.empty() && !command.best && words[0] == "--best") {
            command.best = true;
        } else {
            break;
        }
        words.erase(words.begin());
        ++names;
    }
    if (words.size() == 3 && !words[0].empty()) {
        if (const std::optional<Switch> found = switch_of(words[0][0])) {
            command.kind = Command::Kind::Convert;
            command.pack_mode = found->pack_mode;
            command.id_text = words[0].substr(1);
            command.input = names[1];
            command.output = names[2];
        }
    } else if (words.size() == 2 && (words[0] == "l" || words[0] == "L" || words[0] == "t" || words[0] == "T")) {
        command.kind = words[0] == "l" || words[0] == "L" ? Command::Kind::List : Command::Kind::Test;
        command.input = names[1];
    }
    // The smallest stream is a choice of how to compress: with any other
    // form the command line is not one that the tool takes.
    if (command.best && !command.pack_mode) {
        return Command{};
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

/// The longest header of a NOLT file: reading this much of one is enough
/// to know its form and every field.
constexpr std::size_t LONGEST_HEADER = nolt::LZBM_HEADER_SIZE;

/// Passes a file's bytes on as they are read, keeping its first
/// LONGEST_HEADER bytes and counting all of them: a test reads the file
/// once, through the expansion, and checks its header against its length
/// afterwards.
class MeasuringSource final : public lzss::ByteSource {
public:
    explicit MeasuringSource(lzss::ByteSource& inner) : inner_(inner) {}

    std::size_t read(std::span<std::uint8_t> buffer) override
    {
        const std::size_t got = inner_.read(buffer);
        const std::size_t kept = std::min(got, head_.size() - head_size_);
        std::copy_n(buffer.begin(), kept, head_.begin() + static_cast<std::ptrdiff_t>(head_size_));
        head_size_ += kept;
        size_ += got;
        return got;
    }

    std::span<const std::uint8_t> head() const { return std::span(head_).first(head_size_); }
    std::uint64_t size() const { return size_; }

private:
    lzss::ByteSource& inner_;
    std::array<std::uint8_t, LONGEST_HEADER> head_{};
    std::size_t head_size_ = 0;  // bytes of head_ filled
    std::uint64_t size_ = 0;     // bytes read in all
};

/// Whether a header's paragraphs field records the length of its file, as
/// the platform reads it: what the listing warns about and a test fails on.
bool paragraphs_agree(const nolt::Header& header, std::uint64_t file_size)
{
    return nolt::paragraphs_for(file_size) == header.paragraphs;
}

/// Ends a successful run: only one whose every text has arrived has
/// succeeded.
int succeed()
{
    finish_console();
    return 0;
}

// A failed run left its output empty, as it could not remove its name:
// the failure's message says so after it.
bool output_left_empty = false;

/// What a stop from outside says when it leaves the output empty; from a
/// signal handler on POSIX.
void note_unremoved_output_at_once()
{
    write_message_at_once(messages::OUTPUT_NOT_REMOVED.view());
}

void convert_files(const Command& command, InputFile& input, OutputFile& output);

int convert(const Command& command)
{
    // The input is opened first, so that a missing input leaves any file
    // under the output's name untouched. The output is opened as it is, and
    // emptied only once every check below and in the container layer has
    // passed and the first byte is written: a refused run leaves it as it
    // was, and removes it if the run made it.
    note_unremoved_output_with(note_unremoved_output_at_once);
    InputFile input(command.input);
    OutputFile output(command.output, input);
    try {
        convert_files(command, input, output);
    } catch (...) {
        output_left_empty = output.discard();
        throw;
    }
    output.keep();
    return 0;
}

void convert_files(const Command& command, InputFile& input, OutputFile& output)
{
    keep_texts_off(output.standard_streams());
    // The ID is checked only now, with both files open, so that the
    // messages come in the order that users and scripts know: a missing
    // input or an output that cannot be made is reported before a bad ID.
    const std::optional<std::uint16_t> id = parse_output_id(command.id_text);
    if (!id) {
        throw ToolFailure(Failure::InvalidId);
    }

    if (!command.pack_mode) {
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
        const lzss::EncodeOptions options{command.best ? lzss::Parse::Smallest : lzss::Parse::Greedy};
        lzss::EncodeObserver quiet;
        ConsoleReport report;
        nolt::pack_file(*command.pack_mode, input, output, *id, command.quiet ? quiet : report, options);
        output.finish();
    }
    if (!command.quiet) {
        print(messages::SUCCESS.view());
    }
    // Until the texts have arrived a failure still removes the output.
    finish_console();
}

int list(const Command& command)
{
    // Only the header is read as such; the rest is counted, never expanded.
    InputFile input(command.input);
    std::vector<std::uint8_t> buffer(64 * 1024);
    const std::size_t head_size = lzss::read_until_full(input, std::span(buffer).first(LONGEST_HEADER));
    const nolt::Header header = nolt::read_header(std::span(buffer).first(head_size));
    // A short read is the end: the input is not asked again after it.
    std::uint64_t file_size = head_size;
    for (bool more = head_size == LONGEST_HEADER; more;) {
        const std::size_t got = lzss::read_until_full(input, buffer);
        file_size += got;
        more = got == buffer.size();
    }

    print(header.form == nolt::Form::Lzbm ? messages::FORM_LZBM.view() : messages::FORM_LZDT.view());
    print(messages::FILE_ID.with(header.file_id));
    print(messages::PARAGRAPHS.with(header.paragraphs));
    print(messages::DATA_SIZE.with(header.data_size));
    print(messages::FILE_SIZE.with(file_size));
    if (!paragraphs_agree(header, file_size)) {
        print_warning(messages::PARAGRAPHS_MISMATCH_WARNING.view());
    }
    return succeed();
}

int test(const Command& command)
{
    // A sound file expands to the size that its header records and is as
    // long as its paragraphs say. Each disagreement is reported as the
    // listing and the expansion report it, the paragraphs first, as the
    // listing orders them; the last one ends the run as its failure.
    InputFile file(command.input);
    MeasuringSource input(file);
    DiscardingSink nowhere;
    const bool sizes_agree = nolt::unpack_file(input, nowhere, 0).agree();
    if (!paragraphs_agree(nolt::read_header(input.head()), input.size())) {
        if (sizes_agree) {
            throw ToolFailure(Failure::ParagraphsMismatch);
        }
        print_warning(messages::PARAGRAPHS_MISMATCH_WARNING.view());
    }
    if (!sizes_agree) {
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
    case Command::Kind::Help:
        print(messages::USAGE_SCREEN.view());
        print(messages::OTHER_FORMS.view());
        return succeed();
    case Command::Kind::Version: print(messages::VERSION.view()); return succeed();
    case Command::Kind::Convert: return convert(command);
    case Command::Kind::List: return list(command);
    case Command::Kind::Test: return test(command);
    }
    return 1;  // unreachable: every kind is handled above
}

/// Ends a failed run with its message, and says so if the output could
/// not be removed.
[[noreturn]] void fail(TextView message)
{
    if (output_left_empty) {
        fatal_error(message, messages::OUTPUT_NOT_REMOVED.view());
    }
    fatal_error(message);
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
        fail(messages::failure_message(failure.failure()));
    } catch (const nolt::Error& refusal) {
        fail(messages::failure_message(refusal.kind()));
    } catch (const std::bad_alloc&) {
        fail(messages::failure_message(Failure::OutOfMemory));
    } catch (...) {
        fail(messages::failure_message(Failure::Unexpected));
    }
}

}  // namespace torvik::app

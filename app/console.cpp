#include "console.hpp"

#include "console_form.hpp"
#include "failure.hpp"
#include "platform_console.hpp"

#include <cstdio>
#include <cstdlib>

namespace torvik::app {

namespace {

constexpr auto LINE_FEED = console_text(u8"\n");

struct ConsoleStream {
    std::FILE* file;
    Failure failure;  // what a write to it that fails is
    TextForm form = TextForm::ShiftJis;
    bool taken = false;   // the run's data goes there: no text may
    bool closed = false;  // given to the run closed: only a write to it fails
    bool failed = false;  // a write to it has failed

    bool usable() const { return !taken && !closed && !failed; }
};

ConsoleStream output{stdout, Failure::StandardOutputFailed};
ConsoleStream error{stderr, Failure::StandardErrorFailed};

/// Where texts go: standard output, or standard error if the data has
/// taken it; nowhere if both are taken.
ConsoleStream* texts_stream()
{
    return !output.taken ? &output : !error.taken ? &error : nullptr;
}

/// Where messages go: standard error, or standard output if the data has
/// taken it; nowhere if both are taken.
ConsoleStream* messages_stream()
{
    return !error.taken ? &error : !output.taken ? &output : nullptr;
}

ConsoleStream& other_than(const ConsoleStream& stream)
{
    return &stream == &output ? error : output;
}

bool write_to(ConsoleStream& stream, TextView text)
{
    if (stream.closed || stream.failed || !write_text(stream.file, stream.form, text)) {
        stream.failed = true;
    }
    return !stream.failed;
}

void write_or_fail(ConsoleStream* stream, TextView text)
{
    if (stream != nullptr && !write_to(*stream, text)) {
        throw ToolFailure(stream->failure);
    }
}

/// Hands what the stream holds to the system; false if it, or any write to
/// the stream before, failed.
bool flush(ConsoleStream& stream)
{
    if (!stream.taken && (std::fflush(stream.file) != 0 || std::ferror(stream.file) != 0)) {
        stream.failed = true;
    }
    return stream.taken || !stream.failed;
}

/// A message on a line of its own after an empty one.
bool write_message(ConsoleStream& stream, TextView message)
{
    // Whatever the run printed so far comes first on a shared console. A
    // failure there counts when the texts' stream is next written.
    if (ConsoleStream* const texts = texts_stream(); texts != nullptr && texts != &stream) {
        flush(*texts);
    }
    return write_to(stream, LINE_FEED.view()) && write_to(stream, message) && write_to(stream, LINE_FEED.view());
}

}  // namespace

void start_console()
{
    for (ConsoleStream* const stream : {&output, &error}) {
        stream->closed = !claim_standard_stream(stream->file);
        stream->form = text_form_of(stream->file);
    }
}

void keep_texts_off(StandardStreams taken)
{
    output.taken = output.taken || taken.output;
    error.taken = error.taken || taken.error;
}

void print(TextView text)
{
    write_or_fail(texts_stream(), text);
}

void print(const ComposedText& text)
{
    print(text.view());
}

void print_warning(TextView message)
{
    ConsoleStream* const stream = messages_stream();
    if (stream != nullptr && !write_message(*stream, message)) {
        throw ToolFailure(stream->failure);
    }
}

void finish_console()
{
    for (ConsoleStream* const stream : {&output, &error}) {
        if (!flush(*stream)) {
            throw ToolFailure(stream->failure);
        }
    }
}

void write_message_at_once(TextView message)
{
    ConsoleStream* const stream = messages_stream();
    if (stream != nullptr && stream->usable()) {
        for (const TextView part : {LINE_FEED.view(), message, LINE_FEED.view()}) {
            write_text_at_once(stream->file, stream->form, part);
        }
    }
}

void fatal_error(TextView message, std::optional<TextView> note)
{
    // A message that cannot be shown where it belongs is shown on the
    // other stream, unless the data has taken that one.
    if (ConsoleStream* const first = messages_stream()) {
        for (ConsoleStream* const stream : {first, &other_than(*first)}) {
            if (stream->usable() && write_message(*stream, message) && (!note || write_message(*stream, *note)) &&
                flush(*stream)) {
                break;
            }
        }
    }
    std::exit(1);
}

}  // namespace torvik::app

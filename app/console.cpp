#include "console.hpp"

#include "console_form.hpp"
#include "platform_console.hpp"

#include <cstdio>
#include <cstdlib>

namespace torvik::app {

namespace {

constexpr auto LINE_FEED = console_text(u8"\n");

TextForm output_form = TextForm::ShiftJis;
TextForm error_form = TextForm::ShiftJis;

/// A message on standard error, on a line of its own after an empty one.
void write_message(TextView message)
{
    // Whatever the run printed so far comes first on a shared console.
    std::fflush(stdout);
    write_text(stderr, error_form, LINE_FEED.view());
    write_text(stderr, error_form, message);
    write_text(stderr, error_form, LINE_FEED.view());
}

}  // namespace

void start_console()
{
    output_form = text_form_of(stdout);
    error_form = text_form_of(stderr);
}

void print(TextView text)
{
    write_text(stdout, output_form, text);
}

void print(const ComposedText& text)
{
    print(text.view());
}

void print_warning(TextView message)
{
    write_message(message);
}

void fatal_error(TextView message)
{
    write_message(message);
    std::exit(1);
}

}  // namespace torvik::app

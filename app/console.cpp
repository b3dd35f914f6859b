#include "console.hpp"

#include <cstdio>
#include <cstdlib>

namespace torvik::app {

namespace {

constexpr char LINE_FEED = 0x0A;

void write_to(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

/// A message on standard error, on a line of its own after an empty one.
void write_message(std::string_view message)
{
    // Whatever the run printed so far comes first on a shared console.
    std::fflush(stdout);
    write_to(stderr, std::string_view(&LINE_FEED, 1));
    write_to(stderr, message);
    write_to(stderr, std::string_view(&LINE_FEED, 1));
}

}  // namespace

void print(std::string_view text)
{
    write_to(stdout, text);
}

void print_warning(std::string_view message)
{
    write_message(message);
}

void fatal_error(std::string_view message)
{
    write_message(message);
    std::exit(1);
}

}  // namespace torvik::app

// The console streams on POSIX systems: a terminal is written in its
// locale's character set, UTF-8 or else Shift_JIS, and everything else gets
// the Shift_JIS bytes.
#include "platform_console.hpp"

#include <string_view>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <clocale>
#include <cstdlib>
#include <string>

namespace torvik::app {

namespace {

/// The name of the user's locale for character types, as setlocale takes
/// it from the environment: the first of these that is set and not empty.
std::string_view user_locale_name()
{
    for (const char* const variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* const value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

/// Whether the user's locale reads UTF-8. Everything else in the program
/// runs in the C locale, so the user's is set only for as long as it takes
/// to ask; loading it costs time, so it is asked once, and only for a
/// terminal. A locale that cannot be loaded is judged by its name.
bool user_locale_is_utf8()
{
    static const bool utf8 = [] {
        const std::string previous = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, "") == nullptr) {
            return locale_name_reads_utf8(user_locale_name());
        }
        const bool answer = names_utf8(nl_langinfo(CODESET));
        std::setlocale(LC_CTYPE, previous.c_str());
        return answer;
    }();
    return utf8;
}

}  // namespace

bool claim_standard_stream(std::FILE* stream)
{
    const int descriptor = fileno(stream);
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
        return true;
    }
    const int null_device = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device >= 0 && null_device != descriptor) {
        dup2(null_device, descriptor);
        close(null_device);
    }
    return false;
}

TextForm text_form_of(std::FILE* stream)
{
    if (isatty(fileno(stream)) == 0) {
        return TextForm::ShiftJis;
    }
    return user_locale_is_utf8() ? TextForm::Utf8 : TextForm::ShiftJis;
}

bool write_text(std::FILE* stream, TextForm form, TextView text)
{
    const std::string_view bytes = form == TextForm::Utf8 ? text.utf8 : text.shift_jis;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::ferror(stream) == 0;
}

void write_text_at_once(std::FILE* stream, TextForm form, TextView text)
{
    // fileno is not among the async-signal-safe calls; the two streams'
    // numbers are fixed.
    const int descriptor = stream == stdout ? STDOUT_FILENO : STDERR_FILENO;
    std::string_view bytes = form == TextForm::Utf8 ? text.utf8 : text.shift_jis;
    // A full pipe or a terminal held by flow control would hold the run up,
    // and with it a stop that is on its way: a text that finds no room
    // within a moment is dropped. A pipe with room takes a short text whole.
    constexpr int MOMENT_MS = 100;
    pollfd ready{descriptor, POLLOUT, 0};
    while (!bytes.empty() && poll(&ready, 1, MOMENT_MS) == 1 && (ready.revents & POLLOUT) != 0) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0 || errno != EINTR) {
            return;  // a write that takes nothing, with errno left from before, would be tried for ever
        }
    }
}

}  // namespace torvik::app

// A stand-in child for the tests of run_process: it shows what it was given
// and where it ran, so that a test can hold that against what it asked for.
//
//   child_process_echo STATUS [WORD...]
//
// Standard output: each WORD, followed by a zero byte, in order; on Windows
// in UTF-8, from the UTF-16 command line that it takes as the tool does.
// Standard error: a fixed run of line-end and control bytes, then how many
// bytes standard input held.
// In its current folder: an empty file named child_process_echo.ran.
// Exit status: STATUS.
//
// Both streams are written in binary, so whatever bytes arrive in the
// capture files are the ones written here.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

using NativeChar = wchar_t;

std::string word_of(const wchar_t* argument)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argument, -1, word.data(), length, nullptr, nullptr);
    word.pop_back();  // the terminating zero that the conversion counted
    return word;
}
#else
using NativeChar = char;

std::string word_of(const char* argument)
{
    return argument;
}
#endif

namespace {

int echo(int argc, const NativeChar* const* argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (argc < 2) {
        return 100;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string word = word_of(argv[i]);
        std::fwrite(word.data(), 1, word.size() + 1, stdout);  // with its terminating zero
    }

    // CR LF, LF, a lone CR, Ctrl-Z (taken for the end of a file by a
    // text-mode reader on Windows) and a zero byte.
    static const char CONTROL_BYTES[] = "\r\n\n\r\x1A";
    std::fwrite(CONTROL_BYTES, 1, sizeof CONTROL_BYTES, stderr);
    unsigned long input_bytes = 0;
    while (std::fgetc(stdin) != EOF) {
        ++input_bytes;
    }
    std::fprintf(stderr, "stdin %lu", input_bytes);

    std::ofstream marker("child_process_echo.ran", std::ios::binary);
    return std::atoi(word_of(argv[1]).c_str());
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    return echo(argc, argv);
}
#else
int main(int argc, char** argv)
{
    return echo(argc, argv);
}
#endif

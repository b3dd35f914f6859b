// The tool reads its command line and writes its texts as ASCII byte
// values, and its sources spell those bytes as character literals ('c',
// '0', '\r'). That holds where the compiler's execution character set is
// ASCII, as it is for every compiler of the platforms that the tool serves;
// any other fails here rather than read and print other bytes. (The
// Japanese texts are u8 literals, which are UTF-8 whatever the compiler.)
#pragma once

static_assert('\n' == 0x0A && '\r' == 0x0D && ' ' == 0x20 && '%' == 0x25 && '-' == 0x2D && '.' == 0x2E &&
                  '0' == 0x30 && '9' == 0x39 && '@' == 0x40 && 'A' == 0x41 && 'Z' == 0x5A && 'a' == 0x61 &&
                  'z' == 0x7A,
              "the tool's character literals must be ASCII");

namespace torvik::app {

/// An ASCII letter folded to lower case, whatever the locale; any other
/// byte as it is.
constexpr char ascii_lower(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

}  // namespace torvik::app

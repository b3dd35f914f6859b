/*
 * Converts between the byte vectors and byte strings that the tests use, and between bytes and
 * hexadecimal text. Each function returns a new container and leaves its input alone. Bytes are
 * copied by count, so zero bytes survive the conversions.
 */
#include "test_bytes.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace torvik::test {

ByteString as_string(std::span<const std::uint8_t> bytes)
{
    ByteString text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        text += static_cast<char>(byte);
    }
    return text;
}

ByteVector as_vector(std::string_view bytes)
{
    ByteVector out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

ByteVector bytes(std::string_view text)
{
    return as_vector(text);
}

ByteVector hex(std::string_view pairs)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        throw std::invalid_argument("not a hexadecimal digit in a test vector");
    };
    ByteVector out;
    std::size_t at = 0;
    while (at < pairs.size()) {
        // Blanks are skipped only between pairs: "07 41" and "0741" give the same bytes, while "0
        // 7" throws when digit() meets the blank.
        if (pairs[at] == ' ') {
            ++at;
            continue;
        }
        if (at + 1 >= pairs.size()) {
            throw std::invalid_argument("odd number of hexadecimal digits in a test vector");
        }
        // The first digit is the high half: "EE" gives 14 * 16 + 14 = 238.
        out.push_back(static_cast<std::uint8_t>(digit(pairs[at]) * 16 + digit(pairs[at + 1])));
        at += 2;
    }
    return out;
}

std::string to_hex(std::span<const std::uint8_t> data)
{
    std::string out;
    for (const std::uint8_t byte : data) {
        std::array<char, 4> text{};
        // Two digits and the terminating zero take three of the four chars.
        std::snprintf(text.data(), text.size(), "%02X", static_cast<unsigned>(byte));
        if (!out.empty()) {
            out += ' ';
        }
        out += text.data();
    }
    return out;
}

ByteVector filled(std::size_t count, std::uint8_t byte)
{
    // Parentheses matter here: braces would ask for a vector holding the two values as elements.
    return ByteVector(count, byte);
}

ByteVector join(std::initializer_list<std::span<const std::uint8_t>> parts)
{
    ByteVector out;
    for (const auto part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace torvik::test

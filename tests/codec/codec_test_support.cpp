#include "codec_test_support.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace torvik::lzss::test {

Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes hex(std::string_view pairs)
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
    Bytes out;
    std::size_t at = 0;
    while (at < pairs.size()) {
        if (pairs[at] == ' ') {
            ++at;
            continue;
        }
        if (at + 1 >= pairs.size()) {
            throw std::invalid_argument("odd number of hexadecimal digits in a test vector");
        }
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
        std::snprintf(text.data(), text.size(), "%02X", static_cast<unsigned>(byte));
        if (!out.empty()) {
            out += ' ';
        }
        out += text.data();
    }
    return out;
}

Bytes filled(std::size_t count, std::uint8_t byte)
{
    return Bytes(count, byte);
}

Bytes join(std::initializer_list<std::span<const std::uint8_t>> parts)
{
    Bytes out;
    for (const auto part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string first_difference(std::span<const std::uint8_t> expected,
                             std::span<const std::uint8_t> actual)
{
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (mismatch.first == expected.end() && mismatch.second == actual.end()) {
        return {};
    }
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    std::string out = "sizes " + std::to_string(expected.size()) + " expected, " +
                      std::to_string(actual.size()) + " actual; first difference at offset " +
                      std::to_string(offset);
    if (mismatch.first != expected.end() && mismatch.second != actual.end()) {
        out += ": expected " + to_hex(std::span(&*mismatch.first, 1)) + ", actual " +
               to_hex(std::span(&*mismatch.second, 1));
    }
    return out;
}

ParsedStream parse_encoder_stream(std::span<const std::uint8_t> stream)
{
    ParsedStream parsed;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t group_offset = at;
        const unsigned flags = stream[at++];
        int item = 0;
        for (; item < 8 && at < stream.size(); ++item) {
            Token token;
            if (((flags >> item) & 1U) != 0) {
                token.is_literal = true;
                token.literal = stream[at++];
            } else {
                if (at + 1 >= stream.size()) {
                    parsed.defect = "reference cut after its first byte at offset " + std::to_string(at);
                    return parsed;
                }
                token.position = stream[at] | ((stream[at + 1] & 0xF0) << 4);
                token.length = (stream[at + 1] & 0x0F) + 3;
                at += 2;
            }
            parsed.tokens.push_back(token);
        }
        if (item == 0) {
            parsed.defect = "flag byte without items at offset " + std::to_string(group_offset);
            return parsed;
        }
        if (item < 8 && (flags >> item) != 0) {
            parsed.defect = "flag bits of missing items are set in the last group, flag byte " +
                            to_hex(std::span(&stream[group_offset], 1));
            return parsed;
        }
    }
    return parsed;
}

const char* kind_name(DataKind kind)
{
    switch (kind) {
    case DataKind::Zeros:
        return "Zeros";
    case DataKind::Random:
        return "Random";
    case DataKind::FewSymbols:
        return "FewSymbols";
    case DataKind::Text:
        return "Text";
    case DataKind::Runs:
        return "Runs";
    }
    return "Unknown";
}

Bytes make_data(DataKind kind, std::size_t size, std::uint32_t seed)
{
    Rng rng(seed * 2654435761U + static_cast<std::uint32_t>(kind));
    Bytes out;
    out.reserve(size);
    switch (kind) {
    case DataKind::Zeros:
        out.assign(size, 0);
        break;
    case DataKind::Random:
        while (out.size() < size) {
            out.push_back(rng.byte());
        }
        break;
    case DataKind::FewSymbols: {
        constexpr std::array<std::uint8_t, 4> symbols{'a', 0x00, 'b', 0xFF};
        const std::uint32_t count = 2 + seed % 3;
        while (out.size() < size) {
            out.push_back(symbols[rng.below(count)]);
        }
        break;
    }
    case DataKind::Text: {
        constexpr std::array<std::string_view, 16> words{
            "the",  "window", "match",  "tree",   "byte",  "stream", "NOLT",  "WonderWitch",
            "flag", "group",  "refers", "to",     "a",     "zeroed", "sprite", "of"};
        constexpr std::array<std::string_view, 4> separators{" ", " ", ", ", ".\r\n"};
        while (out.size() < size) {
            const std::string_view word = words[rng.below(static_cast<std::uint32_t>(words.size()))];
            out.insert(out.end(), word.begin(), word.end());
            const std::string_view separator = separators[rng.below(static_cast<std::uint32_t>(separators.size()))];
            out.insert(out.end(), separator.begin(), separator.end());
        }
        out.resize(size);
        break;
    }
    case DataKind::Runs:
        while (out.size() < size) {
            const std::uint8_t value = rng.below(4) == 0 ? 0 : rng.byte();
            const std::size_t run = 1 + rng.below(rng.below(2) == 0 ? 6 : 60);
            out.insert(out.end(), std::min(run, size - out.size()), value);
        }
        break;
    }
    return out;
}

Bytes unrepeated_bytes(std::size_t size)
{
    if (size > UNREPEATED_MAX) {
        throw std::invalid_argument("unrepeated_bytes: too long");
    }
    Bytes out;
    out.reserve(size + 1);
    for (std::size_t word = 0; out.size() < size; ++word) {
        out.push_back(static_cast<std::uint8_t>(0xC9 + word / 200));
        out.push_back(static_cast<std::uint8_t>(0x01 + word % 200));
    }
    out.resize(size);
    return out;
}

}  // namespace torvik::lzss::test

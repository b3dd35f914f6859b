// The two ways the tests hold bytes, and the helpers that write them down.
//
// The codec's tests take data and token streams as vectors of bytes, the
// command-line tests take files and console output as strings of raw bytes
// (the captured output of a process is one); whatever the suites share is
// made once and handed to each in its own form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::test {

/// Data and token streams, as the codec takes them.
using ByteVector = std::vector<std::uint8_t>;
/// Files and console output, as the command-line tests hold them.
using ByteString = std::string;

ByteString as_string(std::span<const std::uint8_t> bytes);
ByteVector as_vector(std::string_view bytes);

/// The bytes of a text, as written (no terminating zero).
ByteVector bytes(std::string_view text);

/// Bytes written as hexadecimal pairs separated by blanks, "07 41 EE F6".
ByteVector hex(std::string_view pairs);

/// The reverse of hex(), so that failing byte comparisons print readably.
std::string to_hex(std::span<const std::uint8_t> data);

/// `count` copies of `byte`.
ByteVector filled(std::size_t count, std::uint8_t byte);

/// Joins byte sequences in order.
ByteVector join(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace torvik::test

#include "messages.hpp"

#include <cstddef>
#include <string>

namespace torvik::app::messages {

namespace {

// The digits are produced as ASCII byte values, not as the compiler's
// character literals, like every other byte the tool prints.
constexpr char ASCII_ZERO = 0x30;
constexpr char ASCII_SPACE = 0x20;
constexpr char CARRIAGE_RETURN = 0x0D;

std::string decimal(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>(ASCII_ZERO + static_cast<char>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Error: the input file cannot be opened
constexpr auto INPUT_NOT_OPENED = console_text(u8"エラー : 入力ファイルを開けませんでした。");
// Error: the output file cannot be created
constexpr auto OUTPUT_NOT_CREATED = console_text(u8"エラー : 出力ファイルを作れません。");
// Error: the value of the given ID is invalid
constexpr auto INVALID_ID = console_text(u8"エラー : 指定 ID の値が異常です。");
// Error: the input file is not a file for NOLT
constexpr auto NOT_NOLT_FILE = console_text(u8"エラー : 入力ファイルは、NOLT 用ファイルではありません。");
// Error: the input file is not in FRBM format
constexpr auto NOT_FRBM_FILE = console_text(u8"エラー : 入力ファイルが、FRBM 形式ではありません。");
// Error: the input file is too large, so it cannot be compressed
constexpr auto INPUT_TOO_LARGE = console_text(u8"エラー : 入力ファイルのサイズが大きすぎるので、圧縮はできません。");

// Error: the input file and the output file are the same
constexpr auto SAME_FILE = console_text(u8"エラー : 入力ファイルと出力ファイルが同じです。");
// Error: the input file cannot be read
constexpr auto INPUT_READ_FAILED = console_text(u8"エラー : 入力ファイルを読み込めません。");
// Error: the output file cannot be written
constexpr auto OUTPUT_WRITE_FAILED = console_text(u8"エラー : 出力ファイルに書き込めません。");

}  // namespace

ComposedText NumberLine::with(std::uint64_t value) const
{
    ComposedText line;
    line.append(before_);
    line.append_ascii(decimal(value));
    line.append(after_);
    return line;
}

std::uint64_t ratio_percent(std::uint64_t bytes_in, std::uint64_t bytes_out)
{
    // Never asked for an empty input, which prints no statistics.
    return bytes_in == 0 ? 0 : bytes_out * 100 / bytes_in;
}

ComposedText progress_counter(std::uint64_t bytes_in)
{
    constexpr std::size_t WIDTH = 12;
    std::string count = decimal(bytes_in);
    count.insert(count.begin(), count.size() < WIDTH ? WIDTH - count.size() : 0, ASCII_SPACE);
    count += CARRIAGE_RETURN;
    ComposedText line;
    line.append_ascii(count);
    return line;
}

TextView failure_message(Failure failure)
{
    switch (failure) {
    case Failure::InputNotOpened: return INPUT_NOT_OPENED.view();
    case Failure::OutputNotCreated: return OUTPUT_NOT_CREATED.view();
    case Failure::InvalidId: return INVALID_ID.view();
    case Failure::SameFile: return SAME_FILE.view();
    case Failure::InputReadFailed: return INPUT_READ_FAILED.view();
    case Failure::OutputWriteFailed: return OUTPUT_WRITE_FAILED.view();
    }
    return INPUT_NOT_OPENED.view();  // unreachable: every Failure is listed above
}

TextView failure_message(nolt::ErrorKind refusal)
{
    switch (refusal) {
    case nolt::ErrorKind::InputTooLarge: return INPUT_TOO_LARGE.view();
    case nolt::ErrorKind::NotFrbmFile: return NOT_FRBM_FILE.view();
    case nolt::ErrorKind::NotNoltFile: return NOT_NOLT_FILE.view();
    // A NOLT file too short for its own header is no NOLT file to the
    // tool's users, as it always has been.
    case nolt::ErrorKind::HeaderCutShort: return NOT_NOLT_FILE.view();
    }
    return NOT_NOLT_FILE.view();  // unreachable: every ErrorKind is listed above
}

}  // namespace torvik::app::messages

/*
 * Builds, byte for byte, the texts that the tests expect from the tool, as Shift_JIS with a bare
 * newline at each line end. Fixed label parts are constants here, and small builders join them
 * with decimal numbers into lines, which the larger builders string together into the whole output
 * of a run. console_text comes last, turning a finished text into the form that the platform's
 * streams deliver. The constants are set up at run time, so a static initializer in another source
 * file must not call these builders.
 */
#include "expected_output.hpp"

#include <string>

namespace torvik::cli_test {

namespace {

// 成功しました。
const Bytes SUCCESS = "\x90\xAC\x8C\xF7\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\n";
// 入力 :
const Bytes INPUT_SIZE_BEFORE = "\x93\xFC\x97\xCD : ";
// 出力 :
const Bytes OUTPUT_SIZE_BEFORE = "\x8F\x6F\x97\xCD : ";
// 圧縮比 :
const Bytes RATIO_BEFORE = "\x88\xB3\x8F\x6B\x94\xE4 : ";
// 展開バイト数 :
const Bytes EXPANDED_SIZE_BEFORE = "\x93\x57\x8A\x4A\x83\x6F\x83\x43\x83\x67\x90\x94 : ";
// バイト (bytes), with the space before it
const Bytes BYTES_AFTER = " \x83\x6F\x83\x43\x83\x67\n";
// 形式 :
const Bytes FORM_BEFORE = "\x8C\x60\x8E\xAE : ";
// パラグラフ数 :
const Bytes PARAGRAPHS_BEFORE = "\x83\x70\x83\x89\x83\x4F\x83\x89\x83\x74\x90\x94 : ";
// データサイズ :
const Bytes DATA_SIZE_BEFORE = "\x83\x66\x81\x5B\x83\x5E\x83\x54\x83\x43\x83\x59 : ";
// ファイルサイズ :
const Bytes FILE_SIZE_BEFORE = "\x83\x74\x83\x40\x83\x43\x83\x8B\x83\x54\x83\x43\x83\x59 : ";

}  // namespace

// Takes each value as one byte, so 0x90 needs no cast at the call, and a zero is kept, where a
// plain string literal would end.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes result;
    for (const int value : values) {
        // Only the low eight bits survive: 256 would become 0 without any error.
        result += static_cast<char>(static_cast<unsigned char>(value));
    }
    return result;
}

// Apply this once, to a finished text: on Windows a second pass would turn "\r\n" into "\r\r\n".
// The lone carriage returns of progress_line pass through unchanged.
Bytes console_text(const Bytes& text)
{
#ifdef _WIN32
    Bytes translated;
    // Going byte by byte cannot split a character, since the second byte of a Shift_JIS pair is
    // never below 0x40 and so never a newline.
    for (const char c : text) {
        if (c == '\n') {
            translated += '\r';
        }
        translated += c;
    }
    return translated;
#else
    return text;
#endif
}

Bytes usage_screen()
{
    // A \x escape swallows every hex digit after it, so the literal is broken before the "0" in
    // the last sentence: joined up, \x41 and 0 would be read as \x410.
    return
        // TORVIK : WonderWitch NOLT 用ファイル圧縮展開ツールです。
        "TORVIK : WonderWitch NOLT \x97\x70\x83\x74\x83\x40\x83\x43\x83\x8B\x88\xB3\x8F\x6B\x93\x57\x8A\x4A\x83\x63"
        "\x81\x5B\x83\x8B\x82\xC5\x82\xB7\x81\x42\n"
        "Copyright (C) 2026 The TORVIK developers.\n"
        // 使用法 : TORVIK スイッチ[出力ID番号] 入力ファイル名 出力ファイル名
        // and an empty line
        "\x8E\x67\x97\x70\x96\x40 : TORVIK \x83\x58\x83\x43\x83\x62\x83\x60[\x8F\x6F\x97\xCDID\x94\xD4\x8D\x86] "
        "\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B"
        "\x96\xBC\n\n"
        // << スイッチの説明 >>
        "<< \x83\x58\x83\x43\x83\x62\x83\x60\x82\xCC\x90\xE0\x96\xBE >>\n"
        //   c[数値]  : FRBM 形式のヘッダを切り取って LZDT 形式で圧縮をします。
        "  c[\x90\x94\x92\x6C]  : FRBM \x8C\x60\x8E\xAE\x82\xCC\x83\x77\x83\x62\x83\x5F\x82\xF0\x90\xD8\x82\xE8\x8E\xE6"
        "\x82\xC1\x82\xC4 LZDT \x8C\x60\x8E\xAE\x82\xC5\x88\xB3\x8F\x6B\x82\xF0\x82\xB5\x82\xDC\x82\xB7\x81\x42\n"
        //   e[数値]  : ヘッダ自動識別圧縮をします。
        "  e[\x90\x94\x92\x6C]  : \x83\x77\x83\x62\x83\x5F\x8E\xA9\x93\xAE\x8E\xAF\x95\xCA\x88\xB3\x8F\x6B\x82\xF0"
        "\x82\xB5\x82\xDC\x82\xB7\x81\x42\n"
        //   f[数値]  : ヘッダ識別をせずに強制圧縮をします。
        "  f[\x90\x94\x92\x6C]  : \x83\x77\x83\x62\x83\x5F\x8E\xAF\x95\xCA\x82\xF0\x82\xB9\x82\xB8\x82\xC9\x8B\xAD"
        "\x90\xA7\x88\xB3\x8F\x6B\x82\xF0\x82\xB5\x82\xDC\x82\xB7\x81\x42\n"
        //   d[数値]  : 圧縮展開をします。
        "  d[\x90\x94\x92\x6C]  : \x88\xB3\x8F\x6B\x93\x57\x8A\x4A\x82\xF0\x82\xB5\x82\xDC\x82\xB7\x81\x42\n"
        // ※ [数値]を省略すると、0 が指定されたものと見なされます。
        "\x81\xA6 [\x90\x94\x92\x6C]\x82\xF0\x8F\xC8\x97\xAA\x82\xB7\x82\xE9\x82\xC6\x81\x41"
        "0 \x82\xAA\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x82\xE0\x82\xCC\x82\xC6\x8C\xA9\x82\xC8\x82\xB3\x82\xEA"
        "\x82\xDC\x82\xB7\x81\x42\n";
}

// Starts with the whole usage screen, so a change to that text changes the help as well.
Bytes help_screen()
{
    return usage_screen() +
        // an empty line, then the other forms under their heading
        "\n"
        // << その他の使い方 >>
        "<< \x82\xBB\x82\xCC\x91\xBC\x82\xCC\x8E\x67\x82\xA2\x95\xFB >>\n"
        //   -q, --quiet   : 先頭に付けると、エラーと警告だけを表示します。
        "  -q, --quiet   : \x90\xE6\x93\xAA\x82\xC9\x95\x74\x82\xAF\x82\xE9\x82\xC6\x81\x41\x83\x47\x83\x89"
        "\x81\x5B\x82\xC6\x8C\x78\x8D\x90\x82\xBE\x82\xAF\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x81\x42"
        "\n"
        //   --best        : 先頭に付けると、時間をかけてできるだけ小さく圧縮します。
        "  --best        : \x90\xE6\x93\xAA\x82\xC9\x95\x74\x82\xAF\x82\xE9\x82\xC6\x81\x41\x8E\x9E\x8A\xD4"
        "\x82\xF0\x82\xA9\x82\xAF\x82\xC4\x82\xC5\x82\xAB\x82\xE9\x82\xBE\x82\xAF\x8F\xAC\x82\xB3\x82\xAD"
        "\x88\xB3\x8F\x6B\x82\xB5\x82\xDC\x82\xB7\x81\x42\n"
        //   l ファイル名  : NOLT 用ファイルのヘッダの内容を表示します。
        "  l \x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC  : NOLT \x97\x70\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC"
        "\x83\x77\x83\x62\x83\x5F\x82\xCC\x93\xE0\x97\x65\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x81\x42"
        "\n"
        //   t ファイル名  : NOLT 用ファイルが正しく展開できるかを検査します。
        "  t \x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC  : NOLT \x97\x70\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA"
        "\x90\xB3\x82\xB5\x82\xAD\x93\x57\x8A\x4A\x82\xC5\x82\xAB\x82\xE9\x82\xA9\x82\xF0\x8C\x9F\x8D\xB8\x82\xB5"
        "\x82\xDC\x82\xB7\x81\x42\n"
        //   -h, --help    : この説明を表示します。
        "  -h, --help    : \x82\xB1\x82\xCC\x90\xE0\x96\xBE\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC\x82\xB7"
        "\x81\x42\n"
        //   -V, --version : バージョンを表示します。
        "  -V, --version : \x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x82\xF0\x95\x5C\x8E\xA6\x82\xB5\x82\xDC"
        "\x82\xB7\x81\x42\n";
}

// The message must come without a line end of its own, as both newlines are added here.
Bytes error_output(const Bytes& message)
{
    return "\n" + message + "\n";
}

Bytes success_line()
{
    return SUCCESS;
}

// Right-aligns the count in 12 columns and ends with a carriage return alone, so that the next
// text overwrites it: 1025 gives eight spaces, four digits and "\r".
Bytes progress_line(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    // The size test keeps the unsigned subtraction from wrapping: with 13 digits, 12 - 13 would
    // ask for an enormous string. Longer counts go out unpadded.
    return std::string(digits.size() < 12 ? 12 - digits.size() : 0, ' ') + digits + "\r";
}

// The percentage is printed as given, not worked out from the sizes. For 2000 bytes in and 2250
// out the ratio is 112.5, and the console tests pass 112.
Bytes statistics_lines(std::uint64_t bytes_in, std::uint64_t bytes_out, unsigned ratio_percent)
{
    return INPUT_SIZE_BEFORE + std::to_string(bytes_in) + BYTES_AFTER +     //
           OUTPUT_SIZE_BEFORE + std::to_string(bytes_out) + BYTES_AFTER +  //
           RATIO_BEFORE + std::to_string(ratio_percent) + "%\n";
}

// Gives what a pipe or file receives, with every count still in it, in the order passed: {19,
// 1025} puts 26 bytes before the statistics. An empty list leaves the statistics and the success
// line.
Bytes compression_stdout(const std::vector<std::uint64_t>& progress_counts, std::uint64_t bytes_in,
                         std::uint64_t bytes_out, unsigned ratio_percent)
{
    Bytes result;
    for (const std::uint64_t count : progress_counts) {
        result += progress_line(count);
    }
    return result + statistics_lines(bytes_in, bytes_out, ratio_percent) + SUCCESS;
}

Bytes expanded_size_line(std::uint64_t data_size)
{
    return EXPANDED_SIZE_BEFORE + std::to_string(data_size) + BYTES_AFTER;
}

// Also serves runs that warn of a damaged file, because the warning goes to standard error and
// leaves this text as it is.
Bytes expansion_stdout(std::uint64_t data_size)
{
    return expanded_size_line(data_size) + SUCCESS;
}

// The three unsigned arguments follow the order of the printed lines; swapping two still compiles
// and only shows up as a failed comparison.
Bytes listing(const std::string& form, unsigned file_id, unsigned paragraphs, unsigned data_size,
              std::uint64_t file_size)
{
    return FORM_BEFORE + form + "\n" +                                        //
           "ID : " + std::to_string(file_id) + "\n" +                         //
           PARAGRAPHS_BEFORE + std::to_string(paragraphs) + "\n" +            //
           DATA_SIZE_BEFORE + std::to_string(data_size) + BYTES_AFTER +       //
           FILE_SIZE_BEFORE + std::to_string(file_size) + BYTES_AFTER;
}

Bytes version_line()
{
    // The version macro must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    return "torvik " TORVIK_PROJECT_VERSION "\n";
}

}  // namespace torvik::cli_test

// Every text that the tool prints, in one place, each beside its meaning.
//
// Each text is spelt once, as UTF-8, and carries every form in which the
// console layer prints it: the platform's own Shift_JIS bytes, UTF-8 and
// UTF-16 (text.hpp). Error messages carry no line feed: fatal_error puts one
// before and one after each.
#pragma once

#include "failure.hpp"
#include "text.hpp"
#include "torvik/nolt/container.hpp"
#include "torvik/version.hpp"

#include <cstdint>

namespace torvik::app::messages {

// The usage screen: ten lines on standard output, the fourth of them empty.
inline constexpr auto USAGE_SCREEN = console_text(
    // TORVIK: file compression and expansion tool for WonderWitch NOLT
    u8"TORVIK : WonderWitch NOLT 用ファイル圧縮展開ツールです。\n"
    u8"Copyright (C) 2026 The TORVIK developers.\n"
    // Usage: TORVIK switch[output ID number] input file name output file name
    u8"使用法 : TORVIK スイッチ[出力ID番号] 入力ファイル名 出力ファイル名\n\n"
    // description of the switches
    u8"<< スイッチの説明 >>\n"
    // c[number]: cuts off the FRBM-format header and compresses in LZDT form
    u8"  c[数値]  : FRBM 形式のヘッダを切り取って LZDT 形式で圧縮をします。\n"
    // e[number]: compresses with automatic header identification
    u8"  e[数値]  : ヘッダ自動識別圧縮をします。\n"
    // f[number]: compresses by force, without header identification
    u8"  f[数値]  : ヘッダ識別をせずに強制圧縮をします。\n"
    // d[number]: expands compressed data
    u8"  d[数値]  : 圧縮展開をします。\n"
    // note: if [number] is left out, 0 is assumed
    u8"※ [数値]を省略すると、0 が指定されたものと見なされます。\n");

// The other forms of the command line, which help (-h, --help) prints after
// the usage screen: an empty line, a heading, then one line a form. The left
// column is as many columns wide as its widest entry (a Japanese character
// takes two, as it takes two bytes), so that a form added later is one more
// line. A wrong command line still gets the usage screen alone, as it
// always has.
inline constexpr auto OTHER_FORMS = console_text(
    u8"\n"
    // other usages
    u8"<< その他の使い方 >>\n"
    // -q, --quiet: put first, prints only errors and warnings
    u8"  -q, --quiet   : 先頭に付けると、エラーと警告だけを表示します。\n"
    // --best: put first, compresses as small as it can, taking more time
    u8"  --best        : 先頭に付けると、時間をかけてできるだけ小さく圧縮します。\n"
    // l file name: prints what the header of a NOLT file holds
    u8"  l ファイル名  : NOLT 用ファイルのヘッダの内容を表示します。\n"
    // t file name: tests whether a NOLT file expands correctly
    u8"  t ファイル名  : NOLT 用ファイルが正しく展開できるかを検査します。\n"
    // -h, --help: prints this description
    u8"  -h, --help    : この説明を表示します。\n"
    // -V, --version: prints the version
    u8"  -V, --version : バージョンを表示します。\n");

// Succeeded: the last line of every successful run.
inline constexpr auto SUCCESS = console_text(u8"成功しました。\n");

// Warning: the expanded size does not match the size recorded in the header.
// An expansion whose stream gives another length than the header records
// was cut short or damaged; it still succeeds, and this goes to standard
// error between two line feeds, as an error message does. A test (switch t)
// of such a file fails with it.
inline constexpr auto SIZE_MISMATCH_WARNING =
    console_text(u8"警告 : 展開したサイズが、ヘッダーに記録されたサイズと一致しません。");

// Warning: the output file could not be removed. A failed or stopped run
// whose output's name it may not remove (a folder without write permission,
// another user's file in a sticky folder, a program on Windows that holds
// it open) leaves it empty instead, dated as old as the file system keeps
// where the run may set that, so that make takes it for out of date; this
// follows the error message, or stands alone after a stop.
inline constexpr auto OUTPUT_NOT_REMOVED = console_text(u8"警告 : 出力ファイルを削除できませんでした。");

// The version, for --version: "torvik X.Y.Z", ASCII, for scripts to read.
inline constexpr auto VERSION = console_text(u8"torvik " TORVIK_VERSION_STRING "\n");

// The test of a NOLT file (switch t): the file is sound, its stream expands
// to the size that its header records and its length is the one that its
// paragraphs record.
inline constexpr auto SOUND_FILE = console_text(u8"ファイルは正常です。\n");

// The listing of a NOLT file (switch l), one item a line. Its form:
inline constexpr auto FORM_LZDT = console_text(u8"形式 : LZDT\n");
inline constexpr auto FORM_LZBM = console_text(u8"形式 : LZBM\n");

// Warning: the paragraph count recorded in the header does not match the
// file's length. The listing goes on; the file was cut short, padded or
// damaged. A test (switch t) of such a file fails with it.
inline constexpr auto PARAGRAPHS_MISMATCH_WARNING =
    console_text(u8"警告 : ヘッダーに記録されたパラグラフ数が、ファイルの長さと一致しません。");

// Error messages.
// Error: the input file cannot be opened
inline constexpr auto INPUT_NOT_OPENED = console_text(u8"エラー : 入力ファイルを開けませんでした。");
// Error: the output file cannot be created
inline constexpr auto OUTPUT_NOT_CREATED = console_text(u8"エラー : 出力ファイルを作れません。");
// Error: the value of the given ID is invalid
inline constexpr auto INVALID_ID = console_text(u8"エラー : 指定 ID の値が異常です。");
// Error: the input file is not a file for NOLT
inline constexpr auto NOT_NOLT_FILE = console_text(u8"エラー : 入力ファイルは、NOLT 用ファイルではありません。");
// Error: the input file is not in FRBM format
inline constexpr auto NOT_FRBM_FILE = console_text(u8"エラー : 入力ファイルが、FRBM 形式ではありません。");
// Error: the input file is too large, so it cannot be compressed
inline constexpr auto INPUT_TOO_LARGE =
    console_text(u8"エラー : 入力ファイルのサイズが大きすぎるので、圧縮はできません。");
// Error: the input file and the output file are the same
inline constexpr auto SAME_FILE = console_text(u8"エラー : 入力ファイルと出力ファイルが同じです。");
// Error: the input file cannot be read
inline constexpr auto INPUT_READ_FAILED = console_text(u8"エラー : 入力ファイルを読み込めません。");
// Error: the output file cannot be written
inline constexpr auto OUTPUT_WRITE_FAILED = console_text(u8"エラー : 出力ファイルに書き込めません。");
// Error: standard output cannot be written
inline constexpr auto STANDARD_OUTPUT_FAILED = console_text(u8"エラー : 標準出力に書き込めません。");
// Error: standard error cannot be written
inline constexpr auto STANDARD_ERROR_FAILED = console_text(u8"エラー : 標準エラー出力に書き込めません。");
// Error: there is not enough memory
inline constexpr auto OUT_OF_MEMORY = console_text(u8"エラー : メモリが足りません。");
// Error: an unexpected error occurred
inline constexpr auto UNEXPECTED = console_text(u8"エラー : 予期しないエラーが発生しました。");

/// A line that shows one decimal number between two fixed texts.
class NumberLine {
public:
    constexpr NumberLine(TextView before, TextView after) : before_(before), after_(after) {}

    ComposedText with(std::uint64_t value) const;

private:
    TextView before_;  // text up to the number
    TextView after_;   // text after it, line feed included
};

namespace detail {
inline constexpr auto INPUT_SIZE_BEFORE = console_text(u8"入力 : ");
inline constexpr auto OUTPUT_SIZE_BEFORE = console_text(u8"出力 : ");
inline constexpr auto RATIO_BEFORE = console_text(u8"圧縮比 : ");
inline constexpr auto EXPANDED_SIZE_BEFORE = console_text(u8"展開バイト数 : ");
inline constexpr auto FILE_ID_BEFORE = console_text(u8"ID : ");
inline constexpr auto PARAGRAPHS_BEFORE = console_text(u8"パラグラフ数 : ");
inline constexpr auto DATA_SIZE_BEFORE = console_text(u8"データサイズ : ");
inline constexpr auto FILE_SIZE_BEFORE = console_text(u8"ファイルサイズ : ");
inline constexpr auto LINE_END = console_text(u8"\n");
inline constexpr auto BYTES_AFTER = console_text(u8" バイト\n");
inline constexpr auto PERCENT_AFTER = console_text(u8"%\n");
}  // namespace detail

// "入力 : %lu バイト\n": input: n bytes (compression statistics, line 1).
inline constexpr NumberLine INPUT_SIZE{detail::INPUT_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};
// "出力 : %lu バイト\n": output: n bytes (line 2).
inline constexpr NumberLine OUTPUT_SIZE{detail::OUTPUT_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};
// "圧縮比 : %d%%\n": compression ratio: n% (line 3).
inline constexpr NumberLine RATIO{detail::RATIO_BEFORE.view(), detail::PERCENT_AFTER.view()};
// "展開バイト数 : %d バイト\n": expanded byte count: n bytes, after expansion.
// The number is the data size that the header records, not a count of what
// the stream gave; where the two differ, the size warning follows.
inline constexpr NumberLine EXPANDED_SIZE{detail::EXPANDED_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};

// The listing of a NOLT file (switch l), after its form:
// "ID : n\n": the ID that the header records.
inline constexpr NumberLine FILE_ID{detail::FILE_ID_BEFORE.view(), detail::LINE_END.view()};
// "パラグラフ数 : n\n": paragraph count: the file's length in 16-byte units, as recorded.
inline constexpr NumberLine PARAGRAPHS{detail::PARAGRAPHS_BEFORE.view(), detail::LINE_END.view()};
// "データサイズ : n バイト\n": data size: the payload's length, low 16 bits, as recorded.
inline constexpr NumberLine DATA_SIZE{detail::DATA_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};
// "ファイルサイズ : n バイト\n": file size: the file's own length.
inline constexpr NumberLine FILE_SIZE{detail::FILE_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};

/// "%12lu\r": the progress counter, right-aligned in 12 columns, ending in a
/// carriage return so that each count overwrites the one before.
ComposedText progress_counter(std::uint64_t bytes_in);

/// The ratio line's number: the token stream's size as a whole percentage
/// of the input's, the remainder dropped. The input is at most 65,536 bytes,
/// so this is the same number that 32-bit arithmetic gives.
std::uint64_t ratio_percent(std::uint64_t bytes_in, std::uint64_t bytes_out);

/// The error message for a failure.
TextView failure_message(Failure failure);
TextView failure_message(nolt::ErrorKind refusal);

}  // namespace torvik::app::messages

// What the tool is expected to print and write, built byte by byte.
//
// The Japanese texts are spelt here as their Shift_JIS (code page 932)
// bytes, worked out independently of the tool's own tables, so that a wrong
// byte in the tool cannot hide behind a shared constant. The text itself
// stands in a comment beside each.
#pragma once

#include "nolt_files.hpp"
#include "test_bytes.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace torvik::cli_test {

/// File contents and console output alike: a string of raw bytes.
using Bytes = test::ByteString;

// The files as the suites build them between them.
using test::frbm_header;
using test::lzbm_header;
using test::lzdt_header;
using test::rebuildable_frbm_file;
using test::sample_descriptor;
using test::u16le;

/// The bytes with the given values, 0 to 255 each.
Bytes bytes(std::initializer_list<int> values);


namespace sjis {

// エラー : 入力ファイルを開けませんでした。
inline const Bytes INPUT_NOT_OPENED =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAF\x82\xDC"
    "\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42";
// エラー : 出力ファイルを作れません。
inline const Bytes OUTPUT_NOT_CREATED =
    "\x83\x47\x83\x89\x81\x5B : \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8D\xEC\x82\xEA\x82\xDC"
    "\x82\xB9\x82\xF1\x81\x42";
// エラー : 指定 ID の値が異常です。
inline const Bytes INVALID_ID =
    "\x83\x47\x83\x89\x81\x5B : \x8E\x77\x92\xE8 ID \x82\xCC\x92\x6C\x82\xAA\x88\xD9\x8F\xED\x82\xC5\x82\xB7\x81\x42";
// エラー : 入力ファイルは、NOLT 用ファイルではありません。
inline const Bytes NOT_NOLT_FILE =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x81\x41NOLT \x97\x70\x83\x74"
    "\x83\x40\x83\x43\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// エラー : 入力ファイルが、FRBM 形式ではありません。
inline const Bytes NOT_FRBM_FILE =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x81\x41"
    "FRBM \x8C\x60\x8E\xAE\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// エラー : 入力ファイルのサイズが大きすぎるので、圧縮はできません。
inline const Bytes INPUT_TOO_LARGE =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x54\x83\x43\x83\x59"
    "\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xE9\x82\xCC\x82\xC5\x81\x41\x88\xB3\x8F\x6B\x82\xCD\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// エラー : 入力ファイルと出力ファイルが同じです。
inline const Bytes SAME_FILE =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC6\x8F\x6F\x97\xCD"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x93\xAF\x82\xB6\x82\xC5\x82\xB7\x81\x42";
// エラー : 出力ファイルに書き込めません。
inline const Bytes OUTPUT_WRITE_FAILED =
    "\x83\x47\x83\x89\x81\x5B : \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9\x8F\x91\x82\xAB"
    "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// エラー : 入力ファイルを読み込めません。
inline const Bytes INPUT_READ_FAILED =
    "\x83\x47\x83\x89\x81\x5B : \x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD"
    "\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// エラー : 標準出力に書き込めません。
inline const Bytes STANDARD_OUTPUT_FAILED =
    "\x83\x47\x83\x89\x81\x5B : \x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF"
    "\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// エラー : 標準エラー出力に書き込めません。
inline const Bytes STANDARD_ERROR_FAILED =
    "\x83\x47\x83\x89\x81\x5B : \x95\x57\x8F\x80\x83\x47\x83\x89\x81\x5B\x8F\x6F\x97\xCD\x82\xC9\x8F\x91"
    "\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// エラー : メモリが足りません。
inline const Bytes OUT_OF_MEMORY =
    "\x83\x47\x83\x89\x81\x5B : \x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x42";

// 警告 : 展開したサイズが、ヘッダーに記録されたサイズと一致しません。
inline const Bytes SIZE_MISMATCH_WARNING =
    "\x8C\x78\x8D\x90 : \x93\x57\x8A\x4A\x82\xB5\x82\xBD\x83\x54\x83\x43\x83\x59\x82\xAA\x81\x41\x83\x77"
    "\x83\x62\x83\x5F\x81\x5B\x82\xC9\x8B\x4C\x98\x5E\x82\xB3\x82\xEA\x82\xBD\x83\x54\x83\x43\x83\x59\x82\xC6"
    "\x88\xEA\x92\x76\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// 警告 : 出力ファイルを削除できませんでした。
inline const Bytes OUTPUT_NOT_REMOVED =
    "\x8C\x78\x8D\x90 : \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8D\xED\x8F\x9C\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42";

// 警告 : ヘッダーに記録されたパラグラフ数が、ファイルの長さと一致しません。
inline const Bytes PARAGRAPHS_MISMATCH_WARNING =
    "\x8C\x78\x8D\x90 : \x83\x77\x83\x62\x83\x5F\x81\x5B\x82\xC9\x8B\x4C\x98\x5E\x82\xB3\x82\xEA\x82\xBD\x83\x70"
    "\x83\x89\x83\x4F\x83\x89\x83\x74\x90\x94\x82\xAA\x81\x41\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x92\xB7"
    "\x82\xB3\x82\xC6\x88\xEA\x92\x76\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// ファイルは正常です。 and a line feed: a tested file is sound.
inline const Bytes SOUND_FILE = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x90\xB3\x8F\xED\x82\xC5\x82\xB7\x81\x42\n";

// ５ (a full-width digit five): both bytes lie outside ASCII.
inline const Bytes FULL_WIDTH_FIVE = "\x82\x54";

}  // namespace sjis

/// `text` as the tool's console output reaches a file or a pipe. A Windows
/// program writes its console streams in text mode, where each line feed
/// goes out as a carriage return and a line feed (a lone carriage return,
/// as behind the progress counter, stays as it is); elsewhere the bytes are
/// unchanged. Every expected console output passes through here before it
/// is compared; file contents never do.
Bytes console_text(const Bytes& text);

/// The ten lines of the usage screen.
Bytes usage_screen();

/// What -h and --help print: the usage screen, then the other forms of the
/// command line.
Bytes help_screen();

/// What a failed run leaves on standard error: the message on a line of its
/// own, after an empty line.
Bytes error_output(const Bytes& message);

/// "成功しました。\n", the last line of every successful run.
Bytes success_line();

/// The progress counter: the count right-aligned in 12 columns, then a
/// carriage return.
Bytes progress_line(std::uint64_t count);

/// The three statistics lines of a compression with any input.
Bytes statistics_lines(std::uint64_t bytes_in, std::uint64_t bytes_out, unsigned ratio_percent);

/// The whole standard output of a compression with any input.
Bytes compression_stdout(const std::vector<std::uint64_t>& progress_counts, std::uint64_t bytes_in,
                         std::uint64_t bytes_out, unsigned ratio_percent);

/// "展開バイト数 : n バイト\n", printed after an expansion.
Bytes expanded_size_line(std::uint64_t data_size);

/// The whole standard output of an expansion.
Bytes expansion_stdout(std::uint64_t data_size);

/// The listing of a NOLT file (switch l): its form ("LZDT" or "LZBM"), then
/// ID, paragraphs and data size as its header records them, and the file's
/// own size, one a line.
Bytes listing(const std::string& form, unsigned file_id, unsigned paragraphs, unsigned data_size,
              std::uint64_t file_size);

/// "torvik X.Y.Z" and a line feed, with the project's version.
Bytes version_line();

}  // namespace torvik::cli_test

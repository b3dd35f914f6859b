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

#include <cstdint>

namespace torvik::app::messages {

// The usage screen: nine lines on standard output.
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

// Succeeded: the last line of every successful run.
inline constexpr auto SUCCESS = console_text(u8"成功しました。\n");

// Warning: the expanded size does not match the size recorded in the header.
// An expansion whose stream gives another length than the header records
// was cut short or damaged; it still succeeds, and this goes to standard
// error between two line feeds, as an error message does.
inline constexpr auto SIZE_MISMATCH_WARNING =
    console_text(u8"警告 : 展開したサイズが、ヘッダーに記録されたサイズと一致しません。");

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
inline constexpr NumberLine EXPANDED_SIZE{detail::EXPANDED_SIZE_BEFORE.view(), detail::BYTES_AFTER.view()};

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

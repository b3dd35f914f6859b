// The tool's texts, each in the three forms in which it can reach a reader.
//
// Every text is written once, in the sources, as a UTF-8 literal, so that a
// reader sees it as Japanese beside its meaning. At compile time that one
// literal gives:
// - the Shift_JIS (code page 932) bytes, the platform's own form: what goes
//   to every file, pipe and device, and to a console that reads code page 932;
// - the UTF-8 bytes, for a terminal whose locale reads UTF-8;
// - the UTF-16 text, for a Windows console on any other code page.
// A u8 literal's bytes do not depend on the compiler's execution character
// set, and the conversion emits numeric values, so GCC, Clang and MSVC all
// give the same forms. The table holds only the characters that the tool's
// texts use: a text with any other character fails to compile instead of
// printing garbage in one of its forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvik::app {

struct ShiftJisCode {
    char32_t code_point;  // the character, as Unicode
    std::uint16_t bytes;  // its Shift_JIS double-byte code, lead byte high
};

// Sorted by code point, for a reader looking one up.
inline constexpr ShiftJisCode SHIFT_JIS_TABLE[] = {
    {U'※', 0x81A6}, {U'、', 0x8141}, {U'。', 0x8142}, {U'あ', 0x82A0}, {U'い', 0x82A2},
    {U'か', 0x82A9}, {U'が', 0x82AA}, {U'き', 0x82AB}, {U'ぎ', 0x82AC}, {U'く', 0x82AD},
    {U'け', 0x82AF}, {U'こ', 0x82B1}, {U'さ', 0x82B3}, {U'し', 0x82B5}, {U'じ', 0x82B6},
    {U'す', 0x82B7}, {U'ず', 0x82B8}, {U'せ', 0x82B9}, {U'そ', 0x82BB}, {U'た', 0x82BD},
    {U'だ', 0x82BE}, {U'っ', 0x82C1}, {U'て', 0x82C4}, {U'で', 0x82C5}, {U'と', 0x82C6},
    {U'な', 0x82C8}, {U'に', 0x82C9}, {U'の', 0x82CC}, {U'は', 0x82CD}, {U'ま', 0x82DC},
    {U'み', 0x82DD}, {U'め', 0x82DF}, {U'も', 0x82E0}, {U'り', 0x82E8}, {U'る', 0x82E9},
    {U'れ', 0x82EA}, {U'を', 0x82F0}, {U'ん', 0x82F1}, {U'ァ', 0x8340}, {U'イ', 0x8343},
    {U'エ', 0x8347}, {U'グ', 0x834F}, {U'サ', 0x8354}, {U'ジ', 0x8357}, {U'ス', 0x8358},
    {U'ズ', 0x8359}, {U'タ', 0x835E}, {U'ダ', 0x835F}, {U'チ', 0x8360}, {U'ッ', 0x8362},
    {U'ツ', 0x8363}, {U'デ', 0x8366}, {U'ト', 0x8367}, {U'バ', 0x836F}, {U'パ', 0x8370},
    {U'フ', 0x8374}, {U'ヘ', 0x8377}, {U'メ', 0x8381}, {U'モ', 0x8382}, {U'ョ', 0x8387},
    {U'ラ', 0x8389}, {U'リ', 0x838A}, {U'ル', 0x838B}, {U'ン', 0x8393}, {U'ー', 0x815B},
    {U'一', 0x88EA}, {U'予', 0x975C}, {U'他', 0x91BC}, {U'付', 0x9574}, {U'作', 0x8DEC},
    {U'使', 0x8E67}, {U'値', 0x926C}, {U'先', 0x90E6}, {U'入', 0x93FC}, {U'内', 0x93E0},
    {U'出', 0x8F6F}, {U'切', 0x90D8}, {U'別', 0x95CA}, {U'制', 0x90A7}, {U'削', 0x8DED},
    {U'力', 0x97CD}, {U'功', 0x8CF7}, {U'動', 0x93AE}, {U'取', 0x8EE6}, {U'号', 0x8D86},
    {U'同', 0x93AF}, {U'名', 0x96BC}, {U'告', 0x8D90}, {U'圧', 0x88B3}, {U'大', 0x91E5},
    {U'定', 0x92E8}, {U'容', 0x9765}, {U'小', 0x8FAC}, {U'展', 0x9357}, {U'常', 0x8FED},
    {U'式', 0x8EAE}, {U'強', 0x8BAD}, {U'形', 0x8C60}, {U'成', 0x90AC}, {U'指', 0x8E77},
    {U'数', 0x9094}, {U'方', 0x95FB}, {U'明', 0x96BE}, {U'時', 0x8E9E}, {U'書', 0x8F91},
    {U'期', 0x8AFA}, {U'査', 0x8DB8}, {U'検', 0x8C9F}, {U'標', 0x9557}, {U'正', 0x90B3},
    {U'比', 0x94E4}, {U'法', 0x9640}, {U'準', 0x8F80}, {U'生', 0x90B6}, {U'用', 0x9770},
    {U'略', 0x97AA}, {U'番', 0x94D4}, {U'異', 0x88D9}, {U'発', 0x94AD}, {U'省', 0x8FC8},
    {U'示', 0x8EA6}, {U'縮', 0x8F6B}, {U'自', 0x8EA9}, {U'致', 0x9276}, {U'表', 0x955C},
    {U'見', 0x8CA9}, {U'記', 0x8B4C}, {U'説', 0x90E0}, {U'読', 0x93C7}, {U'識', 0x8EAF},
    {U'警', 0x8C78}, {U'足', 0x91AB}, {U'込', 0x8D9E}, {U'録', 0x985E}, {U'長', 0x92B7},
    {U'開', 0x8A4A}, {U'間', 0x8AD4}, {U'除', 0x8F9C}, {U'頭', 0x93AA},
};

/// One text in each of its forms. It views the storage of a FixedText or a
/// ComposedText, which must outlive it.
struct TextView {
    std::string_view shift_jis;  // code page 932 bytes
    std::string_view utf8;       // UTF-8 bytes
    std::u16string_view utf16;   // UTF-16 code units
};

namespace detail {

/// Room for the units of one form of a text made at compile time.
template <typename Unit, std::size_t Capacity>
class UnitBuffer {
public:
    constexpr void push(Unit unit) { units_[size_++] = unit; }
    constexpr std::basic_string_view<Unit> view() const { return {units_.data(), size_}; }

private:
    std::array<Unit, Capacity> units_{};
    std::size_t size_ = 0;
};

constexpr std::uint16_t shift_jis_code(char32_t code_point)
{
    for (const ShiftJisCode& entry : SHIFT_JIS_TABLE) {
        if (entry.code_point == code_point) {
            return entry.bytes;
        }
    }
    throw "character missing from SHIFT_JIS_TABLE";
}

constexpr bool is_continuation_byte(char8_t byte)
{
    return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80;
}

}  // namespace detail

/// A text made at compile time. No form takes more units than the UTF-8
/// spelling has bytes, so each has room for that many.
template <std::size_t Capacity>
struct FixedText {
    detail::UnitBuffer<char, Capacity> shift_jis;
    detail::UnitBuffer<char, Capacity> utf8;
    detail::UnitBuffer<char16_t, Capacity> utf16;

    constexpr TextView view() const { return {shift_jis.view(), utf8.view(), utf16.view()}; }
};

/// Makes every form of a UTF-8 literal of ASCII and the table's characters.
template <std::size_t N>
consteval FixedText<N> console_text(const char8_t (&utf8)[N])
{
    FixedText<N> text;
    for (std::size_t i = 0; i + 1 < N;) {  // N counts the terminating NUL
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80) {
            // ASCII is the same byte in Shift_JIS and UTF-8, the same unit in UTF-16.
            text.shift_jis.push(static_cast<char>(lead));
            text.utf8.push(static_cast<char>(lead));
            text.utf16.push(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        // Every character of the table takes three bytes in UTF-8.
        if ((lead & 0xF0) != 0xE0 || i + 3 >= N || !detail::is_continuation_byte(utf8[i + 1]) ||
            !detail::is_continuation_byte(utf8[i + 2])) {
            throw "only ASCII and three-byte UTF-8 characters are expected";
        }
        const char32_t code_point = (static_cast<char32_t>(lead & 0x0F) << 12) |
                                    (static_cast<char32_t>(utf8[i + 1] & 0x3F) << 6) |
                                    static_cast<char32_t>(utf8[i + 2] & 0x3F);
        const std::uint16_t code = detail::shift_jis_code(code_point);
        text.shift_jis.push(static_cast<char>(code >> 8));
        text.shift_jis.push(static_cast<char>(code & 0xFF));
        for (std::size_t k = 0; k < 3; ++k) {
            text.utf8.push(static_cast<char>(utf8[i + k]));
        }
        // A three-byte character lies below U+10000: one UTF-16 unit.
        text.utf16.push(static_cast<char16_t>(code_point));
        i += 3;
    }
    return text;
}

/// A text put together while the tool runs, from fixed texts and ASCII
/// (the digits and spaces of a number), kept in every form at once.
class ComposedText {
public:
    void append(TextView part)
    {
        shift_jis_ += part.shift_jis;
        utf8_ += part.utf8;
        utf16_ += part.utf16;
    }

    /// Bytes below 0x80 alone: they stand for themselves in every form.
    void append_ascii(std::string_view ascii)
    {
        shift_jis_ += ascii;
        utf8_ += ascii;
        for (const char byte : ascii) {
            utf16_ += static_cast<char16_t>(static_cast<unsigned char>(byte));
        }
    }

    TextView view() const { return {shift_jis_, utf8_, utf16_}; }

private:
    std::string shift_jis_;
    std::string utf8_;
    std::u16string utf16_;
};

}  // namespace torvik::app

#pragma once

#include "QuorImageSdk/Types/Blob.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdk/Types/UUID.h"

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace QuorImageSdk::Types {

// The one text form of every metadata value. Writers append to a stream and format numbers
// themselves, so the stream's locale and flags never change a value's text. Parsers accept
// exactly the texts the writers produce and the variants stated at each parser; they answer
// true and set the out value, or answer false and leave it untouched. They throw nothing of
// their own; a shortage of memory is thrown as std::bad_alloc.

// Byte and array values with more than this many bytes or elements are shortened when asked.
inline constexpr size_t kAbbreviationThreshold = 64;
// How many leading and trailing bytes or elements a shortened text keeps.
inline constexpr size_t kAbbreviationEdge = 16;

// The texts of the values that are not finite numbers, as XML Schema's float type spells them.
inline constexpr std::string_view kNotANumberText = "NaN";
inline constexpr std::string_view kInfinityText = "INF";
inline constexpr std::string_view kNegativeInfinityText = "-INF";

// A float in fixed notation with six decimals, held without allocation; a value that is not
// finite is "NaN", "INF" or "-INF" (every NaN, whatever its sign and payload, is "NaN").
class FloatText {
public:
    explicit FloatText(float value) noexcept;
    std::string_view view() const noexcept { return std::string_view(m_chars, m_length); }

private:
    // Enough for the largest float (39 integer digits), a sign, the point and six decimals.
    char m_chars[64];
    size_t m_length;
};

// Decimal, 8-bit values as numbers.
template <std::integral Integer>
void writeIntegerText(std::ostream& stream, Integer value)
{
    char chars[24];
    const auto end = std::to_chars(chars, chars + sizeof(chars), value).ptr;
    stream.write(chars, end - chars);
}

// "true" or "false".
void writeBoolText(std::ostream& stream, bool value);
// Fixed notation, six decimals: 1.5 is "1.500000"; not finite, "NaN", "INF" or "-INF".
void writeFloatText(std::ostream& stream, float value);
// Numerator "/" denominator as stored: "-2/3", "3/0".
void writeRationalText(std::ostream& stream, const Rational& value);
// The 36-character lowercase form.
void writeUuidText(std::ostream& stream, const UUID& value);

// Byte and array values: the full forms (hex pairs; Blobs, floats or numbers separated by one
// blank), or with abbreviate set and more than 64 bytes or elements, the first 16, "..[",
// the size, "]..", and the last 16. A BlobArray is shortened when its first Blob is long:
// "..[" count "x" size of the last Blob "].." and at most the last 16 bytes of the last Blob.
void writeBlobText(std::ostream& stream, const Blob& value, bool abbreviate);
void writeBlobArrayText(std::ostream& stream, const BlobArray& value, bool abbreviate);
void writeFloatArrayText(std::ostream& stream, const FloatArray& value, bool abbreviate);
void writeUInt16ArrayText(std::ostream& stream, const UInt16Array& value, bool abbreviate);

// Parsers: length is the text's length; the text has a zero byte at that length.
// Exactly "true" or "false".
bool parseBoolText(size_t length, const char* text, bool& value);
// 36 characters: 16 hex pairs, each optionally preceded by one "-" (four hyphens in all).
bool parseUuidText(size_t length, const char* text, UUID& value);
// Hex pairs (either case), no separators; the empty text is the empty Blob.
bool parseBlobText(size_t length, const char* text, Blob& value);
// A decimal integer as strtoll reads it (leading white space and a sign allowed) that ends
// exactly at length and lies in the 64-bit range; the empty text is 0.
bool parseInt64Text(size_t length, const char* text, int64_t& value);
// Two parseInt64Text parts around the first "/", reduced as Rational reduces.
bool parseRationalText(size_t length, const char* text, Rational& value);
// Decimal numbers up to 65535 separated by white space, nothing after the last one.
bool parseUInt16ArrayText(size_t length, const char* text, UInt16Array& value);
// Blob texts separated by white space, nothing after the last one; the empty text is the
// empty array.
bool parseBlobArrayText(size_t length, const char* text, BlobArray& value);
// One float as a stream extracts it (leading white space allowed), nothing after it. A float
// that is not a finite number is one of the words "NaN", "INF" and "-INF", or one of "nan",
// "-nan", "inf" and "-inf" that earlier versions wrote; such a word ends at white space or at
// the end of the text.
bool parseFloatText(size_t length, const char* text, float& value);
// Floats as parseFloatText reads them, separated as a stream extracts them, nothing after the
// last one; at least one.
bool parseFloatArrayText(size_t length, const char* text, FloatArray& value);

} // namespace QuorImageSdk::Types

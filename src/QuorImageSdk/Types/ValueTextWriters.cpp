/*
 * Writes each metadata value's text to an output stream, formatting numbers with std::to_chars so
 * the stream's locale and flags never change the text. Blobs go through writeHexBytes, and float
 * and uint16 arrays through writeArray. writeArray either writes every element with one blank
 * between (writeElements) or writes the first and last kAbbreviationEdge elements around
 * writeSizeMarker. BlobArrays have their own shortened form. FloatText holds the spelling that
 * writeFloatText and the float array writer both use.
 */
#include "QuorImageSdk/Types/ValueTextForms.h"

#include <algorithm>
#include <cmath>

namespace QuorImageSdk::Types {

namespace {

void writeHexBytes(std::ostream& stream, const uint8_t* bytes, size_t count)
{
    // Each byte becomes two lowercase digits, high nibble first: 0xab gives "ab". The shift and
    // the mask keep both indices within 0..15.
    static const char kDigits[] = "0123456789abcdef";
    char pair[2];
    for (size_t i = 0; i < count; ++i) {
        pair[0] = kDigits[bytes[i] >> 4];
        pair[1] = kDigits[bytes[i] & 0x0f];
        stream.write(pair, 2);
    }
}

// "..[" size "]..", the marker between the two ends of a shortened value.
void writeSizeMarker(std::ostream& stream, size_t size)
{
    stream << "..[";
    writeIntegerText(stream, size);
    stream << "]..";
}

template <typename T, typename WriteElement>
void writeElements(std::ostream& stream, const T* elements, size_t count, WriteElement writeElement)
{
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            stream.put(' ');
        }
        writeElement(stream, elements[i]);
    }
}

// The full form of an array, or its first and last elements around the count when it is long.
template <typename T, typename WriteElement>
void writeArray(std::ostream& stream, const T* elements, size_t count, bool abbreviate, WriteElement writeElement)
{
    // Only counts above 64 are shortened, so both 16-element edges lie inside the array and never
    // overlap. For example, 100 floats write elements 0–15, "..[100]..", then elements 84–99.
    if (!abbreviate || count <= kAbbreviationThreshold) {
        writeElements(stream, elements, count, writeElement);
        return;
    }
    writeElements(stream, elements, kAbbreviationEdge, writeElement);
    writeSizeMarker(stream, count);
    writeElements(stream, elements + count - kAbbreviationEdge, kAbbreviationEdge, writeElement);
}

} // namespace

FloatText::FloatText(float value) noexcept
{
    std::string_view spelling;
    // NaN is checked first, and its sign is never looked at, so every NaN is spelled "NaN".
    if (std::isnan(value)) {
        spelling = kNotANumberText;
    } else if (std::isinf(value)) {
        spelling = value < 0 ? kNegativeInfinityText : kInfinityText;
    }
    if (!spelling.empty()) {
        // The copy returns how many characters it wrote, at most four here.
        m_length = spelling.copy(m_chars, sizeof(m_chars));
        return;
    }
    // The float widens to double exactly and is rounded to six decimals: 1.5f gives "1.500000",
    // and 0.1f (0.1000000015...) gives "0.100000". The largest float needs 39 digits, a sign, the
    // point and six decimals, 47 characters in all, within m_chars.
    const char* end =
        std::to_chars(m_chars, m_chars + sizeof(m_chars), static_cast<double>(value), std::chars_format::fixed, 6).ptr;
    m_length = static_cast<size_t>(end - m_chars);
}

void writeBoolText(std::ostream& stream, bool value)
{
    stream << (value ? "true" : "false");
}

void writeFloatText(std::ostream& stream, float value)
{
    const FloatText text(value);
    stream.write(text.view().data(), static_cast<std::streamsize>(text.view().size()));
}

void writeRationalText(std::ostream& stream, const Rational& value)
{
    // The numerator and denominator are written as stored, with no reduction here, so a zero
    // denominator comes out as "3/0".
    writeIntegerText(stream, value.numerator());
    stream.put('/');
    writeIntegerText(stream, value.denominator());
}

void writeUuidText(std::ostream& stream, const UUID& value)
{
    const SdkString text = value.toString();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeBlobText(std::ostream& stream, const Blob& value, bool abbreviate)
{
    const size_t size = value.size();
    if (!abbreviate || size <= kAbbreviationThreshold) {
        // With abbreviate set, a 100-byte Blob gives 32 hex digits, "..[100]..", and then the hex
        // of the last 16 bytes.
        writeHexBytes(stream, value.data(), size);
        return;
    }
    writeHexBytes(stream, value.data(), kAbbreviationEdge);
    writeSizeMarker(stream, size);
    writeHexBytes(stream, value.data() + size - kAbbreviationEdge, kAbbreviationEdge);
}

void writeBlobArrayText(std::ostream& stream, const BlobArray& value, bool abbreviate)
{
    const size_t count = value.size();
    // Only the first Blob's size decides the form. An empty array, or a first Blob of at most 64
    // bytes, writes every Blob in full hex with one blank between them.
    if (!abbreviate || count == 0 || value.begin()[0].size() <= kAbbreviationThreshold) {
        writeElements(stream, value.begin(), count,
                      [](std::ostream& out, const Blob& blob) { writeBlobText(out, blob, false); });
        return;
    }
    // Only the first Blob is known to be long; the last one may be short or empty.
    const Blob& first = value.begin()[0];
    const Blob& last = value.begin()[count - 1];
    // The tail is never more than the last Blob holds. Five Blobs whose last has 3 bytes give 16
    // bytes of the first in hex, "..[5x3]..", and the last 3 bytes in hex; an empty last Blob ends
    // the text at "]..".
    const size_t tail = std::min(last.size(), kAbbreviationEdge);
    writeHexBytes(stream, first.data(), kAbbreviationEdge);
    stream << "..[";
    writeIntegerText(stream, count);
    stream.put('x');
    writeIntegerText(stream, last.size());
    stream << "]..";
    if (tail > 0) {
        writeHexBytes(stream, last.data() + last.size() - tail, tail);
    }
}

void writeFloatArrayText(std::ostream& stream, const FloatArray& value, bool abbreviate)
{
    writeArray(stream, value.data(), value.size(), abbreviate,
               [](std::ostream& out, float element) { writeFloatText(out, element); });
}

void writeUInt16ArrayText(std::ostream& stream, const UInt16Array& value, bool abbreviate)
{
    writeArray(stream, value.data(), value.size(), abbreviate,
               [](std::ostream& out, uint16_t element) { writeIntegerText(out, element); });
}

} // namespace QuorImageSdk::Types

/*
 * Writes each visited value's text into one stringstream, using the classic locale and the Types
 * text-form writers. abbreviate is passed to the blob and array writers only. Visits append, so
 * two values visited in turn give their texts joined with nothing between. getText hands out a
 * view into the stream rather than a copy.
 */
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueToStringVisitor.h"

#include <locale>
#include <new>

namespace QuorImageSdk::Metadata::Visitors {

PropertyValueTextWriter::PropertyValueTextWriter(bool abbreviate)
    : m_abbreviate(abbreviate)
{
    // Imbued before any write, so the global locale's separators and decimal marks never reach the
    // text.
    m_stream.imbue(std::locale::classic());
}

std::string_view PropertyValueTextWriter::getText() const
{
    // A failed stream means some write was dropped, so a partial text is never handed out.
    if (!m_stream) {
        throw std::bad_alloc();
    }
    return m_stream.view();
}

void PropertyValueTextWriter::operator()(bool value)
{
    Types::writeBoolText(m_stream, value);
}

void PropertyValueTextWriter::operator()(const Types::Rational& value)
{
    Types::writeRationalText(m_stream, value);
}

void PropertyValueTextWriter::operator()(float value)
{
    Types::writeFloatText(m_stream, value);
}

void PropertyValueTextWriter::operator()(const char* chars, size_t length)
{
    // Bytes go out as given, zero bytes included, with no quoting or escaping.
    m_stream.write(chars, static_cast<std::streamsize>(length));
}

void PropertyValueTextWriter::operator()(const Types::Blob& value)
{
    Types::writeBlobText(m_stream, value, m_abbreviate);
}

void PropertyValueTextWriter::operator()(const Types::BlobArray& value)
{
    Types::writeBlobArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueTextWriter::operator()(const Types::FloatArray& value)
{
    Types::writeFloatArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueTextWriter::operator()(const Types::UInt16Array& value)
{
    Types::writeUInt16ArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueTextWriter::operator()(const Types::UUID& value)
{
    Types::writeUuidText(m_stream, value);
}

} // namespace QuorImageSdk::Metadata::Visitors

#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueToStringVisitor.h"

#include "QuorImageSdk/Types/ValueTextForms.h"

#include <locale>

namespace QuorImageSdk::Metadata::Visitors {

PropertyValueToStringVisitor::PropertyValueToStringVisitor(bool abbreviate)
    : m_abbreviate(abbreviate)
{
    m_stream.imbue(std::locale::classic());
}

void PropertyValueToStringVisitor::visit(bool value)
{
    Types::writeBoolText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(int8_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(uint8_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(int16_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(uint16_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(int32_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(uint32_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(int64_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(uint64_t value)
{
    Types::writeIntegerText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(const Types::Rational& value)
{
    Types::writeRationalText(m_stream, value);
}
void PropertyValueToStringVisitor::visit(float value)
{
    Types::writeFloatText(m_stream, value);
}

void PropertyValueToStringVisitor::visit(const char* chars, size_t length)
{
    m_stream.write(chars, static_cast<std::streamsize>(length));
}

void PropertyValueToStringVisitor::visit(const Types::Blob& value)
{
    Types::writeBlobText(m_stream, value, m_abbreviate);
}

void PropertyValueToStringVisitor::visit(const Types::BlobArray& value)
{
    Types::writeBlobArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueToStringVisitor::visit(const Types::FloatArray& value)
{
    Types::writeFloatArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueToStringVisitor::visit(const Types::UInt16Array& value)
{
    Types::writeUInt16ArrayText(m_stream, value, m_abbreviate);
}

void PropertyValueToStringVisitor::visit(const Types::UUID& value)
{
    Types::writeUuidText(m_stream, value);
}

} // namespace QuorImageSdk::Metadata::Visitors

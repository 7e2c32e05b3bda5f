#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueHashVisitor.h"

#include "QuorImageSdk/Metadata/detail/Hashing.h"
#include "QuorImageSdk/Types/ValueTextForms.h"

namespace QuorImageSdk::Metadata::Visitors {

namespace {

uint64_t fromSigned(int64_t value) noexcept
{
    return static_cast<uint64_t>(value);
}

} // namespace

void PropertyValueHashVisitor::visit(bool value)
{
    m_hash = value ? 1 : 0;
}
void PropertyValueHashVisitor::visit(int8_t value)
{
    m_hash = fromSigned(value);
}
void PropertyValueHashVisitor::visit(uint8_t value)
{
    m_hash = value;
}
void PropertyValueHashVisitor::visit(int16_t value)
{
    m_hash = fromSigned(value);
}
void PropertyValueHashVisitor::visit(uint16_t value)
{
    m_hash = value;
}
void PropertyValueHashVisitor::visit(int32_t value)
{
    m_hash = fromSigned(value);
}
void PropertyValueHashVisitor::visit(uint32_t value)
{
    m_hash = value;
}
void PropertyValueHashVisitor::visit(int64_t value)
{
    m_hash = fromSigned(value);
}
void PropertyValueHashVisitor::visit(uint64_t value)
{
    m_hash = value;
}

void PropertyValueHashVisitor::visit(const Types::Rational& value)
{
    m_hash = combineHash(fromSigned(value.numerator()), fromSigned(value.denominator()));
}

void PropertyValueHashVisitor::visit(float value)
{
    m_hash = hashText(Types::FloatText(value).view());
}

void PropertyValueHashVisitor::visit(const char* chars, size_t length)
{
    m_hash = hashBytes(chars, length);
}

void PropertyValueHashVisitor::visit(const Types::Blob& value)
{
    m_hash = hashBytes(value.data(), value.size());
}

void PropertyValueHashVisitor::visit(const Types::BlobArray& value)
{
    uint64_t hash = 0;
    for (const Types::Blob& blob : value) {
        hash = combineHash(hash, hashBytes(blob.data(), blob.size()));
    }
    m_hash = hash;
}

void PropertyValueHashVisitor::visit(const Types::FloatArray& value)
{
    m_hash = hashBytes(value.data(), value.size() * sizeof(float));
}

void PropertyValueHashVisitor::visit(const Types::UInt16Array& value)
{
    m_hash = hashBytes(value.data(), value.size() * sizeof(uint16_t));
}

void PropertyValueHashVisitor::visit(const Types::UUID& value)
{
    m_hash = hashBytes(value.data(), Types::UUID::size());
}

} // namespace QuorImageSdk::Metadata::Visitors

/*
 * Hashes Rationals by mixing the numerator with the denominator, floats by their text form, texts
 * by their bytes, and blob arrays by folding in each blob's byte hash in order. The header's
 * template covers the remaining types.
 */
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueHashVisitor.h"

#include "QuorImageSdk/Types/ValueTextForms.h"

namespace QuorImageSdk::Metadata::Visitors {

void PropertyValueHasher::operator()(const Types::Rational& value)
{
    // The numerator seeds the mix, so swapping numerator and denominator changes the hash.
    // Negative parts wrap in the cast to uint64_t.
    m_hash = combineHash(static_cast<uint64_t>(value.numerator()), static_cast<uint64_t>(value.denominator()));
}

void PropertyValueHasher::operator()(float value)
{
    // Hashing the text makes floats that print alike hash alike.
    m_hash = hashText(Types::FloatText(value).view());
}

void PropertyValueHasher::operator()(const char* chars, size_t length)
{
    m_hash = hashBytes(chars, length);
}

void PropertyValueHasher::operator()(const Types::BlobArray& value)
{
    // Starting from 0, an empty array hashes to 0, and reordering the blobs changes the hash.
    uint64_t hash = 0;
    for (const Types::Blob& blob : value) {
        hash = combineHash(hash, hashBytes(blob.data(), blob.size()));
    }
    m_hash = hash;
}

} // namespace QuorImageSdk::Metadata::Visitors

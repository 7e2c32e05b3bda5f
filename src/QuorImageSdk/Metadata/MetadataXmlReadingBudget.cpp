/*
 * Keeps a memory budget for reading one XML document: the constructor allows a fixed multiple of
 * the document's size plus a fixed allowance, saturating at the largest size_t instead of
 * overflowing, and each charge draws from what is left, throwing an invalid-format Result naming
 * what the document holds too many of once a charge exceeds it.
 */
#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"

#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <string>

namespace QuorImageSdk::Metadata {

XmlReadingBudget::XmlReadingBudget(size_t documentBytes) noexcept
    : m_documentBytes(documentBytes)
{
    constexpr size_t kMost = std::numeric_limits<size_t>::max();
    const size_t perByte =
        documentBytes > kMost / kXmlReadingBytesPerByte ? kMost : documentBytes * kXmlReadingBytesPerByte;
    m_left = perByte > kMost - kXmlReadingAllowance ? kMost : perByte + kXmlReadingAllowance;
}

void XmlReadingBudget::charge(size_t bytes, std::string_view what)
{
    if (bytes <= m_left) {
        m_left -= bytes;
        return;
    }
    // Empties the budget before throwing, so any later nonzero charge to it fails as well.
    m_left = 0;
    const std::string message = "Failed to parse XML string. Reading the document would take more than " +
                                std::to_string(kXmlReadingBytesPerByte) + " times its " +
                                std::to_string(m_documentBytes) + " bytes in memory: it holds too many " +
                                std::string(what) + " for its size.";
    throw Result(ResultCodeInvalidFormat, message.c_str());
}

} // namespace QuorImageSdk::Metadata

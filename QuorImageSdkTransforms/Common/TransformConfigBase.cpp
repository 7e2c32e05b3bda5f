/*
 * Holds the descriptor and parameters a configuration was built from. It gives derived
 * constructors the descriptor and fails when there is none.
 */
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include "QuorImageSdk/Types/Result.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

TransformConfigBase::TransformConfigBase(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters)
    : m_metadata(std::move(metadata))
    , m_parameters(std::move(parameters))
{
}

TransformConfigBase::~TransformConfigBase() = default;

QuorImageSdk::Metadata::IMetaElement& TransformConfigBase::requireMetadata(TransformKind kind) const
{
    // A null descriptor is thrown as an InvalidFormat Result with the kind's message, so a derived
    // constructor stops before reading anything.
    if (!m_metadata) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat, transformTraits(kind).emptyDescriptorMessage);
    }
    return *m_metadata;
}

} // namespace QuorImageSdkTransforms::Common

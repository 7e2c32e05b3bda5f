#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

TransformConfigBase::TransformConfigBase(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters)
    : m_metadata(std::move(metadata))
    , m_parameters(std::move(parameters))
{
}

TransformConfigBase::~TransformConfigBase() = default;

} // namespace QuorImageSdkTransforms::Common

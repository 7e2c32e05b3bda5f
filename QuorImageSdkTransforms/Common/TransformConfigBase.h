#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"

namespace QuorImageSdkTransforms::Common {

// Base of every transform configuration: the input picture track descriptor a configuration was
// built from and the transform parameters (which may be null). A configuration never changes
// after construction; derived classes read what they need from the two elements in their own
// constructors. Destruction releases the parameters, then the metadata.
class TransformConfigBase {
public:
    TransformConfigBase(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                        QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);
    virtual ~TransformConfigBase();

    // The elements themselves, not new references; the parameters may be null.
    QuorImageSdk::Metadata::IMetaElement* getMetadata() const { return m_metadata.get(); }
    QuorImageSdk::Metadata::IMetaElement* getParameters() const { return m_parameters.get(); }

protected:
    // The descriptor for a constructor that reads it: Result 6 with the transform's
    // empty-descriptor message when there is none.
    QuorImageSdk::Metadata::IMetaElement& requireMetadata(TransformKind kind) const;

private:
    // Declared in this order so that the parameters are released first.
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_metadata;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_parameters;
};

} // namespace QuorImageSdkTransforms::Common

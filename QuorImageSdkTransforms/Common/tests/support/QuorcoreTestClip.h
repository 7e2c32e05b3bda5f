#pragma once

#include "CicTestMetadata.h"
#include "DatasetTestContainers.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorcoreReconstructionTestPictures.h"
#include "TestClips.h"

#include <cstdint>
#include <vector>

// A third-generation clip carrying a QUORCORE dataset, for the tests of the reconstruction with
// its image core. Header-only: its users link the image-core test datasets.

namespace TestSupport {

// The third-generation clip of picture carrying message as its QUORCORE dataset (none when null).
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
quorcoreClip(const datasets_protobuf::QuorcoreDataset* message, const QuorcorePicture& picture = {})
{
    auto clip = readMetadataXml(gen3Clip(p4m1Mxnd()));
    setQuorcoreGeometry(*clip, picture);
    if (message) {
        const std::vector<uint8_t> container = makeContainer(64, 16, *message);
        QuorImageSdk::Types::BlobArray data;
        data.push_back(QuorImageSdk::Types::Blob(container.data(), container.size()));
        clip->setPropertyAs(QuorImageSdk::Metadata::metaKeyImageProcessingModelParametersDataArray(), data);
    }
    return clip;
}

} // namespace TestSupport

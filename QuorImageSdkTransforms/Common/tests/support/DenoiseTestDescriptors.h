// Picture track descriptors of the Denoise tests: clips with a first- or second-generation
// texture element (or both), ready for the transform.
#pragma once

#include "CicTestMetadata.h"
#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "TestClips.h"

#include <cstdint>
#include <string>

namespace TestSupport {

enum class DenoiseTextures { Gen1, Gen2, Both, BothSecondGeneration, None };

// A clip of width x height samples in pixelFormat whose texture elements are not yet temporally
// processed; Gen1 alone is a P3W clip, Gen2 alone a third-generation P4M1-MXND clip, Both that
// clip with a textureGen1 as well, BothSecondGeneration a second-generation P3W clip with both.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
denoiseDescriptor(DenoiseTextures textures, const std::string& pixelFormat = "bayer/rggb/ushort", uint32_t width = 8,
                  uint32_t height = 4)
{
    namespace Meta = QuorImageSdk::Metadata;
    std::string document;
    switch (textures) {
    case DenoiseTextures::Gen1:
        document = gen2Clip();
        break;
    case DenoiseTextures::Gen2:
        document = gen3Clip(p4m1Mxnd());
        break;
    case DenoiseTextures::Both:
        document = gen3Clip(p4m1Mxnd(textureGen1("0", "0")));
        break;
    case DenoiseTextures::BothSecondGeneration:
        document = gen2Clip("", textureGen1("0", "0") + textureGen2());
        break;
    case DenoiseTextures::None:
        document = gen2Clip("", "");
        break;
    }
    auto descriptor = readMetadataXml(document);
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), pixelFormat.c_str());
    descriptor->setPropertyAs(Meta::metaKeyStoredWidth(), width);
    descriptor->setPropertyAs(Meta::metaKeyStoredHeight(), height);
    for (const char* tag : {Meta::metaTagTextureGen1(), Meta::metaTagTextureGen2()}) {
        if (auto* texture = descriptor->getSubElement(tag, 0)) {
            texture->setPropertyAs(Meta::metaKeyTemporalProcessingApplied(), false);
        }
    }
    return descriptor;
}

} // namespace TestSupport

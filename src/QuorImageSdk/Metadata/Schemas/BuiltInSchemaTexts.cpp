/*
 * Lists the schema texts embedded in the library as pointer-and-length pairs.
 */
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

#include "QuorImageSdk/Metadata/Schemas/EmbeddedSchemaData.h"

namespace QuorImageSdk::Metadata::Schemas {

std::span<const Reflect::SchemaText> builtInSchemaTexts() noexcept
{
    // A function-local static array, so the returned span stays valid for the whole program. The
    // order matters because the registry searches the texts in this order and the first match
    // wins.
    static const Reflect::SchemaText texts[] = {
        {kQuorRawDecoderParameters, kQuorRawDecoderParametersLength},
        {kQuorRawPictureTrackDescriptor, kQuorRawPictureTrackDescriptorLength},
        {kQuorCoreDecoderParameters, kQuorCoreDecoderParametersLength},
        {kQuorCorePictureTrackDescriptor, kQuorCorePictureTrackDescriptorLength},
        {kColorTransforms, kColorTransformsLength},
        {kUncompressedPicture, kUncompressedPictureLength},
        {kPixelFormatConverterParameters, kPixelFormatConverterParametersLength},
    };
    return texts;
}

} // namespace QuorImageSdk::Metadata::Schemas

/*
 * Appends the development road's stages in a fixed order, with each public entry run inside
 * shortageAsResult so that a shortage of memory during building comes out as a Result. The picture
 * stages read the road's current output descriptor to size the scaler and to choose the LUT
 * length, so they need a road that already has stages, such as one built by addRawStages.
 */
#include "RoadBuilder.h"

#include "MemoryShortage.h"
#include "RoadParameters.h"

#include <string>

namespace Road {

namespace {

void appendRawStages(DevelopmentRoad& road, const Clip& clip, const RawStageOptions& options)
{
    road.add("ImageInput", TransformIds::kImageInput, imageInputDescriptor(*clip.descriptor),
             imageInputParameters(readInputRequirements()), 0);
    if (options.deadPixels) {
        // clip.pixelMask is dereferenced only when dead-pixel correction is asked for.
        road.add("UserDeadPixel", TransformIds::kUserDeadPixel, userDeadPixelParameters(*clip.pixelMask));
    }
    // Only Denoise is given the frame count; per the options, 0 means a stream without an end.
    road.add("Denoise", TransformIds::kDenoise, MetaElementPtr(), options.frames);
    road.add("PrepDebayer", TransformIds::kPrepDebayer, MetaElementPtr());
}

void appendPictureStages(DevelopmentRoad& road, const PictureStageOptions& options)
{
    road.add("Debayer", TransformIds::kDebayer, MetaElementPtr());
    road.add("LuMaTaLu", TransformIds::kLuMaTaLu, MetaElementPtr());
    // Read after LuMaTaLu is added, so the display size is that of LuMaTaLu's output descriptor.
    const auto& developed = *road.output();
    // Each side falls back on its own: outputWidth 1920 with outputHeight 0 gives 1920 by the
    // display height.
    const uint32_t width =
        options.outputWidth ? options.outputWidth : developed.getRequiredPropertyAs<uint32_t>("displayWidth");
    const uint32_t height =
        options.outputHeight ? options.outputHeight : developed.getRequiredPropertyAs<uint32_t>("displayHeight");
    road.add("AfaScaler", TransformIds::kAfaScaler, afaScalerParameters(width, height));
    road.add("BufferScaler", TransformIds::kBufferScaler, MetaElementPtr());
    // Read after BufferScaler is added; "Telu4" chooses the 75367-entry LUT, and any other curve,
    // or none at all, chooses the 65536-entry one.
    const bool telu4 = transferCurveOf(*road.output()) == "Telu4";
    road.add("LuMa3d", TransformIds::kLuMa3d, luMa3dParameters(telu4, options.curve, options.cubePoints));
    road.add("BufferConversion", TransformIds::kBufferConversion,
             bufferConversionParameters(options.targetPixelFormat));
}

} // namespace

void addRawStages(DevelopmentRoad& road, const Clip& clip, const RawStageOptions& options)
{
    shortageAsResult([&] { appendRawStages(road, clip, options); });
}

void checkRawInput(const MetaElementPtr& descriptor)
{
    shortageAsResult([&] {
        // With ImageInput unregistered the check does nothing and throws nothing.
        if (isRegistered(TransformIds::kImageInput)) {
            checkStageInput("ImageInput", TransformIds::kImageInput, descriptor,
                            imageInputParameters(readInputRequirements()));
        }
    });
}

void addPictureStages(DevelopmentRoad& road, const PictureStageOptions& options)
{
    shortageAsResult([&] { appendPictureStages(road, options); });
}

std::string transferCurveOf(const QuorImageSdk::Metadata::IMetaElement& descriptor)
{
    const QuorImageSdk::Metadata::IMetaElement* colorSpace = descriptor.getSubElement("colorSpace", 0);
    std::string curve;
    // Empty when there is no colorSpace sub-element or when its transferCurve cannot be read as a
    // string.
    return colorSpace && colorSpace->getPropertyAs("transferCurve", curve) ? curve : std::string();
}

} // namespace Road

#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"

#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerRendererCuda.h"

namespace QuorImageSdkTransforms::Cuda {

namespace {

using namespace QuorImageSdkTransforms::Common;

// A transform is registered from the moment its row names registerTransform<Renderer, Factory>
// (renderer in the namespace of the transform inside QuorImageSdkTransforms::Cuda, factory in
// the one inside QuorImageSdkTransforms::Common). Until then its row has no registration.
const TransformRegistration kTransforms[] = {
    {afaScalerTransformId, nullptr},        // AfaScalerRendererCuda, AfaScalerFactory
    {bufferConversionTransformId, nullptr}, // BufferConversionCuda, BufferConversionFactory
    {bufferScalerTransformId, nullptr},     // BufferScalerCuda, BufferScalerFactory
    {debayerTransformId, nullptr},          // DebayerRendererCuda, DebayerFactory
    {denoiseTransformId, nullptr},          // DenoiseRendererCuda, DenoiseFactory
    {imageInputTransformId, nullptr},       // ImageInputRendererCuda, ImageInputFactory
    {luMa3dTransformId, nullptr},           // LuMa3dRendererCuda, LuMa3dFactory
    {luMaTaLuTransformId, nullptr},         // LuMaTaLuRendererCuda, LuMaTaLuFactory
    {prepDebayerTransformId,
     &registerTransform<PrepDebayer::PrepDebayerRendererCuda, Common::PrepDebayer::PrepDebayerFactory>},
    {userDeadPixelTransformId, nullptr},          // UserDeadPixelRendererCuda, UserDeadPixelFactory
    {quorcoreReconstructionTransformId, nullptr}, // QuorcoreReconstructionRendererCuda, QuorcoreReconstructionFactory
};

} // namespace

std::span<const TransformRegistration> pluginTransforms() noexcept
{
    return kTransforms;
}

} // namespace QuorImageSdkTransforms::Cuda

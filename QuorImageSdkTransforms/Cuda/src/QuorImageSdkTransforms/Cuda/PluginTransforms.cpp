#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"

#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerFactory.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"

namespace QuorImageSdkTransforms::Cuda {

namespace {

using namespace QuorImageSdkTransforms::Common;

// A transform is registered from the moment its row names registerTransform<Renderer, Factory>
// (renderer in the namespace of the transform inside QuorImageSdkTransforms::Cuda, factory in
// the one inside QuorImageSdkTransforms::Common). Until then its row has no registration.
const TransformRegistration kTransforms[] = {
    {afaScalerTransformId, nullptr}, // AfaScalerRendererCuda, AfaScalerFactory
    {bufferConversionTransformId,
     &registerTransform<BufferConversion::BufferConversionCuda, Common::BufferConversion::BufferConversionFactory>},
    {bufferScalerTransformId,
     &registerTransform<BufferScaler::BufferScalerCuda, Common::BufferScaler::BufferScalerFactory>},
    {debayerTransformId, nullptr},                // DebayerRendererCuda, DebayerFactory
    {denoiseTransformId, nullptr},                // DenoiseRendererCuda, DenoiseFactory
    {imageInputTransformId, nullptr},             // ImageInputRendererCuda, ImageInputFactory
    {luMa3dTransformId, nullptr},                 // LuMa3dRendererCuda, LuMa3dFactory
    {luMaTaLuTransformId, nullptr},               // LuMaTaLuRendererCuda, LuMaTaLuFactory
    {prepDebayerTransformId, nullptr},            // PrepDebayerRendererCuda, PrepDebayerFactory
    {userDeadPixelTransformId, nullptr},          // UserDeadPixelRendererCuda, UserDeadPixelFactory
    {quorcoreReconstructionTransformId, nullptr}, // QuorcoreReconstructionRendererCuda, QuorcoreReconstructionFactory
};

} // namespace

std::span<const TransformRegistration> pluginTransforms() noexcept
{
    return kTransforms;
}

} // namespace QuorImageSdkTransforms::Cuda

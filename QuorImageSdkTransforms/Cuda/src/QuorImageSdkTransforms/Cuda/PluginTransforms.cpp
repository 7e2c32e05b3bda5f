#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"

#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerFactory.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseFactory.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputFactory.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionFactory.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"
#include "QuorImageSdkTransforms/Cuda/Denoise/DenoiseRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionRendererCuda.h"

namespace QuorImageSdkTransforms::Cuda {

namespace {

using namespace QuorImageSdkTransforms::Common;

// The registrations of the transforms that are built.
constexpr auto kRegisterBufferConversion =
    &registerTransform<Cuda::BufferConversion::BufferConversionCuda, Common::BufferConversion::BufferConversionFactory>;
constexpr auto kRegisterBufferScaler =
    &registerTransform<Cuda::BufferScaler::BufferScalerCuda, Common::BufferScaler::BufferScalerFactory>;
constexpr auto kRegisterImageInput =
    &registerTransform<Cuda::ImageInput::ImageInputRendererCuda, Common::ImageInput::ImageInputFactory>;
constexpr auto kRegisterDenoise =
    &registerTransform<Cuda::Denoise::DenoiseRendererCuda, Common::Denoise::DenoiseFactory>;
constexpr auto kRegisterPrepDebayer =
    &registerTransform<Cuda::PrepDebayer::PrepDebayerRendererCuda, Common::PrepDebayer::PrepDebayerFactory>;
constexpr auto kRegisterQuorcoreReconstruction =
    &registerTransform<Cuda::QuorcoreReconstruction::QuorcoreReconstructionRendererCuda,
                       Common::QuorcoreReconstruction::QuorcoreReconstructionFactory>;

// A transform is registered from the moment its row names registerTransform<Renderer, Factory>
// (renderer in the namespace of the transform inside QuorImageSdkTransforms::Cuda, factory in
// the one inside QuorImageSdkTransforms::Common). Until then its row has no registration.
const TransformRegistration kTransforms[] = {
    {afaScalerTransformId, nullptr},                          // AfaScalerRendererCuda, AfaScalerFactory
    {bufferConversionTransformId, kRegisterBufferConversion}, // BufferConversionCuda, BufferConversionFactory
    {bufferScalerTransformId, kRegisterBufferScaler},         // BufferScalerCuda, BufferScalerFactory
    {debayerTransformId, nullptr},                            // DebayerRendererCuda, DebayerFactory
    {denoiseTransformId, kRegisterDenoise},                   // DenoiseRendererCuda, DenoiseFactory
    {imageInputTransformId, kRegisterImageInput},             // ImageInputRendererCuda, ImageInputFactory
    {luMa3dTransformId, nullptr},                             // LuMa3dRendererCuda, LuMa3dFactory
    {luMaTaLuTransformId, nullptr},                           // LuMaTaLuRendererCuda, LuMaTaLuFactory
    {prepDebayerTransformId, kRegisterPrepDebayer},           // PrepDebayerRendererCuda, PrepDebayerFactory
    {userDeadPixelTransformId, nullptr},                      // UserDeadPixelRendererCuda, UserDeadPixelFactory
    {quorcoreReconstructionTransformId,
     kRegisterQuorcoreReconstruction}, // QuorcoreReconstructionRendererCuda, QuorcoreReconstructionFactory
};

} // namespace

std::span<const TransformRegistration> pluginTransforms() noexcept
{
    return kTransforms;
}

} // namespace QuorImageSdkTransforms::Cuda

/*
 * Builds the module's table of CUDA transforms and hands it out as a span. Each row pairs a
 * transform id from TransformVocabulary with a pointer to registerTransform, instantiated for the
 * transform's CUDA renderer and its common factory. Row order, not the order the pointers are
 * declared in, is the order that matters. PluginRegistrar, which takes such a span, registers rows
 * front to back, unregisters them back to front, and skips a row whose registerWith is empty.
 */
#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"

#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFactory.h"
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerFactory.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerFactory.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseFactory.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputFactory.h"
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dFactory.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuFactory.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionFactory.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelFactory.h"
#include "QuorImageSdkTransforms/Cuda/AfaScaler/AfaScalerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"
#include "QuorImageSdkTransforms/Cuda/Debayer/DebayerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/Denoise/DenoiseRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/LuMa3d/LuMa3dRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/LuMaTaLu/LuMaTaLuRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/UserDeadPixel/UserDeadPixelRendererCuda.h"

namespace QuorImageSdkTransforms::Cuda {

namespace {

using namespace QuorImageSdkTransforms::Common;

// The registrations of the transforms that are built.
constexpr auto kRegisterAfaScaler =
    &registerTransform<Cuda::AfaScaler::AfaScalerRendererCuda, Common::AfaScaler::AfaScalerFactory>;
// Each constant names one instantiation of registerTransform, so this file instantiates it for
// every renderer and factory pair listed.
constexpr auto kRegisterBufferConversion =
    &registerTransform<Cuda::BufferConversion::BufferConversionCuda, Common::BufferConversion::BufferConversionFactory>;
// The BufferConversion and BufferScaler renderers end in Cuda rather than RendererCuda; the pair
// is still renderer first, then factory.
constexpr auto kRegisterBufferScaler =
    &registerTransform<Cuda::BufferScaler::BufferScalerCuda, Common::BufferScaler::BufferScalerFactory>;
constexpr auto kRegisterDebayer =
    &registerTransform<Cuda::Debayer::DebayerRendererCuda, Common::Debayer::DebayerFactory>;
// Declared before Denoise here, but its row comes after Denoise in kTransforms, which sets the
// registration order.
constexpr auto kRegisterImageInput =
    &registerTransform<Cuda::ImageInput::ImageInputRendererCuda, Common::ImageInput::ImageInputFactory>;
constexpr auto kRegisterDenoise =
    &registerTransform<Cuda::Denoise::DenoiseRendererCuda, Common::Denoise::DenoiseFactory>;
constexpr auto kRegisterLuMaTaLu =
    &registerTransform<Cuda::LuMaTaLu::LuMaTaLuRendererCuda, Common::LuMaTaLu::LuMaTaLuFactory>;
constexpr auto kRegisterPrepDebayer =
    &registerTransform<Cuda::PrepDebayer::PrepDebayerRendererCuda, Common::PrepDebayer::PrepDebayerFactory>;
// Declared after PrepDebayer, yet it registers before LuMaTaLu, following its row.
constexpr auto kRegisterLuMa3d = &registerTransform<Cuda::LuMa3d::LuMa3dRendererCuda, Common::LuMa3d::LuMa3dFactory>;
constexpr auto kRegisterUserDeadPixel =
    &registerTransform<Cuda::UserDeadPixel::UserDeadPixelRendererCuda, Common::UserDeadPixel::UserDeadPixelFactory>;
// Its row is last, so it is registered last and taken back first.
constexpr auto kRegisterQuorcoreReconstruction =
    &registerTransform<Cuda::QuorcoreReconstruction::QuorcoreReconstructionRendererCuda,
                       Common::QuorcoreReconstruction::QuorcoreReconstructionFactory>;

// A transform is registered from the moment its row names registerTransform<Renderer, Factory>
// (renderer in the namespace of the transform inside QuorImageSdkTransforms::Cuda, factory in
// the one inside QuorImageSdkTransforms::Common). Until then its row has no registration.
const TransformRegistration kTransforms[] = {
    {afaScalerTransformId, kRegisterAfaScaler},               // AfaScalerRendererCuda, AfaScalerFactory
    {bufferConversionTransformId, kRegisterBufferConversion}, // BufferConversionCuda, BufferConversionFactory
    {bufferScalerTransformId, kRegisterBufferScaler},         // BufferScalerCuda, BufferScalerFactory
    {debayerTransformId, kRegisterDebayer},                   // DebayerRendererCuda, DebayerFactory
    {denoiseTransformId, kRegisterDenoise},                   // DenoiseRendererCuda, DenoiseFactory
    {imageInputTransformId, kRegisterImageInput},             // ImageInputRendererCuda, ImageInputFactory
    {luMa3dTransformId, kRegisterLuMa3d},                     // LuMa3dRendererCuda, LuMa3dFactory
    {luMaTaLuTransformId, kRegisterLuMaTaLu},                 // LuMaTaLuRendererCuda, LuMaTaLuFactory
    {prepDebayerTransformId, kRegisterPrepDebayer},           // PrepDebayerRendererCuda, PrepDebayerFactory
    {userDeadPixelTransformId, kRegisterUserDeadPixel},       // UserDeadPixelRendererCuda, UserDeadPixelFactory
    {quorcoreReconstructionTransformId,
     kRegisterQuorcoreReconstruction}, // QuorcoreReconstructionRendererCuda, QuorcoreReconstructionFactory
};

} // namespace

// Returns a view of the static eleven-row array, valid for the program's lifetime. Converting the
// array to a span copies nothing and cannot throw.
std::span<const TransformRegistration> pluginTransforms() noexcept
{
    // The span's size, eleven, comes from the array type.
    return kTransforms;
}

} // namespace QuorImageSdkTransforms::Cuda

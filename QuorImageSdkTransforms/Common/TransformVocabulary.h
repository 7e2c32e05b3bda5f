#pragma once

#include <cstdint>

// The names through which the transforms are identified and parameterised: type identifiers (UUID
// text, lower case), parameter element tags, property and sub-element keys and enumeration values.
// Each accessor returns the same pointer to a static zero-terminated text on every call, which may
// be kept for the life of the process; compare by content, never by pointer.

namespace QuorImageSdkTransforms::Common {

// AfaScaler: type, parameter element, its properties and the factory defaults.
const char* afaScalerTransformId();
const char* afaScalerParametersTag();
const char* afaScalerKeyRequiredHorizontalOverscan();
const char* afaScalerKeyRequiredVerticalOverscan();
const char* afaScalerKeyOutputDisplayWidth();
const char* afaScalerKeyOutputDisplayHeight();
const char* afaScalerKeySharpnessOverride();
const char* afaScalerKeyDetailOverride();
const char* afaScalerKeyApplyHFlop();
const char* afaScalerKeyApplyVFlip();
const char* afaScalerKeyDisableTexture();
int32_t afaScalerDefaultRequiredHorizontalOverscan();
int32_t afaScalerDefaultRequiredVerticalOverscan();

// LuMa3d: the "lut1d", "matrix" and "lut3d" sub-elements and their members. The two "data" keys
// share a text but each is looked up inside its own element.
const char* luMa3dTransformId();
const char* luMa3dParametersTag();
const char* luMa3dKeyLut1d();
const char* luMa3dKeyDataR();
const char* luMa3dKeyDataG();
const char* luMa3dKeyDataB();
const char* luMa3dKeyMatrix();
const char* luMa3dKeyMatrixData();
const char* luMa3dKeyLut3d();
const char* luMa3dKeyMeshPoints();
const char* luMa3dKeyLut3dData();
const char* luMa3dKeyClampMin();
const char* luMa3dKeyClampMax();

// Debayer: parameters and the values of "debayerMethod".
const char* debayerTransformId();
const char* debayerParametersTag();
const char* debayerKeyDebayerMethod();
const char* debayerKeyVemo5SwSharpnessRed();
const char* debayerKeyVemo5SwSharpnessGreen();
const char* debayerKeyVemo5SwSharpnessBlue();
const char* debayerKeyRequiredHorizontalOverscan();
const char* debayerKeyRequiredVerticalOverscan();
const char* debayerKeyRequiredStoredWidthAlignment();
const char* debayerKeyRequiredStoredHeightAlignment();
const char* debayerMethodVemo5Hw();
const char* debayerMethodVemo5Sw();
const char* debayerMethodVemo7Hw();
const char* debayerMethodVemo7Sw();
const char* debayerMethodProxy4x4();

// Denoise.
const char* denoiseTransformId();
const char* denoiseParametersTag();
const char* denoiseKeyMode();
const char* denoiseKeyFactorK();
const char* denoiseKeyRequiredStoredWidthAlignment();

// ImageInput.
const char* imageInputTransformId();
const char* imageInputParametersTag();
const char* imageInputKeyHorizontalOverscan();
const char* imageInputKeyVerticalOverscan();
const char* imageInputKeyStoredWidthAlignment();
const char* imageInputKeyStoredHeightAlignment();
const char* imageInputKeyDisplayXOffsetOverride();
const char* imageInputKeyDisplayYOffsetOverride();
const char* imageInputKeyDisplayWidthOverride();
const char* imageInputKeyDisplayHeightOverride();
const char* imageInputKeyBinning();
const char* imageInputKeyBinningSize();

// LuMaTaLu: parameters and the values of "inputLut".
const char* luMaTaLuTransformId();
const char* luMaTaLuParametersTag();
const char* luMaTaLuKeyInputLut();
const char* luMaTaLuKeyExposureIndexOverride();
const char* luMaTaLuKeyTransferCurveOverride();
const char* luMaTaLuKeyQuorcoreCctOverrideKey();
const char* luMaTaLuKeyQuorcoreTintOverrideKey();
const char* luMaTaLuInputLutQlutHwOut();
const char* luMaTaLuInputLutVemo5swOut();
const char* luMaTaLuInputLutVemo7swOut();
const char* luMaTaLuInputLutInverseDliLog();

// PrepDebayer: parameters and the values of "outputLut".
const char* prepDebayerTransformId();
const char* prepDebayerParametersTag();
const char* prepDebayerKeyColorTemperatureOverride();
const char* prepDebayerKeyTintOverride();
const char* prepDebayerKeyOutputLut();
const char* prepDebayerKeyTransferCurveOverride();
const char* prepDebayerOutputLutQlutHwIn();
const char* prepDebayerOutputLutVemo5swIn();
const char* prepDebayerOutputLutVemo7swIn();

// UserDeadPixel ("userPixelMask" is a sub-element), BufferConversion, BufferScaler (no parameter
// element) and QuorcoreReconstruction.
const char* userDeadPixelTransformId();
const char* userDeadPixelParametersTag();
const char* userDeadPixelKeyUserPixelMask();
const char* bufferConversionTransformId();
const char* bufferConversionParametersTag();
const char* bufferScalerTransformId();
const char* quorcoreReconstructionTransformId();
const char* quorcoreReconstructionParametersTag();
const char* quorcoreReconstructionKeyHorizontalOverscan();
const char* quorcoreReconstructionKeyVerticalOverscan();
const char* quorcoreReconstructionKeyStoredWidthAlignment();
const char* quorcoreReconstructionKeyStoredHeightAlignment();
const char* quorcoreReconstructionKeyDisplayXOffsetOverride();
const char* quorcoreReconstructionKeyDisplayYOffsetOverride();
const char* quorcoreReconstructionKeyDisplayWidthOverride();
const char* quorcoreReconstructionKeyDisplayHeightOverride();
const char* quorcoreReconstructionKeyProxyMode();

// RAW-decoder parameters element and its members, in the nesting of its schema: "debayer" holds
// "mode" and "VEMO5SWParams" (the finetune weights); "textureGen1Override" holds the four
// overrides; "userPixelMask" holds repeated "pixelCoordinate" elements with "xPos" and "yPos".
const char* decoderParametersTag();
const char* decoderKeyDebayer();
const char* decoderKeyMode();
const char* decoderModeVemo5Sw();
const char* decoderModeVemo5Hw();
const char* decoderModeVemo7Hw();
const char* decoderModeVemo7Sw();
const char* decoderModeProxy4x4();
const char* decoderKeyVemo5SwParams();
const char* decoderKeyFinetuneRed();
const char* decoderKeyFinetuneGreen();
const char* decoderKeyFinetuneBlue();
const char* decoderKeyTextureGen1Override();
const char* decoderKeyNoiseReductionModeOverride();
const char* decoderKeyNoiseReductionStrengthOverride();
const char* decoderKeySharpnessOverride();
const char* decoderKeyDetailOverride();
const char* decoderKeyTransferCurveOverride();
const char* decoderKeyInputBinning();
const char* decoderInputBinningOff();
const char* decoderInputBinning2x2();
const char* decoderInputBinning4x4();
const char* decoderKeyUserPixelMask();
const char* decoderKeyPixelCoordinate();
const char* metaKeyXPos();
const char* metaKeyYPos();

// Pixel-format converter parameters element and its one property.
const char* pixelFormatConverterParametersTag();
const char* metaKeyTargetPixelFormat();

} // namespace QuorImageSdkTransforms::Common

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QuorImageSdk/Types/UUID.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::Types::UUID;

using TextAccessor = const char* (*)();

struct VocabularyCase {
    const char* accessorName;
    TextAccessor accessor;
    const char* printed;
};

// Every text accessor with the literal it must return, written out apart from the implementation.
TEST(TransformVocabulary, EveryTextIsSpelledAsPrintedAndStable)
{
    const VocabularyCase cases[] = {
        {"afaScalerTransformId", &afaScalerTransformId, "d1941b1a-1373-11eb-adc1-0242ac120002"},
        {"afaScalerParametersTag", &afaScalerParametersTag, "AfaScalerParameters"},
        {"afaScalerKeyRequiredHorizontalOverscan", &afaScalerKeyRequiredHorizontalOverscan,
         "requiredHorizontalOverscan"},
        {"afaScalerKeyRequiredVerticalOverscan", &afaScalerKeyRequiredVerticalOverscan, "requiredVerticalOverscan"},
        {"afaScalerKeyOutputDisplayWidth", &afaScalerKeyOutputDisplayWidth, "outputDisplayWidth"},
        {"afaScalerKeyOutputDisplayHeight", &afaScalerKeyOutputDisplayHeight, "outputDisplayHeight"},
        {"afaScalerKeySharpnessOverride", &afaScalerKeySharpnessOverride, "sharpnessOverride"},
        {"afaScalerKeyDetailOverride", &afaScalerKeyDetailOverride, "detailOverride"},
        {"afaScalerKeyApplyHFlop", &afaScalerKeyApplyHFlop, "applyHFlop"},
        {"afaScalerKeyApplyVFlip", &afaScalerKeyApplyVFlip, "applyVFlip"},
        {"afaScalerKeyDisableTexture", &afaScalerKeyDisableTexture, "disableTexture"},
        {"luMa3dTransformId", &luMa3dTransformId, "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce"},
        {"luMa3dParametersTag", &luMa3dParametersTag, "LuMa3dParameters"},
        {"luMa3dKeyLut1d", &luMa3dKeyLut1d, "lut1d"},
        {"luMa3dKeyDataR", &luMa3dKeyDataR, "dataR"},
        {"luMa3dKeyDataG", &luMa3dKeyDataG, "dataG"},
        {"luMa3dKeyDataB", &luMa3dKeyDataB, "dataB"},
        {"luMa3dKeyMatrix", &luMa3dKeyMatrix, "matrix"},
        {"luMa3dKeyMatrixData", &luMa3dKeyMatrixData, "data"},
        {"luMa3dKeyLut3d", &luMa3dKeyLut3d, "lut3d"},
        {"luMa3dKeyMeshPoints", &luMa3dKeyMeshPoints, "meshPoints"},
        {"luMa3dKeyLut3dData", &luMa3dKeyLut3dData, "data"},
        {"luMa3dKeyClampMin", &luMa3dKeyClampMin, "clampMin"},
        {"luMa3dKeyClampMax", &luMa3dKeyClampMax, "clampMax"},
        {"debayerTransformId", &debayerTransformId, "19dafec0-1374-11eb-adc1-0242ac120002"},
        {"debayerParametersTag", &debayerParametersTag, "DebayerParameters"},
        {"debayerKeyDebayerMethod", &debayerKeyDebayerMethod, "debayerMethod"},
        {"debayerKeyVemo5SwSharpnessRed", &debayerKeyVemo5SwSharpnessRed, "vemo5Sw_sharpnessRed"},
        {"debayerKeyVemo5SwSharpnessGreen", &debayerKeyVemo5SwSharpnessGreen, "vemo5Sw_sharpnessGreen"},
        {"debayerKeyVemo5SwSharpnessBlue", &debayerKeyVemo5SwSharpnessBlue, "vemo5Sw_sharpnessBlue"},
        {"debayerKeyRequiredHorizontalOverscan", &debayerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan"},
        {"debayerKeyRequiredVerticalOverscan", &debayerKeyRequiredVerticalOverscan, "requiredVerticalOverscan"},
        {"debayerKeyRequiredStoredWidthAlignment", &debayerKeyRequiredStoredWidthAlignment,
         "requiredStoredWidthAlignment"},
        {"debayerKeyRequiredStoredHeightAlignment", &debayerKeyRequiredStoredHeightAlignment,
         "requiredStoredHeightAlignment"},
        {"debayerMethodVemo5Hw", &debayerMethodVemo5Hw, "vemo5Hw"},
        {"debayerMethodVemo5Sw", &debayerMethodVemo5Sw, "vemo5Sw"},
        {"debayerMethodVemo7Hw", &debayerMethodVemo7Hw, "vemo7Hw"},
        {"debayerMethodVemo7Sw", &debayerMethodVemo7Sw, "vemo7Sw"},
        {"debayerMethodProxy4x4", &debayerMethodProxy4x4, "proxy4x4"},
        {"denoiseTransformId", &denoiseTransformId, "1d8e82f8-1374-11eb-adc1-0242ac120002"},
        {"denoiseParametersTag", &denoiseParametersTag, "DenoiseParameters"},
        {"denoiseKeyMode", &denoiseKeyMode, "mode"},
        {"denoiseKeyFactorK", &denoiseKeyFactorK, "factorK"},
        {"denoiseKeyRequiredStoredWidthAlignment", &denoiseKeyRequiredStoredWidthAlignment,
         "requiredStoredWidthAlignment"},
        {"imageInputTransformId", &imageInputTransformId, "23e42716-1374-11eb-adc1-0242ac120002"},
        {"imageInputParametersTag", &imageInputParametersTag, "ImageInputParameters"},
        {"imageInputKeyHorizontalOverscan", &imageInputKeyHorizontalOverscan, "horizontalOverscan"},
        {"imageInputKeyVerticalOverscan", &imageInputKeyVerticalOverscan, "verticalOverscan"},
        {"imageInputKeyStoredWidthAlignment", &imageInputKeyStoredWidthAlignment, "storedWidthAlignment"},
        {"imageInputKeyStoredHeightAlignment", &imageInputKeyStoredHeightAlignment, "storedHeightAlignment"},
        {"imageInputKeyDisplayXOffsetOverride", &imageInputKeyDisplayXOffsetOverride, "displayXOffsetOverride"},
        {"imageInputKeyDisplayYOffsetOverride", &imageInputKeyDisplayYOffsetOverride, "displayYOffsetOverride"},
        {"imageInputKeyDisplayWidthOverride", &imageInputKeyDisplayWidthOverride, "displayWidthOverride"},
        {"imageInputKeyDisplayHeightOverride", &imageInputKeyDisplayHeightOverride, "displayHeightOverride"},
        {"imageInputKeyBinning", &imageInputKeyBinning, "binning"},
        {"imageInputKeyBinningSize", &imageInputKeyBinningSize, "binningSize"},
        {"luMaTaLuTransformId", &luMaTaLuTransformId, "2da91e32-1374-11eb-adc1-0242ac120002"},
        {"luMaTaLuParametersTag", &luMaTaLuParametersTag, "LuMaTaLuParameters"},
        {"luMaTaLuKeyInputLut", &luMaTaLuKeyInputLut, "inputLut"},
        {"luMaTaLuKeyExposureIndexOverride", &luMaTaLuKeyExposureIndexOverride, "exposureIndexOverride"},
        {"luMaTaLuKeyTransferCurveOverride", &luMaTaLuKeyTransferCurveOverride, "transferCurveOverride"},
        {"luMaTaLuKeyQuorcoreCctOverrideKey", &luMaTaLuKeyQuorcoreCctOverrideKey, "quorcoreCctOverrideKey"},
        {"luMaTaLuKeyQuorcoreTintOverrideKey", &luMaTaLuKeyQuorcoreTintOverrideKey, "quorcoreTintOverrideKey"},
        {"luMaTaLuInputLutQlutHwOut", &luMaTaLuInputLutQlutHwOut, "qlut_hw_out"},
        {"luMaTaLuInputLutVemo5swOut", &luMaTaLuInputLutVemo5swOut, "vemo5sw_out"},
        {"luMaTaLuInputLutVemo7swOut", &luMaTaLuInputLutVemo7swOut, "vemo7sw_out"},
        {"luMaTaLuInputLutInverseDliLog", &luMaTaLuInputLutInverseDliLog, "inverse_dli_log"},
        {"prepDebayerTransformId", &prepDebayerTransformId, "32c584aa-1374-11eb-adc1-0242ac120002"},
        {"prepDebayerParametersTag", &prepDebayerParametersTag, "PrepDebayerParameters"},
        {"prepDebayerKeyColorTemperatureOverride", &prepDebayerKeyColorTemperatureOverride, "colorTemperatureOverride"},
        {"prepDebayerKeyTintOverride", &prepDebayerKeyTintOverride, "tintOverride"},
        {"prepDebayerKeyOutputLut", &prepDebayerKeyOutputLut, "outputLut"},
        {"prepDebayerKeyTransferCurveOverride", &prepDebayerKeyTransferCurveOverride, "transferCurveOverride"},
        {"prepDebayerOutputLutQlutHwIn", &prepDebayerOutputLutQlutHwIn, "qlut_hw_in"},
        {"prepDebayerOutputLutVemo5swIn", &prepDebayerOutputLutVemo5swIn, "vemo5sw_in"},
        {"prepDebayerOutputLutVemo7swIn", &prepDebayerOutputLutVemo7swIn, "vemo7sw_in"},
        {"userDeadPixelTransformId", &userDeadPixelTransformId, "3e4f3744-1374-11eb-adc1-0242ac120002"},
        {"userDeadPixelParametersTag", &userDeadPixelParametersTag, "UserDeadPixelParameters"},
        {"userDeadPixelKeyUserPixelMask", &userDeadPixelKeyUserPixelMask, "userPixelMask"},
        {"bufferConversionTransformId", &bufferConversionTransformId, "884c5ba5-1374-11eb-adc1-0242ac120002"},
        {"bufferConversionParametersTag", &bufferConversionParametersTag, "BufferConversionParameters"},
        {"bufferScalerTransformId", &bufferScalerTransformId, "68676518-1374-11eb-adc1-0242ac120002"},
        {"quorcoreReconstructionTransformId", &quorcoreReconstructionTransformId,
         "446f5638-9ff4-478e-b15f-d1e6299b6530"},
        {"quorcoreReconstructionParametersTag", &quorcoreReconstructionParametersTag,
         "QuorcoreReconstructionParameters"},
        {"quorcoreReconstructionKeyHorizontalOverscan", &quorcoreReconstructionKeyHorizontalOverscan,
         "horizontalOverscan"},
        {"quorcoreReconstructionKeyVerticalOverscan", &quorcoreReconstructionKeyVerticalOverscan, "verticalOverscan"},
        {"quorcoreReconstructionKeyStoredWidthAlignment", &quorcoreReconstructionKeyStoredWidthAlignment,
         "storedWidthAlignment"},
        {"quorcoreReconstructionKeyStoredHeightAlignment", &quorcoreReconstructionKeyStoredHeightAlignment,
         "storedHeightAlignment"},
        {"quorcoreReconstructionKeyDisplayXOffsetOverride", &quorcoreReconstructionKeyDisplayXOffsetOverride,
         "displayXOffsetOverride"},
        {"quorcoreReconstructionKeyDisplayYOffsetOverride", &quorcoreReconstructionKeyDisplayYOffsetOverride,
         "displayYOffsetOverride"},
        {"quorcoreReconstructionKeyDisplayWidthOverride", &quorcoreReconstructionKeyDisplayWidthOverride,
         "displayWidthOverride"},
        {"quorcoreReconstructionKeyDisplayHeightOverride", &quorcoreReconstructionKeyDisplayHeightOverride,
         "displayHeightOverride"},
        {"quorcoreReconstructionKeyProxyMode", &quorcoreReconstructionKeyProxyMode, "proxyMode"},
        {"decoderParametersTag", &decoderParametersTag, "quorRawDecoderParameters"},
        {"decoderKeyDebayer", &decoderKeyDebayer, "debayer"},
        {"decoderKeyMode", &decoderKeyMode, "mode"},
        {"decoderModeVemo5Sw", &decoderModeVemo5Sw, "VEMO5SW"},
        {"decoderModeVemo5Hw", &decoderModeVemo5Hw, "VEMO5HW"},
        {"decoderModeVemo7Hw", &decoderModeVemo7Hw, "VEMO7HW"},
        {"decoderModeVemo7Sw", &decoderModeVemo7Sw, "VEMO7SW"},
        {"decoderModeProxy4x4", &decoderModeProxy4x4, "proxy4x4"},
        {"decoderKeyVemo5SwParams", &decoderKeyVemo5SwParams, "VEMO5SWParams"},
        {"decoderKeyFinetuneRed", &decoderKeyFinetuneRed, "finetuneRed"},
        {"decoderKeyFinetuneGreen", &decoderKeyFinetuneGreen, "finetuneGreen"},
        {"decoderKeyFinetuneBlue", &decoderKeyFinetuneBlue, "finetuneBlue"},
        {"decoderKeyTextureGen1Override", &decoderKeyTextureGen1Override, "textureGen1Override"},
        {"decoderKeyNoiseReductionModeOverride", &decoderKeyNoiseReductionModeOverride, "noiseReductionModeOverride"},
        {"decoderKeyNoiseReductionStrengthOverride", &decoderKeyNoiseReductionStrengthOverride,
         "noiseReductionStrengthOverride"},
        {"decoderKeySharpnessOverride", &decoderKeySharpnessOverride, "sharpnessOverride"},
        {"decoderKeyDetailOverride", &decoderKeyDetailOverride, "detailOverride"},
        {"decoderKeyTransferCurveOverride", &decoderKeyTransferCurveOverride, "transferCurveOverride"},
        {"decoderKeyInputBinning", &decoderKeyInputBinning, "inputBinning"},
        {"decoderInputBinningOff", &decoderInputBinningOff, "off"},
        {"decoderInputBinning2x2", &decoderInputBinning2x2, "2x2"},
        {"decoderInputBinning4x4", &decoderInputBinning4x4, "4x4"},
        {"decoderKeyUserPixelMask", &decoderKeyUserPixelMask, "userPixelMask"},
        {"decoderKeyPixelCoordinate", &decoderKeyPixelCoordinate, "pixelCoordinate"},
        {"metaKeyXPos", &metaKeyXPos, "xPos"},
        {"metaKeyYPos", &metaKeyYPos, "yPos"},
        {"pixelFormatConverterParametersTag", &pixelFormatConverterParametersTag, "pixelFormatConverterParameters"},
        {"metaKeyTargetPixelFormat", &metaKeyTargetPixelFormat, "targetPixelFormat"},
    };
    for (const VocabularyCase& c : cases) {
        SCOPED_TRACE(c.accessorName);
        const char* text = c.accessor();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.printed);
        EXPECT_EQ(c.accessor(), text) << "a second call must return the same pointer";
    }
}

TEST(TransformVocabulary, TransformTypeIdsRoundTripThroughUuidAndAreDistinct)
{
    const TextAccessor typeIds[] = {
        &afaScalerTransformId,
        &luMa3dTransformId,
        &debayerTransformId,
        &denoiseTransformId,
        &imageInputTransformId,
        &luMaTaLuTransformId,
        &prepDebayerTransformId,
        &userDeadPixelTransformId,
        &bufferConversionTransformId,
        &bufferScalerTransformId,
        &quorcoreReconstructionTransformId,
    };
    std::set<UUID> seen;
    for (TextAccessor typeId : typeIds) {
        const std::string text = typeId();
        SCOPED_TRACE(text);
        const UUID uuid(text.c_str());
        EXPECT_EQ(std::string(uuid.toString().c_str()), text);
        EXPECT_TRUE(seen.insert(uuid).second) << "two transforms share a type id";
    }
}

TEST(TransformVocabulary, AfaScalerDefaultOverscansAreFour)
{
    EXPECT_EQ(afaScalerDefaultRequiredHorizontalOverscan(), 4);
    EXPECT_EQ(afaScalerDefaultRequiredVerticalOverscan(), 4);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

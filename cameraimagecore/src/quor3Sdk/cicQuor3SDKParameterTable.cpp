/*
 * Defines every SDK parameter as a constant row holding id, name, group, read-only flag, default,
 * minimum, maximum and an unbounded flag. From these rows it builds PipelineParameter objects.
 * quor3SdkParameterRow is the one place where camera type changes a row. For types from
 * kFirstCameraTypeOfSecondSensor onward, it raises the exposure index maximum and the TBCC
 * desaturation default. makeQuor3SdkParameters applies that adjustment to each row in table order
 * and chooses the constructor with or without bounds. quor3SdkParameterRows exposes the table
 * unadjusted.
 */
#include "quor3Sdk/cicQuor3SDKParameterTable.h"

#include "cicFrameParameterBounds.h"

namespace camera_image_core {

namespace {

// Rows marked kRo are created with readOnly true, and rows marked kRw with false.
constexpr bool kRo = true;
constexpr bool kRw = false;
// Set only on the normal gain and normal offset rows. Their zero bounds are therefore never passed
// to the parameter.
constexpr bool kUnbounded = true;

// Replaces the table default of 0.5 for TBCC desaturation on second-sensor camera types. Its
// bounds of 0 to 500 stay unchanged.
constexpr double kTbccDesaturationDefaultSecondSensor = 2;

// clang-format off
constexpr Quor3SdkParameterRow kRows[] = {
    {1001, "quor3SDKExposureIndex", 2, kRw, 800, kExposureIndexBounds.min, kExposureIndexBounds.max, false},
    {1200, "quor3SDKSarn2On", 3, kRw, 1, 0, 1, false},
    {1201, "quor3SDKSarn2PresetStrength", 3, kRw, 2, 1, 5, false},
    {1202, "quor3SDKSarn2KGainRed", 3, kRw, 1.75, 0, 3.5, false},
    {1203, "quor3SDKSarn2KGainGreen", 3, kRw, 1.75, 0, 3.5, false},
    {1204, "quor3SDKSarn2KGainBlue", 3, kRw, 1.75, 0, 3.5, false},
    {1205, "quor3SDKSarn2WeightSpatialNeighbors", 3, kRw, 0.03, 0, 0.2, false},
    {1206, "quor3SDKSarn2WeightLastValue", 3, kRw, 0.5, 0.5, 0.9, false},
    {1207, "quor3SDKSarn2GhostPercentageLuminance", 3, kRw, 0.55, 0.5, 1, false},
    {1208, "quor3SDKSarn2GhostPercentageColorRedBlue", 3, kRw, 0.55, 0.5, 1, false},
    {1209, "quor3SDKSarn2GhostPercentageColorGreen", 3, kRw, 0.55, 0.5, 1, false},
    {1210, "quor3SDKSarn2WidthSpatialFilter", 3, kRw, 5, 5, 5, false},
    {1211, "quor3SDKSarn2HeightSpatialFilter", 3, kRw, 5, 5, 5, false},
    {1212, "quor3SDKSarn2WidthColorGhost", 3, kRw, 5, 5, 5, false},
    {1213, "quor3SDKSarn2HeightColorGhost", 3, kRw, 5, 5, 5, false},
    {1214, "quor3SDKSarn2WidthLuminanceGhost", 3, kRw, 5, 5, 5, false},
    {1215, "quor3SDKSarn2HeightLuminanceGhost", 3, kRw, 5, 5, 5, false},
    {1216, "quor3SDKSarn2kMinColorGhostDelta", 0, kRw, 0, 0, 0, false},
    {2001, "quor3SDKColorTemperature", 0, kRw, 3200, kColorTemperatureBounds.min, kColorTemperatureBounds.max, false},
    {2002, "quor3SDKValidColorTemperature", 0, kRo, 3200, 2000, 11000, false},
    {2003, "quor3SDKGrnMagTint", 0, kRw, 0, kGreenMagentaTintBounds.min, kGreenMagentaTintBounds.max, false},
    {2004, "quor3SDKRedGain", 2, kRo, 1, 0.43, 27, false},
    {2005, "quor3SDKBluGain", 2, kRo, 1, 0.43, 27, false},
    {3101, "quor3SDKTbccDesaturation", 3, kRw, 0.5, 0, 500, false},
    {8101, "quor3SDKBrem1RenoiseLevelLuma", 3, kRw, 0.2, 0, 5, false},
    {9001, "quor3SDKAfaScalerInHorizontal", 2, kRw, 1, 1, 8192, false},
    {9002, "quor3SDKAfaScalerOutHorizontal", 2, kRw, 1, 1, 8192, false},
    {9021, "quor3SDKAfaScalerInVertical", 2, kRw, 1, 1, 8192, false},
    {9022, "quor3SDKAfaScalerOutVertical", 2, kRw, 1, 1, 8192, false},
    {9003, "quor3SDKAfaScalerNumberOfTaps", 2, kRw, 9, 3, 9, false},
    {9004, "quor3SDKAfaScalerMaxPhaseNumber", 2, kRw, 32, 1, 256, false},
    {9009, "quor3SDKAfaScalerTextureSharpeningChroma", 3, kRw, 0.5, 0, 4, false},
    {9010, "quor3SDKAfaScalerSmoothSharpeningChroma", 3, kRw, 0.5, 0, 4, false},
    {9011, "quor3SDKAfaScalerTextureDetailChroma", 3, kRw, 0.5, 0, 1, false},
    {9012, "quor3SDKAfaScalerSmoothDetailChroma", 3, kRw, 0.5, 0, 1, false},
    {9005, "quor3SDKAfaScalerTextureSharpeningLuma", 3, kRw, 0.5, 0, 4, false},
    {9006, "quor3SDKAfaScalerSmoothSharpeningLuma", 3, kRw, 0.5, 0, 4, false},
    {9007, "quor3SDKAfaScalerTextureDetailLuma", 3, kRw, 0.5, 0, 1, false},
    {9008, "quor3SDKAfaScalerSmoothDetailLuma", 3, kRw, 0.5, 0, 1, false},
    {9013, "quor3SDKAfaScalerTextureStrengthLuma", 3, kRw, 0, 0, 1, false},
    {9014, "quor3SDKAfaScalerSmoothStrengthLuma", 3, kRw, 1, 0, 1, false},
    {9015, "quor3SDKAfaScalerTextureStrengthChroma", 3, kRw, 0, 0, 1, false},
    {9016, "quor3SDKAfaScalerSmoothStrengthChroma", 3, kRw, 1, 0, 1, false},
    {8008, "quor3SDKLifaMainScalerSecondStageInHorizontal", 2, kRw, 1, 1, 8000, false},
    {8010, "quor3SDKLifaMainScalerSecondStageInVertical", 2, kRw, 1, 1, 8000, false},
    {8009, "quor3SDKLifaMainScalerSecondStageOutHorizontal", 2, kRw, 1, 1, 8000, false},
    {8011, "quor3SDKLifaMainScalerSecondStageOutVertical", 2, kRw, 1, 1, 8000, false},
    {8001, "quor3SDKLifaMainScalerSecondStageSharpening", 2, kRo, 0, 0, 0, false},
    {8002, "quor3SDKLifaMainScalerSecondStageDetail", 2, kRo, 0.5, 0.5, 0.5, false},
    {8005, "quor3SDKLifaMainScalerSecondStageNumberOfTaps", 2, kRw, 9, 3, 9, false},
    {8006, "quor3SDKLifaMainScalerSecondStageMaxPhaseNumber", 2, kRw, 16, 1, 256, false},
    {3011, "quor3SDKRedLogSlope", 1, kRw, 1, 0.5, 2, false},
    {3012, "quor3SDKGrnLogSlope", 1, kRw, 1, 0.5, 2, false},
    {3013, "quor3SDKBluLogSlope", 1, kRw, 1, 0.5, 2, false},
    {3001, "quor3SDKRedLogOffset", 1, kRw, 0, -0.5, 0.5, false},
    {3002, "quor3SDKGrnLogOffset", 1, kRw, 0, -0.5, 0.5, false},
    {3003, "quor3SDKBluLogOffset", 1, kRw, 0, -0.5, 0.5, false},
    {3021, "quor3SDKRedLogPower", 1, kRw, 1, 0.5, 2, false},
    {3022, "quor3SDKGrnLogPower", 1, kRw, 1, 0.5, 2, false},
    {3023, "quor3SDKBluLogPower", 1, kRw, 1, 0.5, 2, false},
    {3040, "quor3SDKLogSaturation", 1, kRw, 1, 0, 2, false},
    {3200, "quor3SDKPedestalMaster", 1, kRw, 0, -1, 1, false},
    {3201, "quor3SDKPedestalRed", 1, kRw, 0, -1, 1, false},
    {3202, "quor3SDKPedestalGreen", 1, kRw, 0, -1, 1, false},
    {3203, "quor3SDKPedestalBlue", 1, kRw, 0, -1, 1, false},
    {3204, "quor3SDKPedestalBreakpoint", 1, kRo, 0.2784, 0.2784, 0.2784, false},
    {3210, "quor3SDKBlackGammaMaster", 1, kRw, 0, -1, 1, false},
    {3211, "quor3SDKBlackGammaRed", 1, kRw, 0, -1, 1, false},
    {3212, "quor3SDKBlackGammaGreen", 1, kRw, 0, -1, 1, false},
    {3213, "quor3SDKBlackGammaBlue", 1, kRw, 0, -1, 1, false},
    {3214, "quor3SDKBlackGammaBreakpoint", 1, kRo, 0.2784, 0.2784, 0.2784, false},
    {3215, "quor3SDKBlackGammaTransition", 1, kRw, 0.25, 0.25, 0.25, false},
    {3220, "quor3SDKKnee", 1, kRw, 0, 0, 1, false},
    {3221, "quor3SDKKneeBreakpoint", 1, kRo, 0.2784, 0.2784, 0.2784, false},
    {3230, "quor3SDKCinemaKneeIntensity", 1, kRw, 1, 0, 1, false},
    {3231, "quor3SDKCinemaKneeGamma", 1, kRo, 0.25, 0.25, 0.25, false},
    {3050, "quor3SDKLiftMaster", 1, kRw, 0, -1, 1, false},
    {3051, "quor3SDKLiftRed", 1, kRw, 0, -1, 1, false},
    {3052, "quor3SDKLiftGreen", 1, kRw, 0, -1, 1, false},
    {3053, "quor3SDKLiftBlue", 1, kRw, 0, -1, 1, false},
    {3060, "quor3SDKWhiteMasterGain", 1, kRw, 0, -3, 3, false},
    {3061, "quor3SDKWhiteRedGain", 1, kRw, 0, -3, 3, false},
    {3062, "quor3SDKWhiteGreenGain", 1, kRw, 0, -3, 3, false},
    {3063, "quor3SDKWhiteBlueGain", 1, kRw, 0, -3, 3, false},
    {10006, "quor3SDKLutIntensity", 1, kRw, 1, 0, 1, false},
    {6001, "quor3SDKNormalGain", 0, kRo, 1, 0, 0, kUnbounded},
    {6002, "quor3SDKNormalOffset", 0, kRo, 0, 0, 0, kUnbounded},
    {10003, "quor3SDKNoiseMultY", 3, kRw, 0.8, 0, 15, false},
    {10004, "quor3SDKNoiseMultCb", 3, kRw, 1.6, 0, 15, false},
    {10005, "quor3SDKNoiseMultCr", 3, kRw, 1.6, 0, 15, false},
};
// clang-format on

} // namespace

// Returns the static rows without any camera-type adjustment.
std::span<const Quor3SdkParameterRow> quor3SdkParameterRows()
{
    return kRows;
}

// Works on a copy, so the table row itself is never modified.
Quor3SdkParameterRow quor3SdkParameterRow(const Quor3SdkParameterRow& row, int cameraType)
{
    Quor3SdkParameterRow result = row;
    // Camera types below kFirstCameraTypeOfSecondSensor get the row back unchanged.
    if (static_cast<unsigned>(cameraType) < kFirstCameraTypeOfSecondSensor) {
        return result;
    }
    // For the exposure index, only the maximum changes; the minimum and the default of 800 stay.
    if (row.id == kQuor3SdkExposureIndex) {
        result.max = kExposureIndexMaxSecondSensor;
    } else if (row.id == kQuor3SdkTbccDesaturation) {
        result.defaultValue = kTbccDesaturationDefaultSecondSensor;
    }
    return result;
}

// Creates one parameter per row in table order, which is not sorted by id: 9003 comes after 9022.
// Rows whose minimum equals their maximum, such as the filter sizes fixed at 5, still use the
// bounded constructor.
std::vector<std::shared_ptr<PipelineParameter>> makeQuor3SdkParameters(int cameraType)
{
    std::vector<std::shared_ptr<PipelineParameter>> parameters;
    parameters.reserve(std::size(kRows));
    for (const Quor3SdkParameterRow& tableRow : kRows) {
        // The camera-type adjustment is applied before the object is built, so second-sensor
        // cameras get the raised maximum and the new default.
        const Quor3SdkParameterRow row = quor3SdkParameterRow(tableRow, cameraType);
        // Unbounded rows use the constructor that takes no minimum or maximum.
        if (row.unbounded) {
            parameters.push_back(
                std::make_shared<PipelineParameter>(row.id, row.group, row.readOnly, row.name, row.defaultValue));
        } else {
            parameters.push_back(std::make_shared<PipelineParameter>(row.id, row.group, row.readOnly, row.name,
                                                                     row.defaultValue, row.min, row.max));
        }
    }
    return parameters;
}

} // namespace camera_image_core

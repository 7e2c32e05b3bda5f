/*
 * Pins the node and parameter registries against golden tables: appendTolmNodes and
 * appendTolmParameters must append exactly the listed rows, in the listed order, with every
 * compared field equal. Node rows form a graph through parentId, with per-branch copies whose ids
 * carry the branch's high bits, such as 0x1000025 and 0x2000025 for the EVF A and EVF B CDL LUTs.
 * Parameter rows carry group, read-only flag, default and range, and each freshly appended
 * parameter must hold its default as its value. Rows are matched by index, so reordering either a
 * registry or a golden table fails row by row.
 */
#include "tolm/cicTolmNodeTable.h"
#include "tolm/cicTolmParameterTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace camera_image_core;

namespace {

// Expected registration of one pipeline node, compared field by field with the PipelineNodeBase at
// the same list position.
struct GoldenNode {
    // Node id as unsigned. Branch copies differ only in the high bits, as 0x1000027 and 0x2000027
    // do.
    uint32_t id;
    // Id of the upstream node, or 0 where a chain starts, as for 0x14 and 0x35.
    uint32_t parentId;
    // Category code, compared as is. Every scaler row uses 0x110 and every Quorcore row uses
    // 0x127, the value the Quorcore getters pass to getNode.
    int32_t category;
    // Expected typeName text. EXPECT_STREQ compares string contents, so pointer identity does not
    // matter.
    const char* typeName;
    const char* name;
    // Expected alias; it is compared with node.alias.
    const char* shortName;
};

// Listed in registration order, which need not put a parent first: 0x2D names 0x36 as parent, and
// 0x36 appears two rows later. EVF A and B each have eight nodes ending in a calibration LUT. Mon
// A and B have eight with an SDI matrix instead. TFT has six behind its single scaler. Row 0xA is
// a PipelineNodeBasic named undefined, and it is still the parent of 0xB.
const GoldenNode kGoldenNodes[] = {
    {0x14, 0x0, 0x121, "PipelineNodeSarn1", "tolmSarn1", "burst_denoiser"},
    {0x15, 0x14, 0x121, "PipelineNodeSarn2", "tolmSarn2", "sarn2"},
    {0x2, 0x15, 0x21, "PipelineNodeRgbGain", "tolmRgbBalance", "whitebalance"},
    {0x2F, 0x2, 0x21, "PipelineNodeRgbGain", "tolmQuorcorePreLogWhiteBalance", "pre_quorcore_whitebalance"},
    {0x33, 0x2F, 0x21, "PipelineNodeRgbGain", "tolmQuorcorePostLogWhiteBalance", "post_quorcore_whitebalance"},
    {0x16, 0x2, 0x125, "PipelineNodeTbcc", "tolmTableBasedColorCorrection", "tbcc"},
    {0x17, 0x16, 0x124, "PipelineNodeTeluSparseLut", "tolmTelu4HwLut", "telu_lut"},
    {0x18, 0x17, 0x11, "PipelineNodeLutGain", "tolmTelu4HwGain", "telu_gain"},
    {0x1A, 0x18, 0x31, "PipelineNodeRgbMatrix", "tolmRgb2YcbcrMatrix", "mainscaler_rgb2ycbcr"},
    {0x1B, 0x1A, 0x122, "PipelineNodeYcbcrSparseNoiseLut", "tolmYcbcrRenoiseHwLut", "renoiser"},
    {0x1E, 0x1B, 0x122, "PipelineNodeYcbcrSparseNoiseLut", "tolmYcbcrAfaNoiseHwLut", "mainscaler_lut"},
    {0x20, 0x1E, 0x110, "PipelineNodeScalerAFA", "tolmAfaMainScalerHorizontal", "mainscaler_horizontal"},
    {0x21, 0x20, 0x110, "PipelineNodeScalerAFA", "tolmAfaMainScalerVertical", "mainscaler_vertical"},
    {0x22, 0x21, 0x31, "PipelineNodeRgbMatrix", "tolmYcbcr2RgbMatrix", "mainscaler_ycbcr2rgb"},
    {0x2B, 0x21, 0x23, "PipelineNodeGainOffset", "tolmMezzanineNormalization", "mezzanine_gain"},
    {0x23, 0x22, 0x31, "PipelineNodeRgbMatrix", "tolmMezzaninePlaybackYcbcr2RgbMatrix", "mezzanine_playback_ycbcr2rgb"},
    {0x1000027, 0x22, 0x110, "PipelineNodeScalerLIFA", "tolmEvfAPreviewScalerHorizontal", "evf_a_scaler_horizontal"},
    {0x1000028, 0x1000027, 0x110, "PipelineNodeScalerLIFA", "tolmEvfAPreviewScalerVertical", "evf_a_scaler_vertical"},
    {0x1000024, 0x1000028, 0x31, "PipelineNodeRgbMatrix", "tolmEvfAMatrix", "evf_a_matrix"},
    {0x1000025, 0x1000024, 0x20, "PipelineNodeRgbLut", "tolmEvfALut", "evf_a_cdl_lut"},
    {0x1000009, 0x1000025, 0x31, "PipelineNodeRgbMatrix", "tolmEvfACdlMatrix", "evf_a_cdl_matrix"},
    {0x100000A, 0x1000009, 0x30, "PipelineNode3DLut", "tolmEvfAMasterLut", "evf_a_3dlut"},
    {0x100000B, 0x100000A, 0x23, "PipelineNodeGainOffset", "tolmEvfANormalization", "evf_a_gain"},
    {0x100002C, 0x100000B, 0x20, "PipelineNodeRgbLut", "tolmEvfACalibrationLut", "evf_a_caliblut"},
    {0x10000026, 0x1000028, 0x110, "PipelineNodeScalerLIFA", "tolmTftPreviewScaler", "tft_scaler"},
    {0x10000024, 0x10000026, 0x31, "PipelineNodeRgbMatrix", "tolmTftMatrix", "tft_matrix"},
    {0x10000025, 0x10000024, 0x20, "PipelineNodeRgbLut", "tolmTftLut", "tft_cdl_lut"},
    {0x10000009, 0x10000025, 0x31, "PipelineNodeRgbMatrix", "tolmTftCdlMatrix", "tft_cdl_matrix"},
    {0x1000000A, 0x10000009, 0x30, "PipelineNode3DLut", "tolmTftMasterLut", "tft_3dlut"},
    {0x1000000B, 0x1000000A, 0x23, "PipelineNodeGainOffset", "tolmTftNormalization", "tft_gain"},
    {0x2000027, 0x22, 0x110, "PipelineNodeScalerLIFA", "tolmEvfBPreviewScalerHorizontal", "evf_b_scaler_horizontal"},
    {0x2000028, 0x2000027, 0x110, "PipelineNodeScalerLIFA", "tolmEvfBPreviewScalerVertical", "evf_b_scaler_vertical"},
    {0x2000024, 0x2000028, 0x31, "PipelineNodeRgbMatrix", "tolmEvfBMatrix", "evf_b_matrix"},
    {0x2000025, 0x2000024, 0x20, "PipelineNodeRgbLut", "tolmEvfBLut", "evf_b_cdl_lut"},
    {0x2000009, 0x2000025, 0x31, "PipelineNodeRgbMatrix", "tolmEvfBCdlMatrix", "evf_b_cdl_matrix"},
    {0x200000A, 0x2000009, 0x30, "PipelineNode3DLut", "tolmEvfBMasterLut", "evf_b_3dlut"},
    {0x200000B, 0x200000A, 0x23, "PipelineNodeGainOffset", "tolmEvfBNormalization", "evf_b_gain"},
    {0x200002C, 0x200000B, 0x20, "PipelineNodeRgbLut", "tolmEvfBCalibrationLut", "evf_b_caliblut"},
    {0x4000027, 0x22, 0x110, "PipelineNodeScalerLIFA", "tolmMonAPreviewScalerHorizontal", "mon_a_scaler_horizontal"},
    {0x4000028, 0x4000027, 0x110, "PipelineNodeScalerLIFA", "tolmMonAPreviewScalerVertical", "mon_a_scaler_vertical"},
    {0x400001A, 0x4000028, 0x31, "PipelineNodeRgbMatrix", "tolmSdi1Rgb2YcbcrMatrix", "sdi1_rgb2ycbcr"},
    {0x4000024, 0x400001A, 0x31, "PipelineNodeRgbMatrix", "tolmMonAMatrix", "mon_a_matrix"},
    {0x4000025, 0x4000024, 0x20, "PipelineNodeRgbLut", "tolmMonALut", "mon_a_cdl_lut"},
    {0x4000009, 0x4000025, 0x31, "PipelineNodeRgbMatrix", "tolmMonACdlMatrix", "mon_a_cdl_matrix"},
    {0x400000A, 0x4000009, 0x30, "PipelineNode3DLut", "tolmMonAMasterLut", "mon_a_3dlut"},
    {0x400000B, 0x400000A, 0x23, "PipelineNodeGainOffset", "tolmMonANormalization", "mon_a_gain"},
    {0x8000027, 0x22, 0x110, "PipelineNodeScalerLIFA", "tolmMonBPreviewScalerHorizontal", "mon_b_scaler_horizontal"},
    {0x8000028, 0x8000027, 0x110, "PipelineNodeScalerLIFA", "tolmMonBPreviewScalerVertical", "mon_b_scaler_vertical"},
    {0x800001A, 0x8000028, 0x31, "PipelineNodeRgbMatrix", "tolmSdi2Rgb2YcbcrMatrix", "sdi2_rgb2ycbcr"},
    {0x8000024, 0x800001A, 0x31, "PipelineNodeRgbMatrix", "tolmMonBMatrix", "mon_b_matrix"},
    {0x8000025, 0x8000024, 0x20, "PipelineNodeRgbLut", "tolmMonBLut", "mon_b_cdl_lut"},
    {0x8000009, 0x8000025, 0x31, "PipelineNodeRgbMatrix", "tolmMonBCdlMatrix", "mon_b_cdl_matrix"},
    {0x800000A, 0x8000009, 0x30, "PipelineNode3DLut", "tolmMonBMasterLut", "mon_b_3dlut"},
    {0x800000B, 0x800000A, 0x23, "PipelineNodeGainOffset", "tolmMonBNormalization", "mon_b_gain"},
    {0xA, 0x22, 0x30, "PipelineNodeBasic", "undefined", "undefined"},
    {0xB, 0xA, 0x23, "PipelineNodeGainOffset", "tolmMasterNormalization", "master_gain"},
    {0x37, 0x22, 0x10, "PipelineNodeLut", "tolmFaceDetectLogToVideoLut", "ai_lut"},
    {0x2D, 0x36, 0x127, "PipelineNodeQuorcoreEncoder", "tolmQuorcoreLowLowEncoder", "quorcore_jpegxs_compression"},
    {0x2E, 0x34, 0x127, "PipelineNodeQuorcoreEncoder", "tolmQuorcoreDetailDataEncoder", "quorcore_hf_compression"},
    {0x36, 0x34, 0x127, "PipelineQuorcoreDitheringNoiseVector", "tolmQuorcoreDitheringNoiseVector",
     "quorcore_dithering"},
    {0x34, 0x30, 0x127, "PipelineNodeWaveletKernels", "tolmQuorcoreDecompositionKernels", "quorcore_decomposition"},
    {0x35, 0x0, 0x127, "PipelineNodeWaveletKernels", "tolmQuorcoreReconstructionKernelsHw", "quorcore_reconstruction"},
    {0x30, 0x2F, 0x127, "PipelineNodeSparseLut", "tolmQuorcoreLogEncodingHw", "quorcore_log"},
    {0x31, 0x30, 0x127, "PipelineNodeSparseLut", "tolmQuorcoreLogDecodingHw", "quorcore_inverse_log"},
    {0x20000025, 0x22, 0x31, "PipelineNodeRgbMatrix", "tolmLookRecordingLut", "look_recording_matrix"},
    {0x20000009, 0x20000025, 0x31, "PipelineNodeRgbMatrix", "tolmLookRecordingCdlMatrix", "look_recording_cdl_matrix"},
    {0x2000000A, 0x20000009, 0x30, "PipelineNode3DLut", "tolmLookRecordingMasterLut", "look_recordng_3dlut"},
    {0x2000000B, 0x2000000A, 0x23, "PipelineNodeGainOffset", "tolmLookRecordingNormalization", "look_recording_gain"},
    {0x2000001A, 0x2000000B, 0x31, "PipelineNodeRgbMatrix", "tolmLookRecordingRgb2YcbcrMatrix",
     "look_recording_rgb2ycbcr"},
};

// Smallest positive normalized double, the lower bound of every NormalGain and NormalOffset row.
constexpr double kMinPositive = std::numeric_limits<double>::min();
// Largest finite double, the upper bound of the same rows.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Expected registration of one parameter, compared field by field with the PipelineParameter at
// the same list position.
struct GoldenParameter {
    // Parameter id. Branch rows OR a branch bit into the number, so 0x1001f46 is 0x1000000 | 8006,
    // the EVF A max phase number row.
    uint32_t id;
    const char* name;
    // Group number as registered; the tests only compare it.
    int32_t group;
    // Read-only flag, set for instance on every breakpoint row and every normal gain and offset
    // row.
    bool readOnly;
    // Default value. The test also requires the current value of a freshly appended parameter to
    // equal it.
    double defaultValue;
    // Lower end of the allowed range. Rows whose min equals max, such as the 5-tap rescaler rows,
    // admit a single value.
    double min;
    double max;
};

// Must match the registry in count and order, from 1001 to 0x20001772. Values are compared with
// EXPECT_EQ, so each double must equal the registered literal exactly, 0.2784 included. TFT has
// one In and one Out rescaler row and 4 taps. The EVF and Mon branches split In and Out into
// horizontal and vertical and use 5 taps. Only EVF A and EVF B carry a luminance level row.
const GoldenParameter kGoldenParameters[] = {
    {1001, "tolmExposureIndex", 2, false, 800, 160, 6400},
    {1200, "tolmSarn2On", 3, false, 1, 0, 1},
    {1201, "tolmSarn2PresetStrength", 3, false, 2, 1, 5},
    {1202, "tolmSarn2KGainRed", 3, false, 1.75, 0, 3.5},
    {1203, "tolmSarn2KGainGreen", 3, false, 1.75, 0, 3.5},
    {1204, "tolmSarn2KGainBlue", 3, false, 1.75, 0, 3.5},
    {1205, "tolmSarn2WeightSpatialNeighbors ", 3, false, 0.03, 0, 0.2},
    {1206, "tolmSarn2WeightLastValue", 3, false, 0.5, 0.5, 0.9},
    {1207, "tolmSarn2GhostPercentageLuminance", 3, false, 0.55, 0.5, 1},
    {1208, "tolmSarn2GhostPercentageColorRedBlue", 3, false, 0.55, 0.5, 1},
    {1209, "tolmSarn2GhostPercentageColorGreen", 3, false, 0.55, 0.5, 1},
    {1210, "tolmSarn2WidthSpatialFilter", 3, false, 5, 5, 5},
    {1211, "tolmSarn2HeightSpatialFilter", 3, false, 5, 5, 5},
    {1212, "tolmSarn2WidthColorGhost", 3, false, 5, 5, 5},
    {1213, "tolmSarn2HeightColorGhost", 3, false, 5, 5, 5},
    {1214, "tolmSarn2WidthLuminanceGhost", 3, false, 5, 5, 5},
    {1215, "tolmSarn2HeightLuminanceGhost", 3, false, 5, 5, 5},
    {1216, "tolmSarn2kMinColorGhostDelta", 0, false, 1, 0, 4},
    {3101, "tolmTbccDesaturation", 3, false, 2, 0, 500},
    {2001, "tolmColorTemperature", 4, false, 3200, 2000, 11000},
    {2002, "tolmValidColorTemperature", 4, true, 3200, 2000, 11000},
    {2003, "tolmGrnMagTint", 4, false, 0, -16, 16},
    {2004, "tolmRedGain", 2, false, 1, 0.43, 27},
    {2005, "tolmBluGain", 2, false, 1, 0.43, 27},
    {8101, "tolmAra1RenoiseLevelLuma", 3, false, 0.2, 0, 5},
    {9001, "tolmAfaScalerInHorizontal", 2, false, 1, 1, 8192},
    {9002, "tolmAfaScalerOutHorizontal", 2, false, 1, 1, 8192},
    {9021, "tolmAfaScalerInVertical", 2, false, 1, 1, 8192},
    {9022, "tolmAfaScalerOutVertical", 2, false, 1, 1, 8192},
    {9003, "tolmAfaScalerNumberOfTaps", 2, false, 9, 3, 9},
    {9004, "tolmAfaScalerMaxPhaseNumber", 2, false, 32, 1, 256},
    {9005, "tolmAfaScalerTextureSharpeningLuma", 3, false, 0.5, 0, 4},
    {9006, "tolmAfaScalerSmoothSharpeningLuma", 3, false, 0.5, 0, 4},
    {9007, "tolmAfaScalerTextureDetailLuma", 3, false, 0.5, 0, 1},
    {9008, "tolmAfaScalerSmoothDetailLuma", 3, false, 0.5, 0, 1},
    {9009, "tolmAfaScalerTextureSharpeningChroma", 3, false, 0.5, 0, 4},
    {9010, "tolmAfaScalerSmoothSharpeningChroma", 3, false, 0.5, 0, 4},
    {9011, "tolmAfaScalerTextureDetailChroma", 3, false, 0.5, 0, 1},
    {9012, "tolmAfaScalerSmoothDetailChroma", 3, false, 0.5, 0, 1},
    {9013, "tolmAfaScalerTextureStrengthLuma", 3, false, 0, 0, 1},
    {9014, "tolmAfaScalerSmoothStrengthLuma", 3, false, 1, 0, 1},
    {9015, "tolmAfaScalerTextureStrengthChroma", 3, false, 0, 0, 1},
    {9016, "tolmAfaScalerSmoothStrengthChroma", 3, false, 1, 0, 1},
    {9020, "tolmAfaScalerParallelFpgaCoresHorizontal", 2, false, 4, 1, 8},
    {9019, "tolmAfaScalerParallelFpgaCoresVertical", 2, false, 1, 1, 8},
    {10003, "tolmAfaNoiseMultY", 3, false, 0.8, 0, 15},
    {10004, "tolmAfaNoiseMultCb", 3, false, 1.6, 0, 15},
    {10005, "tolmAfaNoiseMultCr", 3, false, 1.6, 0, 15},
    {3011, "tolmRedLogSlope", 1, false, 1, 0.5, 2},
    {3012, "tolmGrnLogSlope", 1, false, 1, 0.5, 2},
    {3013, "tolmBluLogSlope", 1, false, 1, 0.5, 2},
    {3001, "tolmRedLogOffset", 1, false, 0, -0.5, 0.5},
    {3002, "tolmGrnLogOffset", 1, false, 0, -0.5, 0.5},
    {3003, "tolmBluLogOffset", 1, false, 0, -0.5, 0.5},
    {3021, "tolmRedLogPower", 1, false, 1, 0.5, 2},
    {3022, "tolmGrnLogPower", 1, false, 1, 0.5, 2},
    {3023, "tolmBluLogPower", 1, false, 1, 0.5, 2},
    {3040, "tolmLogSaturation", 1, false, 1, 0, 2},
    {3200, "tolmPedestalMaster", 1, false, 0, -1, 1},
    {3201, "tolmPedestalRed", 1, false, 0, -1, 1},
    {3202, "tolmPedestalGreen", 1, false, 0, -1, 1},
    {3203, "tolmPedestalBlue", 1, false, 0, -1, 1},
    {3204, "tolmPedestalBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3210, "tolmBlackGammaMaster", 1, false, 0, -1, 1},
    {3211, "tolmBlackGammaRed", 1, false, 0, -1, 1},
    {3212, "tolmBlackGammaGreen", 1, false, 0, -1, 1},
    {3213, "tolmBlackGammaBlue", 1, false, 0, -1, 1},
    {3214, "tolmBlackGammaBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3215, "tolmBlackGammaTransition", 1, false, 0.25, 0.25, 0.25},
    {3220, "tolmKnee", 1, false, 0, 0, 1},
    {3221, "tolmKneeBreakpoint", 1, true, 0.2784, 0.2784, 0.2784},
    {3230, "tolmCinemaKneeIntensity", 1, false, 1, 0, 1},
    {3231, "tolmCinemaKneeGamma", 1, true, 0.25, 0.25, 0.25},
    {3050, "tolmLiftMaster", 1, false, 0, -1, 1},
    {3051, "tolmLiftRed", 1, false, 0, -1, 1},
    {3052, "tolmLiftGreen", 1, false, 0, -1, 1},
    {3053, "tolmLiftBlue", 1, false, 0, -1, 1},
    {3060, "tolmWhiteMasterGain", 1, false, 0, -3, 3},
    {3061, "tolmWhiteRedGain", 1, false, 0, -3, 3},
    {3062, "tolmWhiteGreenGain", 1, false, 0, -3, 3},
    {3063, "tolmWhiteBlueGain", 1, false, 0, -3, 3},
    {10006, "tolmLutIntensity", 1, false, 1, 0, 1},
    {0x10001f43, "tolmTftRescalerIn", 2, false, 1, 1, 8000},
    {0x10001f44, "tolmTftRescalerOut", 2, false, 1, 1, 8000},
    {0x10001f41, "tolmTftRescalerSharpening", 2, false, 0.5, 0, 1},
    {0x10001f42, "tolmTftRescalerDetail", 2, false, 0.5, 0, 1},
    {0x10001f45, "tolmTftRescalerNumberOfTaps", 2, false, 4, 4, 4},
    {0x10001f46, "tolmTftRescalerMaxPhaseNumber", 2, false, 16, 1, 256},
    {0x10001f47, "tolmTftRescalerParallelFpgaCores", 2, false, 4, 1, 8},
    {0x10001771, "tolmTftNormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x10001772, "tolmTftNormalOffset", 0, true, 1, kMinPositive, kMaxDouble},
    {0x1001f4a, "tolmEvfARescalerInVertical", 2, false, 1, 1, 8000},
    {0x1001f48, "tolmEvfARescalerInHorizontal", 2, false, 1, 1, 8000},
    {0x1001f4b, "tolmEvfARescalerOutVertical", 2, false, 1, 1, 8000},
    {0x1001f49, "tolmEvfARescalerOutHorizontal", 2, false, 1, 1, 8000},
    {0x1001f41, "tolmEvfARescalerSharpening", 2, false, 0.5, 0, 1},
    {0x1001f42, "tolmEvfARescalerDetail", 2, false, 0.5, 0, 1},
    {0x1001f45, "tolmEvfARescalerNumberOfTaps", 2, false, 5, 5, 5},
    {0x1001f46, "tolmEvfARescalerMaxPhaseNumber", 2, false, 16, 1, 256},
    {0x1001f47, "tolmEvfARescalerParallelFpgaCores", 2, false, 4, 1, 8},
    {0x1001771, "tolmEvfANormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x1001772, "tolmEvfANormalOffset", 0, true, 0, kMinPositive, kMaxDouble},
    {0x1001bbc, "tolmEvfALuminanceLevel", 2, false, 1, 0, 3},
    {0x2001f48, "tolmEvfBRescalerInHorizontal", 2, false, 1, 1, 8000},
    {0x2001f4a, "tolmEvfBRescalerInVertical", 2, false, 1, 1, 8000},
    {0x2001f49, "tolmEvfBRescalerOutHorizontal", 2, false, 1, 1, 8000},
    {0x2001f4b, "tolmEvfBRescalerOutVertical", 2, false, 1, 1, 8000},
    {0x2001f41, "tolmEvfBRescalerSharpening", 2, false, 0.5, 0, 1},
    {0x2001f42, "tolmEvfBRescalerDetail", 2, false, 0.5, 0, 1},
    {0x2001f45, "tolmEvfBRescalerNumberOfTaps", 2, false, 5, 5, 5},
    {0x2001f46, "tolmEvfBRescalerMaxPhaseNumber", 2, false, 16, 1, 256},
    {0x2001f47, "tolmEvfBRescalerParallelFpgaCores", 2, false, 4, 1, 8},
    {0x2001771, "tolmEvfBNormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x2001772, "tolmEvfBNormalOffset", 0, true, 0, kMinPositive, kMaxDouble},
    {0x2001bbc, "tolmEvfBLuminanceLevel", 2, false, 1, 0, 3},
    {0x4001f48, "tolmMonARescalerInHorizontal", 2, false, 1, 1, 8000},
    {0x4001f4a, "tolmMonARescalerInVertical", 2, false, 1, 1, 8000},
    {0x4001f49, "tolmMonARescalerOutHorizontal", 2, false, 1, 1, 8000},
    {0x4001f4b, "tolmMonARescalerOutVertical", 2, false, 1, 1, 8000},
    {0x4001f41, "tolmMonARescalerSharpening", 2, false, 0.5, 0, 1},
    {0x4001f42, "tolmMonARescalerDetail", 2, false, 0.5, 0, 1},
    {0x4001f45, "tolmMonARescalerNumberOfTaps", 2, false, 5, 5, 5},
    {0x4001f46, "tolmMonARescalerMaxPhaseNumber", 2, false, 16, 1, 256},
    {0x4001f47, "tolmMonARescalerParallelFpgaCores", 2, false, 4, 1, 8},
    {0x4001771, "tolmMonANormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x4001772, "tolmMonANormalOffset", 0, true, 0, kMinPositive, kMaxDouble},
    {0x8001f48, "tolmMonBRescalerInHorizontal", 2, false, 1, 1, 8000},
    {0x8001f4a, "tolmMonBRescalerInVertical", 2, false, 1, 1, 8000},
    {0x8001f49, "tolmMonBRescalerOutHorizontal", 2, false, 1, 1, 8000},
    {0x8001f4b, "tolmMonBRescalerOutVertical", 2, false, 1, 1, 8000},
    {0x8001f41, "tolmMonBRescalerSharpening", 2, false, 0.5, 0, 1},
    {0x8001f42, "tolmMonBRescalerDetail", 2, false, 0.5, 0, 1},
    {0x8001f45, "tolmMonBRescalerNumberOfTaps", 2, false, 5, 5, 5},
    {0x8001f46, "tolmMonBRescalerMaxPhaseNumber", 2, false, 16, 1, 256},
    {0x8001f47, "tolmMonBRescalerParallelFpgaCores", 2, false, 4, 1, 8},
    {0x8001771, "tolmMonBNormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x8001772, "tolmMonBNormalOffset", 0, true, 0, kMinPositive, kMaxDouble},
    {6001, "tolmMasterNormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {6002, "tolmMasterNormalOffset", 0, true, 0, kMinPositive, kMaxDouble},
    {11000, "tolmRecordingWidth", 4, false, 4608, 64, 16384},
    {11001, "tolmRecordingHeight", 4, false, 3164, 16, 16384},
    {0x20001771, "tolmLookRecordingNormalGain", 0, true, 1, kMinPositive, kMaxDouble},
    {0x20001772, "tolmLookRecordingNormalOffset", 0, true, 1, kMinPositive, kMaxDouble},
};

TEST(TolmNodeTable, RegistersTheGraphRowByRowWithItsNodeClasses)
{
    std::vector<std::shared_ptr<PipelineNodeBase>> nodes;
    // Appends into an empty vector, so list indices line up with the golden rows.
    appendTolmNodes(nodes);
    // ASSERT stops on a count mismatch before the loop could index past either table.
    ASSERT_EQ(nodes.size(), std::size(kGoldenNodes));
    for (size_t n = 0; n < nodes.size(); ++n) {
        const GoldenNode& expected = kGoldenNodes[n];
        const PipelineNodeBase& node = *nodes[n];
        // The trace counts rows from 1, so a failure names its position in kGoldenNodes.
        SCOPED_TRACE("row " + std::to_string(n + 1));
        // Cast to uint32_t so the id is compared in the golden field's type.
        EXPECT_EQ(static_cast<uint32_t>(node.id), expected.id);
        EXPECT_EQ(static_cast<uint32_t>(node.parentId), expected.parentId);
        EXPECT_EQ(node.category, expected.category);
        EXPECT_STREQ(node.typeName, expected.typeName);
        EXPECT_STREQ(node.name, expected.name);
        EXPECT_STREQ(node.alias, expected.shortName);
    }
}

TEST(TolmNodeTable, TftScalerHangsOnEvfAVerticalScalerAndChainStartsHaveNoParent)
{
    std::vector<std::shared_ptr<PipelineNodeBase>> nodes;
    appendTolmNodes(nodes);
    // Linear search by id. A missing id records a failure and returns -1, so the remaining checks
    // still run.
    const auto parentOf = [&](uint32_t id) {
        for (const auto& node : nodes) {
            if (static_cast<uint32_t>(node->id) == id) {
                return node->parentId;
            }
        }
        ADD_FAILURE() << "no node " << id;
        return -1;
    };
    // The TFT scaler hangs on the EVF A vertical scaler, while nodes 53 (0x35) and 20 (0x14) start
    // chains with parent 0.
    EXPECT_EQ(parentOf(0x10000026), 0x1000028);
    EXPECT_EQ(parentOf(53), 0);
    EXPECT_EQ(parentOf(20), 0);
}

TEST(TolmParameterTable, RegistersTheParametersInRegistryOrder)
{
    std::vector<std::shared_ptr<PipelineParameter>> parameters;
    appendTolmParameters(parameters);
    // The count must equal both kTolmParameterCount and the golden table, and the first and last
    // ids are checked before the row loop.
    ASSERT_EQ(parameters.size(), kTolmParameterCount);
    ASSERT_EQ(parameters.size(), std::size(kGoldenParameters));
    EXPECT_EQ(parameters.front()->id, 1001);
    // Cast to unsigned to compare with the 0x20001772u literal.
    EXPECT_EQ(static_cast<uint32_t>(parameters.back()->id), 0x20001772u);
    for (size_t n = 0; n < parameters.size(); ++n) {
        const GoldenParameter& expected = kGoldenParameters[n];
        const PipelineParameter& parameter = *parameters[n];
        // The trace counts entries from 0 and adds the expected name, so a failure identifies its
        // golden row by name as well.
        SCOPED_TRACE("entry " + std::to_string(n) + " " + expected.name);
        EXPECT_EQ(static_cast<uint32_t>(parameter.id), expected.id);
        EXPECT_STREQ(parameter.name, expected.name);
        EXPECT_EQ(parameter.group, expected.group);
        EXPECT_EQ(parameter.readOnly, expected.readOnly);
        EXPECT_EQ(parameter.defaultValue, expected.defaultValue);
        // Equality with defaultValue means appending leaves every parameter at its default.
        EXPECT_EQ(parameter.value, expected.defaultValue);
        // Exact double comparison of the range bounds, including kMinPositive and kMaxDouble.
        EXPECT_EQ(parameter.min, expected.min);
        EXPECT_EQ(parameter.max, expected.max);
    }
}

} // namespace

/*
 * Builds the camera-internal node graph from a fixed table: each row gives a node id, its parent's
 * id, a category, a node class and two names, and appendTolmNodes turns every row, in table order,
 * into a node of the class the row names. Branch rows carry the branch in the high bits (0x1000000
 * EVF A, 0x2000000 EVF B, 0x4000000 monitor A, 0x8000000 monitor B, 0x10000000 TFT, 0x20000000
 * look recording) over shared low codes. Parent ids form trees rooted at parent 0; the main path
 * splits at 0x21 and 0x22, and the TFT scaler hangs off EVF A's vertical scaler.
 */
#include "tolm/cicTolmNodeTable.h"

namespace camera_image_core {

// The main path, the six monitor branches (high byte of the id) and the QUORCORE side chain.
// The short names are the transforms' vocabulary and are kept exactly as the consumers spell them.
const std::array<TolmNodeRow, kTolmNodeCount> kTolmNodeRows = {{
    {0x14, 0x0, 0x121, TolmNodeClass::Sarn1, "tolmSarn1", "burst_denoiser"},
    {0x15, 0x14, 0x121, TolmNodeClass::Sarn2, "tolmSarn2", "sarn2"},
    {0x2, 0x15, 0x21, TolmNodeClass::RgbGain, "tolmRgbBalance", "whitebalance"},
    {0x2F, 0x2, 0x21, TolmNodeClass::RgbGain, "tolmQuorcorePreLogWhiteBalance", "pre_quorcore_whitebalance"},
    {0x33, 0x2F, 0x21, TolmNodeClass::RgbGain, "tolmQuorcorePostLogWhiteBalance", "post_quorcore_whitebalance"},
    {0x16, 0x2, 0x125, TolmNodeClass::Tbcc, "tolmTableBasedColorCorrection", "tbcc"},
    {0x17, 0x16, 0x124, TolmNodeClass::TeluSparseLut, "tolmTelu4HwLut", "telu_lut"},
    {0x18, 0x17, 0x11, TolmNodeClass::LutGain, "tolmTelu4HwGain", "telu_gain"},
    {0x1A, 0x18, 0x31, TolmNodeClass::RgbMatrix, "tolmRgb2YcbcrMatrix", "mainscaler_rgb2ycbcr"},
    {0x1B, 0x1A, 0x122, TolmNodeClass::YcbcrSparseNoiseLut, "tolmYcbcrRenoiseHwLut", "renoiser"},
    {0x1E, 0x1B, 0x122, TolmNodeClass::YcbcrSparseNoiseLut, "tolmYcbcrAfaNoiseHwLut", "mainscaler_lut"},
    {0x20, 0x1E, 0x110, TolmNodeClass::ScalerAFA, "tolmAfaMainScalerHorizontal", "mainscaler_horizontal"},
    {0x21, 0x20, 0x110, TolmNodeClass::ScalerAFA, "tolmAfaMainScalerVertical", "mainscaler_vertical"},
    {0x22, 0x21, 0x31, TolmNodeClass::RgbMatrix, "tolmYcbcr2RgbMatrix", "mainscaler_ycbcr2rgb"},
    {0x2B, 0x21, 0x23, TolmNodeClass::GainOffset, "tolmMezzanineNormalization", "mezzanine_gain"},
    {0x23, 0x22, 0x31, TolmNodeClass::RgbMatrix, "tolmMezzaninePlaybackYcbcr2RgbMatrix",
     "mezzanine_playback_ycbcr2rgb"},
    {0x1000027, 0x22, 0x110, TolmNodeClass::ScalerLIFA, "tolmEvfAPreviewScalerHorizontal", "evf_a_scaler_horizontal"},
    {0x1000028, 0x1000027, 0x110, TolmNodeClass::ScalerLIFA, "tolmEvfAPreviewScalerVertical", "evf_a_scaler_vertical"},
    {0x1000024, 0x1000028, 0x31, TolmNodeClass::RgbMatrix, "tolmEvfAMatrix", "evf_a_matrix"},
    {0x1000025, 0x1000024, 0x20, TolmNodeClass::RgbLut, "tolmEvfALut", "evf_a_cdl_lut"},
    {0x1000009, 0x1000025, 0x31, TolmNodeClass::RgbMatrix, "tolmEvfACdlMatrix", "evf_a_cdl_matrix"},
    {0x100000A, 0x1000009, 0x30, TolmNodeClass::Lut3d, "tolmEvfAMasterLut", "evf_a_3dlut"},
    {0x100000B, 0x100000A, 0x23, TolmNodeClass::GainOffset, "tolmEvfANormalization", "evf_a_gain"},
    {0x100002C, 0x100000B, 0x20, TolmNodeClass::RgbLut, "tolmEvfACalibrationLut", "evf_a_caliblut"},
    {0x10000026, 0x1000028, 0x110, TolmNodeClass::ScalerLIFA, "tolmTftPreviewScaler", "tft_scaler"},
    {0x10000024, 0x10000026, 0x31, TolmNodeClass::RgbMatrix, "tolmTftMatrix", "tft_matrix"},
    {0x10000025, 0x10000024, 0x20, TolmNodeClass::RgbLut, "tolmTftLut", "tft_cdl_lut"},
    {0x10000009, 0x10000025, 0x31, TolmNodeClass::RgbMatrix, "tolmTftCdlMatrix", "tft_cdl_matrix"},
    {0x1000000A, 0x10000009, 0x30, TolmNodeClass::Lut3d, "tolmTftMasterLut", "tft_3dlut"},
    {0x1000000B, 0x1000000A, 0x23, TolmNodeClass::GainOffset, "tolmTftNormalization", "tft_gain"},
    {0x2000027, 0x22, 0x110, TolmNodeClass::ScalerLIFA, "tolmEvfBPreviewScalerHorizontal", "evf_b_scaler_horizontal"},
    {0x2000028, 0x2000027, 0x110, TolmNodeClass::ScalerLIFA, "tolmEvfBPreviewScalerVertical", "evf_b_scaler_vertical"},
    {0x2000024, 0x2000028, 0x31, TolmNodeClass::RgbMatrix, "tolmEvfBMatrix", "evf_b_matrix"},
    {0x2000025, 0x2000024, 0x20, TolmNodeClass::RgbLut, "tolmEvfBLut", "evf_b_cdl_lut"},
    {0x2000009, 0x2000025, 0x31, TolmNodeClass::RgbMatrix, "tolmEvfBCdlMatrix", "evf_b_cdl_matrix"},
    {0x200000A, 0x2000009, 0x30, TolmNodeClass::Lut3d, "tolmEvfBMasterLut", "evf_b_3dlut"},
    {0x200000B, 0x200000A, 0x23, TolmNodeClass::GainOffset, "tolmEvfBNormalization", "evf_b_gain"},
    {0x200002C, 0x200000B, 0x20, TolmNodeClass::RgbLut, "tolmEvfBCalibrationLut", "evf_b_caliblut"},
    {0x4000027, 0x22, 0x110, TolmNodeClass::ScalerLIFA, "tolmMonAPreviewScalerHorizontal", "mon_a_scaler_horizontal"},
    {0x4000028, 0x4000027, 0x110, TolmNodeClass::ScalerLIFA, "tolmMonAPreviewScalerVertical", "mon_a_scaler_vertical"},
    {0x400001A, 0x4000028, 0x31, TolmNodeClass::RgbMatrix, "tolmSdi1Rgb2YcbcrMatrix", "sdi1_rgb2ycbcr"},
    {0x4000024, 0x400001A, 0x31, TolmNodeClass::RgbMatrix, "tolmMonAMatrix", "mon_a_matrix"},
    {0x4000025, 0x4000024, 0x20, TolmNodeClass::RgbLut, "tolmMonALut", "mon_a_cdl_lut"},
    {0x4000009, 0x4000025, 0x31, TolmNodeClass::RgbMatrix, "tolmMonACdlMatrix", "mon_a_cdl_matrix"},
    {0x400000A, 0x4000009, 0x30, TolmNodeClass::Lut3d, "tolmMonAMasterLut", "mon_a_3dlut"},
    {0x400000B, 0x400000A, 0x23, TolmNodeClass::GainOffset, "tolmMonANormalization", "mon_a_gain"},
    {0x8000027, 0x22, 0x110, TolmNodeClass::ScalerLIFA, "tolmMonBPreviewScalerHorizontal", "mon_b_scaler_horizontal"},
    {0x8000028, 0x8000027, 0x110, TolmNodeClass::ScalerLIFA, "tolmMonBPreviewScalerVertical", "mon_b_scaler_vertical"},
    {0x800001A, 0x8000028, 0x31, TolmNodeClass::RgbMatrix, "tolmSdi2Rgb2YcbcrMatrix", "sdi2_rgb2ycbcr"},
    {0x8000024, 0x800001A, 0x31, TolmNodeClass::RgbMatrix, "tolmMonBMatrix", "mon_b_matrix"},
    {0x8000025, 0x8000024, 0x20, TolmNodeClass::RgbLut, "tolmMonBLut", "mon_b_cdl_lut"},
    {0x8000009, 0x8000025, 0x31, TolmNodeClass::RgbMatrix, "tolmMonBCdlMatrix", "mon_b_cdl_matrix"},
    {0x800000A, 0x8000009, 0x30, TolmNodeClass::Lut3d, "tolmMonBMasterLut", "mon_b_3dlut"},
    {0x800000B, 0x800000A, 0x23, TolmNodeClass::GainOffset, "tolmMonBNormalization", "mon_b_gain"},
    {0xA, 0x22, 0x30, TolmNodeClass::Basic, "undefined", "undefined"},
    {0xB, 0xA, 0x23, TolmNodeClass::GainOffset, "tolmMasterNormalization", "master_gain"},
    {0x37, 0x22, 0x10, TolmNodeClass::Lut, "tolmFaceDetectLogToVideoLut", "ai_lut"},
    {0x2D, 0x36, 0x127, TolmNodeClass::QuorcoreEncoder, "tolmQuorcoreLowLowEncoder", "quorcore_jpegxs_compression"},
    {0x2E, 0x34, 0x127, TolmNodeClass::QuorcoreEncoder, "tolmQuorcoreDetailDataEncoder", "quorcore_hf_compression"},
    {0x36, 0x34, 0x127, TolmNodeClass::QuorcoreDitheringNoiseVector, "tolmQuorcoreDitheringNoiseVector",
     "quorcore_dithering"},
    {0x34, 0x30, 0x127, TolmNodeClass::WaveletKernels, "tolmQuorcoreDecompositionKernels", "quorcore_decomposition"},
    {0x35, 0x0, 0x127, TolmNodeClass::WaveletKernels, "tolmQuorcoreReconstructionKernelsHw", "quorcore_reconstruction"},
    {0x30, 0x2F, 0x127, TolmNodeClass::SparseLut, "tolmQuorcoreLogEncodingHw", "quorcore_log"},
    {0x31, 0x30, 0x127, TolmNodeClass::SparseLut, "tolmQuorcoreLogDecodingHw", "quorcore_inverse_log"},
    {0x20000025, 0x22, 0x31, TolmNodeClass::RgbMatrix, "tolmLookRecordingLut", "look_recording_matrix"},
    {0x20000009, 0x20000025, 0x31, TolmNodeClass::RgbMatrix, "tolmLookRecordingCdlMatrix", "look_recording_cdl_matrix"},
    {0x2000000A, 0x20000009, 0x30, TolmNodeClass::Lut3d, "tolmLookRecordingMasterLut", "look_recordng_3dlut"},
    {0x2000000B, 0x2000000A, 0x23, TolmNodeClass::GainOffset, "tolmLookRecordingNormalization", "look_recording_gain"},
    {0x2000001A, 0x2000000B, 0x31, TolmNodeClass::RgbMatrix, "tolmLookRecordingRgb2YcbcrMatrix",
     "look_recording_rgb2ycbcr"},
}};

namespace {

// Every node class takes the same five constructor arguments, so one template serves all rows. The
// names are string literals from the table and live for the whole program.
template <typename Node>
std::shared_ptr<PipelineNodeBase> make(const TolmNodeRow& row)
{
    // The casts to int keep every value, because the largest id in the table, 0x20000025, is below
    // 2^31.
    return std::make_shared<Node>(static_cast<int>(row.id), static_cast<int>(row.parentId), row.category, row.name,
                                  row.shortName);
}

// Maps each class one to one onto its node type; the Basic class also serves the 0xA row named
// "undefined".
std::shared_ptr<PipelineNodeBase> makeNode(const TolmNodeRow& row)
{
    // There is no default label, so an enumerator added without a case drops out of the switch to
    // the Basic node below.
    switch (row.nodeClass) {
    case TolmNodeClass::Basic:
        return make<PipelineNodeBasic>(row);
    case TolmNodeClass::Lut:
        return make<PipelineNodeLut>(row);
    case TolmNodeClass::LutGain:
        return make<PipelineNodeLutGain>(row);
    case TolmNodeClass::RgbLut:
        return make<PipelineNodeRgbLut>(row);
    case TolmNodeClass::RgbGain:
        return make<PipelineNodeRgbGain>(row);
    case TolmNodeClass::GainOffset:
        return make<PipelineNodeGainOffset>(row);
    case TolmNodeClass::Lut3d:
        return make<PipelineNode3DLut>(row);
    case TolmNodeClass::RgbMatrix:
        return make<PipelineNodeRgbMatrix>(row);
    case TolmNodeClass::Tbcc:
        return make<PipelineNodeTbcc>(row);
    case TolmNodeClass::ScalerAFA:
        return make<PipelineNodeScalerAFA>(row);
    case TolmNodeClass::ScalerLIFA:
        return make<PipelineNodeScalerLIFA>(row);
    case TolmNodeClass::Sarn1:
        return make<PipelineNodeSarn1>(row);
    case TolmNodeClass::Sarn2:
        return make<PipelineNodeSarn2>(row);
    case TolmNodeClass::YcbcrSparseNoiseLut:
        return make<PipelineNodeYcbcrSparseNoiseLut>(row);
    case TolmNodeClass::TeluSparseLut:
        return make<PipelineNodeTeluSparseLut>(row);
    case TolmNodeClass::SparseLut:
        return make<PipelineNodeSparseLut>(row);
    case TolmNodeClass::WaveletKernels:
        return make<PipelineNodeWaveletKernels>(row);
    case TolmNodeClass::QuorcoreEncoder:
        return make<PipelineNodeQuorcoreEncoder>(row);
    case TolmNodeClass::QuorcoreDitheringNoiseVector:
        return make<PipelineQuorcoreDitheringNoiseVector>(row);
    }
    // Reached only for a class value outside the enumerators; it still yields a node, never null.
    return make<PipelineNodeBasic>(row);
}

} // namespace

// Appends without clearing, so calling it twice registers each id twice. Row order is not
// parent-before-child: row 0x2D names parent 0x36, which comes later, so consumers must not expect
// a parent to be registered first.
void appendTolmNodes(std::vector<std::shared_ptr<PipelineNodeBase>>& registry)
{
    for (const TolmNodeRow& row : kTolmNodeRows) {
        // push_back keeps table order, so the new tail of registry lines up row for row with
        // kTolmNodeRows.
        registry.push_back(makeNode(row));
    }
}

} // namespace camera_image_core

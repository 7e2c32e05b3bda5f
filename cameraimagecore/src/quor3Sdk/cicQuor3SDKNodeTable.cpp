/*
 * Holds the graph's 28 node rows in a constant table and turns them into node objects. Each row
 * gives an id, node class, parent id, category, name and alias. makeNode maps the class to a
 * concrete pipeline node type, and makeQuor3SdkNodes builds one node per row in table order. Every
 * non-zero parent id names a row earlier in the table, and rows 21 and 50 start chains with parent
 * 0. makeQuor3SdkAuxiliaryNodes adds extra parent links that the single-parent rows cannot
 * express.
 */
#include "quor3Sdk/cicQuor3SDKNodeTable.h"

namespace camera_image_core {

namespace {

using C = Quor3SdkNodeClass;

// clang-format off
constexpr Quor3SdkNodeRow kRows[] = {
    {21, C::Sarn2, 0, 0x121, "quor3SDKSarn2", "sarn2"},
    {201, C::Lut, 21, 0x10, "quor3SDKBalanceQlut13to18", "whitebalance_inverse_qlut"},
    {2, C::RgbGain, 201, 0x21, "quor3SDKRgbBalance", "whitebalance"},
    {200, C::Lut, 2, 0x10, "quor3SDKBalanceQlut18to13", "vemo_qlut"},
    {205, C::Lut, 2, 0x10, "quor3SDKBalanceQlutSmooth18to13", "vemo_qlut_smooth"},
    {202, C::Lut, 200, 0x10, "quor3SDKDebQlut13to18", "vemo_inverse_qlut"},
    {206, C::Lut, 205, 0x10, "quor3SDKDebQlutSmooth13to18", "vemo_inverse_qlut_smooth"},
    {203, C::RgbMatrix, 202, 0x31, "quor3SDKPreTbccMatrix", "pre_tbcc_matrix"},
    {22, C::Tbcc, 203, 0x125, "quor3SDKTableBasedColorCorrection", "tbcc"},
    {25, C::Lut, 22, 0x10, "quor3SDKTelu4SwLut", "telu"},
    {42, C::Lut, 25, 0x10, "quor3SDKTelu4SwLutInverse", "undefined"},
    {43, C::Lut, 25, 0x10, "quor3SDKTelu4SwLutInverseSceneLinear", "scenelinear"},
    {44, C::RgbMatrix, 42, 0x31, "quor3SDKRuga4ToAcesMatrix", "scenelinear_matrix"},
    {26, C::RgbMatrix, 25, 0x31, "quor3SDKRgb2YcbcrMatrix", "mainscaler_rgb2ycbcr"},
    {31, C::YcbcrNoiseLut, 26, 0x123, "quor3SDKYcbcrAfaSwLut", "mainscaler_sigma_lut"},
    {28, C::YcbcrNoiseLut, 31, 0x123, "quor3SDKYcbcrRenoiseSwLut", "renoiser"},
    {32, C::ScalerAFA, 28, 0x110, "quor3SDKAfaMainScalerHorizontal", "mainscaler_horizontal"},
    {33, C::ScalerAFA, 32, 0x110, "quor3SDKAfaMainScalerVertical", "mainscaler_vertical"},
    {34, C::RgbMatrix, 33, 0x31, "quor3SDKYcbcr2RgbMatrix", "mainscaler_ycbcr2rgb"},
    {39, C::ScalerLIFA, 34, 0x110, "quor3SDKLifaMainScalerSecondStageHorizontal", "mainscaler_second_step_horizontal"},
    {40, C::ScalerLIFA, 39, 0x110, "quor3SDKLifaMainScalerSecondStageVertical", "mainscaler_second_step_vertical"},
    {37, C::Lut, 40, 0x20, "quor3SDKCdlLut", "undefined"},
    {9, C::RgbMatrix, 37, 0x31, "quor3SDKLogCdlMatrix", "undefined"},
    {10, C::Lut3D, 9, 0x30, "quor3SDKMasterLut", "undefined"},
    {41, C::Lut3D, 10, 0x30, "quor3SDKColorSpaceTransformationLut", "undefined"},
    {11, C::GainOffset, 41, 0x23, "quor3SDKNormalization", "undefined"},
    {204, C::Lut3D, 40, 0x30, "quor3SDKMasterLutCdl", "undefined"},
    {50, C::Lut, 0, 0x10, "quor3SDKQuorcoreLogDecodingSw", "undefined"},
};
// clang-format on

constexpr int kAuxiliaryParent = 34;
// This category matches that of the Lut3D rows, and parent 34 is the YCbCr-to-RGB matrix row.
constexpr int kAuxiliaryCategory = 0x30;

// Builds the concrete node for one row, narrowing the unsigned id and parent to int.
std::shared_ptr<PipelineNodeBase> makeNode(const Quor3SdkNodeRow& row)
{
    const auto id = static_cast<int>(row.id);
    const auto parent = static_cast<int>(row.parentId);
    // Every enumerator has a case here, so the trailing nullptr is returned only for a class value
    // outside the enum.
    switch (row.nodeClass) {
    case C::Sarn2:
        return std::make_shared<PipelineNodeSarn2>(id, parent, row.category, row.name, row.alias);
    case C::Lut:
        return std::make_shared<PipelineNodeLut>(id, parent, row.category, row.name, row.alias);
    case C::RgbGain:
        return std::make_shared<PipelineNodeRgbGain>(id, parent, row.category, row.name, row.alias);
    case C::RgbMatrix:
        return std::make_shared<PipelineNodeRgbMatrix>(id, parent, row.category, row.name, row.alias);
    case C::Tbcc:
        return std::make_shared<PipelineNodeTbcc>(id, parent, row.category, row.name, row.alias);
    case C::YcbcrNoiseLut:
        return std::make_shared<PipelineNodeYcbcrNoiseLut>(id, parent, row.category, row.name, row.alias);
    case C::ScalerAFA:
        return std::make_shared<PipelineNodeScalerAFA>(id, parent, row.category, row.name, row.alias);
    case C::ScalerLIFA:
        return std::make_shared<PipelineNodeScalerLIFA>(id, parent, row.category, row.name, row.alias);
    case C::Lut3D:
        return std::make_shared<PipelineNode3DLut>(id, parent, row.category, row.name, row.alias);
    case C::GainOffset:
        return std::make_shared<PipelineNodeGainOffset>(id, parent, row.category, row.name, row.alias);
    }
    return nullptr;
}

} // namespace

// Returns a view of the static table in registration order. Some parents feed several rows, for
// example 25 feeding 42, 43 and 26, and 40 feeding 37 and 204.
std::span<const Quor3SdkNodeRow> quor3SdkNodeRows()
{
    return kRows;
}

std::vector<std::shared_ptr<PipelineNodeBase>> makeQuor3SdkNodes()
{
    std::vector<std::shared_ptr<PipelineNodeBase>> nodes;
    // Reserves the row count up front so the loop's pushes never reallocate.
    nodes.reserve(std::size(kRows));
    for (const Quor3SdkNodeRow& row : kRows) {
        nodes.push_back(makeNode(row));
    }
    return nodes;
}

std::vector<std::unique_ptr<PipelineNodeBasic>> makeQuor3SdkAuxiliaryNodes()
{
    std::vector<std::unique_ptr<PipelineNodeBasic>> nodes;
    // Each entry keeps its table id but takes parent 34 and category 0x30, whereas its table row
    // has parent 9 or 10.
    for (const unsigned id : {kQuor3SdkNodeMasterLut, kQuor3SdkNodeColorSpaceTransformationLut}) {
        nodes.push_back(std::make_unique<PipelineNodeBasic>(static_cast<int>(id), kAuxiliaryParent, kAuxiliaryCategory,
                                                            "undefined", "undefined"));
    }
    return nodes;
}

} // namespace camera_image_core

#pragma once

#include "quor/cicPipelineNode.h"

#include <memory>
#include <span>
#include <vector>

namespace camera_image_core {

// Node ids of the third-generation SDK core's processing graph.
enum Quor3SdkNodeId : unsigned {
    kQuor3SdkNodeSarn2 = 21,
    kQuor3SdkNodeBalanceQlut13to18 = 201,
    kQuor3SdkNodeRgbBalance = 2,
    kQuor3SdkNodeBalanceQlut18to13 = 200,
    kQuor3SdkNodeBalanceQlutSmooth18to13 = 205,
    kQuor3SdkNodeDebQlut13to18 = 202,
    kQuor3SdkNodeDebQlutSmooth13to18 = 206,
    kQuor3SdkNodePreTbccMatrix = 203,
    kQuor3SdkNodeTbcc = 22,
    kQuor3SdkNodeTelu4 = 25,
    kQuor3SdkNodeTelu4Inverse = 42,
    kQuor3SdkNodeTelu4InverseSceneLinear = 43,
    kQuor3SdkNodeRuga4ToAcesMatrix = 44,
    kQuor3SdkNodeRgb2YcbcrMatrix = 26,
    kQuor3SdkNodeAfaSigmaLut = 31,
    kQuor3SdkNodeRenoiseLut = 28,
    kQuor3SdkNodeAfaScalerHorizontal = 32,
    kQuor3SdkNodeAfaScalerVertical = 33,
    kQuor3SdkNodeYcbcr2RgbMatrix = 34,
    kQuor3SdkNodeLifaScalerHorizontal = 39,
    kQuor3SdkNodeLifaScalerVertical = 40,
    kQuor3SdkNodeCdlLut = 37,
    kQuor3SdkNodeLogCdlMatrix = 9,
    kQuor3SdkNodeMasterLut = 10,
    kQuor3SdkNodeColorSpaceTransformationLut = 41,
    kQuor3SdkNodeNormalization = 11,
    kQuor3SdkNodeMasterLutCdl = 204,
    kQuor3SdkNodeQuorcoreLogDecoding = 50,
};

// The node class a row is made with.
enum class Quor3SdkNodeClass {
    Sarn2,
    Lut,
    RgbGain,
    RgbMatrix,
    Tbcc,
    YcbcrNoiseLut,
    ScalerAFA,
    ScalerLIFA,
    Lut3D,
    GainOffset,
};

struct Quor3SdkNodeRow {
    unsigned id;
    Quor3SdkNodeClass nodeClass;
    unsigned parentId; // 0: chain start
    int category;
    const char* name;
    const char* alias;
};

// The 28 nodes of the graph in registration order.
std::span<const Quor3SdkNodeRow> quor3SdkNodeRows();

// One node object per row, in registration order, each with a fresh change counter.
std::vector<std::shared_ptr<PipelineNodeBase>> makeQuor3SdkNodes();

// The two auxiliary entries recording that the master LUT (10) and the colour-space
// transformation LUT (41) also take input from the YCbCr-to-RGB matrix (34).
std::vector<std::unique_ptr<PipelineNodeBasic>> makeQuor3SdkAuxiliaryNodes();

} // namespace camera_image_core

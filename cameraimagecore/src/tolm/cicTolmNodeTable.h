#pragma once

#include "quor/cicPipelineNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

// The node classes of the camera-internal core's graph.
enum class TolmNodeClass : uint8_t {
    Basic,
    Lut,
    LutGain,
    RgbLut,
    RgbGain,
    GainOffset,
    Lut3d,
    RgbMatrix,
    Tbcc,
    ScalerAFA,
    ScalerLIFA,
    Sarn1,
    Sarn2,
    YcbcrSparseNoiseLut,
    TeluSparseLut,
    SparseLut,
    WaveletKernels,
    QuorcoreEncoder,
    QuorcoreDitheringNoiseVector,
};

// One node of the camera-internal graph; ids are branch | code.
struct TolmNodeRow {
    uint32_t id;
    uint32_t parentId;
    int32_t category;
    TolmNodeClass nodeClass;
    const char* name;
    const char* shortName;
};

inline constexpr size_t kTolmNodeCount = 69;

// The graph in registration order.
extern const std::array<TolmNodeRow, kTolmNodeCount> kTolmNodeRows;

// Appends one node per row, in row order, of the row's class with its id, parent, category, name
// and short name.
void appendTolmNodes(std::vector<std::shared_ptr<PipelineNodeBase>>& registry);

} // namespace camera_image_core

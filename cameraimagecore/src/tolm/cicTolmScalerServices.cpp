/*
 * Serves per-node filter and table queries for the TOLM core. Each entry point first checks the
 * requested node id, either against one fixed id or against the monitor-branch preview scaler
 * codes. It then reads the result from a calculator or LUT object held by the core. Unless noMark
 * is set, it also fetches the matching pipeline node and records on it what was handed out. The
 * int-returning methods run their body through executeGuarded, so a CicSignal thrown inside comes
 * back as the returned code instead of propagating.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

namespace camera_image_core {

namespace {

constexpr unsigned kTftPreviewScalerNode = MonitorBranchTft | 38;
constexpr unsigned kHorizontalPreviewScalerCode = 39;
constexpr unsigned kVerticalPreviewScalerCode = 40;
constexpr unsigned kBurstDenoiserNode = 20;
constexpr unsigned kTeluSparseLutNode = 23;
constexpr unsigned kTeluGainNode = 24;

// Splits the id into its code and branch parts with the two masks. Only the horizontal and
// vertical scaler codes on one of the four monitor branches qualify, so the TFT id, with code 38,
// is rejected here and handled separately by the caller.
bool isMonitorPreviewScaler(unsigned nodeId)
{
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    const bool monitorBranch = branch == MonitorBranchEvfA || branch == MonitorBranchEvfB ||
                               branch == MonitorBranchMonA || branch == MonitorBranchMonB;
    return monitorBranch && (code == kHorizontalPreviewScalerCode || code == kVerticalPreviewScalerCode);
}

template <typename Node>
Node& nodeAs(PipelineNodeBase* node)
{
    // A reference dynamic_cast throws std::bad_cast when the node has another type, instead of
    // returning null.
    return dynamic_cast<Node&>(*node);
}

} // namespace

// The TFT scaler is reported as single-stage and the monitor-branch horizontal and vertical
// scalers as two-stage. Any other id throws before bank is assigned, so bank keeps its old value
// on failure.
void TolmImageCore::do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits, int phaseBits,
                                     bool& singleStage)
{
    singleStage = false;
    if (nodeId == kTftPreviewScalerNode) {
        singleStage = true;
    } else if (!isMonitorPreviewScaler(nodeId)) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown AFA scaler node");
    }
    bank = getPreviewScalerCalculator(nodeId).getFiltersInt(m_sensorId, static_cast<uint32_t>(coefficientBits),
                                                            static_cast<uint32_t>(phaseBits));
}

void TolmImageCore::do_getScalerNode(unsigned /*nodeId*/, const FilterT<double>*& /*bank*/)
{
    throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION, "Not Implemented  Preview scaler node");
}

int TolmImageCore::getAuraFpgaParams(unsigned nodeId, int bitsA, int bitsB, int& phaseOffset, int& step, bool noMark)
{
    return executeGuarded([&] {
        // The parameters are computed before the node lookup, so phaseOffset and step are already
        // written if getNode or the cast fails afterwards.
        getPreviewScalerCalculator(nodeId).getFpgaParams(bitsA, bitsB, phaseOffset, step);
        if (!noMark) {
            auto& node = nodeAs<PipelineNodeScalerLIFA>(getNode(nodeId, NodeCategoryScaler));
            node.fpgaInput1 = bitsA;
            node.fpgaInput2 = bitsB;
        }
    });
}

int TolmImageCore::getSarn1(unsigned nodeId, Sarn1& out, bool noMark)
{
    return executeGuarded([&] {
        if (nodeId != kBurstDenoiserNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown Denoiser node");
        }
        // The node is looked up before out is assigned, so an absent or mistyped node fails with
        // out unchanged.
        auto& node = nodeAs<PipelineNodeSarn1>(getNode(nodeId, NodeCategoryNoiseReduction));
        out = getSarn1();
        if (!noMark) {
            node.used = 1;
            out.getWeightBits(node.weightBits);
        }
    });
}

int TolmImageCore::getTeluSparseLutNode(unsigned nodeId, int codeBits, int32_t* positions, int32_t* widths, int& count,
                                        bool noMark)
{
    return executeGuarded([&] {
        // Reset first, so every failure path leaves count at 0; it becomes the segment count only
        // once the LUT has been written.
        count = 0;
        if (nodeId != kTeluSparseLutNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        // Marking happens before the capacity check below, so the node is updated even when that
        // check then throws.
        if (!noMark) {
            auto& node = nodeAs<PipelineNodeTeluSparseLut>(getNode(nodeId, NodeCategorySparseLogLut));
            node.used = 1;
            node.width = codeBits;
        }
        Telu4HwLut& lut = getTelu4HwLut();
        const int segments = lut.getSegmentCount();
        // Keeps a LUT with more segments from writing past the caller's positions and widths
        // arrays, which must hold kTeluSparseLutCapacity entries.
        if (segments > kTeluSparseLutCapacity) {
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "Telu sparse lut exceeds buffer size");
        }
        lut.getSparseLut(codeBits, widths, positions);
        count = segments;
    });
}

int TolmImageCore::getLutGainNode(unsigned nodeId, int& gain, bool noMark)
{
    return executeGuarded([&] {
        if (nodeId != kTeluGainNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        // The node is fetched even when noMark is set, so an id without a LutGain node fails
        // although the gain itself could be read.
        auto& node = nodeAs<PipelineNodeLutGain>(getNode(nodeId, NodeCategoryLutGain));
        gain = getTelu4HwLut().getGain();
        if (!noMark) {
            node.setGain(1, gain);
        }
    });
}

} // namespace camera_image_core

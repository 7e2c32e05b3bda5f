/*
 * Passes QuorcoreHandler data out through TolmImageCore, with each call wrapped in executeGuarded
 * and that call's int result returned. When noMark is false, the getters then record on the
 * matching NodeCategoryQuorcore node that it was used. For kernels and sparse LUTs they also
 * record the bit widths or the mode that was requested. A node is touched only after the handler
 * call returns. setQuorcoreProfile instead marks both encoder nodes as changed before handing the
 * profile to the handler.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

namespace camera_image_core {

namespace {

// Node ids within NodeCategoryQuorcore. Nodes 48 and 49 select the encoding and decoding direction
// of the log LUT.
constexpr unsigned kCoreImageEncoderNode = 45;
constexpr unsigned kDetailDataEncoderNode = 46;
constexpr unsigned kLogEncodingNode = 48;
constexpr unsigned kLogDecodingNode = 49;
constexpr unsigned kDecompositionKernelsNode = 52;
constexpr unsigned kReconstructionKernelsNode = 53;
constexpr unsigned kDitheringNoiseVectorNode = 54;

// A reference dynamic_cast throws std::bad_cast when the node is not of type Node, rather than
// yielding null.
template <typename Node>
Node& nodeAs(PipelineNodeBase* node)
{
    return dynamic_cast<Node&>(*node);
}

void recordKernelRequest(const CameraImageCore& core, unsigned nodeId, unsigned fractionBits, unsigned bitWidth)
{
    auto& node = nodeAs<PipelineNodeWaveletKernels>(core.getNode(nodeId, NodeCategoryQuorcore));
    // Stores fractionBits in bitsA and bitWidth in bitsB alongside the used flag.
    node.used = 1;
    node.bitsA = static_cast<int32_t>(fractionBits);
    node.bitsB = static_cast<int32_t>(bitWidth);
}

} // namespace

int TolmImageCore::setQuorcoreProfile(uint8_t profileId, uint8_t ratioFull, uint8_t ratioLow)
{
    return executeGuarded([&] {
        markNodeChanged(kCoreImageEncoderNode);
        markNodeChanged(kDetailDataEncoderNode);
        m_quorcoreHandler.setProfile(profileId, ratioFull, ratioLow);
    });
}

int TolmImageCore::getQuorcoreProfileList(QuorcoreProfileBasicInfo* list, uint8_t& count) const
{
    return executeGuarded([&] { m_quorcoreHandler.getProfileList(list, count); });
}

int TolmImageCore::getQuorcoreEncoderSetting(unsigned nodeId, RateControlSetting& out, bool noMark) const
{
    return executeGuarded([&] {
        // Only nodes 45 and 46 are accepted. Any other id throws CicSignal inside the guard before
        // any node is marked.
        if (nodeId == kCoreImageEncoderNode) {
            m_quorcoreHandler.getJpegXsEncoderSetting(out);
        } else if (nodeId == kDetailDataEncoderNode) {
            m_quorcoreHandler.getHfEncoderSetting(out);
        } else {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Invalid QUORCORE encoder node ID.");
        }
        if (!noMark) {
            getNode(nodeId, NodeCategoryQuorcore)->used = 1;
        }
    });
}

int TolmImageCore::getQuorcoreDitheringNoiseVector(ColorPoint<int8_t> (&out)[QuorcoreHandler::kNoiseVectorSize],
                                                   bool noMark) const
{
    return executeGuarded([&] {
        m_quorcoreHandler.getDitheringNoiseVector(out);
        if (!noMark) {
            getNode(kDitheringNoiseVectorNode, NodeCategoryQuorcore)->used = 1;
        }
    });
}

// Unlike the other getters, this one marks no node.
int TolmImageCore::getQuorcoreDitheringInformation(float& strength, float& saturation) const
{
    return executeGuarded([&] { m_quorcoreHandler.getDitheringInformation(strength, saturation); });
}

int TolmImageCore::getQuorcoreDecompositionKernels(unsigned fractionBits, unsigned bitWidth,
                                                   QuorcoreKernelSets<int32_t>& out, bool noMark) const
{
    return executeGuarded([&] {
        m_quorcoreHandler.getDecompositionKernelsInt(fractionBits, bitWidth, out);
        if (!noMark) {
            recordKernelRequest(*this, kDecompositionKernelsNode, fractionBits, bitWidth);
        }
    });
}

int TolmImageCore::getQuorcoreReconstructionKernels(unsigned fractionBits, unsigned bitWidth,
                                                    QuorcoreKernelSets<int32_t>& out, bool noMark) const
{
    return executeGuarded([&] {
        m_quorcoreHandler.getReconstructionKernelsInt(fractionBits, bitWidth, out);
        if (!noMark) {
            recordKernelRequest(*this, kReconstructionKernelsNode, fractionBits, bitWidth);
        }
    });
}

int TolmImageCore::getQuorcoreLogSparseLut(unsigned nodeId, SparseLutMode mode,
                                           int32_t (&base)[QuorcoreHandler::kSparseLutSize],
                                           int32_t (&delta)[QuorcoreHandler::kSparseLutSize], bool noMark)
{
    return executeGuarded([&] {
        // The id is checked before the handler runs. Node 48 passes true (encoding) and node 49
        // passes false.
        if (nodeId != kLogEncodingNode && nodeId != kLogDecodingNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Invalid QUORCORE log sparse LUT node ID.");
        }
        m_quorcoreHandler.getLogSparseLut(nodeId == kLogEncodingNode, mode, base, delta);
        if (!noMark) {
            // The mode is kept on the node next to the used flag, so the node holds the mode of
            // the last marked request.
            auto& node = nodeAs<PipelineNodeSparseLut>(getNode(nodeId, NodeCategoryQuorcore));
            node.used = 1;
            node.sparseLutMode = mode;
        }
    });
}

} // namespace camera_image_core

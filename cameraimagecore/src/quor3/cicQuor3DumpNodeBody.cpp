#include "quor3/cicQuor3DumpNodeBody.h"

#include "encoding/cicByteWriter.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {

namespace {

constexpr const char* kNodeDataFailure = "Error by dumping Node data!";
constexpr uint64_t kMaxFpgaWordBytes = 1024;
constexpr int kTbccTableSide = 64;
constexpr int kTbccTableSize = kTbccTableSide * kTbccTableSide;

// A getter's non-zero code ends the dump with the body's message.
void check(int code, const char* message)
{
    if (code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, message);
    }
}

template <typename Node>
Node& nodeAs(PipelineNodeBase& node)
{
    return dynamic_cast<Node&>(node);
}

uint64_t count(int value)
{
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

void writeCoefficients(ByteWriter& out, const FilterT<int32_t>& bank)
{
    for (const auto& phase : bank.coefficients) {
        out.i32Array(phase.data(), phase.size());
    }
}

// A bank's per-phase values as single precision.
void writePhases(ByteWriter& out, const FilterT<int32_t>& bank)
{
    for (const double phase : bank.phases) {
        out.f32(static_cast<float>(phase));
    }
}

void writeRgbGain(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    Int32RgbGain gain;
    check(core.getRgbGain(static_cast<unsigned>(node.id), gain, nodeAs<PipelineNodeRgbGain>(node).scale, true),
          "Error getting the RgbGain!");
    out.i32(gain.red);
    out.i32(gain.green);
    out.i32(gain.blue);
}

void write3dLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& lut = nodeAs<PipelineNode3DLut>(node);
    const uint64_t mesh = count(lut.meshPoints);
    std::vector<uint16_t> table(mesh * mesh * mesh * 3);
    LutMode mode = 0;
    check(core.get3dLut(static_cast<unsigned>(node.id), lut.meshPoints, table.data(), mode, LutOrderInterleaved,
                        lut.scale, lut.flag != 0, true),
          kNodeDataFailure);
    out.u16Array(table.data(), table.size());
    out.u32(mode);
}

void writeGainOffset(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& gainOffset = nodeAs<PipelineNodeGainOffset>(node);
    int32_t values[6] = {};
    check(core.getRgbGainOffset(static_cast<unsigned>(node.id), values, gainOffset.gainScale, gainOffset.offsetScale,
                                true),
          kNodeDataFailure);
    out.i32Array(values, 6);
}

void writeSarn2(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    Sarn2 sarn(nullptr);
    check(core.getSarn2(static_cast<unsigned>(node.id), sarn, true), kNodeDataFailure);
    int32_t values[7] = {};
    check(sarn.getKGainRedFixed(values[0]), kNodeDataFailure);
    check(sarn.getKGainGreenFixed(values[1]), kNodeDataFailure);
    check(sarn.getKGainBlueFixed(values[2]), kNodeDataFailure);
    check(sarn.getOldWeightSelected(&values[3]), kNodeDataFailure);
    check(sarn.getGhostLuminance(&values[4]), kNodeDataFailure);
    check(sarn.getGhostGreen(&values[5]), kNodeDataFailure);
    check(sarn.getGhostRedBlue(&values[6]), kNodeDataFailure);
    out.i32Array(values, 7);
    int32_t size = 0;
    check(sarn.getSparseLutSize(&size), kNodeDataFailure);
    std::vector<int32_t> base(count(size));
    std::vector<int32_t> delta(count(size));
    check(sarn.getSparseLutValues(base.data(), delta.data()), kNodeDataFailure);
    out.u32(static_cast<uint32_t>(base.size()));
    out.i32Array(base.data(), base.size());
    out.i32Array(delta.data(), delta.size());
    int32_t weights = 0;
    check(sarn.getWeightTableSize(weights), kNodeDataFailure);
    std::vector<int32_t> neighbours(count(weights));
    std::vector<int32_t> centre(count(weights));
    check(sarn.getNeighborWeights(neighbours.data()), kNodeDataFailure);
    check(sarn.getWeightCenterPixel(centre.data()), kNodeDataFailure);
    out.u32(static_cast<uint32_t>(neighbours.size()));
    out.i32Array(neighbours.data(), neighbours.size());
    out.i32Array(centre.data(), centre.size());
}

// Both tables column by column, then the desaturation and the four luma coefficients.
void writeTbcc(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& tbcc = nodeAs<PipelineNodeTbcc>(node);
    struct Tables {
        int first[kTbccTableSize];
        int second[kTbccTableSize];
    };
    const auto tables = std::make_unique<Tables>();
    int desaturation = 0;
    LumaCorrectionCoefficientsHw luma{};
    check(core.getTbcc(static_cast<unsigned>(node.id), tables->first, tables->second, desaturation, luma,
                       tbcc.tableScale, tbcc.lumaScale, tbcc.lumaBits, true),
          kNodeDataFailure);
    for (const int* table : {tables->first, tables->second}) {
        for (int j = 0; j < kTbccTableSide; ++j) {
            for (int i = 0; i < kTbccTableSide; ++i) {
                out.i32(table[i * kTbccTableSide + j]);
            }
        }
    }
    out.i32(desaturation);
    out.i32Array(luma.c, 4);
}

void writeAfaScaler(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& scaler = nodeAs<PipelineNodeScalerAFA>(node);
    const unsigned id = static_cast<unsigned>(node.id);
    constexpr int kPairs[4][2] = {{ColorSpaceChannelLuma, FilterEffectTexture},
                                  {ColorSpaceChannelLuma, FilterEffectSmooth},
                                  {ColorSpaceChannelChroma, FilterEffectTexture},
                                  {ColorSpaceChannelChroma, FilterEffectSmooth}};
    for (const auto& pair : kPairs) {
        std::string bankId;
        check(core.getActiveFilterbankId(id, pair[0], pair[1], bankId), kNodeDataFailure);
        out.text(bankId.c_str(), kPipelineNameCapacity);
    }
    AfaScalerBanks banks;
    check(core.getAfaScalerNodes(id, banks, scaler.coefficientBits, scaler.phaseBits, true), kNodeDataFailure);
    const FilterT<int32_t>* ordered[4] = {banks.lumaTexture, banks.lumaSmooth, banks.chromaTexture,
                                          banks.chromaSmooth};
    for (const FilterT<int32_t>* bank : ordered) {
        if (bank == nullptr) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNodeDataFailure);
        }
    }
    for (const FilterT<int32_t>* bank : ordered) {
        writeCoefficients(out, *bank);
    }
    writePhases(out, *ordered[0]);
    writePhases(out, *ordered[1]);
    for (const FilterT<int32_t>* bank : ordered) {
        if (bank->sequence.size() > kMaxFpgaWordBytes) {
            out.u32(0);
            continue;
        }
        out.u32(static_cast<uint32_t>(bank->sequence.size()));
        out.bytes(bank->sequence.data(), bank->sequence.size());
    }
}

void writeRgbLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& lut = nodeAs<PipelineNodeRgbLut>(node);
    std::vector<uint16_t> table(count(lut.lutSize) * 3);
    check(core.getRgbLut(static_cast<unsigned>(node.id), lut.lutSize, table.data(),
                         static_cast<LutOrder>(lut.lutOrder), lut.scale, true),
          kNodeDataFailure);
    out.u16Array(table.data(), table.size());
}

void writeLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& lut = nodeAs<PipelineNodeLut>(node);
    std::vector<uint16_t> table(count(lut.lutSize));
    check(core.getLut(static_cast<unsigned>(node.id), lut.lutSize, table.data(), lut.scale, true),
          kNodeDataFailure);
    out.u16Array(table.data(), table.size());
}

[[noreturn]] void noBody(const PipelineNodeBase& node)
{
    std::cout << "\n Unknown Node id: " << node.id << std::endl;
    throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION,
                    "Node not implemented! There should at least be an empty node dump body for each node.");
}

} // namespace

void writeDumpNodeBody(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    unsigned code = static_cast<unsigned>(node.id);
    unsigned branch = 0;
    core.splitId(code, branch);
    switch (code) {
    case 2:
    case 47:
    case 51:
        return writeRgbGain(core, node, out);
    case 10:
        return write3dLut(core, node, out);
    case 11:
    case 43:
        return writeGainOffset(core, node, out);
    case 21:
        return writeSarn2(core, node, out);
    case 22:
        return writeTbcc(core, node, out);
    case 32:
    case 33:
        return writeAfaScaler(core, node, out);
    case 37:
    case 44:
        return writeRgbLut(core, node, out);
    case 55:
        return writeLut(core, node, out);
    default:
        noBody(node);
    }
}

} // namespace camera_image_core

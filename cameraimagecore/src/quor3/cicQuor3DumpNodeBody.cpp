/*
 * Writes the body of one pipeline node's dump record. writeDumpNodeBody strips the branch from the
 * node id and dispatches on the remaining code to a writer for that node kind. Each writer casts
 * the node to its concrete type to read scales, bit widths and sizes. It then asks the core's
 * getter for the values the node delivers now and appends them in a fixed order, with a count word
 * before most variable-length arrays. A failing getter, a missing bank or an empty table throws
 * CicSignal and aborts the whole dump, and an id without a case throws ErrorCodeNotImplemented.
 */
#include "quor3/cicQuor3DumpNodeBody.h"

#include "encoding/cicByteWriter.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {

namespace {

// The shared message for getters that have no message of their own.
constexpr const char* kNodeDataFailure = "Error by dumping Node data!";
// The longest FPGA word sequence that is dumped. The AFA scaler writes a zero count for a longer
// one; the preview scaler throws.
constexpr uint64_t kMaxFpgaWordBytes = 1024;
constexpr int kTbccTableSide = 64;
// 64 × 64 = 4096 ints per table.
constexpr int kTbccTableSize = kTbccTableSide * kTbccTableSide;

// A getter's non-zero code ends the dump with the body's message.
void check(int code, const char* message)
{
    if (code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, message);
    }
}

// Because this casts a reference, a node whose id does not match its type throws std::bad_cast
// rather than a CicSignal.
template <typename Node>
Node& nodeAs(PipelineNodeBase& node)
{
    return dynamic_cast<Node&>(node);
}

// Negative counts become 0, so vector sizes and array lengths cannot wrap to huge unsigned values;
// -1 would otherwise become 2^64 - 1.
uint64_t count(int value)
{
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

// Writes the phases one after another, with no count words between them.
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
    // The node's scale goes to the getter; the three channel gains follow as ints.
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
    // The table holds mesh^3 points of three channels; for example, mesh 33 gives 35937 points and
    // 107811 values.
    std::vector<uint16_t> table(mesh * mesh * mesh * 3);
    LutMode mode = 0;
    // The table is always requested interleaved, whatever order the node uses. The mode word
    // follows the table in the record.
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
    // Six values as the getter fills them, written without a count.
    check(core.getRgbGainOffset(static_cast<unsigned>(node.id), values, gainOffset.gainScale, gainOffset.offsetScale,
                                true),
          kNodeDataFailure);
    out.i32Array(values, 6);
}

// The count of the dataset's sparse LUT, then its base and its delta values.
void writeSarnSparseLut(const SarnBase& sarn, ByteWriter& out)
{
    // The size is read first so both arrays can be allocated before the values are fetched. One
    // count word then covers both arrays.
    int32_t size = 0;
    check(sarn.getSparseLutSize(&size), kNodeDataFailure);
    std::vector<int32_t> base(count(size));
    std::vector<int32_t> delta(count(size));
    check(sarn.getSparseLutValues(base.data(), delta.data()), kNodeDataFailure);
    out.u32(static_cast<uint32_t>(base.size()));
    out.i32Array(base.data(), base.size());
    out.i32Array(delta.data(), delta.size());
}

// The six values both denoisers' records start with.
template <class Sarn>
void readSarnGainsAndGhosts(const Sarn& sarn, int32_t* values)
{
    // Both Sarn1 and Sarn2 provide these getters, so the first six values of both records share
    // one layout.
    check(sarn.getKGainRedFixed(values[0]), kNodeDataFailure);
    check(sarn.getKGainGreenFixed(values[1]), kNodeDataFailure);
    check(sarn.getKGainBlueFixed(values[2]), kNodeDataFailure);
    check(sarn.getOldWeightSelected(&values[3]), kNodeDataFailure);
    check(sarn.getGhostLuminance(&values[4]), kNodeDataFailure);
    check(sarn.getGhostGreen(&values[5]), kNodeDataFailure);
}

void writeSarn2(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    // A blank dataset that the core fills for this node.
    Sarn2 sarn(nullptr);
    check(core.getSarn2(static_cast<unsigned>(node.id), sarn, true), kNodeDataFailure);
    int32_t values[7] = {};
    readSarnGainsAndGhosts(sarn, values);
    // This seventh value exists only in the Sarn2 record.
    check(sarn.getGhostRedBlue(&values[6]), kNodeDataFailure);
    out.i32Array(values, 7);
    writeSarnSparseLut(sarn, out);
    int32_t weights = 0;
    check(sarn.getWeightTableSize(weights), kNodeDataFailure);
    std::vector<int32_t> neighbours(count(weights));
    std::vector<int32_t> centre(count(weights));
    check(sarn.getNeighborWeights(neighbours.data()), kNodeDataFailure);
    check(sarn.getWeightCenterPixel(centre.data()), kNodeDataFailure);
    // As with the sparse LUT, one count word precedes both weight arrays.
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
    // The two tables, 8192 ints in all, are kept on the heap rather than the stack.
    const auto tables = std::make_unique<Tables>();
    int desaturation = 0;
    LumaCorrectionCoefficientsHw luma{};
    check(core.getTbcc(static_cast<unsigned>(node.id), tables->first, tables->second, desaturation, luma,
                       tbcc.tableScale, tbcc.lumaScale, tbcc.lumaBits, true),
          kNodeDataFailure);
    for (const int* table : {tables->first, tables->second}) {
        // The outer loop runs over j, so each table is written transposed from its row-major
        // storage: after table[0] comes table[64], then table[128].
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
    // The four bank ids follow the order of the banks written below: luma texture, luma smooth,
    // chroma texture, chroma smooth.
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
    const FilterT<int32_t>* ordered[4] = {banks.lumaTexture, banks.lumaSmooth, banks.chromaTexture, banks.chromaSmooth};
    // Every bank is checked before any is written. The four ids are already in the output when a
    // bank turns out missing.
    for (const FilterT<int32_t>* bank : ordered) {
        if (bank == nullptr) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNodeDataFailure);
        }
    }
    for (const FilterT<int32_t>* bank : ordered) {
        writeCoefficients(out, *bank);
    }
    // Phases are written only for the two luma banks.
    writePhases(out, *ordered[0]);
    writePhases(out, *ordered[1]);
    for (const FilterT<int32_t>* bank : ordered) {
        // An oversized sequence is recorded as a zero count, and none of its bytes are written.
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
    // lutSize entries of three channels each.
    std::vector<uint16_t> table(count(lut.lutSize) * 3);
    check(core.getRgbLut(static_cast<unsigned>(node.id), lut.lutSize, table.data(), static_cast<LutOrder>(lut.lutOrder),
                         lut.scale, true),
          kNodeDataFailure);
    out.u16Array(table.data(), table.size());
}

void writeLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& lut = nodeAs<PipelineNodeLut>(node);
    std::vector<uint16_t> table(count(lut.lutSize));
    check(core.getLut(static_cast<unsigned>(node.id), lut.lutSize, table.data(), lut.scale, true), kNodeDataFailure);
    out.u16Array(table.data(), table.size());
}

void writeMatrix(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& matrixNode = nodeAs<PipelineNodeRgbMatrix>(node);
    const unsigned id = static_cast<unsigned>(node.id);
    Int32Mat3x3 matrix{};
    Int32Vec3 inputOffset{};
    Int32Vec3 outputOffset{};
    // A non-zero encoderMatrix selects the video-encoder getter, which also takes the encoder
    // range and signal. Both branches fill the same matrix and two offsets, so the record layout
    // is the same.
    if (matrixNode.encoderMatrix != 0) {
        check(core.getMatrix4VideoEncoder(id, matrix, matrixNode.matrixScale, inputOffset,
                                          matrixNode.encoderOffsetScale, outputOffset, matrixNode.encoderOffset2Scale,
                                          static_cast<EncoderRange>(matrixNode.encoderRange),
                                          static_cast<EncoderSignal>(matrixNode.encoderSignal), true),
              kNodeDataFailure);
    } else {
        check(core.getMatrixWithOffsets(id, matrix, matrixNode.matrixScale, inputOffset, matrixNode.offsetScale,
                                        outputOffset, matrixNode.offset2Scale, true),
              kNodeDataFailure);
    }
    // The matrix values, then the input offset, then the output offset, each as many ints as its
    // type holds.
    out.i32Array(matrix.data(), matrix.size());
    out.i32Array(inputOffset.data(), inputOffset.size());
    out.i32Array(outputOffset.data(), outputOffset.size());
}

void writeSarn1(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    Sarn1 sarn(nullptr);
    check(core.getSarn1(static_cast<unsigned>(node.id), sarn, true), kNodeDataFailure);
    int32_t values[6] = {};
    readSarnGainsAndGhosts(sarn, values);
    out.i32Array(values, 6);
    writeSarnSparseLut(sarn, out);
}

void writeTeluSparseLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    // Buffers are sized to the core's capacity, because the count is known only after the call.
    std::vector<int32_t> positions(TolmImageCore::kTeluSparseLutCapacity);
    std::vector<int32_t> widths(TolmImageCore::kTeluSparseLutCapacity);
    int n = 0;
    check(core.getTeluSparseLutNode(static_cast<unsigned>(node.id), nodeAs<PipelineNodeTeluSparseLut>(node).width,
                                    positions.data(), widths.data(), n, true),
          kNodeDataFailure);
    if (n <= 0) {
        // An empty LUT is a failure; its getter reported none, so the dump names missing data.
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNodeDataFailure);
    }
    out.u32(static_cast<uint32_t>(n));
    // Only the first n entries of each array are written.
    out.i32Array(positions.data(), count(n));
    out.i32Array(widths.data(), count(n));
}

void writeLutGain(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    int gain = 0;
    check(core.getLutGainNode(static_cast<unsigned>(node.id), gain, false), kNodeDataFailure);
    out.i32(gain);
}

void writeSparseNoiseLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    constexpr size_t kCapacity = TolmImageCore::kSparseNoiseLutCapacity;
    // Three channels, each a pair of arrays: arrays[2c] and arrays[2c+1] belong to counts[c].
    std::vector<int32_t> arrays[6];
    for (auto& array : arrays) {
        array.assign(kCapacity, 0);
    }
    int counts[3] = {};
    check(core.getYcbCrSparseNoiseLutNode(static_cast<unsigned>(node.id),
                                          nodeAs<PipelineNodeYcbcrSparseNoiseLut>(node).scale, arrays[0].data(),
                                          arrays[1].data(), arrays[2].data(), arrays[3].data(), arrays[4].data(),
                                          arrays[5].data(), counts[0], counts[1], counts[2], true),
          kNodeDataFailure);
    // All three counts come first, with negative counts written as 0.
    for (const int n : counts) {
        out.u32(static_cast<uint32_t>(count(n)));
    }
    for (size_t channel = 0; channel < 3; ++channel) {
        // Each channel's pair is bounded by the buffer capacity. For example, counts {5, -2, 3}
        // write 5, 0 and 3 values from each array of channels 0, 1 and 2.
        const uint64_t n = std::min<uint64_t>(count(counts[channel]), kCapacity);
        out.i32Array(arrays[2 * channel].data(), n);
        out.i32Array(arrays[2 * channel + 1].data(), n);
    }
}

void writePreviewScaler(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    const auto& scaler = nodeAs<PipelineNodeScalerLIFA>(node);
    const unsigned id = static_cast<unsigned>(node.id);
    const FilterT<int32_t>* bank = nullptr;
    check(core.getScalerNode(id, bank, scaler.coefficientBits, scaler.phaseBits, true), kNodeDataFailure);
    // The null bank, the oversized sequence and the FPGA parameters are all checked before
    // anything is written, so a failure leaves no part of this body in the output.
    if (bank == nullptr) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNodeDataFailure);
    }
    // Unlike in the AFA scaler, an oversized sequence is an error here.
    if (bank->sequence.size() > kMaxFpgaWordBytes) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "Failed to request Aura FpgaWord!");
    }
    int phaseOffset = 0;
    int step = 0;
    check(core.getAuraFpgaParams(id, scaler.fpgaInput1, scaler.fpgaInput2, phaseOffset, step, true),
          "Failed to request AuraFpgaParams!");
    writeCoefficients(out, *bank);
    writePhases(out, *bank);
    out.u32(static_cast<uint32_t>(bank->sequence.size()));
    out.bytes(bank->sequence.data(), bank->sequence.size());
    out.u32(static_cast<uint32_t>(scaler.fpgaInput1));
    out.u32(static_cast<uint32_t>(scaler.fpgaInput2));
    out.i32(phaseOffset);
    out.i32(step);
}

void writeEncoderSetting(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    RateControlSetting setting;
    check(core.getQuorcoreEncoderSetting(static_cast<unsigned>(node.id), setting, true),
          "Error dumping rate control data data!");
    out.u32(setting.totalSize);
    out.u32(setting.firstPrecinctSize);
    out.u32(setting.firstPrecinctInSliceSize);
    out.u32(setting.precinctSize);
    out.u32(setting.maximumCarryover);
    // Clamped to kMaxWeights so the loop never reads past the weights array, and the count written
    // matches the pairs that follow.
    const uint32_t weights = std::min(setting.weightCount, RateControlSetting::kMaxWeights);
    out.u32(weights);
    for (uint32_t k = 0; k < weights; ++k) {
        out.u8(setting.weights[k][0]);
        out.u8(setting.weights[k][1]);
    }
}

void writeLogSparseLut(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    struct Tables {
        int32_t base[QuorcoreHandler::kSparseLutSize];
        int32_t delta[QuorcoreHandler::kSparseLutSize];
    };
    // Fixed-size tables on the heap; the count written is always kSparseLutSize.
    const auto tables = std::make_unique<Tables>();
    check(core.getQuorcoreLogSparseLut(static_cast<unsigned>(node.id),
                                       static_cast<SparseLutMode>(nodeAs<PipelineNodeSparseLut>(node).sparseLutMode),
                                       tables->base, tables->delta, false),
          "Error dumping QUORCORE Log Sparse LUT!");
    out.u32(QuorcoreHandler::kSparseLutSize);
    out.i32Array(tables->base, QuorcoreHandler::kSparseLutSize);
    out.i32Array(tables->delta, QuorcoreHandler::kSparseLutSize);
}

// Writes the row count, then each row as its length and values, then the kernel's position as a
// float.
void writeKernel(ByteWriter& out, const std::vector<std::vector<int32_t>>& kernel, float position)
{
    out.u32(static_cast<uint32_t>(kernel.size()));
    for (const auto& row : kernel) {
        out.u32(static_cast<uint32_t>(row.size()));
        out.i32Array(row.data(), row.size());
    }
    out.f32(position);
}

// Node 52 the decomposition kernels, node 53 the reconstruction kernels.
void writeWaveletKernels(TolmImageCore& core, PipelineNodeBase& node, unsigned code, ByteWriter& out)
{
    const auto& kernels = nodeAs<PipelineNodeWaveletKernels>(node);
    const auto bitsA = static_cast<unsigned>(kernels.bitsA);
    const auto bitsB = static_cast<unsigned>(kernels.bitsB);
    QuorcoreKernelSets<int32_t> sets;
    // Both getters fill the same set type, so the six kernels below are written the same way for
    // both codes.
    if (code == 52) {
        check(core.getQuorcoreDecompositionKernels(bitsA, bitsB, sets, true),
              "Error dumping QUORCORE decomposition kernels!");
    } else {
        check(core.getQuorcoreReconstructionKernels(bitsA, bitsB, sets, true),
              "Error dumping QUORCORE reconstruction kernels!");
    }
    // Red, green and blue, each low pass then high pass.
    writeKernel(out, sets.redLowPass, sets.redLowPassPosition);
    writeKernel(out, sets.redHighPass, sets.redHighPassPosition);
    writeKernel(out, sets.greenLowPass, sets.greenLowPassPosition);
    writeKernel(out, sets.greenHighPass, sets.greenHighPassPosition);
    writeKernel(out, sets.blueLowPass, sets.blueLowPassPosition);
    writeKernel(out, sets.blueHighPass, sets.blueHighPassPosition);
}

void writeDitheringNoiseVector(TolmImageCore& core, ByteWriter& out)
{
    ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize] = {};
    check(core.getQuorcoreDitheringNoiseVector(noise, true), "Error dumping QUORCORE dithering noise vector!");
    // A fixed count, then three signed bytes per point.
    out.u32(QuorcoreHandler::kNoiseVectorSize);
    for (const auto& point : noise) {
        out.i8(point.red);
        out.i8(point.green);
        out.i8(point.blue);
    }
}

// Prints the id to standard output before throwing, so the offending node is visible even when the
// signal is caught.
[[noreturn]] void noBody(const PipelineNodeBase& node)
{
    std::cout << "\n Unknown Node id: " << node.id << std::endl;
    throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION,
                    "Node not implemented! There should at least be an empty node dump body for each node.");
}

} // namespace

void writeDumpNodeBody(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out)
{
    // splitId turns code into the node kind and branch. The writers still pass the full node.id to
    // the getters, and only the wavelet writer receives the stripped code.
    unsigned code = static_cast<unsigned>(node.id);
    unsigned branch = 0;
    core.splitId(code, branch);
    // Ids that share a case share a record layout.
    switch (code) {
    case 2:
    case 47:
    case 51:
        return writeRgbGain(core, node, out);
    case 9:
    case 26:
    case 34:
    case 35:
    case 36:
        return writeMatrix(core, node, out);
    case 10:
        return write3dLut(core, node, out);
    case 11:
    case 43:
        return writeGainOffset(core, node, out);
    case 20:
        return writeSarn1(core, node, out);
    case 21:
        return writeSarn2(core, node, out);
    case 22:
        return writeTbcc(core, node, out);
    case 23:
        return writeTeluSparseLut(core, node, out);
    case 24:
        return writeLutGain(core, node, out);
    case 27:
    case 30:
        return writeSparseNoiseLut(core, node, out);
    case 32:
    case 33:
        return writeAfaScaler(core, node, out);
    case 37:
    case 44:
        return writeRgbLut(core, node, out);
    case 38:
    case 39:
    case 40:
        return writePreviewScaler(core, node, out);
    case 45:
    case 46:
        return writeEncoderSetting(core, node, out);
    case 48:
    case 49:
        return writeLogSparseLut(core, node, out);
    case 52:
    case 53:
        return writeWaveletKernels(core, node, code, out);
    case 54:
        return writeDitheringNoiseVector(core, out);
    case 55:
        return writeLut(core, node, out);
    default:
        noBody(node);
    }
}

} // namespace camera_image_core

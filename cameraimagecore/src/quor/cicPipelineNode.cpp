/*
 * Builds the node classes of an image core's graph and writes each one's dump body. Every
 * constructor passes id, parent, category and the two names to the base, which fills the fixed
 * name buffers; it then overwrites the type name with its own class name. Because the most derived
 * constructor runs last, its name is the one that stays. Each writeDumpBody chains the byte
 * writers, each of which returns the position after its bytes, and the order of the writes fixes
 * the layout a dump reader must expect.
 */
#include "quor/cicPipelineNode.h"

#include "encoding/cicByteCodecs.h"

namespace camera_image_core {

namespace {

// The low four bits pick the member within a family: 0x23 & ~0xF is 0x20, so a request for 0x20
// finds a gain-offset node.
constexpr int32_t kCategoryMemberBits = 0xF;

// The int32 to uint32 cast is modular, so -1 is written as 0xFFFFFFFF; the -1 defaults of the
// encoder scales go out that way.
uint8_t* writeI32(uint8_t* out, int32_t value) noexcept
{
    return writeU32(out, static_cast<uint32_t>(value));
}

} // namespace

// Worked: a node of 0x123 answers requests 0x123, 0 and 0x120, but not 0x100 and not the sibling
// 0x121; a node of 0x11 also answers a request for 0x10.
bool matchesNodeCategory(int32_t nodeCategory, int32_t requested) noexcept
{
    return requested == nodeCategory || requested == NodeCategoryAny ||
           requested == (nodeCategory & ~kCategoryMemberBits);
}

PipelineNodeBase::PipelineNodeBase(int id, int parentId, int category, const char* name, const char* alias)
    : id(id)
    , parentId(parentId)
    , category(category)
{
    copyPipelineName(this->name, name);
    // Passing null zeroes typeName; a constructor that sets no name of its own, such as
    // PipelineNodeScaler's, leaves it zero.
    copyPipelineName(typeName, nullptr);
    copyPipelineName(this->alias, alias);
}

// Nodes that record no read-out fields add no bytes to the dump.
uint8_t* PipelineNodeBase::writeDumpBody(uint8_t* out) const
{
    return out;
}

PipelineNodeBasic::PipelineNodeBasic(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    // copyPipelineName zeroes the buffer first, so a shorter name leaves nothing of a longer one
    // behind.
    setTypeName("PipelineNodeBasic");
}

PipelineNodeLut::PipelineNodeLut(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeLut");
}

uint8_t* PipelineNodeLut::writeDumpBody(uint8_t* out) const
{
    // Eight bytes: the size, then the scale of the last integer read-out.
    out = writeI32(out, lutSize);
    return writeI32(out, scale);
}

PipelineNodeLutGain::PipelineNodeLutGain(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeLutGain");
}

// used is stored together with the gain because it marks the read-out fields as valid; this class
// has no dump body, so the gain is never written.
void PipelineNodeLutGain::setGain(uint8_t used, int gain) noexcept
{
    this->used = used;
    this->gain = gain;
}

PipelineNodeRgbLut::PipelineNodeRgbLut(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeRgbLut");
}

uint8_t* PipelineNodeRgbLut::writeDumpBody(uint8_t* out) const
{
    // Ten bytes: the order takes two bytes between the two four-byte fields.
    out = writeI32(out, lutSize);
    out = writeU16(out, lutOrder);
    return writeI32(out, scale);
}

PipelineNodeRgbGain::PipelineNodeRgbGain(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeRgbGain");
}

uint8_t* PipelineNodeRgbGain::writeDumpBody(uint8_t* out) const
{
    return writeI32(out, scale);
}

PipelineNodeGainOffset::PipelineNodeGainOffset(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeGainOffset");
}

uint8_t* PipelineNodeGainOffset::writeDumpBody(uint8_t* out) const
{
    // The two scales that an integer gain-offset read-out records, in that order.
    out = writeI32(out, gainScale);
    return writeI32(out, offsetScale);
}

PipelineNode3DLut::PipelineNode3DLut(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNode3DLut");
}

// Twelve bytes. Before any read-out, the defaults 33 and 65535 go out.
uint8_t* PipelineNode3DLut::writeDumpBody(uint8_t* out) const
{
    out = writeI32(out, meshPoints);
    out = writeU16(out, lutOrder);
    out = writeI32(out, scale);
    out = writeU8(out, flag);
    return writeU8(out, lutModeRequested);
}

PipelineNodeRgbMatrix::PipelineNodeRgbMatrix(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeRgbMatrix");
}

uint8_t* PipelineNodeRgbMatrix::writeDumpBody(uint8_t* out) const
{
    // Twenty-four bytes: scaleBits, encoderRange and encoderSignal are not written, and the
    // one-byte encoderMatrix takes four bytes.
    out = writeI32(out, matrixScale);
    out = writeI32(out, offsetScale);
    out = writeI32(out, offset2Scale);
    out = writeU32(out, encoderMatrix);
    out = writeI32(out, encoderOffsetScale);
    return writeI32(out, encoderOffset2Scale);
}

PipelineNodeTbcc::PipelineNodeTbcc(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeTbcc");
}

uint8_t* PipelineNodeTbcc::writeDumpBody(uint8_t* out) const
{
    // Twelve bytes: the three bit widths in declaration order.
    out = writeI32(out, tableScale);
    out = writeI32(out, lumaScale);
    return writeI32(out, lumaBits);
}

// Sets no type name; the AFA and LIFA constructors set theirs afterwards.
PipelineNodeScaler::PipelineNodeScaler(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
}

// Thirteen bytes, with the one-byte flag last; phaseBits is not written. Both scaler kinds share
// this writer, so their bodies have the same layout.
uint8_t* PipelineNodeScaler::writeScalerBody(uint8_t* out) const
{
    out = writeI32(out, coefficientBits);
    out = writeI32(out, phaseCount);
    out = writeI32(out, tapCount);
    return writeU8(out, flag);
}

PipelineNodeScalerAFA::PipelineNodeScalerAFA(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeScaler(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeScalerAFA");
}

uint8_t* PipelineNodeScalerAFA::writeDumpBody(uint8_t* out) const
{
    return writeScalerBody(out);
}

PipelineNodeScalerLIFA::PipelineNodeScalerLIFA(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeScaler(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeScalerLIFA");
}

uint8_t* PipelineNodeScalerLIFA::writeDumpBody(uint8_t* out) const
{
    // The two FPGA inputs of a LIFA scaler are not part of its body.
    return writeScalerBody(out);
}

PipelineNodeSarn::PipelineNodeSarn(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeSarn");
}

PipelineNodeSarn1::PipelineNodeSarn1(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeSarn(id, parentId, category, name, alias)
{
    // This replaces the "PipelineNodeSarn" name that the base constructor has just set.
    setTypeName("PipelineNodeSarn1");
}

uint8_t* PipelineNodeSarn1::writeDumpBody(uint8_t* out) const
{
    return writeI32(out, weightBits);
}

PipelineNodeSarn2::PipelineNodeSarn2(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeSarn(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeSarn2");
}

uint8_t* PipelineNodeSarn2::writeDumpBody(uint8_t* out) const
{
    // Eight bytes: the bit depth, then the preset strength.
    out = writeI32(out, bitDepth);
    return writeI32(out, presetStrength);
}

PipelineNodeYcbcrNoiseLut::PipelineNodeYcbcrNoiseLut(int id, int parentId, int category, const char* name,
                                                     const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    // This class has no dump-body override, so it writes nothing.
    setTypeName("PipelineNodeYcbcrNoiseLut");
}

PipelineNodeYcbcrSparseNoiseLut::PipelineNodeYcbcrSparseNoiseLut(int id, int parentId, int category, const char* name,
                                                                 const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeYcbcrSparseNoiseLut");
}

uint8_t* PipelineNodeYcbcrSparseNoiseLut::writeDumpBody(uint8_t* out) const
{
    // The scale this field holds is written as set, with no check here.
    return writeI32(out, scale);
}

PipelineNodeTeluSparseLut::PipelineNodeTeluSparseLut(int id, int parentId, int category, const char* name,
                                                     const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeTeluSparseLut");
}

uint8_t* PipelineNodeTeluSparseLut::writeDumpBody(uint8_t* out) const
{
    return writeI32(out, width);
}

PipelineNodeSparseLut::PipelineNodeSparseLut(int id, int parentId, int category, const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeSparseLut");
}

uint8_t* PipelineNodeSparseLut::writeDumpBody(uint8_t* out) const
{
    // Four bytes: the sparse LUT mode.
    return writeI32(out, sparseLutMode);
}

PipelineNodeWaveletKernels::PipelineNodeWaveletKernels(int id, int parentId, int category, const char* name,
                                                       const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineNodeWaveletKernels");
}

uint8_t* PipelineNodeWaveletKernels::writeDumpBody(uint8_t* out) const
{
    // Eight bytes: bitsA, then bitsB.
    out = writeI32(out, bitsA);
    return writeI32(out, bitsB);
}

PipelineNodeQuorcoreEncoder::PipelineNodeQuorcoreEncoder(int id, int parentId, int category, const char* name,
                                                         const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    // This class and the dithering noise vector below write no body.
    setTypeName("PipelineNodeQuorcoreEncoder");
}

PipelineQuorcoreDitheringNoiseVector::PipelineQuorcoreDitheringNoiseVector(int id, int parentId, int category,
                                                                           const char* name, const char* alias)
    : PipelineNodeBase(id, parentId, category, name, alias)
{
    setTypeName("PipelineQuorcoreDitheringNoiseVector");
}

} // namespace camera_image_core

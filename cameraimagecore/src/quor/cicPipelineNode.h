#pragma once

#include "quor/cicPipelineName.h"

#include <cstdint>

namespace camera_image_core {

// What kind of data a core can deliver for a node. The high bits name the family, the low four
// bits the member within it.
enum PipelineNodeCategory : int32_t {
    NodeCategoryAny = 0, // as a request only: matches every node
    NodeCategoryLut = 0x10,
    NodeCategoryLutGain = 0x11,
    NodeCategoryRgbLut = 0x20,
    NodeCategoryRgbGain = 0x21,
    NodeCategoryRgbGainOffset = 0x23,
    NodeCategory3dLut = 0x30,
    NodeCategoryRgbMatrix = 0x31,
    NodeCategoryScaler = 0x110,
    NodeCategoryNoiseReduction = 0x121,
    NodeCategorySparseYcbcrNoiseLut = 0x122,
    NodeCategoryYcbcrNoiseLut = 0x123,
    NodeCategorySparseLogLut = 0x124,
    NodeCategoryTbcc = 0x125,
    NodeCategoryQuorcore = 0x127,
};

// True when a node of nodeCategory answers a request for requested: the same category, any
// category (0), or the node's whole family (its category with the low four bits cleared).
bool matchesNodeCategory(int32_t nodeCategory, int32_t requested) noexcept;

// One processing step of an image core's graph. The core increments changeCount whenever the
// node's output changes; consumers compare it with the count they saw last (pull model). Node
// classes that deliver integer tables remember the parameters of the last read-out, which the
// pipeline dump writes as the node's dump body.
class PipelineNodeBase {
public:
    PipelineNodeBase(int id, int parentId, int category, const char* name, const char* alias);
    virtual ~PipelineNodeBase() = default;

    // Writes the class's recorded fields little-endian at out and returns the position after
    // them; the base class writes nothing.
    virtual uint8_t* writeDumpBody(uint8_t* out) const;

    void incrementChangeCount() noexcept { ++changeCount; }
    bool matchesCategory(int32_t requested) const noexcept { return matchesNodeCategory(category, requested); }

    int32_t id; // several nodes may share an id
    char name[kPipelineNameCapacity];
    char typeName[kPipelineNameCapacity]; // all zero for a plain PipelineNodeBase
    char alias[kPipelineNameCapacity];    // the name in the transforms' vocabulary, or "undefined"
    int32_t parentId;                     // predecessor in the processing chain; 0 for a chain start
    int32_t category;
    int32_t changeCount = 0;
    uint8_t bypass = 0; // the node currently has no effect
    uint8_t used = 0;   // a caller read the node in integer form; its read-out fields are valid

protected:
    void setTypeName(const char* text) noexcept { copyPipelineName(typeName, text); }
};

class PipelineNodeBasic : public PipelineNodeBase {
public:
    PipelineNodeBasic(int id, int parentId, int category, const char* name, const char* alias);
};

class PipelineNodeLut : public PipelineNodeBase {
public:
    PipelineNodeLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t lutSize = 0;
    int32_t scale = 0;
};

class PipelineNodeLutGain : public PipelineNodeBase {
public:
    PipelineNodeLutGain(int id, int parentId, int category, const char* name, const char* alias);

    void setGain(uint8_t used, int gain) noexcept;

    int32_t gain = 0;
};

class PipelineNodeRgbLut : public PipelineNodeBase {
public:
    PipelineNodeRgbLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t lutSize = 0;
    uint16_t lutOrder = 0;
    int32_t scale = 0;
};

class PipelineNodeRgbGain : public PipelineNodeBase {
public:
    PipelineNodeRgbGain(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t scale = 0;
};

class PipelineNodeGainOffset : public PipelineNodeBase {
public:
    PipelineNodeGainOffset(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t gainScale = 0;
    int32_t offsetScale = 0;
};

class PipelineNode3DLut : public PipelineNodeBase {
public:
    PipelineNode3DLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t meshPoints = 33;
    uint16_t lutOrder = 0;
    int32_t scale = 65535;
    uint8_t flag = 0; // half-resolution read-out
    uint8_t lutModeRequested = 0;
};

class PipelineNodeRgbMatrix : public PipelineNodeBase {
public:
    PipelineNodeRgbMatrix(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t scaleBits = 0; // base-2 logarithm of the matrix scale
    int32_t matrixScale = 0;
    int32_t offsetScale = 0;
    int32_t offset2Scale = 0;
    uint8_t encoderMatrix = 0; // read out for a video encoder
    int32_t encoderRange = 0;
    int32_t encoderSignal = 0;
    int32_t encoderOffsetScale = -1;
    int32_t encoderOffset2Scale = -1;
};

class PipelineNodeTbcc : public PipelineNodeBase {
public:
    PipelineNodeTbcc(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    // Bit widths of the last integer table-based colour-correction read-out.
    int32_t tableScale = 0;
    int32_t lumaScale = 0;
    int32_t lumaBits = 0;
};

class PipelineNodeScaler : public PipelineNodeBase {
public:
    uint8_t* writeDumpBody(uint8_t* out) const override = 0;

    int32_t coefficientBits = 0;
    int32_t phaseBits = 0;
    uint8_t flag = 0; // single-stage scaler
    int32_t phaseCount = 0;
    int32_t tapCount = 0;

protected:
    PipelineNodeScaler(int id, int parentId, int category, const char* name, const char* alias);
    // coefficientBits, phaseCount, tapCount, flag: the body of both scaler kinds.
    uint8_t* writeScalerBody(uint8_t* out) const;
};

class PipelineNodeScalerAFA : public PipelineNodeScaler {
public:
    PipelineNodeScalerAFA(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;
};

class PipelineNodeScalerLIFA : public PipelineNodeScaler {
public:
    PipelineNodeScalerLIFA(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    // The two inputs of the last FPGA parameter request.
    int32_t fpgaInput1 = -1;
    int32_t fpgaInput2 = -1;
};

class PipelineNodeSarn : public PipelineNodeBase {
public:
    uint8_t* writeDumpBody(uint8_t* out) const override = 0;

protected:
    PipelineNodeSarn(int id, int parentId, int category, const char* name, const char* alias);
};

class PipelineNodeSarn1 : public PipelineNodeSarn {
public:
    PipelineNodeSarn1(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t weightBits = 0;
};

class PipelineNodeSarn2 : public PipelineNodeSarn {
public:
    PipelineNodeSarn2(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t bitDepth = 0;
    int32_t presetStrength = 0;
};

class PipelineNodeYcbcrNoiseLut : public PipelineNodeBase {
public:
    PipelineNodeYcbcrNoiseLut(int id, int parentId, int category, const char* name, const char* alias);
};

class PipelineNodeYcbcrSparseNoiseLut : public PipelineNodeBase {
public:
    PipelineNodeYcbcrSparseNoiseLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t scale = 0; // written by the camera-internal core
};

class PipelineNodeTeluSparseLut : public PipelineNodeBase {
public:
    PipelineNodeTeluSparseLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t width = 0; // requested width of the sparse log LUT
};

class PipelineNodeSparseLut : public PipelineNodeBase {
public:
    PipelineNodeSparseLut(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t sparseLutMode = 0;
};

class PipelineNodeWaveletKernels : public PipelineNodeBase {
public:
    PipelineNodeWaveletKernels(int id, int parentId, int category, const char* name, const char* alias);
    uint8_t* writeDumpBody(uint8_t* out) const override;

    int32_t bitsA = 0;
    int32_t bitsB = 0;
};

class PipelineNodeQuorcoreEncoder : public PipelineNodeBase {
public:
    PipelineNodeQuorcoreEncoder(int id, int parentId, int category, const char* name, const char* alias);
};

class PipelineQuorcoreDitheringNoiseVector : public PipelineNodeBase {
public:
    PipelineQuorcoreDitheringNoiseVector(int id, int parentId, int category, const char* name, const char* alias);
};

} // namespace camera_image_core

/*
 * Checks the records that describe a camera pipeline. These are parameters with id, group,
 * read-only flag, name and bounds; modes with id and value; and a family of node types sharing a
 * base with id, parent id, category, name, alias, type name and counters. Node tests build a
 * concrete node, set some fields directly, then read its typeName and the bytes writeDumpBody
 * produces. The dumpBody helper turns that output into a vector so each case can be compared with
 * exact expected bytes. Group and category matching are driven by case tables, with SCOPED_TRACE
 * naming the failing row.
 */
#include "quor/cicPipelineNode.h"
#include "quor/cicPipelineParameter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using Bytes = std::vector<uint8_t>;

// Seventy characters is longer than the 63 a name buffer keeps, so any copy of this string shows
// the truncation.
const std::string kSeventyCharacters(70, 'n');

// Returns the bytes a node writes as its dump body, from the start of a scratch buffer up to the
// end pointer writeDumpBody returns; an empty vector means the node wrote nothing.
Bytes dumpBody(const PipelineNodeBase& node)
{
    uint8_t buffer[64];
    // Pre-filling with 0xEE means any zero byte in the result was written by the node, not left
    // over in the buffer; the longest body expected here is 24 bytes, well inside the 64.
    std::memset(buffer, 0xEE, sizeof(buffer));
    uint8_t* end = node.writeDumpBody(buffer);
    return Bytes(buffer, end);
}

TEST(PipelineParameter, BoundedParameterStartsAtItsDefault)
{
    // After the name come value, min and max; the first number becomes both the current and the
    // default value.
    const PipelineParameter parameter(2001, ParameterGroupCameraState, false, "colorTemperature", 5600, 1700, 20000);
    EXPECT_EQ(parameter.id, 2001);
    EXPECT_STREQ(parameter.name, "colorTemperature");
    EXPECT_EQ(parameter.value, 5600);
    EXPECT_EQ(parameter.defaultValue, 5600);
    EXPECT_EQ(parameter.min, 1700);
    EXPECT_EQ(parameter.max, 20000);
    // ParameterGroupCameraState has the numeric value 4.
    EXPECT_EQ(parameter.group, 4);
    EXPECT_FALSE(parameter.readOnly);
}

TEST(PipelineParameter, UnboundedParameterAcceptsOnlyPositiveValues)
{
    // Without explicit bounds, min is the smallest positive normal double
    // (std::numeric_limits<double>::min()) and max the largest double, so zero and negative values
    // fall outside the range.
    const PipelineParameter parameter(2002, ParameterGroupInternal, true, "validColorTemperature", 5600);
    EXPECT_EQ(parameter.value, 5600);
    EXPECT_EQ(parameter.defaultValue, 5600);
    EXPECT_EQ(parameter.min, 2.2250738585072014e-308);
    EXPECT_EQ(parameter.max, std::numeric_limits<double>::max());
    EXPECT_TRUE(parameter.readOnly);
}

TEST(PipelineParameter, KeepsTheFirst63CharactersOfALongNameAndZeroesTheRest)
{
    // The name buffer holds 64 chars: 63 are copied from the long name and position 63 holds the
    // terminator.
    const PipelineParameter parameter(1, 1, false, kSeventyCharacters.c_str(), 0);
    EXPECT_EQ(std::string(parameter.name), kSeventyCharacters.substr(0, 63));
    EXPECT_EQ(parameter.name[63], '\0');

    const PipelineParameter shortName(1, 1, false, "ab", 0);
    // Every byte after a short name is zero through the end of the 64-char buffer, not just one
    // terminator.
    EXPECT_TRUE(std::all_of(shortName.name + 2, shortName.name + 64, [](char c) { return c == '\0'; }));
}

TEST(PipelineParameter, GroupMatching)
{
    // With anyGroup set the requested group is ignored, but a group 0 parameter, described as
    // internal, is skipped; without it only an equal group matches.
    const struct {
        const char* behaviour;
        int parameterGroup;
        bool anyGroup;
        int requestedGroup;
        bool matches;
    } cases[] = {
        {"any group takes a look parameter whatever the group asked", 1, true, 3, true},
        {"any group skips internal parameters", 0, true, 3, false},
        {"an exact group takes its own", 3, false, 3, true},
        {"an exact group skips others", 1, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const PipelineParameter parameter(1, c.parameterGroup, false, "p", 0);
        EXPECT_EQ(parameter.matchesGroup(c.anyGroup, c.requestedGroup), c.matches);
    }

    // matchesLookFileGroup(true) takes processing parameters and matchesLookFileGroup(false) takes
    // look parameters; each type is rejected by the other flag.
    const PipelineParameter processing(1, ParameterGroupProcessing, false, "p", 0);
    const PipelineParameter look(1, ParameterGroupLook, false, "p", 0);
    EXPECT_TRUE(processing.matchesLookFileGroup(true));
    EXPECT_FALSE(processing.matchesLookFileGroup(false));
    EXPECT_TRUE(look.matchesLookFileGroup(false));
    EXPECT_FALSE(look.matchesLookFileGroup(true));
}

TEST(PipelineMode, HoldsIdAndValue)
{
    const PipelineMode mode(0x10000015, 1);
    EXPECT_EQ(mode.id, 0x10000015);
    EXPECT_EQ(mode.value, 1);
}

TEST(PipelineNode, CategoryMatchingTakesExactAnyOrWholeFamily)
{
    // In these rows a request of 0 matches any category and an equal request always matches. A
    // request ending in hex digit 0, such as 0x20, 0x30 or 0x120, also takes nodes that differ
    // only in the last hex digit. 0x100 does not take 0x110, and 0x21 does not take 0x23.
    const struct {
        int32_t nodeCategory;
        int32_t requested;
        bool matches;
    } cases[] = {
        {0x23, 0x23, true},   {0x23, 0x20, true},  // the RGB family: 0x20, 0x21, 0x23
        {0x21, 0x20, true},   {0x23, 0x21, false}, // another member of the family
        {0x20, 0x23, false},  {0x23, 0x00, true},  // any
        {0x127, 0x120, true},                      // noise and QUORCORE family
        {0x121, 0x120, true}, {0x31, 0x30, true},  // 3D LUTs and matrices
        {0x30, 0x30, true},   {0x110, 0x100, false}, {0x31, 0x20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "node 0x" << c.nodeCategory << " request 0x" << c.requested);
        const PipelineNodeBasic node(1, 0, c.nodeCategory, "n", "undefined");
        EXPECT_EQ(node.matchesCategory(c.requested), c.matches);
        // The free function must agree with the member on every row.
        EXPECT_EQ(matchesNodeCategory(c.nodeCategory, c.requested), c.matches);
    }
}

TEST(PipelineNode, ConstructionCopiesNamesAndStartsUnchanged)
{
    // The 70-character name is cut to 63 while the alias is copied whole; typeName is the derived
    // class name, and change count, bypass and used all start at zero.
    const PipelineNodeLut node(26, 24, NodeCategoryLut, kSeventyCharacters.c_str(), "mainscaler_rgb2ycbcr");
    EXPECT_EQ(node.id, 26);
    EXPECT_EQ(node.parentId, 24);
    EXPECT_EQ(node.category, 0x10);
    EXPECT_EQ(std::string(node.name), kSeventyCharacters.substr(0, 63));
    EXPECT_STREQ(node.alias, "mainscaler_rgb2ycbcr");
    EXPECT_STREQ(node.typeName, "PipelineNodeLut");
    EXPECT_EQ(node.changeCount, 0);
    EXPECT_EQ(node.bypass, 0);
    EXPECT_EQ(node.used, 0);
}

TEST(PipelineNode, PlainBaseHasAnAllZeroTypeNameAndAnEmptyDump)
{
    // A node built as the base class itself has no type name and writes no body, unlike the
    // derived types checked below.
    const PipelineNodeBase node(1, 0, NodeCategoryLut, "n", "a");
    EXPECT_TRUE(std::all_of(node.typeName, node.typeName + 64, [](char c) { return c == '\0'; }));
    EXPECT_TRUE(dumpBody(node).empty());
}

TEST(PipelineNode, ChangeCountAndGain)
{
    PipelineNodeLutGain node(24, 23, NodeCategoryLutGain, "tolmTelu4HwGain", "telu_gain");
    // Two increments give a change count of 2; setGain puts its first argument in used and its
    // second in gain, and neither appears in the dump.
    node.incrementChangeCount();
    node.incrementChangeCount();
    EXPECT_EQ(node.changeCount, 2);
    node.setGain(1, 4096);
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.gain, 4096);
    EXPECT_TRUE(dumpBody(node).empty());
}

TEST(PipelineNode, ThreeDLutStartsWith33MeshPointsAndScale65535)
{
    // These defaults show up in the 3D LUT dump bytes checked in the table below.
    const PipelineNode3DLut node(10, 9, NodeCategory3dLut, "n", "a");
    EXPECT_EQ(node.meshPoints, 33);
    EXPECT_EQ(node.scale, 65535);
    EXPECT_EQ(node.lutOrder, 0);
    EXPECT_EQ(node.flag, 0);
}

TEST(PipelineNode, TypeNamesAndDumpBodies)
{
    // Each row builds its node through a factory so the table can hold every concrete type behind
    // one base pointer, then checks typeName and the exact dump bytes.
    const struct {
        const char* typeName;
        std::function<std::unique_ptr<PipelineNodeBase>()> make;
        Bytes body;
    } cases[] = {
        {"PipelineNodeBasic", [] { return std::make_unique<PipelineNodeBasic>(1, 0, 0x30, "n", "a"); }, {}},
        {"PipelineNodeLut",
         [] {
             // Body fields are little-endian: lutSize 4096 is written as 00 10 00 00 and scale
             // 0x01020304 as 04 03 02 01.
             auto node = std::make_unique<PipelineNodeLut>(1, 0, 0x10, "n", "a");
             node->lutSize = 4096;
             node->scale = 0x01020304;
             return node;
         },
         {0x00, 0x10, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}},
        {"PipelineNodeRgbLut",
         [] {
             // This body is 10 bytes: lutSize in four bytes, lutOrder 1 as 01 00, then scale 65535
             // as FF FF 00 00.
             auto node = std::make_unique<PipelineNodeRgbLut>(1, 0, 0x20, "n", "a");
             node->lutSize = 1024;
             node->lutOrder = 1;
             node->scale = 65535;
             return node;
         },
         {0x00, 0x04, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
        {"PipelineNodeRgbGain",
         [] {
             auto node = std::make_unique<PipelineNodeRgbGain>(1, 0, 0x21, "n", "a");
             node->scale = 8;
             return node;
         },
         {0x08, 0x00, 0x00, 0x00}},
        {"PipelineNodeGainOffset",
         [] {
             auto node = std::make_unique<PipelineNodeGainOffset>(1, 0, 0x23, "n", "a");
             node->gainScale = 12;
             // An offset scale of -1 comes out as four FF bytes after gainScale 12 as 0C 00 00 00.
             node->offsetScale = -1;
             return node;
         },
         {0x0C, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"PipelineNode3DLut",
         [] {
             // Only flag and lutModeRequested are set. The body still carries the defaults:
             // meshPoints 33 as 21 00 00 00, two zero bytes, and scale 65535 as FF FF 00 00. It
             // ends with one 01 byte for each of the two fields set.
             auto node = std::make_unique<PipelineNode3DLut>(1, 0, 0x30, "n", "a");
             node->flag = 1;
             node->lutModeRequested = 1;
             return node;
         },
         {0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x01}},
        {"PipelineNodeRgbMatrix",
         [] {
             // scaleBits, encoderRange and encoderSignal are set but not written. The body holds
             // matrixScale 4096, offsetScale 2, offset2Scale 3 and encoderMatrix 1, then the two
             // encoder offset scales still at their default of -1.
             auto node = std::make_unique<PipelineNodeRgbMatrix>(1, 0, 0x31, "n", "a");
             node->scaleBits = 12;
             node->matrixScale = 4096;
             node->offsetScale = 2;
             node->offset2Scale = 3;
             node->encoderMatrix = 1;
             node->encoderRange = 7;
             node->encoderSignal = 9;
             return node;
         },
         {0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
          0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"PipelineNodeTbcc",
         [] {
             auto node = std::make_unique<PipelineNodeTbcc>(22, 0, 0x125, "n", "a");
             node->tableScale = 1;
             node->lumaScale = 2;
             node->lumaBits = 3;
             return node;
         },
         {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
        {"PipelineNodeScalerAFA",
         [] {
             // phaseBits is set but not written; the body is coefficientBits, phaseCount and
             // tapCount as four bytes each plus flag as one byte, 13 in all.
             auto node = std::make_unique<PipelineNodeScalerAFA>(32, 30, 0x110, "n", "a");
             node->coefficientBits = 10;
             node->phaseBits = 6;
             node->phaseCount = 64;
             node->tapCount = 8;
             node->flag = 1;
             return node;
         },
         {0x0A, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01}},
        {"PipelineNodeScalerLIFA",
         [] {
             // The body has the same 13-byte shape as the AFA scaler and ends in a 00 byte;
             // fpgaInput1 does not appear in it.
             auto node = std::make_unique<PipelineNodeScalerLIFA>(39, 34, 0x110, "n", "a");
             node->coefficientBits = 9;
             node->phaseCount = 32;
             node->tapCount = 6;
             node->fpgaInput1 = 5;
             return node;
         },
         {0x09, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00}},
        {"PipelineNodeSarn1",
         [] {
             auto node = std::make_unique<PipelineNodeSarn1>(20, 0, 0x121, "n", "a");
             node->weightBits = 7;
             return node;
         },
         {0x07, 0x00, 0x00, 0x00}},
        {"PipelineNodeSarn2",
         [] {
             auto node = std::make_unique<PipelineNodeSarn2>(21, 20, 0x121, "n", "a");
             node->bitDepth = 16;
             node->presetStrength = 3;
             return node;
         },
         {0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
        {"PipelineNodeYcbcrNoiseLut",
         [] { return std::make_unique<PipelineNodeYcbcrNoiseLut>(1, 0, 0x123, "n", "a"); },
         {}},
        {"PipelineNodeYcbcrSparseNoiseLut",
         [] {
             auto node = std::make_unique<PipelineNodeYcbcrSparseNoiseLut>(27, 26, 0x122, "n", "a");
             node->scale = 128;
             return node;
         },
         {0x80, 0x00, 0x00, 0x00}},
        {"PipelineNodeTeluSparseLut",
         [] {
             auto node = std::make_unique<PipelineNodeTeluSparseLut>(23, 22, 0x124, "n", "a");
             node->width = 18;
             return node;
         },
         {0x12, 0x00, 0x00, 0x00}},
        {"PipelineNodeSparseLut",
         [] { return std::make_unique<PipelineNodeSparseLut>(48, 47, 0x127, "n", "a"); },
         {0x00, 0x00, 0x00, 0x00}},
        {"PipelineNodeWaveletKernels",
         [] {
             auto node = std::make_unique<PipelineNodeWaveletKernels>(52, 48, 0x127, "n", "a");
             node->bitsA = 14;
             node->bitsB = 12;
             return node;
         },
         {0x0E, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00}},
        {"PipelineNodeQuorcoreEncoder",
         [] { return std::make_unique<PipelineNodeQuorcoreEncoder>(1, 0, 0x127, "n", "a"); },
         {}},
        {"PipelineQuorcoreDitheringNoiseVector",
         [] { return std::make_unique<PipelineQuorcoreDitheringNoiseVector>(1, 0, 0x127, "n", "a"); },
         {}},
    };
    // Each node is reached only through the base pointer, so typeName and writeDumpBody are
    // checked without naming the concrete type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        const std::unique_ptr<PipelineNodeBase> node = c.make();
        EXPECT_STREQ(node->typeName, c.typeName);
        EXPECT_EQ(dumpBody(*node), c.body);
    }
}

TEST(PipelineNode, ScalerAfaDumpBodyIsThirteenBytes)
{
    // The AFA body length does not depend on field values: with defaults it is still three
    // four-byte fields and one flag byte.
    const PipelineNodeScalerAFA node(32, 30, NodeCategoryScaler, "n", "a");
    EXPECT_EQ(dumpBody(node).size(), 13u);
}

TEST(PipelineNode, RgbMatrixAndLifaStartWithUnsetEncoderAndFpgaInputs)
{
    // Both encoder offset scales and both FPGA inputs start at -1; that default is why the matrix
    // dump above shows FF FF FF FF for the offsets it never set.
    const PipelineNodeRgbMatrix matrix(26, 24, NodeCategoryRgbMatrix, "n", "a");
    EXPECT_EQ(matrix.encoderOffsetScale, -1);
    EXPECT_EQ(matrix.encoderOffset2Scale, -1);
    EXPECT_EQ(matrix.encoderMatrix, 0);
    const PipelineNodeScalerLIFA lifa(39, 34, NodeCategoryScaler, "n", "a");
    EXPECT_EQ(lifa.fpgaInput1, -1);
    EXPECT_EQ(lifa.fpgaInput2, -1);
}

} // namespace
} // namespace camera_image_core

/*
 * Tests the core's pipeline dump, getDumpBuffer. Most tests build a DumpTestCore, call node
 * getters or set parameters, dump into a buffer and read it back with readDump. They check the
 * header words, parameter records, display calibration blocks, ideal-noise tables, node records
 * and end marker. A getter marks its node as used, and the dump then writes one record per used
 * node: a header whose size depends on the node's class, then a body whose expected size nodeCases
 * derives from the getter's outputs. Failures return 3 for a missing buffer, 5 for an image too
 * large and 6 for a failing getter, and each leaves the caller's size untouched.
 */
#include "CapturedCicLog.h"
#include "PipelineDumpReader.h"
#include "QuorcoreTestDataset.h"
#include "TbccTestBlobs.h"
#include "TolmTestCore.h"
#include "colorSpace/cicDisplayCalibration.h"
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "encoding/cicByteView.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "quor3/cicQuor3DumpFile.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::DumpImage;
using TestSupport::readDump;

// 0x140000 is 1,310,720 bytes. That holds six 33-point cubes of 215,622 bytes (1,293,732 in all),
// but not those cubes plus the 32 KB colour-correction node.
constexpr uint64_t kBufferSize = 0x140000;
// The block is 927 bytes: a 7-byte header, 4 levels × 229 bytes ending at 923, then a 4-byte CRC.
constexpr uint64_t kCalibrationBlockSize = 927;

// The CRC-32 of the formats, bit by bit: independent of the library's table.
uint32_t referenceCrc32(const uint8_t* data, size_t length)
{
    // Standard reflected CRC-32: start from all ones, shift out each bit with polynomial
    // 0xEDB88320, then invert the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

// A colour-LUT set without display renderings of its own.
class PlainColorLuts : public Quor3ColorLuts {
public:
    explicit PlainColorLuts(Quor3ImageCore* core)
        : Quor3ColorLuts(core, 1)
    {
    }
    // Empty, so this LUT set adds no display rendering transform.
    void appendDrt(const DisplayColorSpaceBase* /*colorSpace*/, unsigned /*branch*/) override {}
};

// The camera-internal core with a colour-LUT set, as a camera installs one, and a QUORCORE dataset.
class DumpTestCore : public TestSupport::TolmTestCore {
public:
    DumpTestCore()
    {
        // The LUT set is given this core, so it works on the same object the dump reads.
        m_colorLuts = std::make_unique<PlainColorLuts>(this);
        // m_quorcore is a default-initialised member, built before this body runs, so the pointer
        // refers to a complete dataset that lives as long as the core.
        getQuorcoreHandler().setDataset(&m_quorcore);
        // Profile 1 with ratios 2 and 1 is what the dump's header bytes 52–54 must later show.
        EXPECT_EQ(setQuorcoreProfile(1, 2, 1), 0);
    }
    void dropQuorcoreDataset() { getQuorcoreHandler().setDataset(nullptr); }

private:
    static QuorcoreDatasetRecord makeDataset()
    {
        QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
        // The key {2, 1} matches the ratios selected in the constructor, so these kernels are the
        // ones the QUORCORE kernel getters use.
        DrwKernelSetRecord& kernels = dataset.ratios[{2, 1}].decompositionKernels;
        kernels.greenLowPass = {{0.25, 0.5, 0.25}, {0.5, 0.5}};
        kernels.greenHighPass = {{-0.5, 0.5}};
        kernels.redLowPass = {{0.125, 0.875}};
        kernels.redHighPass = {{0.5, 0.5}};
        kernels.blueLowPass = {{0.875, 0.125}};
        kernels.blueHighPass = {{-1.0}};
        kernels.blueHighPassFirstFilteringPosition = 5.0;
        // The reconstruction kernels are the same sets as the decomposition kernels.
        dataset.ratios[{2, 1}].reconstructionKernels = kernels;
        return dataset;
    }

    const QuorcoreDatasetRecord m_quorcore = makeDataset();
};

// The core with a dump buffer; dump() writes and reads one image.
struct DumpFixture {
    DumpTestCore core;
    // The buffer is filled with 0xA5 so the first test can see that the dump zeroes every byte
    // past the image.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferSize, 0xA5);
    // The size is in and out: getDumpBuffer sets it on success and leaves it as it was on failure.
    unsigned long size = 0;

    DumpImage dump(bool allParameters = false)
    {
        EXPECT_EQ(core.getDumpBuffer(buffer.data(), size, allParameters), 0);
        return readDump(buffer, size);
    }
    // The view is bounded by the size of the last dump, so reads past the image fail.
    ByteView view() const { return ByteView(buffer.data(), size, ByteOrder::Little, "outside the dump"); }
};

TEST(PipelineDump, FreshCoreHoldsHeaderCameraStateCalibrationsAndNoNode)
{
    DumpFixture fixture;
    const DumpImage image = fixture.dump();
    // 256 header bytes + 5 × 68 parameters = 596, where the first calibration block starts. 596 +
    // 927 = 1523 is the second block, and 1523 + 927 = 2450 is the end marker. 2450 + 4 = 2454.
    ASSERT_EQ(fixture.size, 2454u); // 256 + 5 x 68 + 2 x 927 + 4
    EXPECT_EQ(std::string(fixture.buffer.begin(), fixture.buffer.begin() + 4), "1FDQ");
    // The words are the magic "1FDQ" read little-endian, the version, the total size, the
    // parameter offset and count, and the node offset and count. Words 9 and 10 are the two
    // calibration blocks; the ideal-noise words are all zero.
    const std::array<uint32_t, 13> words = {0x51444631, 0x9000, 2454, 256, 5, 2450, 0, 0, 0, 596, 1523, 0, 0};
    EXPECT_EQ(image.words, words);
    std::vector<int32_t> ids;
    for (const auto& record : image.parameters) {
        ids.push_back(record.id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{2001, 2002, 2003, 11000, 11001}));
    EXPECT_TRUE(image.nodes.empty());
    EXPECT_EQ(image.endMarkerOffset, 2450u);
    // The selected QUORCORE profile and its ratios, then zeros.
    EXPECT_EQ(image.quorcoreProfile, 1);
    EXPECT_EQ(image.quorcoreRatioFull, 2);
    EXPECT_EQ(image.quorcoreRatioLow, 1);
    // Header bytes 55 through 255 are padding and must be zero.
    for (size_t i = 55; i < 256; ++i) {
        ASSERT_EQ(fixture.buffer[i], 0) << "header byte " << i;
    }
    for (size_t i = 2454; i < kBufferSize; ++i) {
        ASSERT_EQ(fixture.buffer[i], 0) << "the buffer is cleared past the image, byte " << i;
    }
}

TEST(PipelineDump, AllParametersWritesEveryGroupedParameterWithItsExactName)
{
    DumpFixture fixture;
    const DumpImage image = fixture.dump(true);
    // 256 + 128 × 68 = 8960, plus 2 × 927 = 10814, plus the 4-byte marker gives 10818.
    EXPECT_EQ(fixture.size, 10818u);
    ASSERT_EQ(image.parameters.size(), 128u);
    size_t next = 0;
    bool sawTrailingBlank = false;
    for (const auto& parameter : fixture.core.getParameters()) {
        // Internal parameters are left out of the dump, and the remaining records follow the
        // core's parameter order.
        if (parameter->group == ParameterGroupInternal) {
            continue;
        }
        ASSERT_LT(next, image.parameters.size());
        const auto& record = image.parameters[next++];
        EXPECT_EQ(record.id, parameter->id);
        std::array<uint8_t, 60> field{};
        // The expected field is the name padded with zero bytes to 60, so any trimming or extra
        // byte shows.
        std::memcpy(field.data(), parameter->name, std::strlen(parameter->name));
        EXPECT_EQ(record.name, field) << parameter->id;
        EXPECT_EQ(record.value, static_cast<float>(parameter->value)) << parameter->id;
        // One name ends in a blank. Finding it proves that the blank is written as it stands.
        sawTrailingBlank = sawTrailingBlank || std::string(parameter->name) == "tolmSarn2WeightSpatialNeighbors ";
    }
    EXPECT_TRUE(sawTrailingBlank);
}

TEST(PipelineDump, CalibrationBlockIsTheCoresOwnBlobFormatWithItsCrc)
{
    DumpFixture fixture;
    const DumpImage image = fixture.dump();
    // Word 9 holds the offset of the first calibration block.
    const ByteView block = fixture.view().sub(image.words[9], kCalibrationBlockSize);
    // The header holds the block's own size as u16, two further u16 fields, and at byte 6 the
    // value 4, matching the four level records read below.
    EXPECT_EQ(block.u16(0), 927u);
    EXPECT_EQ(block.u16(2), 10u);
    EXPECT_EQ(block.u16(4), 7u);
    EXPECT_EQ(block.u8(6), 4u);
    // The CRC covers bytes 0–922 and is stored in the last four bytes.
    EXPECT_EQ(block.u32(923), referenceCrc32(block.bytes(0, 923), 923));

    const auto& expected = dynamic_cast<const DisplayCalibrationV3&>(*getFactoryDisplayCalibration(7));
    for (uint64_t level = 0; level < 4; ++level) {
        // Each level is 229 bytes. A luminance word and 9 float matrix entries take 40 bytes, then
        // 21 points of 9 bytes each follow: a u16 input and a u8 output for each of red, green and
        // blue.
        const ByteView bytes = block.sub(7 + level * 229, 229);
        const DisplayCalibrationLevel& source = expected.levels[level];
        EXPECT_EQ(static_cast<int32_t>(bytes.u32(0)), source.luminance);
        for (uint64_t k = 0; k < 9; ++k) {
            EXPECT_EQ(bytes.f32(4 + 4 * k), static_cast<float>(source.matrix[k]));
        }
        // Point 20, the last one, starts at 40 + 20 × 9 = 220.
        const ByteView last = bytes.sub(40 + 20 * 9, 9);
        EXPECT_EQ(last.u16(0), source.redInput[20]);
        EXPECT_EQ(last.u8(2), source.redOutput[20]);
        EXPECT_EQ(last.u16(3), source.greenInput[20]);
        EXPECT_EQ(last.u8(5), source.greenOutput[20]);
        EXPECT_EQ(last.u16(6), source.blueInput[20]);
        EXPECT_EQ(last.u8(8), source.blueOutput[20]);
    }

    // The block is accepted back by the core and gives the calibration again.
    TestSupport::TolmTestCore other;
    // A second core accepts the dumped bytes as a calibration, so the dump uses the same format
    // the core reads.
    ASSERT_EQ(
        other.setDisplayCalibration(block.bytes(0, kCalibrationBlockSize), kCalibrationBlockSize, MonitorBranchEvfB),
        0);
    const auto* readBack = dynamic_cast<const DisplayCalibrationV3*>(other.getDisplayCalibration(MonitorBranchEvfB));
    ASSERT_NE(readBack, nullptr);
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(readBack->levels[level].luminance, expected.levels[level].luminance);
        for (int k = 0; k < 9; ++k) {
            EXPECT_FLOAT_EQ(static_cast<float>(readBack->levels[level].matrix[k]),
                            static_cast<float>(expected.levels[level].matrix[k]));
        }
        for (int p = 0; p < DisplayCalibrationLevel::kPointCapacity; ++p) {
            EXPECT_EQ(readBack->levels[level].greenInput[p], expected.levels[level].greenInput[p]);
            EXPECT_EQ(readBack->levels[level].blueOutput[p], expected.levels[level].blueOutput[p]);
        }
    }
}

TEST(PipelineDump, IdealNoiseTablesFollowTheTextureAndVanishWithItsSets)
{
    DumpFixture fixture;
    const double renoiser[6] = {0.5, 1.5, 2.5, 3.25, 4.0, -1.0};
    const double afa[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9.125};
    ASSERT_EQ(fixture.core.setIdealNoiseLutRenoiserParams(renoiser, 2), 0);
    ASSERT_EQ(fixture.core.setIdealNoiseLutAfaParams(afa, 3), 0);
    DumpImage image = fixture.dump();
    // parameters to 596, renoiser table (2 x 12), EVF A, EVF B, AFA table (3 x 12), node section.
    const std::array<uint32_t, 13> words = {0x51444631, 0x9000, 2514, 256, 5, 2510, 0, 596, 2, 620, 1547, 2474, 3};
    EXPECT_EQ(image.words, words);
    for (uint64_t i = 0; i < 6; ++i) {
        // The renoiser values are stored as floats, six values for two sets of three.
        EXPECT_EQ(fixture.view().f32(596 + 4 * i), static_cast<float>(renoiser[i]));
    }
    for (uint64_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fixture.view().f32(2474 + 4 * i), static_cast<float>(afa[i]));
    }

    // A later dump of a texture without sets must not keep the words of the earlier one.
    ASSERT_EQ(fixture.core.setIdealNoiseLutRenoiserParams(nullptr, 0), 0);
    ASSERT_EQ(fixture.core.setIdealNoiseLutAfaParams(nullptr, 0), 0);
    image = fixture.dump();
    EXPECT_EQ(fixture.size, 2454u);
    EXPECT_EQ(image.words[7], 0u);
    EXPECT_EQ(image.words[8], 0u);
    EXPECT_EQ(image.words[11], 0u);
    EXPECT_EQ(image.words[12], 0u);
}

TEST(PipelineDump, MissingBufferIsRefusedAndTheSizeLeftAlone)
{
    DumpFixture fixture;
    unsigned long size = 12345;
    // A null buffer is refused with 3 before the size is touched.
    EXPECT_EQ(fixture.core.getDumpBuffer(nullptr, size, false), 3);
    EXPECT_EQ(size, 12345u);
}

TEST(PipelineDump, EncoderMatrixNodeCarriesTheEncoderRequestAndMatrix)
{
    DumpFixture fixture;
    Int32Mat3x3 matrix{};
    Int32Vec3 inputOffset{};
    Int32Vec3 outputOffset{};
    ASSERT_EQ(fixture.core.getMatrix4VideoEncoder(0x400001A, matrix, 16384, inputOffset, 10, outputOffset, 10,
                                                  EncoderRangeLegal, EncoderSignalColorSpace, false),
              0);
    const DumpImage image = fixture.dump();
    ASSERT_EQ(image.nodes.size(), 1u);
    const auto& node = image.nodes.front();
    EXPECT_EQ(node.id, 0x400001A);
    EXPECT_EQ(node.name, "tolmSdi1Rgb2YcbcrMatrix");
    EXPECT_EQ(node.category, 0x31);
    EXPECT_EQ(node.parentId, 0x4000028);
    EXPECT_EQ(node.typeName, "PipelineNodeRgbMatrix");
    EXPECT_EQ(node.shortName, "sdi1_rgb2ycbcr");
    // 6 header words (24 bytes), 9 matrix words (36 bytes) and 3 + 3 offset words (24 bytes) give
    // 84.
    ASSERT_EQ(node.bodySize, 24u + 60u); // six header words, matrix and both offsets
    const ByteView body = fixture.view().sub(node.bodyOffset, node.bodySize);
    EXPECT_EQ(body.u32(0), 16384u);
    EXPECT_EQ(body.u32(12), 1u); // the video-encoder flag
    EXPECT_EQ(body.u32(16), 10u);
    EXPECT_EQ(body.u32(20), 10u);
    for (uint64_t k = 0; k < 9; ++k) {
        EXPECT_EQ(static_cast<int32_t>(body.u32(24 + 4 * k)), matrix[k]) << k;
    }
    for (uint64_t k = 0; k < 3; ++k) {
        EXPECT_EQ(static_cast<int32_t>(body.u32(60 + 4 * k)), inputOffset[k]);
        EXPECT_EQ(static_cast<int32_t>(body.u32(72 + 4 * k)), outputOffset[k]);
    }
}

// A buffer of exactly the dump's size followed by a guard region that AddressSanitizer watches.
struct GuardedBuffer {
    static constexpr size_t kGuardSize = 4096;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBufferSize + kGuardSize, 0x5A);

    // The guard is poisoned, so any write by the dump past kBufferSize stops the test under
    // AddressSanitizer.
    GuardedBuffer() { ASAN_POISON_MEMORY_REGION(bytes.data() + kBufferSize, kGuardSize); }
    // The guard is unpoisoned before the vector frees its memory.
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(bytes.data() + kBufferSize, kGuardSize); }
    bool guardIntact()
    {
        // The guard is unpoisoned only to read it, then poisoned again so later writes are still
        // caught.
        ASAN_UNPOISON_MEMORY_REGION(bytes.data() + kBufferSize, kGuardSize);
        const bool intact = std::all_of(bytes.begin() + kBufferSize, bytes.end(), [](uint8_t b) { return b == 0x5A; });
        ASAN_POISON_MEMORY_REGION(bytes.data() + kBufferSize, kGuardSize);
        return intact;
    }
};

TEST(PipelineDump, ImageLargerThanTheBufferFailsWithFiveAndWritesNothingBeyond)
{
    DumpTestCore core;
    // 33³ × 3 channels × 2 bytes = 215,622 bytes per cube.
    std::vector<uint16_t> cube(33 * 33 * 33 * 3);
    // The code branch | 10 marks one 3D-LUT node for each monitor branch.
    for (const unsigned branch : kMonitorBranches) {
        LutMode mode = 0;
        ASSERT_EQ(core.get3dLut(branch | 10, 33, cube.data(), mode, LutOrderInterleaved, 65535, false, false), 0)
            << std::hex << branch;
    }
    // Six cubes of 215,622 bytes fit; the colour-correction tables push the image past the buffer.
    GuardedBuffer guarded;
    unsigned long size = 0;
    // The dump still fits with the cubes alone.
    ASSERT_EQ(core.getDumpBuffer(guarded.bytes.data(), size, false), 0);
    EXPECT_GT(size, 6u * 215622u);

    int first[4096];
    int second[4096];
    int desaturation = 0;
    LumaCorrectionCoefficientsHw luma{};
    // The colour-correction node adds two 4096-entry tables of 4 bytes, which pushes the image
    // past kBufferSize.
    ASSERT_EQ(core.getTbcc(22, first, second, desaturation, luma, 12, 12, 12, false), 0);
    // 4711 is a sentinel that shows the failing call left the size alone.
    size = 4711;
    const TestSupport::CapturedCicLog log;
    EXPECT_EQ(core.getDumpBuffer(guarded.bytes.data(), size, false), 5);
    EXPECT_EQ(size, 4711u);
    EXPECT_TRUE(guarded.guardIntact());
    EXPECT_NE(std::find_if(log.lines().begin(), log.lines().end(),
                           [](const std::string& line) {
                               return line.find("The pipeline dump does not fit into its buffer") != line.npos;
                           }),
              log.lines().end());
}

// One node marked through its getter, and the header and body sizes its record must have.
// The getter's code and the body size its read-out gives.
struct NodeMark {
    // The getter's return code, 0 when the node was marked.
    int code;
    // The body size the getter's outputs imply, without the class header.
    uint64_t bodySize;
};

struct NodeCase {
    // The node code passed to the getter and expected as the record's id.
    uint32_t id;
    // The bytes the dump writes before the getter-specific body for this node's class.
    uint64_t headerSize;
    // Calls the getter on a fresh core and derives the expected body size from what it returned.
    std::function<NodeMark(DumpTestCore&)> mark;
};

// Counts 4 bytes per coefficient over all phases, plus 4 per phase entry when the phases are
// written too.
uint64_t sizeOfBank(const FilterT<int32_t>& bank, bool withPhases)
{
    uint64_t bytes = 0;
    for (const auto& phase : bank.coefficients) {
        bytes += 4 * phase.size();
    }
    return bytes + (withPhases ? 4 * bank.phases.size() : 0);
}

// Mirrors the kernel body layout read in BodiesKeepTheOrderOfTheirTables. Each of the six sets
// takes a 4-byte row count and a 4-byte trailing word, and each row takes a 4-byte length plus 4
// bytes per tap. For example, rows of 3 and 2 taps give 8 + 16 + 12 = 36.
uint64_t sizeOfKernels(const QuorcoreKernelSets<int32_t>& sets)
{
    uint64_t bytes = 0;
    for (const auto* kernel : {&sets.redLowPass, &sets.redHighPass, &sets.greenLowPass, &sets.greenHighPass,
                               &sets.blueLowPass, &sets.blueHighPass}) {
        bytes += 4 + 4;
        for (const auto& row : *kernel) {
            bytes += 4 + 4 * row.size();
        }
    }
    return bytes;
}

// One case per node code covered. Each case runs on a fresh fixture, so the dump holds exactly
// that node.
std::vector<NodeCase> nodeCases()
{
    using Core = DumpTestCore;
    return {
        {0x2, 4,
         [](Core& core) -> NodeMark {
             Int32RgbGain gain;
             const int rc = core.getRgbGain(0x2, gain, 4096, false);
             // Three gains of 4 bytes.
             return {rc, uint64_t{12}};
         }},
        {0x1000024, 24,
         [](Core& core) -> NodeMark {
             Int32Mat3x3 m{};
             Int32Vec3 in{};
             Int32Vec3 out{};
             const int rc = core.getMatrixWithOffsets(0x1000024, m, 4096, in, 1023, out, 1023, false);
             // A 3×3 matrix and two 3-vectors: 15 words, 60 bytes.
             return {rc, uint64_t{60}};
         }},
        {0x100000A, 12,
         [](Core& core) -> NodeMark {
             std::vector<uint16_t> cube(17 * 17 * 17 * 3);
             LutMode mode = 0;
             const int rc = core.get3dLut(0x100000A, 17, cube.data(), mode, LutOrderInterleaved, 4095, false, false);
             // 17³ points × 3 channels × 2 bytes = 29,478, plus 4 bytes.
             return {rc, uint64_t{17 * 17 * 17 * 6 + 4}};
         }},
        {0xB, 8,
         [](Core& core) -> NodeMark {
             int values[6];
             const int rc = core.getRgbGainOffset(0xB, values, 4096, 1024, false);
             // Six 4-byte values.
             return {rc, uint64_t{24}};
         }},
        {0x14, 4,
         [](Core& core) -> NodeMark {
             Sarn1 sarn(nullptr);
             const int rc = core.getSarn1(0x14, sarn, false);
             int32_t n = 0;
             sarn.getSparseLutSize(&n);
             // The sparse LUT size is read after the getter, since the getter fills the object;
             // each entry takes 8 bytes.
             return {rc, uint64_t{24 + 4} + 8 * static_cast<uint64_t>(n)};
         }},
        {0x15, 8,
         [](Core& core) -> NodeMark {
             Sarn2 sarn(nullptr);
             const int rc = core.getSarn2(0x15, sarn, false);
             int32_t n = 0;
             sarn.getSparseLutSize(&n);
             return {rc, uint64_t{28 + 4 + 4 + 13 * 8} + 8 * static_cast<uint64_t>(n)};
         }},
        {0x16, 12,
         [](Core& core) -> NodeMark {
             int first[4096];
             int second[4096];
             int desaturation = 0;
             LumaCorrectionCoefficientsHw luma{};
             const int rc = core.getTbcc(0x16, first, second, desaturation, luma, 12, 12, 12, false);
             // Two 4096-entry tables of 4 bytes, one desaturation word and four 4-byte luma
             // coefficients.
             return {rc, uint64_t{2 * 4096 * 4 + 4 + 16}};
         }},
        {0x17, 4,
         [](Core& core) -> NodeMark {
             std::vector<int32_t> positions(Core::kTeluSparseLutCapacity);
             std::vector<int32_t> widths(Core::kTeluSparseLutCapacity);
             int n = 0;
             const int rc = core.getTeluSparseLutNode(0x17, 12, positions.data(), widths.data(), n, false);
             // A 4-byte count and 8 bytes for each of the n entries the getter reports.
             return {rc, uint64_t{4} + 8 * static_cast<uint64_t>(n)};
         }},
        {0x18, 0,
         [](Core& core) -> NodeMark {
             int gain = 0;
             const int rc = core.getLutGainNode(0x18, gain, false);
             return {rc, uint64_t{4}};
         }},
        {0x1B, 4,
         [](Core& core) -> NodeMark {
             std::vector<int32_t> a(6 * Core::kSparseNoiseLutCapacity);
             int n[3] = {};
             const size_t c = Core::kSparseNoiseLutCapacity;
             const int rc = core.getYcbCrSparseNoiseLutNode(0x1B, 128, &a[0], &a[c], &a[2 * c], &a[3 * c], &a[4 * c],
                                                            &a[5 * c], n[0], n[1], n[2], false);
             // Three counts of 4 bytes, then 8 bytes per entry over all three channels.
             return {rc, uint64_t{12} + 8 * static_cast<uint64_t>(n[0] + n[1] + n[2])};
         }},
        {0x1E, 4,
         [](Core& core) -> NodeMark {
             std::vector<int32_t> a(6 * Core::kSparseNoiseLutCapacity);
             int n[3] = {};
             const size_t c = Core::kSparseNoiseLutCapacity;
             const int rc = core.getYcbCrSparseNoiseLutNode(0x1E, 32768, &a[0], &a[c], &a[2 * c], &a[3 * c], &a[4 * c],
                                                            &a[5 * c], n[0], n[1], n[2], false);
             return {rc, uint64_t{12} + 8 * static_cast<uint64_t>(n[0] + n[1] + n[2])};
         }},
        {0x20, 13,
         [](Core& core) -> NodeMark {
             AfaScalerBanks banks;
             const int rc = core.getAfaScalerNodes(0x20, banks, 10, 12, false);
             if (rc != 0) {
                 return {rc, 0};
             }
             // 64 words of 256 bytes, then the four banks; only the luma banks carry their phases.
             uint64_t bytes = 4 * 64 + sizeOfBank(*banks.lumaTexture, true) + sizeOfBank(*banks.lumaSmooth, true) +
                              sizeOfBank(*banks.chromaTexture, false) + sizeOfBank(*banks.chromaSmooth, false);
             for (const auto* bank : {banks.lumaTexture, banks.lumaSmooth, banks.chromaTexture, banks.chromaSmooth}) {
                 // Each bank adds a 4-byte length and one byte per sequence element, but nothing
                 // for a sequence longer than 1024.
                 bytes += 4 + (bank->sequence.size() > 1024 ? 0 : bank->sequence.size());
             }
             return {rc, bytes};
         }},
        {0x1000025, 10,
         [](Core& core) -> NodeMark {
             std::vector<uint16_t> lut(1024 * 3);
             const int rc = core.getRgbLut(0x1000025, 1024, lut.data(), LutOrderInterleaved, 4095, false);
             return {rc, uint64_t{1024 * 6}};
         }},
        {0x1000027, 13,
         [](Core& core) -> NodeMark {
             const FilterT<int32_t>* bank = nullptr;
             int phaseOffset = 0;
             int step = 0;
             int rc = core.getScalerNode(0x1000027, bank, 10, 12, false);
             if (rc == 0) {
                 rc = core.getAuraFpgaParams(0x1000027, 10, 12, phaseOffset, step, false);
             }
             if (rc != 0) {
                 return {rc, 0};
             }
             // The bank with its phases, a 4-byte length, one byte per sequence element and 16
             // more bytes.
             return {rc, sizeOfBank(*bank, true) + 4 + bank->sequence.size() + 16};
         }},
        {0x2D, 0,
         [](Core& core) -> NodeMark {
             RateControlSetting setting;
             const int rc = core.getQuorcoreEncoderSetting(0x2D, setting, false);
             // 24 bytes plus 2 bytes per weight.
             return {rc, uint64_t{24} + 2 * setting.weightCount};
         }},
        {0x30, 4,
         [](Core& core) -> NodeMark {
             int32_t base[2048];
             int32_t delta[2048];
             const int rc = core.getQuorcoreLogSparseLut(0x30, SparseLutModeDifference, base, delta, false);
             // 16388 = 2 tables × 2048 × 4 bytes + 4.
             return {rc, uint64_t{16388}};
         }},
        {0x34, 8,
         [](Core& core) -> NodeMark {
             QuorcoreKernelSets<int32_t> sets;
             const int rc = core.getQuorcoreDecompositionKernels(14, 16, sets, false);
             return {rc, sizeOfKernels(sets)};
         }},
        {0x35, 8,
         [](Core& core) -> NodeMark {
             QuorcoreKernelSets<int32_t> sets;
             const int rc = core.getQuorcoreReconstructionKernels(14, 16, sets, false);
             return {rc, sizeOfKernels(sets)};
         }},
        {0x36, 0,
         [](Core& core) -> NodeMark {
             ColorPoint<int8_t> noise[1024];
             const int rc = core.getQuorcoreDitheringNoiseVector(noise, false);
             // A 4-byte word and 1024 points of three int8 values.
             return {rc, uint64_t{4 + 3 * 1024}};
         }},
        {0x37, 8,
         [](Core& core) -> NodeMark {
             std::vector<uint16_t> lut(1024);
             const int rc = core.getLut(0x37, 1024, lut.data(), 4095, false);
             // 1024 entries of 2 bytes.
             return {rc, uint64_t{2048}};
         }},
    };
}

TEST(PipelineDump, EveryNodeCodeWritesTheHeaderOfItsClassAndTheBodyOfItsCode)
{
    for (const NodeCase& c : nodeCases()) {
        SCOPED_TRACE(testing::Message() << std::hex << "node 0x" << c.id);
        DumpFixture fixture;
        const NodeMark mark = c.mark(fixture.core);
        ASSERT_EQ(mark.code, 0);
        const DumpImage image = fixture.dump();
        ASSERT_EQ(image.nodes.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(image.nodes[0].id), c.id);
        // The recorded body size is the class header plus the getter's own body.
        EXPECT_EQ(image.nodes[0].bodySize, c.headerSize + mark.bodySize);
    }
}

TEST(PipelineDump, BodiesKeepTheOrderOfTheirTables)
{
    DumpFixture fixture;
    // Colour-correction tables column by column, then the desaturation and the luma coefficients;
    // tables whose rows and columns differ, so that a transposed copy shows.
    auto tablesets = std::make_unique<TbccBlobSetAndNdFilterMap>();
    // The table set is zeroed as raw bytes before the counts are set, so unused blobs and entries
    // are zero.
    std::memset(tablesets.get(), 0, sizeof(*tablesets));
    const std::vector<uint8_t> blob = TestSupport::makeTbccBlob({2000, 6000});
    // Every configuration maps to the one blob.
    tablesets->ndFilterCount = static_cast<uint16_t>(fixture.core.getNumberOfConfigurations()); // all on the blob
    tablesets->blobCount = 1;
    tablesets->blobs[0].size = static_cast<uint32_t>(blob.size());
    std::memcpy(tablesets->blobs[0].data, blob.data(), blob.size());
    ASSERT_EQ(fixture.core.setTbccBlobSetAndNdFilterMap(*tablesets), 0);
    int first[4096];
    int second[4096];
    int desaturation = 0;
    LumaCorrectionCoefficientsHw luma{};
    ASSERT_EQ(fixture.core.getTbcc(0x16, first, second, desaturation, luma, 65536, 1024, 12, false), 0);
    // Entries (0,5) and (5,0) differ, so a transposed copy cannot pass the checks below.
    ASSERT_NE(first[5], first[5 * 64]);
    // Wavelet kernels red, green, blue, low pass before high pass.
    QuorcoreKernelSets<int32_t> kernels;
    ASSERT_EQ(fixture.core.getQuorcoreDecompositionKernels(14, 16, kernels, false), 0);
    const DumpImage image = fixture.dump();
    ASSERT_EQ(image.nodes.size(), 2u);

    // The 12-byte class header of this node is skipped.
    const ByteView tbcc = fixture.view().sub(image.nodes[0].bodyOffset + 12, image.nodes[0].bodySize - 12);
    const auto at = [&](uint64_t index) { return static_cast<int32_t>(tbcc.u32(4 * index)); };
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {5, 0}, {63, 5}, {7, 63}}) {
        // The dump writes the tables column by column: entry (i, j) of the row-major table (i·64 +
        // j) sits at j·64 + i. For (63, 5), first[4037] is at word 383.
        EXPECT_EQ(at(static_cast<uint64_t>(j * 64 + i)), first[i * 64 + j]) << i << "," << j;
        EXPECT_EQ(at(static_cast<uint64_t>(4096 + j * 64 + i)), second[i * 64 + j]) << i << "," << j;
    }
    // The desaturation word follows the two 4096-word tables, and the four luma coefficients
    // follow it.
    EXPECT_EQ(at(8192), desaturation);
    for (uint64_t k = 0; k < 4; ++k) {
        EXPECT_EQ(at(8193 + k), luma.c[k]);
    }

    // The 8-byte class header of the kernel node is skipped.
    const ByteView body = fixture.view().sub(image.nodes[1].bodyOffset + 8, image.nodes[1].bodySize - 8);
    uint64_t offset = 0;
    for (const auto* kernel : {&kernels.redLowPass, &kernels.redHighPass, &kernels.greenLowPass, &kernels.greenHighPass,
                               &kernels.blueLowPass, &kernels.blueHighPass}) {
        ASSERT_EQ(body.u32(offset), kernel->size());
        offset += 4;
        for (const auto& row : *kernel) {
            ASSERT_EQ(body.u32(offset), row.size());
            for (size_t k = 0; k < row.size(); ++k) {
                EXPECT_EQ(static_cast<int32_t>(body.u32(offset + 4 + 4 * k)), row[k]);
            }
            offset += 4 + 4 * row.size();
        }
        // Each set ends with a 4-byte word, and the one after the blue high pass holds
        // blueHighPassPosition as a float.
        offset += 4;
    }
    EXPECT_EQ(body.f32(offset - 4), kernels.blueHighPassPosition);
    // Nothing may follow the last set's trailing word.
    EXPECT_EQ(offset, body.size());
}

TEST(PipelineDump, RandomGetterAndParameterSequencesEachGiveAWalkableImage)
{
    const std::vector<NodeCase> cases = nodeCases();
    // A fixed seed makes every run take the same sequence.
    std::mt19937 random(20261212);
    DumpFixture fixture;
    std::vector<std::shared_ptr<PipelineParameter>> writable;
    for (const auto& parameter : fixture.core.getParameters()) {
        if (!parameter->readOnly) {
            writable.push_back(parameter);
        }
    }
    for (int step = 0; step < 40; ++step) {
        // One step in three sets a writable parameter; the others call a random node getter.
        if (random() % 3 == 0) {
            const PipelineParameter& parameter = *writable[random() % writable.size()];
            // The value is drawn within at most 1000 above the parameter's minimum and never above
            // its maximum.
            const double span = std::min(parameter.max, parameter.min + 1000.0) - parameter.min;
            const double value = parameter.min + span * std::uniform_real_distribution<double>(0.0, 1.0)(random);
            fixture.core.setParam(static_cast<unsigned>(parameter.id), value);
        } else {
            cases[random() % cases.size()].mark(fixture.core);
        }
        SCOPED_TRACE(testing::Message() << "step " << step);
        const unsigned long previous = fixture.size;
        // The allParameters flag is chosen at random. A failed dump must leave the size as it was,
        // and that step is skipped.
        if (fixture.core.getDumpBuffer(fixture.buffer.data(), fixture.size, random() % 2 == 0) != 0) {
            EXPECT_EQ(fixture.size, previous);
            continue;
        }
        const DumpImage image = readDump(fixture.buffer, fixture.size);
        size_t used = 0;
        for (const auto& node : fixture.core.getNodes()) {
            used += node->used != 0 ? 1 : 0;
        }
        // The image holds one node record for each node whose used field is set.
        EXPECT_EQ(image.nodes.size(), used);
    }
}

TEST(PipelineDump, FailingGetterEndsTheDumpWithItsCodeAndTheBodysMessage)
{
    DumpFixture fixture;
    Int32RgbGain gain;
    // The getter succeeds while the QUORCORE dataset is present, which marks the node.
    ASSERT_EQ(fixture.core.getRgbGain(0x2F, gain, 4096, false), 0);
    // With the dataset gone, the dump's call for this node's body fails. The dump then stops with
    // 6 and logs the getter's message.
    fixture.core.dropQuorcoreDataset();
    const TestSupport::CapturedCicLog log;
    fixture.size = 4711;
    EXPECT_EQ(fixture.core.getDumpBuffer(fixture.buffer.data(), fixture.size, false), 6);
    EXPECT_EQ(fixture.size, 4711u);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("Error getting the RgbGain!"), std::string::npos) << log.lines().back();
}

} // namespace
} // namespace camera_image_core

// The tables and matrices of LuMaTaLuConfig: input LUTs, output LUT, TBCC tables and the
// colour matrices, read from the image core or computed from closed formulas.
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/DliLogLut.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "color/cicTbccTypes.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

namespace {

using QuorImageSdk::Result;

// These node and parameter numbers are passed to the image cores as given; kNodeTbcc also bounds
// the output LUT limit through maximumSignalValue.
constexpr unsigned kNodeColorMatrix = 3;
constexpr unsigned kNodeTelu3OutputLut = 5;
constexpr unsigned kNodeTbcc = 22;
constexpr unsigned kNodeTelu4OutputLut = 25;
constexpr unsigned kNodeInverseDli = 50;
constexpr unsigned kNodeQlutOut = 202;
constexpr unsigned kNodeTbccMatrix = 203;
constexpr unsigned kParamTbccDesaturation = 3101;

// Entry count and scale of the second-generation QLUT read from kNodeQlutOut.
constexpr int kQlutOutSize = 5120;
constexpr int kQlutOutScale = 0x3FFFF;
// QLut decoding of 12-bit codes to 16-bit linear values.
constexpr unsigned kQlutDecode16 = 3;
constexpr int kInverseDliSize = 8192;
// The last entry index, 8191, stored as the input LUT limit once the inverse DLI tables are
// staged.
constexpr unsigned kInverseDliLimit = kInverseDliSize - 1;
// Passed as the black level of the log table used for the Vemo7 input LUT.
constexpr double kLogBlackLevel = 230.0;
constexpr unsigned kTelu4OutputLutSize = 262144;
constexpr unsigned kTelu3OutputLutSize = 65536;
// The output LUT check accepts limits from this value plus one, 257, upward.
constexpr float kBlackOffset = 256.0f;
// The core's float output LUT values are multiplied by this; for example, 0.5 becomes 32767.5.
constexpr float kOutputScale = 65535.0f;
// Compared with CicManager::getGeneration to choose the second-generation core paths.
constexpr int kSecondGeneration = 1;

std::vector<size_t> dimsOf(const std::vector<float>& table)
{
    return std::vector<size_t>{table.size()};
}

// Narrows each double to float and keeps the nine values in the core's order.
colormatrix toColorMatrix(const double (&values)[9])
{
    colormatrix matrix{};
    for (int i = 0; i < 9; ++i) {
        matrix.m[i] = static_cast<float>(values[i]);
    }
    return matrix;
}

// The rows concatenated, with dims {row length, rows}; ResultCodeInvalidArgument for no rows or rows of unequal
// length.
void stageRows(LutStore<float>& store, const std::vector<std::vector<float>>& rows,
               QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    if (rows.empty()) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "No rows to store");
    }
    std::vector<float> table;
    table.reserve(rows.size() * rows.front().size());
    for (const std::vector<float>& row : rows) {
        if (row.size() != rows.front().size()) {
            throw Result(QuorImageSdk::ResultCodeInvalidArgument, "Rows of unequal length");
        }
        table.insert(table.end(), row.begin(), row.end());
    }
    // For example, three rows of four values become twelve floats staged with dims {4, 3}.
    stageTable(store, table, std::vector<size_t>{rows.front().size(), rows.size()}, hostAllocator);
}

} // namespace

// Dispatches on the input LUT name. The QLUT and inverse DLI tables are re-read when their core
// node's change count moves, while the formula tables are built once. All branches share
// m_inputLutChangeCount as their marker.
bool LuMaTaLuConfig::updateInputLuts(std::array<LutStore<float>*, 3> stores, Allocator* hostAllocator)
{
    if (m_inputLut == luMaTaLuInputLutQlutHwOut()) {
        // The second-generation core serves this table from node kNodeQlutOut; it is re-read and
        // re-staged only when that node's change count differs from the stored one.
        if (m_cicManager.getGeneration() == kSecondGeneration) {
            camera_image_core::Quor3SDKImageCore* core = m_cicManager.getQuor3SdkImageCore();
            const int count = core->getNodeChangeCount(kNodeQlutOut);
            if (count == m_inputLutChangeCount) {
                return false;
            }
            std::vector<uint32_t> values(kQlutOutSize);
            checkCoreResult(core->getLut(kNodeQlutOut, kQlutOutSize, values.data(), kQlutOutScale), "getLut");
            const std::vector<float> table(values.begin(), values.end());
            stageTable(*stores[0], table, dimsOf(table), hostAllocator);
            m_inputLutChangeCount = count;
        } else {
            if (m_inputLutChangeCount != -1) {
                return false;
            }
            const camera_image_core::QLut qlut(kQlutDecode16);
            std::vector<int32_t> values(qlut.getTableLength());
            qlut.fillTable(values);
            const std::vector<float> table(values.begin(), values.end());
            stageTable(*stores[0], table, dimsOf(table), hostAllocator);
            ++m_inputLutChangeCount;
        }
        // A zero limit is set for the QLUT tables, unlike the inverse DLI path, which sets the
        // table's last index.
        m_inputLutLimit = 0;
        return true;
    }
    if (m_inputLut == luMaTaLuInputLutInverseDliLog()) {
        return storeInverseDliLuts(stores, hostAllocator);
    }
    if (m_inputLut == luMaTaLuInputLutVemo5swOut() || m_inputLut == luMaTaLuInputLutVemo7swOut()) {
        return storeSingleInputLut(*stores[0], hostAllocator);
    }
    // Reached when m_inputLut holds none of the four names.
    const std::string message = "Invalid input LUT name '" + m_inputLut + "'.";
    throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
}

bool LuMaTaLuConfig::storeSingleInputLut(LutStore<float>& store, Allocator* hostAllocator)
{
    // Formula tables don't depend on the core, so after the first store (count 0) every call
    // returns false.
    if (m_inputLutChangeCount != -1) {
        return false;
    }
    std::vector<float> table;
    if (m_inputLut == luMaTaLuInputLutVemo5swOut()) {
        std::vector<uint16_t> values;
        makeDliLogToLinearLut(values);
        table.assign(values.begin(), values.end());
    } else {
        // The log table has 18 bits for Telu4 and 16 otherwise, which also picks the length of the
        // table filled next.
        const camera_image_core::QLutLogTable log(m_isTelu4 ? 18 : 16, kLogBlackLevel);
        // Codes 0 up to the last one: 5120 codes of an 18-bit table, 4096 of a 16-bit one.
        std::vector<int32_t> values(m_isTelu4 ? 5121 : 4097);
        log.fillInverseTable(values);
        table.assign(values.begin(), values.end());
    }
    stageTable(store, table, dimsOf(table), hostAllocator);
    ++m_inputLutChangeCount;
    m_inputLutLimit = 0;
    return true;
}

void LuMaTaLuConfig::applyWhiteBalanceOverrides()
{
    // Any other generation ignores the overrides.
    if (m_cicManager.getGeneration() != kSecondGeneration) {
        return;
    }
    camera_image_core::Quor3SDKImageCore* core = m_cicManager.getQuor3SdkImageCore();
    // The core keeps the nearest value it supports; what it reports changes nothing here.
    if (m_cctOverride) {
        core->setColorTemperature(static_cast<double>(*m_cctOverride));
    }
    if (m_tintOverride) {
        core->setTint(static_cast<double>(*m_tintOverride));
    }
}

bool LuMaTaLuConfig::storeInverseDliLuts(std::array<LutStore<float>*, 3> stores, Allocator* hostAllocator)
{
    // Only Gen3 material takes these tables, so the core is of the second generation.
    applyWhiteBalanceOverrides();
    // The shared m_inputLutChangeCount holds this node's last seen count, so an unchanged node
    // skips the query and the staging.
    camera_image_core::CameraImageCore* core = m_cicManager.getCameraImageCore();
    const int count = core->getNodeChangeCount(kNodeInverseDli);
    if (count == m_inputLutChangeCount) {
        return false;
    }
    // The planar layout puts all red entries first, then green, then blue; index 8195, for
    // example, is channel 1, entry 3, as the message below reports.
    std::vector<double> values(size_t{3} * kInverseDliSize);
    checkCoreResult(core->getRgbLut(kNodeInverseDli, kInverseDliSize, values.data(), camera_image_core::LutOrderPlanar),
                    "Failed to query inv DLI LUT.");
    // A value that is not a number would pass the clamp below and reach the frames: refused
    // before any table is staged.
    for (size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i])) {
            const std::string message = "Failed to query inv DLI LUT. The image core gave a value that is not a "
                                        "number (channel " +
                                        std::to_string(i / kInverseDliSize) + ", entry " +
                                        std::to_string(i % kInverseDliSize) + ").";
            throw Result(QuorImageSdk::ResultCodeUnknownError, message.c_str());
        }
    }
    // Each entry is clamped to [0, m_maxSignalValue]; for example, -3.0 becomes 0, and a value
    // above the limit becomes the limit.
    const auto limit = static_cast<float>(m_maxSignalValue);
    for (size_t channel = 0; channel < 3; ++channel) {
        std::vector<float> table(kInverseDliSize);
        for (size_t i = 0; i < table.size(); ++i) {
            const auto value = static_cast<float>(values[channel * kInverseDliSize + i]);
            table[i] = value < 0.0f ? 0.0f : std::min(value, limit);
        }
        stageTable(*stores[channel], table, dimsOf(table), hostAllocator);
    }
    // Limit, black offset and count change only after all three tables are staged, so a throw
    // midway leaves the count unchanged and the next call queries the core again.
    m_inputLutLimit = kInverseDliLimit;
    m_blackOffset = kBlackOffset;
    m_inputLutChangeCount = count;
    return true;
}

uint32_t LuMaTaLuConfig::checkedOutputLutLimit() const
{
    // The TBCC node's maximum signal value, derived from the configuration's maximum, is the
    // highest output LUT index the colour kernels may read.
    const uint32_t limit = maximumSignalValue(static_cast<int>(kNodeTbcc), m_maxSignalValue);
    // The colour kernels clamp every channel, black offset included, to [0, limit] before the
    // output LUT: a limit at or below the black offset turns every frame black, one past the table
    // reads beyond it. The monochrome kernel reads neither the limit nor the black offset.
    if (m_monochrome) {
        return limit;
    }
    const auto lowest = static_cast<uint32_t>(kBlackOffset) + 1;
    // For example, with Telu3 the accepted range is [257; 65535] and with Telu4 it is [257;
    // 262143]; a limit of 256 is refused.
    const uint32_t lastIndex = (m_isTelu4 ? kTelu4OutputLutSize : kTelu3OutputLutSize) - 1;
    if (limit < lowest || limit > lastIndex) {
        const std::string message =
            "maxSampleValue '" + std::to_string(m_maxSampleValue) + "' of '" +
            getMetadata()->getRequiredPropertyAs<std::string>(QuorImageSdk::Metadata::metaKeyImageProcessingModel()) +
            "' gives the output LUT limit " + std::to_string(limit) + ", outside [" + std::to_string(lowest) + "; " +
            std::to_string(lastIndex) + "].";
        throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
    return limit;
}

bool LuMaTaLuConfig::updateOutputLut(LutStore<float>& store, Allocator* hostAllocator)
{
    camera_image_core::CameraImageCore* core = m_cicManager.getCameraImageCore();
    const unsigned node = m_isTelu4 ? kNodeTelu4OutputLut : kNodeTelu3OutputLut;
    const int count = core->getNodeChangeCount(node);
    if (count == m_outputLutChangeCount) {
        return false;
    }
    // The limit is checked before anything is read or staged, so an invalid one throws on every
    // call while the stored count and table stay as they were.
    const uint32_t limit = checkedOutputLutLimit();
    std::vector<float> table(m_isTelu4 ? kTelu4OutputLutSize : kTelu3OutputLutSize);
    float minimum = -1.0f;
    float maximum = -1.0f;
    checkCoreResult(core->getLutFloat(node, static_cast<unsigned>(table.size()), table.data(), minimum, maximum),
                    "getLut");
    for (float& value : table) {
        value *= kOutputScale;
    }
    stageTable(store, table, dimsOf(table), hostAllocator);
    // Limit and change count are updated together only after staging, so a failed call is retried
    // on the next one.
    m_outputLutLimit = limit;
    m_outputLutChangeCount = count;
    return true;
}

bool LuMaTaLuConfig::updateTbcc(float& tbccDesaturation, LutStore<float>& redTable, LutStore<float>& greenTable,
                                Allocator* hostAllocator)
{
    // The overrides reach the core before the desaturation and tables are read, so these values
    // follow the current overrides.
    applyWhiteBalanceOverrides();
    camera_image_core::Quor3SDKImageCore* core = m_cicManager.getQuor3SdkImageCore();
    double desaturation = 0.0;
    checkCoreResult(core->getParam(kParamTbccDesaturation, desaturation), "getParam tbccDesaturation");
    // The desaturation is written on every call, including those that return false below.
    tbccDesaturation = static_cast<float>(desaturation);

    const int count = core->getNodeChangeCount(kNodeTbcc);
    if (count == m_tbccChangeCount) {
        return false;
    }
    std::vector<std::vector<float>> red;
    std::vector<std::vector<float>> green;
    camera_image_core::LumaCorrectionCoefficientsSw coefficients{};
    checkCoreResult(core->getTbcc(kNodeTbcc, red, green, coefficients), "getTbcc");
    // If the green rows fail, the red table stays staged but the count is not stored, so the next
    // call reads and stages both again.
    stageRows(redTable, red, hostAllocator);
    stageRows(greenTable, green, hostAllocator);
    m_tbccChangeCount = count;
    // The four luma correction coefficients are taken from the same getTbcc call as the tables, so
    // they change only when the TBCC node does.
    for (int i = 0; i < 4; ++i) {
        m_lumaCorrection.c[i] = static_cast<float>(coefficients.c[i]);
    }
    return true;
}

// Read from the first-generation core's matrix node on every call; the kernels use it when
// usesColorMatrix holds, that is, Telu3 colour frames.
colormatrix LuMaTaLuConfig::getColorMatrix() const
{
    double values[9] = {};
    checkCoreResult(m_cicManager.getQuor2SdkImageCore()->getMatrix(kNodeColorMatrix, values), "getColorMatrix");
    return toColorMatrix(values);
}

// Read from the second-generation core on every call, with no change count; it is used for
// non-Gen3 Telu4 colour frames.
colormatrix LuMaTaLuConfig::getTbccMatrix() const
{
    double values[9] = {};
    checkCoreResult(m_cicManager.getQuor3SdkImageCore()->getMatrix(kNodeTbccMatrix, values), "getTbccMatrix");
    return toColorMatrix(values);
}

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu

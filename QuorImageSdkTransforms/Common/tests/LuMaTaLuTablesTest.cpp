// The tables and matrices of the LuMaTaLu configuration: what each input LUT, the output LUT and
// the TBCC tables hold, when they are stored again, and how image-core failures are reported.
#include "HostLutStores.h"
#include "LuMaTaLuTestSupport.h"
#include "PrepDebayerTestSupport.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/tests/HostRoundingMode.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// The renderer's six stores bound to host memory, and what they hold.
class HostStores : public HostLutReader {
public:
    // Each of the six stores gets its own HostLutDevice instance, so the tables that contents()
    // reads back from one store never share a device with another store.
    HostStores()
    {
        for (LutStore<float>* store : {&red, &green, &blue, &output, &tbccRed, &tbccGreen}) {
            store->setUp(std::make_shared<HostLutDevice>());
        }
    }

    // Red, green, blue is the channel order the input-LUT update receives. In the scripted core,
    // channel 0 (red) gets (0 + 1) x (i - 100), so the table order can be checked against it.
    std::array<LutStore<float>*, 3> inputs() { return {&red, &green, &blue}; }

    // The wrappers return the config's answer, which these tests read as whether a new table was
    // stored: the first update of a configuration returns true, and a repeat with nothing changed
    // returns false.
    bool updateInputLuts(LuMaTaLuConfig& config) { return config.updateInputLuts(inputs(), allocator()); }
    bool updateOutputLut(LuMaTaLuConfig& config) { return config.updateOutputLut(output, allocator()); }
    // desaturation is handed to updateTbcc as the field itself. The tests find it at -1 before a
    // call and at zero or more after one, even when the call returns false.
    bool updateTbcc(LuMaTaLuConfig& config) { return config.updateTbcc(desaturation, tbccRed, tbccGreen, allocator()); }

    LutStore<float> red;
    LutStore<float> green;
    LutStore<float> blue;
    LutStore<float> output;
    LutStore<float> tbccRed;
    LutStore<float> tbccGreen;
    // The sentinel -1 lies outside what updateTbcc writes, so a test can reset it and see whether
    // the next call wrote it again.
    float desaturation = -1.0f;
};

// A null inputLut leaves the parameter set's own input LUT in place. The transfer curve override
// is always written.
SharedPtr<IMetaElement> parametersOf(const char* inputLut, const char* transferCurve)
{
    SharedPtr<IMetaElement> parameters = luMaTaLuParameters();
    if (inputLut) {
        parameters->setPropertyAs(luMaTaLuKeyInputLut(), inputLut);
    }
    parameters->setPropertyAs(luMaTaLuKeyTransferCurveOverride(), transferCurve);
    return parameters;
}

LuMaTaLuConfig renderingConfig(const DebayeredClip& clip, const char* inputLut, const char* transferCurve)
{
    return LuMaTaLuConfig(debayeredDescriptor(clip), parametersOf(inputLut, transferCurve), true);
}

// The first update stores the table with the listed number of entries. It leaves the input LUT
// limit at 0, unlike the inverse DLI case, where the limit is 8191. A second update stores nothing
// and leaves no pending table.
TEST(LuMaTaLuTables, FormulaInputLutsAreStoredOncePerConfiguration)
{
    struct Case {
        const char* inputLut;
        const char* transferCurve;
        size_t entries;
    };
    // The expected red-table sizes depend on both the input LUT name and the transfer curve, so
    // the same vemo7sw_out decoding is checked under Telu4 and Telu3.
    const Case cases[] = {
        {"vemo7sw_out", "Telu4", 5121},
        {"vemo7sw_out", "Telu3", 4097},
        {"vemo5sw_out", "Telu3", 4096},
        {"qlut_hw_out", "Telu3", 4096}, // the first-generation core's QLut decoding
    };
    for (const Case& c : cases) {
        LuMaTaLuConfig config = renderingConfig(DebayeredClip{}, c.inputLut, c.transferCurve);
        HostStores stores;
        EXPECT_TRUE(stores.updateInputLuts(config)) << c.inputLut << " " << c.transferCurve;
        EXPECT_EQ(stores.contents(stores.red).size(), c.entries) << c.inputLut << " " << c.transferCurve;
        EXPECT_EQ(config.getInputLutLimit(), 0u);
        EXPECT_FALSE(stores.updateInputLuts(config)) << c.inputLut << " " << c.transferCurve;
        EXPECT_FALSE(stores.red.hasPendingTable());
    }
}

// Under Telu4 the qlut_hw_out table has 5120 entries. It must start at 0 and never decrease.
TEST(LuMaTaLuTables, SecondGenerationQlutTableFollowsItsNode)
{
    LuMaTaLuConfig config = renderingConfig(DebayeredClip{}, "qlut_hw_out", "Telu4");
    HostStores stores;
    ASSERT_TRUE(stores.updateInputLuts(config));
    const std::vector<float> table = stores.contents(stores.red);
    ASSERT_EQ(table.size(), 5120u);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_FALSE(stores.updateInputLuts(config));
    // Marking node 202 changed on the core is enough to make the next update store again, and the
    // table it stores is identical to the first one.
    config.getCicManager().getCameraImageCore()->markNodeChanged(202);
    EXPECT_TRUE(stores.updateInputLuts(config));
    EXPECT_EQ(stores.contents(stores.red), table);
}

// An unknown name fails with code 7 on the second call as on the first, so a failed name is not
// recorded as stored.
TEST(LuMaTaLuTables, AnUnknownInputLutNameFailsOnEveryCall)
{
    LuMaTaLuConfig config = renderingConfig(DebayeredClip{}, "vemo9sw_out", "Telu3");
    HostStores stores;
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(thrownFailure([&] { stores.updateInputLuts(config); }),
                  (Failure{7, "Invalid input LUT name 'vemo9sw_out'."}));
    }
}

// The default clip under Telu3 and the Gen3 clip under Telu4 give tables of 65536 and 262144
// entries. Each must end above 1 and at most 65535.
TEST(LuMaTaLuTables, OutputLutIsTheCoresCurveScaledAndLimitedByTheTbccNode)
{
    struct Case {
        DebayeredClip clip;
        const char* transferCurve;
        size_t entries;
    };
    const Case cases[] = {{DebayeredClip{}, "Telu3", 65536}, {gen3DebayeredClip(), "Telu4", 262144}};
    for (const Case& c : cases) {
        LuMaTaLuConfig config = renderingConfig(c.clip, nullptr, c.transferCurve);
        HostStores stores;
        ASSERT_TRUE(stores.updateOutputLut(config)) << c.transferCurve;
        const std::vector<float> table = stores.contents(stores.output);
        ASSERT_EQ(table.size(), c.entries);
        EXPECT_GT(table.back(), 1.0f) << "scaled to 0..65535";
        EXPECT_LE(table.back(), 65535.0f);
        // The limit is asked of the same core with the config's maximum signal value. The config's
        // output LUT limit must equal what the core answers.
        unsigned limit = 0;
        ASSERT_EQ(
            config.getCicManager().getCameraImageCore()->getMaximumSignalValue(22, config.getMaxSignalValue(), limit),
            0);
        EXPECT_EQ(config.getOutputLutLimit(), limit);
        EXPECT_FALSE(stores.updateOutputLut(config));
    }
}

// One frame sets the temperature and tint, then updateTbcc is compared across three frames: a
// first store, a tint-only change, and a temperature change.
TEST(LuMaTaLuTables, TbccFollowsTheColourTemperatureAndReadsTheDesaturationEveryCall)
{
    LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), nullptr, "Telu4");
    HostStores stores;
    // Each frame passes through prepareFrameMetadata and then updateImageCoreFrame, so the core
    // sees the new white balance before the next TBCC update.
    auto frame = [&](uint32_t temperature, const char* tint) {
        const auto captured = debayeredFrame(800, temperature, tint);
        config.updateImageCoreFrame(*config.prepareFrameMetadata(captured), *captured);
    };
    frame(5600, "0");
    ASSERT_TRUE(stores.updateTbcc(config));
    // The red and green TBCC tables must be two-dimensional and have equal dims.
    const std::vector<size_t> dims = stores.tbccRed.getDims();
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(stores.tbccGreen.getDims(), dims);
    const std::vector<float> red = stores.contents(stores.tbccRed);
    const std::vector<float> green = stores.contents(stores.tbccGreen);
    const lumacorr luma = config.getLumaCorrection();
    EXPECT_GE(stores.desaturation, 0.0f);

    // Resetting the sentinel proves that the following call writes the desaturation again even
    // though it stores no table.
    stores.desaturation = -1.0f;
    frame(5600, "0.5");
    EXPECT_FALSE(stores.updateTbcc(config)) << "a tint change leaves the TBCC node";
    EXPECT_GE(stores.desaturation, 0.0f) << "read on every call";

    // A temperature change from 5600 to 3200 must store new red and green tables and change the
    // luma correction.
    frame(3200, "0.5");
    EXPECT_TRUE(stores.updateTbcc(config));
    EXPECT_NE(stores.contents(stores.tbccRed), red);
    EXPECT_NE(stores.contents(stores.tbccGreen), green);
    const lumacorr changed = config.getLumaCorrection();
    // The first four coefficients of the luma correction are compared, and at least one must
    // differ.
    EXPECT_FALSE(std::equal(luma.c, luma.c + 4, changed.c));
}

// The tables the renderer uploads, computed from the image core on the host's thread within an
// interface operation (as a push runs them), are those of round-to-nearest whatever mode the host
// rounds in.
TEST(LuMaTaLuTables, TablesOfAnInterfaceOperationAreThoseOfRoundToNearest)
{
    // All three updates run for one Gen3 configuration at 3200 K, tint 0.5, inside
    // guardInterfaceCall. The host's rounding mode is set through HostRoundingMode for as long as
    // the tables are built.
    const auto tablesIn = [](int mode) {
        const TestSupport::HostRoundingMode host(mode);
        std::vector<std::vector<float>> tables;
        EXPECT_TRUE(
            QuorImageSdk::guardInterfaceCall([&] {
                LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), nullptr, "Telu4");
                const auto captured = debayeredFrame(800, 3200, "0.5");
                config.updateImageCoreFrame(*config.prepareFrameMetadata(captured), *captured);
                HostStores stores;
                stores.updateInputLuts(config);
                stores.updateOutputLut(config);
                stores.updateTbcc(config);
                // Four tables are kept for comparison: red input, output, and both TBCC tables.
                for (LutStore<float>* store : {&stores.red, &stores.output, &stores.tbccRed, &stores.tbccGreen}) {
                    tables.push_back(stores.contents(*store));
                }
            }).isSuccess());
        return tables;
    };
    // The round-to-nearest run is the reference that every other rounding mode in
    // kOtherRoundingModes must match.
    const std::vector<std::vector<float>> nearest = tablesIn(FE_TONEAREST);
    const char* const names[] = {"input", "output", "TBCC red", "TBCC green"};
    for (const TestSupport::RoundingMode& m : TestSupport::kOtherRoundingModes) {
        const std::vector<std::vector<float>> tables = tablesIn(m.mode);
        ASSERT_EQ(tables.size(), nearest.size());
        for (size_t i = 0; i < tables.size(); ++i) {
            // Vector equality compares every float exactly, so a single entry rounded differently
            // fails the table.
            EXPECT_TRUE(tables[i] == nearest[i]) << names[i] << " table, rounding " << m.name;
        }
    }
}

TEST(LuMaTaLuTables, MatricesComeFromTheCoreOfTheirGeneration)
{
    // The colour matrix is node 3 of the first-generation core; the TBCC matrix is node 203 of the
    // third-generation core that renders non-Gen3 material in Telu4.
    const LuMaTaLuConfig telu3 = renderingConfig(DebayeredClip{}, nullptr, "Telu3");
    const LuMaTaLuConfig telu4 = renderingConfig(DebayeredClip{}, nullptr, "Telu4");
    // With the default clip, Telu3 selects generation 0 and Telu4 selects generation 1. Each
    // matrix is therefore read from the core that getQuor2SdkImageCore or getQuor3SdkImageCore
    // returns.
    ASSERT_EQ(telu3.getCicManager().getGeneration(), 0);
    ASSERT_EQ(telu4.getCicManager().getGeneration(), 1);
    double color[9] = {};
    double tbcc[9] = {};
    ASSERT_EQ(telu3.getCicManager().getQuor2SdkImageCore()->getMatrix(3, color), 0);
    ASSERT_EQ(telu4.getCicManager().getQuor3SdkImageCore()->getMatrix(203, tbcc), 0);
    const colormatrix fromColor = telu3.getColorMatrix();
    const colormatrix fromTbcc = telu4.getTbccMatrix();
    bool colorIsIdentity = true;
    bool tbccIsIdentity = true;
    bool same = true;
    for (int i = 0; i < 9; ++i) {
        // The config's float matrices must equal the core's doubles narrowed to float, element by
        // element.
        EXPECT_EQ(fromColor.m[i], static_cast<float>(color[i])) << i;
        EXPECT_EQ(fromTbcc.m[i], static_cast<float>(tbcc[i])) << i;
        // Indices 0, 4 and 8 are the diagonal of a 3x3 matrix stored row by row.
        const double identity = i % 4 == 0 ? 1.0 : 0.0;
        colorIsIdentity = colorIsIdentity && color[i] == identity;
        tbccIsIdentity = tbccIsIdentity && tbcc[i] == identity;
        same = same && color[i] == tbcc[i];
    }
    // If either matrix were the identity, or the two were equal, the element checks could pass
    // while the wrong node or core was read.
    EXPECT_FALSE(colorIsIdentity || tbccIsIdentity || same) << "matrices that tell the nodes and cores apart";
}

// The linear values through the debayer's output LUT and back through this input LUT. Every
// value lies within one step of the input LUT around its code. The prepared samples carry the
// black offset 256, so the logarithmic code's toe below its black level 230, where every value
// takes code 0, is never used.
TEST(LuMaTaLuTables, InputLutsInvertThePrepDebayerOutputLuts)
{
    struct Pair {
        const char* outputLut;
        const char* inputLut;
    };
    const Pair pairs[] = {{"qlut_hw_in", "qlut_hw_out"}, {"vemo5sw_in", "vemo5sw_out"}, {"vemo7sw_in", "vemo7sw_out"}};
    for (const Pair& pair : pairs) {
        SharedPtr<IMetaElement> prepParameters = prepDebayerParameters();
        prepParameters->setPropertyAs(prepDebayerKeyOutputLut(), pair.outputLut);
        // The PrepDebayer side builds the encoding table that the input LUT must undo.
        PrepDebayer::PrepDebayerConfig prep(bayerDescriptor(BayerClip{}), std::move(prepParameters), false);
        LutStore<short> encodeStore;
        encodeStore.setUp(std::make_shared<HostLutDevice>());
        HostStores stores;
        prep.storeOutputLut(encodeStore, stores.allocator());
        const std::vector<short> encode = stores.contents(encodeStore);

        LuMaTaLuConfig config = renderingConfig(DebayeredClip{}, pair.inputLut, "Telu3");
        ASSERT_TRUE(stores.updateInputLuts(config));
        const std::vector<float> decode = stores.contents(stores.red);

        size_t misses = 0;
        for (size_t linear = 256; linear < encode.size(); ++linear) {
            // The short entries are read through uint16_t so that codes above 32767 are not
            // negative; a stored -1 becomes code 65535.
            const size_t code = static_cast<uint16_t>(encode[linear]);
            ASSERT_LT(code, decode.size()) << pair.outputLut << " at " << linear;
            // The allowed error is the larger gap to a neighbouring entry, and at least 1. For
            // decode values 990, 1000 and 1012 around the code the step is 12, so any linear value
            // from 988 to 1012 passes. Missing neighbours at the table's ends count as 0.
            const float below = code > 0 ? decode[code] - decode[code - 1] : 0.0f;
            const float above = code + 1 < decode.size() ? decode[code + 1] - decode[code] : 0.0f;
            const float step = std::max({below, above, 1.0f});
            if (std::fabs(decode[code] - static_cast<float>(linear)) > step) {
                ++misses;
            }
        }
        EXPECT_EQ(misses, 0u) << pair.outputLut << " / " << pair.inputLut;
    }
}

// A second-generation core whose getters answer as a test chooses: a fixed inverse DLI table, and
// a failure code for one getter.
struct CoreScript {
    // The default 1000 is what getMaxSignalValue reports for a config built on this core.
    unsigned maximumSignal = 1000;
    // A nonzero failure code replaces the getter's return value. getLutFloat and getMatrix then
    // skip the real core entirely.
    int failLutFloat = 0;
    int failRgbLut = 0;
    int failMatrix = 0;
    int failMaximumSignal = 0;
    // An inverse DLI entry of the green table that is not a number; none when negative.
    int notANumberAt = -1;
};

// Its getMatrix hides the texture interface's pointer form, as the cores' do (see
// Quor3TextureCoreMatrix), which clang's -Wall would report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class ScriptedCore final : public camera_image_core::Quor3SDKImageCore {
public:
    ScriptedCore(int cameraType, std::shared_ptr<CoreScript> script)
        : Quor3SDKImageCore(cameraType)
        , m_script(std::move(script))
    {
    }
    using Quor3SDKImageCore::getMatrix;
    using Quor3SDKImageCore::getRgbLut;
    // The request's node and signal arguments are ignored: every request gets the same value. The
    // value is written even when a failure code is returned.
    int getMaximumSignalValue(int, unsigned, unsigned& out) const override
    {
        out = m_script->maximumSignal;
        return m_script->failMaximumSignal;
    }
    // Without a scripted failure the real core computes the table.
    int getLutFloat(unsigned node, unsigned size, float* out, float& minimum, float& maximum) const override
    {
        return m_script->failLutFloat ? m_script->failLutFloat
                                      : Quor3SDKImageCore::getLutFloat(node, size, out, minimum, maximum);
    }
    // Channel c, entry i: (c + 1) x (i - 100), so that entries below 100 are negative.
    int getRgbLut(unsigned, int size, double* out, camera_image_core::LutOrder) override
    {
        // The three channels are laid out one after another, channel c starting at c x size.
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < size; ++i) {
                out[channel * size + i] = (channel + 1) * (i - 100.0);
            }
        }
        // The offset of size puts the NaN in channel 1, the green table. An index of 200 gives the
        // entry that the failure message reports.
        if (m_script->notANumberAt >= 0) {
            out[size + m_script->notANumberAt] = std::nan("");
        }
        // The table is filled before the failure code is returned, so a caller that ignored the
        // code would still find plausible values.
        return m_script->failRgbLut;
    }
    int getMatrix(unsigned node, double (&matrix)[9]) override
    {
        return m_script->failMatrix ? m_script->failMatrix : Quor3SDKImageCore::getMatrix(node, matrix);
    }

private:
    std::shared_ptr<CoreScript> m_script;
};
#pragma GCC diagnostic pop

// Every core built through the override shares this fixture's script, so a test can change
// m_script after a config exists and its core answers differently.
class ScriptedCoreTest : public ::testing::Test {
protected:
    std::shared_ptr<CoreScript> m_script = std::make_shared<CoreScript>();
    CicManager::ScopedCoreOverride m_override{
        [script = m_script](int32_t, int cameraType) { return std::make_unique<ScriptedCore>(cameraType, script); }};
};

// The inverse DLI tables hold 8192 entries each, with limit 8191 and black offset 256. Each entry
// is the scripted value clamped to [0, 1000]. For example, red at i = 50 gives -50, stored as 0,
// and blue at i = 500 gives 1200, stored as 1000.
TEST_F(ScriptedCoreTest, InverseDliLutsAreClampedToTheMaximumSignalValue)
{
    LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), "inverse_dli_log", "Telu4");
    EXPECT_EQ(config.getMaxSignalValue(), 1000u);
    HostStores stores;
    ASSERT_TRUE(stores.updateInputLuts(config));
    EXPECT_EQ(config.getInputLutLimit(), 8191u);
    EXPECT_EQ(config.getBlackOffset(), 256.0f);
    LutStore<float>* channels[] = {&stores.red, &stores.green, &stores.blue};
    for (int channel = 0; channel < 3; ++channel) {
        const std::vector<float> table = stores.contents(*channels[channel]);
        ASSERT_EQ(table.size(), 8192u);
        for (size_t i = 0; i < table.size(); ++i) {
            const double value = (channel + 1) * (static_cast<double>(i) - 100.0);
            ASSERT_EQ(table[i], static_cast<float>(std::clamp(value, 0.0, 1000.0))) << channel << " " << i;
        }
    }
    EXPECT_FALSE(stores.updateInputLuts(config));
}

// The failure names channel 1, entry 200, and none of the three stores is left with a pending
// table. Clearing the NaN then lets the same config store, so the failure left no state behind.
TEST_F(ScriptedCoreTest, AnInverseDliValueThatIsNotANumberIsRefusedBeforeAnyTableIsStaged)
{
    LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), "inverse_dli_log", "Telu4");
    HostStores stores;
    m_script->notANumberAt = 200;
    EXPECT_EQ(thrownFailure([&] { stores.updateInputLuts(config); }),
              (Failure{1, "Failed to query inv DLI LUT. The image core gave a value that is not a number (channel 1, "
                          "entry 200)."}));
    EXPECT_FALSE(stores.red.hasPendingTable() || stores.green.hasPendingTable() || stores.blue.hasPendingTable());
    m_script->notANumberAt = -1;
    EXPECT_TRUE(stores.updateInputLuts(config));
}

// A limit equal to the black offset 256 or to the Gen3 table size 262144 fails construction with
// code 8. The neighbours 257 and 262143 are accepted and become the output LUT limit unchanged.
TEST_F(ScriptedCoreTest, TheOutputLutLimitLiesAboveTheBlackOffsetAndInsideTheTable)
{
    // The scripted core answers every maximum-signal request with the same value.
    for (const uint32_t limit : {256u, 262144u}) {
        m_script->maximumSignal = limit;
        EXPECT_EQ(thrownFailure([] { renderingConfig(gen3DebayeredClip(), nullptr, "Telu4"); }),
                  (Failure{8, "maxSampleValue '5118' of 'ImageProcessingGen3' gives the output LUT limit " +
                                  std::to_string(limit) + ", outside [257; 262143]."}));
    }
    for (const uint32_t limit : {257u, 262143u}) {
        m_script->maximumSignal = limit;
        LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), nullptr, "Telu4");
        HostStores stores;
        EXPECT_TRUE(stores.updateOutputLut(config));
        EXPECT_EQ(config.getOutputLutLimit(), limit);
    }
}

// A maximum-signal failure is reported at construction, and again by updateOutputLut on a config
// that was built before the failure was scripted.
TEST_F(ScriptedCoreTest, FailingGettersAreReportedWithTheirLabels)
{
    const std::string core = " Camera image core error code: 4";
    m_script->failMaximumSignal = 4;
    EXPECT_EQ(thrownFailure([] { renderingConfig(gen3DebayeredClip(), nullptr, "Telu4"); }),
              (Failure{1, "LuMaTaLuConfig: getMaximumSignalValue failed" + core}));
    m_script->failMaximumSignal = 0;

    LuMaTaLuConfig config = renderingConfig(gen3DebayeredClip(), "inverse_dli_log", "Telu4");
    HostStores stores;
    m_script->failMaximumSignal = 4;
    EXPECT_EQ(thrownFailure([&] { stores.updateOutputLut(config); }),
              (Failure{1, "LuMaTaLuConfig: getMaximumSignalValue failed" + core}));
    m_script->failMaximumSignal = 0;
    // A getLutFloat failure surfaces from the output update with the label getLut and the core's
    // code appended.
    m_script->failLutFloat = 4;
    EXPECT_EQ(thrownFailure([&] { stores.updateOutputLut(config); }), (Failure{1, "getLut" + core}));
    // failLutFloat is still set here, but the input update reads getRgbLut, so only the inverse
    // DLI failure is reported.
    m_script->failRgbLut = 4;
    EXPECT_EQ(thrownFailure([&] { stores.updateInputLuts(config); }),
              (Failure{1, "Failed to query inv DLI LUT." + core}));
    m_script->failMatrix = 4;
    EXPECT_EQ(thrownFailure([&] { config.getTbccMatrix(); }), (Failure{1, "getTbccMatrix" + core}));
    // None of the failed calls left a table pending in the output or red store.
    EXPECT_FALSE(stores.output.hasPendingTable() || stores.red.hasPendingTable());

    // A failure leaves the counters, so the next call stores.
    m_script->failLutFloat = 0;
    m_script->failRgbLut = 0;
    EXPECT_TRUE(stores.updateOutputLut(config));
    EXPECT_TRUE(stores.updateInputLuts(config));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::LuMaTaLu

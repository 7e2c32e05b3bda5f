/*
 * Exercises Quor3CameraTestCore, whose nodes, parameters and scaler sets are set up by the test
 * helper. The tests cover monochrome mode, SARN2 denoiser settings, AFA and second-stage scaler
 * banks, filterbank ids, custom filter banks and scaler recalculation. Getters that take a
 * trailing bool are called twice: with true the pipeline node record stays unused, and with false
 * its used flag and the values handed out are written into it. Failures are checked both as
 * returned error codes with a log line and, through the do_ methods and expectCicSignal, as thrown
 * CicSignal.
 */
#include "AuraTestBanks.h"
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "Quor3CameraTestCore.h"
#include "TbccTestBlobs.h"
#include "lookAndTexture/cicQuorTextureFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::CapturedCicLog;
using TestSupport::expectCicSignal;
using TestSupport::Quor3CameraTestCore;

bool logMentions(const CapturedCicLog& log, const std::string& text)
{
    // Returns true if any captured line contains text, so only part of a message needs to be
    // given.
    return std::any_of(log.lines().begin(), log.lines().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

template <typename Node>
Node& nodeOf(Quor3CameraTestCore& core, unsigned nodeId, int category)
{
    // A reference dynamic_cast throws std::bad_cast when the node with this id and category is of
    // another type, which fails the test instead of yielding null.
    return dynamic_cast<Node&>(*core.getNode(nodeId, category));
}

class Quor3CameraCore : public ::testing::Test {
protected:
    // m_log is declared before m_core, so it already exists while m_core is constructed and it
    // outlives the core.
    CapturedCicLog m_log;
    Quor3CameraTestCore m_core;
};

TEST_F(Quor3CameraCore, MonochromeModeFixesWhiteBalanceAndRefusesTbcc)
{
    ASSERT_TRUE(m_core.isInitialized());
    EXPECT_FALSE(m_core.isMonochromeMode());
    const int whiteBalanceCount = m_core.getNodeChangeCount(2);
    const int tbccCount = m_core.getNodeChangeCount(22);
    // Switching to monochrome marks nodes 2 and 22 once each.
    m_core.setMonochromeMode();
    EXPECT_TRUE(m_core.isMonochromeMode());
    EXPECT_EQ(m_core.getNodeChangeCount(2), whiteBalanceCount + 1);
    EXPECT_EQ(m_core.getNodeChangeCount(22), tbccCount + 1);

    // Each of these parameters becomes pinned: value, default, min and max all equal the same
    // number, so its range admits nothing else.
    for (const auto& [id, fixed] :
         {std::pair{2001u, 5000.0}, {2002u, 5000.0}, {2003u, 0.0}, {2004u, 1.0}, {2005u, 1.0}}) {
        const PipelineParameter& parameter = m_core.findParameter(id);
        EXPECT_TRUE(parameter.readOnly) << id;
        EXPECT_EQ(parameter.value, fixed) << id;
        EXPECT_EQ(parameter.defaultValue, fixed) << id;
        EXPECT_EQ(parameter.min, fixed) << id;
        EXPECT_EQ(parameter.max, fixed) << id;
    }
    // A read-only parameter refuses writes with IllegalCall and keeps 5000, while 3101 stays
    // writable.
    EXPECT_EQ(m_core.setParam(2001, 4000), ErrorCodeIllegalCall);
    EXPECT_EQ(m_core.value(2001), 5000.0);
    EXPECT_FALSE(m_core.findParameter(3101).readOnly);

    auto set = std::make_unique<TbccBlobSetAndNdFilterMap>();
    std::memset(set.get(), 0, sizeof(*set));
    // The all-zero set is refused because of the mode, as the log line shows, and it adds no mark
    // to node 22.
    EXPECT_EQ(m_core.setTbccBlobSetAndNdFilterMap(*set), ErrorCodeIllegalCall);
    EXPECT_TRUE(logMentions(m_log, "Camera is in monochrome mode, nut supporting loading TBCC tablesets"));
    EXPECT_EQ(m_core.getNodeChangeCount(22), tbccCount + 1);
}

TEST_F(Quor3CameraCore, DenoiserSettingsAndNodeRecord)
{
    Sarn2 out(nullptr);
    auto& node = nodeOf<PipelineNodeSarn2>(m_core, 21, 0x121);
    // With true the SARN2 values are filled but node 21's record stays unused; the preset strength
    // 3 is the same number the test core passes when it builds its Sarn2.
    ASSERT_EQ(m_core.getSarn2(21, out, true), ErrorCodeSuccess);
    EXPECT_EQ(node.used, 0);
    EXPECT_EQ(node.presetStrength, 0);
    int32_t strength = 0;
    out.getPresetStrength(strength);
    EXPECT_EQ(strength, 3);

    // With false the node records used, the weight bit depth handed out and the preset strength.
    ASSERT_EQ(m_core.getSarn2(21, out, false), ErrorCodeSuccess);
    int32_t bits = 0;
    out.getWeightBits(bits);
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.bitDepth, bits);
    EXPECT_EQ(node.presetStrength, 3);

    // Node 20 has no pipeline node in the test core, so the public call returns UnknownId and the
    // do_ path throws.
    EXPECT_EQ(m_core.getSarn2(20, out, false), ErrorCodeUnknownId);
    expectCicSignal([&] { m_core.getDenoiserNode(20, out); }, 4, "Unknown Denoiser node");

    // The preset goes into the noise-reduction parameters without change handling.
    m_core.applySarn2Preset();
    double value = 0.0;
    m_core.sarn2().getKGainRed(value);
    EXPECT_EQ(m_core.value(1202), value);
    m_core.sarn2().getGhostPercentageColorGreen(value);
    EXPECT_EQ(m_core.value(1209), value);
    m_core.sarn2().getWeightSpatialNeighbors(value);
    EXPECT_EQ(m_core.value(1205), value);
    m_core.sarn2().getWeightLastValue(value);
    EXPECT_EQ(m_core.value(1206), value);
}

TEST_F(Quor3CameraCore, AfaScalerBanksComeFromTheSetOfNodeAndChannel)
{
    struct Case {
        unsigned nodeId;
        ColorSpaceChannel channel;
    };
    // For both AFA nodes and both channels, the core must hand out the very banks that its own
    // adaptive set gives for SensorIdPirl4, the sensor id the test core sets.
    for (const Case& c : {Case{32, ColorSpaceChannelLuma}, Case{32, ColorSpaceChannelChroma},
                          Case{33, ColorSpaceChannelLuma}, Case{33, ColorSpaceChannelChroma}}) {
        const FilterT<double>* texture = nullptr;
        const FilterT<double>* smooth = nullptr;
        ASSERT_EQ(m_core.getScalerNode(c.nodeId, texture, smooth, c.channel), ErrorCodeSuccess);
        const FilterT<double>* ownTexture = nullptr;
        const FilterT<double>* ownSmooth = nullptr;
        m_core.afa(c.nodeId, c.channel).getFilters(ownTexture, ownSmooth, SensorIdPirl4);
        EXPECT_EQ(texture, ownTexture) << c.nodeId << " " << c.channel;
        EXPECT_EQ(smooth, ownSmooth) << c.nodeId << " " << c.channel;
    }

    // Sentinel pointers show that the out-of-range channel 3 succeeds but writes neither output.
    const FilterT<double> sentinel;
    const FilterT<double>* texture = &sentinel;
    const FilterT<double>* smooth = &sentinel;
    EXPECT_EQ(m_core.getScalerNode(32, texture, smooth, static_cast<ColorSpaceChannel>(3)), ErrorCodeSuccess);
    EXPECT_EQ(texture, &sentinel);
    EXPECT_EQ(smooth, &sentinel);
    // Node 34 is no AFA scaler: the public call returns UnknownId and logs, while the do_ variant
    // throws with the longer message.
    EXPECT_EQ(m_core.getScalerNode(34, texture, smooth, ColorSpaceChannelLuma), ErrorCodeUnknownId);
    EXPECT_TRUE(logMentions(m_log, "Unknown AFA scaler node"));
    expectCicSignal([&] { m_core.do_getScalerNode(34, texture, smooth, ColorSpaceChannelLuma); }, 4,
                    "Unknown AFA scaler node in do_getScalerNode");

    const FilterT<double>* preview = nullptr;
    // Any node id reaches the test core's preview overload, which always returns previewBank.
    EXPECT_EQ(m_core.getScalerNode(7, preview), ErrorCodeSuccess);
    EXPECT_EQ(preview, &m_core.previewBank);
}

TEST_F(Quor3CameraCore, AfaScalerNodesRecordTheTextureBank)
{
    AfaScalerBanks banks;
    // With true the banks are produced but node 33's record stays unused.
    ASSERT_EQ(m_core.getAfaScalerNodes(33, banks, 10, 12, true), ErrorCodeSuccess);
    auto& node = nodeOf<PipelineNodeScalerAFA>(m_core, 33, 0x110);
    EXPECT_EQ(node.used, 0);

    ASSERT_EQ(m_core.getAfaScalerNodes(33, banks, 10, 12, false), ErrorCodeSuccess);
    // All four banks come back at the requested 10 coefficient bits, and luma and chroma get
    // separate texture banks.
    for (const FilterT<int32_t>* bank :
         {banks.lumaTexture, banks.lumaSmooth, banks.chromaTexture, banks.chromaSmooth}) {
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->bits, 10u);
    }
    EXPECT_NE(banks.lumaTexture, banks.chromaTexture);
    EXPECT_EQ(node.used, 1);
    // The record keeps the requested 10 and 12 bits, flag 0, and phase and tap counts of 32 and 9.
    EXPECT_EQ(node.coefficientBits, 10);
    EXPECT_EQ(node.phaseBits, 12);
    EXPECT_EQ(node.flag, 0);
    EXPECT_EQ(node.phaseCount, 32);
    EXPECT_EQ(node.tapCount, 9);

    // The unknown node fails its lookup; a scaler node of the other kind is a bad cast.
    EXPECT_EQ(m_core.getAfaScalerNodes(34, banks, 10, 12, false), ErrorCodeUnknownId);
    EXPECT_EQ(m_core.getAfaScalerNodes(40, banks, 10, 12, false), ErrorCodeUnexpectedError);
    // The bad cast surfaces as a standard exception and is logged with the standard-library
    // prefix.
    EXPECT_TRUE(logMentions(m_log, "unexpected error from standard library: "));
}

TEST_F(Quor3CameraCore, SecondStageScalerRecordsItsBank)
{
    const FilterT<int32_t>* bank = nullptr;
    auto& node = nodeOf<PipelineNodeScalerLIFA>(m_core, 40, 0x110);
    // Node 40 reaches the test core's do_getScalerNode, which hands out secondStageBank and sets
    // the flag that the record shows below.
    ASSERT_EQ(m_core.getScalerNode(40, bank, 8, 6, true), ErrorCodeSuccess);
    EXPECT_EQ(bank, &m_core.secondStageBank);
    EXPECT_EQ(node.used, 0);
    ASSERT_EQ(m_core.getScalerNode(40, bank, 8, 6, false), ErrorCodeSuccess);
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.coefficientBits, 8);
    EXPECT_EQ(node.phaseBits, 6);
    EXPECT_EQ(node.flag, 1);
    // Two phases of three taps match secondStageBank as the test core fills it: two coefficient
    // rows of three values and the phases 0.0 and 0.5.
    EXPECT_EQ(node.phaseCount, 2);
    EXPECT_EQ(node.tapCount, 3);
    // Node 32 is an AFA scaler, so asking it for a second-stage bank ends in UnexpectedError
    // rather than UnknownId.
    EXPECT_EQ(m_core.getScalerNode(32, bank, 8, 6, false), ErrorCodeUnexpectedError);
}

TEST_F(Quor3CameraCore, ActiveFilterbankIds)
{
    std::string id;
    ASSERT_EQ(m_core.getActiveFilterbankId(32, 1, 1, id), ErrorCodeSuccess);
    EXPECT_EQ(id, "TEXTURE");
    ASSERT_EQ(m_core.getActiveFilterbankId(33, 2, 2, id), ErrorCodeSuccess);
    EXPECT_EQ(id, "SMOOTH_CHROMA");

    struct Case {
        unsigned nodeId;
        int channel;
        int effect;
        const char* message;
    };
    const char* nodeOrChannel = "Filterbank ID is not supported for the given Node Id or Color Space!";
    // Node 34, SARN2 node 21, channel 3 and channel 0 are all refused for node or colour space;
    // effect 3 on a valid node and channel is refused for the effect alone.
    for (const Case& c : {Case{34, 1, 1, nodeOrChannel}, Case{21, 2, 2, nodeOrChannel}, Case{32, 3, 1, nodeOrChannel},
                          Case{33, 0, 2, nodeOrChannel},
                          Case{32, 1, 3, "Filterbank ID is not supported for the given Filter Effect!"}}) {
        expectCicSignal(
            [&] {
                m_core.do_getActiveFilterbankId(c.nodeId, static_cast<ColorSpaceChannel>(c.channel),
                                                static_cast<FilterEffect>(c.effect));
            },
            4, c.message);
    }

    // The texture file sets the luma and chroma ids separately, and setActiveFilterbankIds applies
    // them to the sets of both nodes 32 and 33.
    txq::QuorTextureFile texture;
    texture.setFilterbankIDTextureLuma(std::string("TEXTURE"));
    texture.setFilterbankIDSmoothLuma(std::string("SECOND"));
    texture.setFilterbankIDTextureChroma(std::string("TEXTURE"));
    texture.setFilterbankIDSmoothChroma(std::string("SMOOTH_CHROMA"));
    ASSERT_EQ(m_core.setActiveFilterbankIds(texture), ErrorCodeSuccess);
    for (const unsigned nodeId : {32u, 33u}) {
        EXPECT_EQ(m_core.afa(nodeId, ColorSpaceChannelLuma).getSmoothFilterbankId(), "SECOND");
        EXPECT_EQ(m_core.afa(nodeId, ColorSpaceChannelChroma).getSmoothFilterbankId(), "SMOOTH_CHROMA");
        EXPECT_EQ(m_core.afa(nodeId, ColorSpaceChannelChroma).getTextureFilterbankId(), "TEXTURE");
    }
}

TEST_F(Quor3CameraCore, CustomFilterBankGoesToBothScalersOfTheChannel)
{
    // Two 7-tap filters at 0.3 and 0.8.
    const std::vector<double> sharpness0 = {0, 0.1, 0.2, 0.4, 0.2, 0.1, 0, 0, 0, 0.25, 0.5, 0.25, 0, 0};
    const std::vector<double> sharpness1 = {-0.1, 0.1, 0.3, 0.4, 0.3, 0.1, -0.1, 0, -0.1, 0.3, 0.6, 0.3, -0.1, 0};
    const std::vector<double> frequencies = {0.3, 0.8};

    // Channel 0 with every pointer null is accepted and still switches the core to SensorIdCustom.
    EXPECT_EQ(m_core.setCustomFilterBank(static_cast<ColorSpaceChannel>(0), 2, 2, 7, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
              ErrorCodeSuccess);
    EXPECT_EQ(m_core.sensorId(), SensorIdCustom);

    // The same bank is given as texture and smooth for luma, after which both scalers 32 and 33
    // report 7-tap filters.
    ASSERT_EQ(m_core.setCustomFilterBank(ColorSpaceChannelLuma, 2, 2, 7, sharpness0.data(), sharpness1.data(),
                                         sharpness0.data(), sharpness1.data(), frequencies.data(), frequencies.data()),
              ErrorCodeSuccess);
    for (const unsigned nodeId : {32u, 33u}) {
        const FilterT<double>* texture = nullptr;
        const FilterT<double>* smooth = nullptr;
        ASSERT_EQ(m_core.getScalerNode(nodeId, texture, smooth, ColorSpaceChannelLuma), ErrorCodeSuccess);
        EXPECT_EQ(texture->coefficients.at(0).size(), 7u) << nodeId;
        EXPECT_EQ(smooth->coefficients.at(0).size(), 7u) << nodeId;
    }

    // A negative count is refused with IllegalValue.
    EXPECT_EQ(m_core.setCustomFilterBank(ColorSpaceChannelChroma, -1, 2, 7, sharpness0.data(), sharpness1.data(),
                                         sharpness0.data(), sharpness1.data(), frequencies.data(), frequencies.data()),
              ErrorCodeIllegalValue);
}

TEST_F(Quor3CameraCore, UpdateScalerCalculatorsRestoresTheDefaults)
{
    aura_calc::AuraCalculatorAdaptiveSet& set = m_core.afa(33, ColorSpaceChannelChroma);
    set.setNumberOfTaps(13);
    set.setTextureStrength(1.0);
    // updateScalerCalculators must undo the 13 taps and the texture strength set on node 33's
    // chroma set.
    m_core.updateScalerCalculators();

    // At 3:2 the texture strength shows: a fresh set with the same ratio gives the same banks.
    const FilterbankDatabase database = TestSupport::defaultDatabase();
    aura_calc::AuraCalculatorAdaptiveSet fresh(0, ColorSpaceChannelChroma, &database);
    for (aura_calc::AuraCalculatorAdaptiveSet* each : {&set, &fresh}) {
        // Giving the core's set and the fresh one the same 3:2 ratio makes their generated banks
        // comparable.
        each->setInputScaleFactor(3);
        each->setOutputScaleFactor(2);
    }
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    ASSERT_EQ(m_core.getScalerNode(33, texture, smooth, ColorSpaceChannelChroma), ErrorCodeSuccess);
    // The coefficients are copied because the next getFilters call reuses texture and smooth for
    // the fresh set's banks.
    const std::vector<std::vector<double>> coreTexture = texture->coefficients;
    fresh.getFilters(texture, smooth, SensorIdPirl4);
    EXPECT_EQ(coreTexture, texture->coefficients);
    // Texture and smooth differ at this ratio, so a strength left at 1.0 would have shown in the
    // texture bank.
    EXPECT_NE(coreTexture, smooth->coefficients);
}

} // namespace
} // namespace camera_image_core

/*
 * Drives a Quor2SDKImageCore and compares its nodes' 3D LUT functions by sampling each on a
 * 5-point mesh. After a parameter, the target color space or a user LUT is changed, the tests
 * sample several node ids to show which change and which stay equal. A last test reads telu values
 * from small video tables at their ends.
 */
#include "ExpectCicSignal.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace camera_image_core;

namespace {

constexpr int kMesh = 5;

// Samples 5^3 mesh points with three interleaved channels each, 375 doubles that are compared
// exactly between nodes.
std::vector<double> sampleNode(Quor2SDKImageCore& core, unsigned nodeId)
{
    std::vector<double> out(3 * kMesh * kMesh * kMesh);
    core.get3dLutFunc(nodeId)->sample(kMesh, out.data(), LutOrderInterleaved);
    return out;
}

TEST(Quor2ColorLutChain, NodesComposeCdlLookAndTargetConversion)
{
    Quor2SDKImageCore core(2, 2);
    ASSERT_EQ(core.setParam(3011, 1.5), ErrorCodeSuccess); // red CDL slope: nodes 13 and 14 differ from 10 and 12
    EXPECT_EQ(sampleNode(core, 12), sampleNode(core, 10));
    EXPECT_EQ(sampleNode(core, 13), sampleNode(core, 14));
    EXPECT_NE(sampleNode(core, 14), sampleNode(core, 10));
    // Node 11 has no 3D LUT function, so asking for one signals.
    EXPECT_THROW(core.get3dLutFunc(11), CicSignal);

    // An HDR (PQ) target renders nodes 12 and 13 with the legacy look.
    const std::vector<double> rec709 = sampleNode(core, 12);
    core.setTargetColorSpace(core.getColorSpace(5));
    EXPECT_EQ(sampleNode(core, 12), sampleNode(core, 13));
    EXPECT_NE(sampleNode(core, 12), rec709);
    EXPECT_FALSE(core.isTargetSdr());
}

TEST(Quor2ColorLutChain, UserLutFollowedByLookTransformOnlyOnceALookParameterIsSet)
{
    Quor2SDKImageCore core(2, 2);
    std::vector<uint16_t> identity(3 * kMesh * kMesh * kMesh);
    // An identity LUT sampled to 16 bits with scale 65535 becomes node 10's user LUT, so nodes 10
    // and 15 start out equal.
    identityLutFunc3D.sampleToUint16(kMesh, identity.data(), LutOrderInterleaved, 65535, false);
    ASSERT_EQ(core.setUser3dLut(10, kMesh, identity.data(), LutOrderInterleaved, 65535), ErrorCodeSuccess);
    const std::vector<double> userOnly = sampleNode(core, 10);
    EXPECT_EQ(sampleNode(core, 15), userOnly);
    // After parameter 5040 is set, node 10 changes while node 15 still gives the user LUT alone.
    ASSERT_EQ(core.setParam(5040, 0.5), ErrorCodeSuccess);
    EXPECT_NE(sampleNode(core, 10), userOnly);
    EXPECT_EQ(sampleNode(core, 15), userOnly);

    ASSERT_EQ(core.resetUser3dLut(10), ErrorCodeSuccess);
    int scale = 0;
    // Starting values differ from the expected ones so each must be written by getUser3dLutInfo;
    // after the reset it reports scale 1, mesh 0 and interleaved order.
    int mesh = -1;
    LutOrder order = LutOrderPlanar;
    core.getUser3dLutInfo(scale, mesh, order);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(mesh, 0);
    EXPECT_EQ(order, LutOrderInterleaved);
}

TEST(Quor2ColorLutChain, ConvertVideoToTeluAtTheTableEnds)
{
    Quor2SDKImageCore core(2, 2);
    // Below the first entry of a high table, and above the last entry of a low one.
    const uint16_t high[3] = {60000, 62000, 64000};
    const uint16_t low[3] = {10, 20, 30};
    // telu starts at -1 so a result that is never written fails both checks.
    double telu = -1.0;
    ASSERT_EQ(core.convertVideo2Telu(0.0, 3, high, 65535, telu), ErrorCodeSuccess);
    EXPECT_NEAR(telu, 0.0, 1e-12);
    ASSERT_EQ(core.convertVideo2Telu(0.99, 3, low, 65535, telu), ErrorCodeSuccess);
    EXPECT_NEAR(telu, 1.0, 1e-12);
}

} // namespace

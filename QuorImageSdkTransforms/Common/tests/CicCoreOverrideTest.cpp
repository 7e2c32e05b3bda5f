// Cores made by a test in place of the bridge's own, and the rule that turns a failed core call
// into a Result.
#include "CicTestMetadata.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "TestClips.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;

// A third-generation core whose maximum signal value cannot be had.
class FailingSignalCore final : public camera_image_core::Quor3SDKImageCore {
public:
    using Quor3SDKImageCore::Quor3SDKImageCore;
    int getMaximumSignalValue(int, unsigned, unsigned&) const override { return 27; }
};

TEST(CicCoreOverride, TheBridgeAdoptsTheTestCoreWhileTheOverrideLives)
{
    const auto clip = readMetadataXml(gen3Clip(p4m1Mxnd()));
    std::vector<std::pair<int32_t, int>> made;
    {
        CicManager::ScopedCoreOverride override([&](int32_t generation, int cameraType) {
            made.emplace_back(generation, cameraType);
            return std::make_unique<FailingSignalCore>(cameraType);
        });
        EXPECT_THROW(CicManager::ScopedCoreOverride([](int32_t, int) { return nullptr; }), std::logic_error);

        CicManager manager;
        manager.init(*clip, false);
        EXPECT_EQ(manager.getGeneration(), 1);
        EXPECT_NE(dynamic_cast<FailingSignalCore*>(manager.getCameraImageCore()), nullptr);
        unsigned maximum = 0;
        EXPECT_EQ(thrownFailure([&] {
                      checkCoreResult(manager.getCameraImageCore()->getMaximumSignalValue(211, 4095, maximum),
                                      "DebayerConfig: getMaximumSignalValue failed");
                  }),
                  (Failure{1, "DebayerConfig: getMaximumSignalValue failed Camera image core error code: 27"}));
    }
    EXPECT_EQ(made, (std::vector<std::pair<int32_t, int>>{{1, 10}}));

    // Without the override the bridge builds its own core again.
    CicManager manager;
    manager.init(*clip, false);
    EXPECT_EQ(dynamic_cast<FailingSignalCore*>(manager.getCameraImageCore()), nullptr);
    EXPECT_EQ(thrownFailure([] { checkCoreResult(0, "step"); }), Failure{});
}

// A core call that ran short of memory is the shortage the interfaces report as one, not a fault of
// the core with its code; every other failure keeps its code.
TEST(CicCoreResult, AShortageIsThrownAsOneAndAFaultWithItsCode)
{
    EXPECT_THROW(checkCoreResult(camera_image_core::ErrorCodeOutOfMemory, "loadTexture"), std::bad_alloc);
    EXPECT_EQ(thrownFailure([] { checkCoreResult(camera_image_core::ErrorCodeUnexpectedError, "loadTexture"); }),
              (Failure{1, "loadTexture Camera image core error code: 999"}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

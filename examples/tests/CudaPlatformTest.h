// The fixture of the road tests whose cases need the SDK brought up on the CUDA platform: each case
// skips where the platform cannot develop (no device), and the SDK goes down after it.
#pragma once

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>

namespace RoadTest {

class CudaPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
        if (!QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER).isSuccess() ||
            !QuorImageSdk::getComputeDeviceManager().supportsPlatform(cuda)) {
            QuorImageSdk::uninitialize();
            GTEST_SKIP() << "the CUDA platform is not supported here (no device)";
        }
    }
    void TearDown() override { QuorImageSdk::uninitialize(); }
};

} // namespace RoadTest

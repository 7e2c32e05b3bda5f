// The stream transform instance on a CUDA queue: the intra instance's answers it forwards, the
// CUDA platform among them.
#include "QuorImageSdkTransforms/Common/StreamTransformInstance.h"
#include "TransformTestDoubles.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;

using StreamTransformInstanceTest = InstanceTest;

TEST_F(StreamTransformInstanceTest, ForwardsTheIntraAnswers)
{
    auto instance = makeStreamInstance(100);
    EXPECT_TRUE(instance->isStreaming());
    EXPECT_EQ(instance->getInterfaceId(), QuorImageSdk::Types::UUID("facca5d7-c495-4822-a90a-5be557b6c00d"));
    EXPECT_EQ(instance->getHash(), 78u);
    EXPECT_EQ(instance->getProcessingPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_EQ(instance->getOutputBufferSize(), m_probe->outputSize);
    EXPECT_EQ(instance->setInputAccessPolicy(1).getCode(), 1);
    EXPECT_EQ(instance->getDirection(), 1);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

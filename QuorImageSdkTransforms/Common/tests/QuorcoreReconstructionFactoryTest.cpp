// The QUORCORE reconstruction factory: its defaults, its output capability and the way the
// refusals of its configuration reach the caller.
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionFactory.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Types/UUID.h"
#include "QuorcoreReconstructionTestPictures.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Transform::ITransformFactory;

SharedPtr<ITransformFactory> makeFactory()
{
    // The factory is built from an empty argument and has no metadata yet.
    return SharedPtr<ITransformFactory>(new QuorcoreReconstructionFactory({}));
}

SharedPtr<IMetaElement> outputOf(ITransformFactory& factory)
{
    SharedPtr<IMetaElement> capability;
    // The check runs inside the helper; on failure the capability is returned empty.
    EXPECT_TRUE(factory.getOutputCapability(0, capability).isSuccess());
    return capability;
}

TEST(QuorcoreReconstructionFactory, ANewFactoryHasItsDefaultsAndNoOutput)
{
    auto factory = makeFactory();
    // Before any metadata is set, the factory is invalid with status 7.
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(factory->getStatus().getCode(), 7);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata");
    const IMetaElement* defaults = factory->getParameters();
    ASSERT_NE(defaults, nullptr);
    EXPECT_STREQ(defaults->getTag(), "QuorcoreReconstructionParameters");
    EXPECT_EQ(defaults->getRequiredPropertyAs<int32_t>("storedWidthAlignment"), 1);
    EXPECT_EQ(defaults->getRequiredPropertyAs<int32_t>("storedHeightAlignment"), 1);
    // The defaults are exactly the two alignments, each 1.
    EXPECT_EQ(defaults->getPropertyCount(), 2u);
}

TEST(QuorcoreReconstructionFactory, TheOutputIsThePictureOfTheOutputWindow)
{
    auto factory = makeFactory();
    const auto picture = quorcoreDescriptor({64, 32, 4, 2, 40, 20});
    // Parameters may be set before the metadata; the output is computed once both are present.
    ASSERT_TRUE(
        factory->setParameters(quorcoreParameters({{"horizontalOverscan", 4}, {"verticalOverscan", 2}})).isSuccess());
    ASSERT_TRUE(factory->setMetadata(picture).isSuccess());
    ASSERT_TRUE(factory->isValid()) << factory->getStatus();
    const auto output = outputOf(*factory);
    ASSERT_TRUE(output);
    EXPECT_STREQ(output->getTag(), "uncompressedPictureTrackDescriptor");
    // 40 + 2·4 = 48 and 20 + 2·2 = 24.
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>("storedWidth"), 48u);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>("storedHeight"), 24u);
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>("pixelFormat"), "rgb/float/interleaved");

    const IMetaElement* merged = factory->getParameters();
    EXPECT_EQ(merged->getRequiredPropertyAs<int32_t>("storedWidthAlignment"), 1) << "merged into the defaults";
    EXPECT_EQ(merged->getRequiredPropertyAs<int32_t>("horizontalOverscan"), 4);

    SharedPtr<IMetaElement> none;
    // Only index 0 exists; any other index gives code 4.
    const Result index = factory->getOutputCapability(1, none);
    EXPECT_EQ(index.getCode(), 4);
    EXPECT_STREQ(index.getMessage(), "QuorcoreReconstruction: Invalid output capability index.");

    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // A clone of the capability is accepted, while the input picture below is refused with code 5.
    ASSERT_TRUE(factory->createTransform(output->clone(nullptr).get(), transform).isSuccess());
    ASSERT_TRUE(transform);
    EXPECT_TRUE(transform->getTransformId() == QuorImageSdk::Types::UUID("446f5638-9ff4-478e-b15f-d1e6299b6530"));
    EXPECT_EQ(transform->getWeight(), 44);
    EXPECT_FALSE(transform->isStreaming());
    const Result other = factory->createTransform(picture.get(), transform);
    EXPECT_EQ(other.getCode(), 5);
    EXPECT_STREQ(other.getMessage(), "QuorcoreReconstruction: Invalid output capability selected.");
}

TEST(QuorcoreReconstructionFactory, WindowRefusalsBecomeTheStatusOtherFailuresAreReturned)
{
    auto factory = makeFactory();
    const auto good = quorcoreDescriptor();
    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    ASSERT_TRUE(factory->isValid());

    // A base image of the wrong size is returned; the status and the output stay.
    auto wrongBase = quorcoreDescriptor();
    wrongBase->setPropertyAs("baseImageStoredWidth", uint32_t{31});
    // A base-size fault is returned to the caller with code 6; the earlier valid status and output
    // are left in place.
    const Result base = factory->setMetadata(wrongBase);
    EXPECT_EQ(base.getCode(), 6);
    EXPECT_STREQ(base.getMessage(), "Stored Base Image Width must be half the Stored Image Width!");
    EXPECT_TRUE(factory->getStatus().isSuccess());
    EXPECT_TRUE(factory->isValid());

    // A window the reconstruction cannot develop makes the factory invalid with that status.
    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    auto unknownMode = quorcoreParameters();
    unknownMode->setPropertyAs("proxyMode", "tiny");
    // setParameters itself succeeds here; the window refusal becomes the status, and the factory
    // turns invalid.
    ASSERT_TRUE(factory->setParameters(unknownMode).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(factory->getStatus().getCode(), 8);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Invalid proxyMode 'tiny'.");

    // An overscan the mirror cannot fill is returned.
    const Result pad = factory->setParameters(quorcoreParameters({{"horizontalOverscan", 64}}));
    EXPECT_EQ(pad.getCode(), 7);
    // The pad refusal (code 7) is returned to the caller and does not replace the status of 8
    // already held.
    EXPECT_EQ(factory->getStatus().getCode(), 8);

    // Clearing the parameters makes the factory valid again, with the full 64-wide picture as
    // output.
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_TRUE(factory->isValid());
    EXPECT_EQ(outputOf(*factory)->getRequiredPropertyAs<uint32_t>("storedWidth"), 64u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction

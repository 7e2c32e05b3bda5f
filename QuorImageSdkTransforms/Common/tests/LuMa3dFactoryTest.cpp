// The LuMa3d configuration and factory: the descriptors and tables they take, the status while
// an element is missing, and the weight of the stages.
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dFactory.h"
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dConfig.h"

#include "LuMa3dTestParameters.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::LuMa3d {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using namespace TestSupport;

// Gives code and message as one comparable Failure, so a mismatch prints both.
Failure failureOf(const Result& result)
{
    return {result.getCode(), result.getMessage()};
}

// The two lengths a 1D table channel may have; both are filled with a constant because only the
// sizes are checked.
const std::vector<float> kLut65536(65536, 0.5f);
const std::vector<float> kLut75367(75367, 0.5f);
// The nine values of the 3 x 3 identity matrix.
const std::vector<float> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(LuMa3dConfig, ReadsTheCurveAndTheClamps)
{
    auto parameters = luMa3dParameters();
    parameters->setPropertyAs(luMa3dKeyClampMin(), 0.0f);
    parameters->setPropertyAs(luMa3dKeyClampMax(), 1.0f);
    const LuMa3dConfig telu4(luMa3dDescriptor("monochrome/float", 4, 2, "Telu4"), std::move(parameters));
    // The Telu4 and Telu3 curves give different 1D input ranges.
    EXPECT_EQ(telu4.lut1dInputRange(), 75365.25f);
    EXPECT_EQ(telu4.clampMin(), 0.0f);
    EXPECT_EQ(telu4.clampMax(), 1.0f);
    EXPECT_TRUE(telu4.isMonochrome());

    const LuMa3dConfig telu3(luMa3dDescriptor("rgb/float/interleaved", 4, 2), luMa3dParameters());
    EXPECT_EQ(telu3.lut1dInputRange(), 65535.0f);
    // Without clamp parameters both clamps sit at the largest finite float, so no value is
    // clamped.
    EXPECT_EQ(telu3.clampMin(), -3.4028235e38f);
    EXPECT_EQ(telu3.clampMax(), 3.4028235e38f);
    EXPECT_FALSE(telu3.isMonochrome());
    // Parameters without sub-elements carry no stage at all.
    EXPECT_FALSE(telu3.hasLut1d() || telu3.hasMatrix() || telu3.hasLut3d());
}

TEST(LuMa3dConfig, RefusesWhatItCannotRead)
{
    // A null parameters element is refused with code 5, apart from the descriptor faults below,
    // which all give code 6.
    EXPECT_EQ(thrownFailure([] { LuMa3dConfig(luMa3dDescriptor("rgb/float/interleaved", 4, 2), {}); }),
              (Failure{5, "LuMa3dFactory has to pass parameters to config"}));
    EXPECT_EQ(thrownFailure([] {
                  // A picture descriptor whose colour space part is null.
                  LuMa3dConfig(pictureDescriptor("rgb/float/interleaved", 4, 2, nullptr, nullptr, nullptr),
                               luMa3dParameters());
              }),
              (Failure{6, "Invalid input for LuMa3d. Picture descriptor does not contain color space."}));
    EXPECT_EQ(thrownFailure(
                  [] { LuMa3dConfig(luMa3dDescriptor("rgb/float/interleaved", 4, 2, "linear"), luMa3dParameters()); }),
              (Failure{6, "Invalid input for LuMa3d. Must be telu3 or telu4 data."}));
}

class LuMa3dFactoryTest : public testing::Test {
protected:
    Result setParameters(const SharedPtr<IMetaElement>& parameters) { return factory->setParameters(parameters); }

    // Made with an empty instance builder; nothing in these tests creates an instance.
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory{new LuMa3dFactory({})};
};

TEST_F(LuMa3dFactoryTest, IsValidOnceBothElementsAreSet)
{
    // Status 7 while either element is missing, and still 7 after only the metadata is set.
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));
    EXPECT_EQ(factory->getParameters(), nullptr);
    ASSERT_TRUE(factory->setMetadata(luMa3dDescriptor("rgb/float/interleaved", 4, 2)).isSuccess());
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));

    auto clamps = luMa3dParameters();
    clamps->setPropertyAs(luMa3dKeyClampMin(), 0.0f);
    clamps->setPropertyAs(luMa3dKeyClampMax(), 1.0f);
    ASSERT_TRUE(setParameters(clamps).isSuccess());
    EXPECT_TRUE(factory->isValid());
    // A pointer comparison: the factory keeps the given element, not a copy.
    EXPECT_EQ(factory->getParameters(), clamps.get()) << "the element is kept as given";
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    // Capability 0 is the input descriptor itself, and it is the only capability, so index 1 gives
    // code 4.
    EXPECT_EQ(capability.get(), factory->getMetadata()) << "the output is the input descriptor itself";
    EXPECT_EQ(failureOf(factory->getOutputCapability(1, capability)),
              (Failure{4, "Color: Invalid output capability index."}));

    // A null parameters element is accepted rather than refused, and it puts the factory back into
    // the missing state.
    ASSERT_TRUE(setParameters({}).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));
    SharedPtr<QuorImageSdk::IInterfaceObject> sequence;
    // Building a sequence of sub-transforms is refused with code 1.
    EXPECT_EQ(failureOf(factory->createTransformSequence(nullptr, sequence)),
              (Failure{1, "TransformFactory can't create sub transforms sequence."}));
}

TEST_F(LuMa3dFactoryTest, RefusesDescriptorsItCannotProcess)
{
    ASSERT_TRUE(setParameters(luMa3dParameters()).isSuccess());
    ASSERT_TRUE(factory->setMetadata(luMa3dDescriptor("rgb/float/interleaved", 4, 2)).isSuccess());
    // Kept so the refusals below can be shown not to replace the accepted descriptor.
    IMetaElement* accepted = factory->getMetadata();

    // A null descriptor, an unsupported pixel format and a descriptor failing the schema are each
    // refused with code 6.
    EXPECT_EQ(failureOf(factory->setMetadata({})),
              (Failure{6, "Empty input static picture descriptor has been provided."}));
    EXPECT_EQ(failureOf(factory->setMetadata(luMa3dDescriptor("bayer/grbg/ushort", 4, 2))),
              (Failure{6, "LuMa3dTransform does not support 'bayer/grbg/ushort' pixel format."}));
    auto unstarted = luMa3dDescriptor("rgb/float/interleaved", 4, 2);
    unstarted->removeProperty(Meta::metaKeyClipStartFrameNumber());
    EXPECT_EQ(factory->setMetadata(unstarted).getCode(), 6) << "the schema needs clipStartFrameNumber";
    // None of those refusals touched the accepted descriptor or the factory's validity.
    EXPECT_EQ(factory->getMetadata(), accepted);
    EXPECT_TRUE(factory->isValid());

    // A descriptor the configuration refuses with code 6 is kept, the status stays.
    EXPECT_EQ(failureOf(factory->setMetadata(luMa3dDescriptor("rgb/float/interleaved", 4, 2, "linear"))),
              (Failure{6, "Invalid input for LuMa3d. Must be telu3 or telu4 data."}));
    EXPECT_TRUE(factory->isValid());
}

TEST_F(LuMa3dFactoryTest, ChecksTheSizesOfTheTables)
{
    struct Case {
        const char* name;
        SharedPtr<IMetaElement> parameters;
        Failure failure;
    };
    std::vector<Case> cases;
    // Returns the parameters element rather than the vector entry, so the reference stays valid
    // when later push_backs move the vector.
    auto add = [&](const char* name, Failure failure) -> IMetaElement& {
        cases.push_back({name, luMa3dParameters(), std::move(failure)});
        return *cases.back().parameters;
    };
    // 17 mesh points make 17^3 = 4913 points of 3 values: 14739.
    addLut3d(add("cube of 17 with 14739 values", {}), 17, std::vector<uint16_t>(14739));
    addLut3d(add("cube of 17 with 14738 values",
                 {6, "Received 3D-LUT buffer of '14738' elements, while '14739' was expected."}),
             17, std::vector<uint16_t>(14738));
    // 2048^3 x 3 wraps to 0 in 32 bits.
    addLut3d(add("cube of 2048 points without values",
                 {6, "Received 3D-LUT buffer of '0' elements, while '25769803776' was expected."}),
             2048, {});
    // 2^22 points: 2^66 x 3 wraps to 0 in 64 bits, and an empty table would pass.
    addLut3d(add("cube of 4194304 points without values",
                 {6, "Received 3D-LUT buffer of '0' elements, while '221360928884514619392' was expected."}),
             4194304, {});
    // Even at 4294967295 points, the expected count in the message is the full product, not a
    // wrapped one.
    addLut3d(add("cube of the most points without values",
                 {6, "Received 3D-LUT buffer of '0' elements, while '237684487376772316155900592125' was expected."}),
             4294967295u, {});
    // Zero points would expect 0 x 3 = 0 values and match the empty table; only a separate check
    // refuses it.
    addLut3d(add("cube without points", {6, "Invalid parameters: 'meshPoints' must be at least 1."}), 0, {});
    // The Lut3d sub-element is added bare, so reading meshPoints itself fails.
    add("cube without mesh points", {6, "Invalid parameters: failed to query 'meshPoints' value."})
        .addSubElement(luMa3dKeyLut3d());
    // Channels may mix the two lengths: green has 75367 values while red and blue have 65536.
    addLut1d(add("1D LUTs of both sizes", {}), kLut65536, kLut75367, kLut65536);
    addLut1d(add("green 1D LUT of 65535 values",
                 {6, "Received 1D-LUT buffer 'dataG' of '65535' elements, while '65536' or '75367' was expected."}),
             kLut65536, std::vector<float>(65535), kLut65536);
    IMetaElement& noBlue =
        add("1D LUT without blue", {6, "Invalid parameters: failed to query 'dataB' value for Lut1d element."});
    // Built complete first, then dataB is removed from the first Lut1d, so only the blue lookup
    // fails.
    addLut1d(noBlue, kLut65536, kLut65536, kLut65536);
    noBlue.getSubElement(luMa3dKeyLut1d(), 0)->removeProperty(luMa3dKeyDataB());
    addMatrix(add("matrix of 8", {6, "Received matrix of '8' elements, while '9' was expected."}),
              std::vector<float>(8));
    add("matrix without data", {6, "Invalid parameters: failed to query 'data' value for Matrix element."})
        .addSubElement(luMa3dKeyMatrix());

    ASSERT_TRUE(factory->setMetadata(luMa3dDescriptor("rgb/float/interleaved", 4, 2)).isSuccess());
    for (const Case& c : cases) {
        // Plain parameters are set before each case, so a refused case must leave exactly those in
        // place.
        ASSERT_TRUE(setParameters(luMa3dParameters()).isSuccess());
        EXPECT_EQ(failureOf(setParameters(c.parameters)), c.failure) << c.name;
        // The factory holds the case's element only when the case is expected to succeed (code 0).
        EXPECT_EQ(factory->getParameters() == c.parameters.get(), c.failure.code == 0) << c.name;
        // A refused table still leaves the factory valid with the parameters it had before.
        EXPECT_TRUE(factory->isValid()) << c.name;
    }
}

TEST_F(LuMa3dFactoryTest, WeighsTheStagesTheParametersCarry)
{
    auto lut1d = luMa3dParameters();
    addLut1d(*lut1d, kLut65536, kLut65536, kLut65536);
    // Each clone is a separate element, so adding the matrix leaves lut1d as it was, and adding
    // the 3D LUT leaves lut1dMatrix as it was.
    auto lut1dMatrix = lut1d->clone(nullptr);
    addMatrix(*lut1dMatrix, kIdentity);
    auto all = lut1dMatrix->clone(nullptr);
    // Two mesh points give 2^3 points of 3 values: 24.
    addLut3d(*all, 2, std::vector<uint16_t>(24));
    auto matrixOnly = luMa3dParameters();
    addMatrix(*matrixOnly, kIdentity);

    struct Case {
        const char* format;
        SharedPtr<IMetaElement> parameters;
        int32_t weight;
    };
    // For RGB the expected weights are 10 for the 1D LUTs, 30 for the matrix and 30 for the 3D
    // LUT, summing to 40 and then 70. For monochrome, all stages weigh 10 and the matrix alone
    // weighs 0, so only the 1D LUT counts there.
    for (const Case& c : {Case{"rgb/float/interleaved", lut1d, 10}, Case{"rgb/float/interleaved", lut1dMatrix, 40},
                          Case{"rgb/float/interleaved", all, 70}, Case{"rgb/float/interleaved", matrixOnly, 30},
                          Case{"monochrome/float", all, 10}, Case{"monochrome/float", matrixOnly, 0}}) {
        ASSERT_TRUE(factory->setMetadata(luMa3dDescriptor(c.format, 4, 2)).isSuccess());
        ASSERT_TRUE(setParameters(c.parameters).isSuccess());
        ASSERT_TRUE(factory->isValid());
        // Any capability selects the output.
        auto other = luMa3dDescriptor("monochrome/float", 9, 9);
        SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
        const Result created = factory->createTransform(other.get(), transform);
        ASSERT_TRUE(created.isSuccess()) << created.getMessage();
        EXPECT_EQ(transform->getWeight(), c.weight) << c.format << " " << c.weight;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::LuMa3d

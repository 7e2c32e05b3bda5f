// The UserDeadPixel configuration and factory: the correction records of marked pixels, the
// pixels left out, the limits of a position and the factory's statuses.
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelFactory.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"

#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "UserDeadPixelTestParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::UserDeadPixel {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using namespace TestSupport;
using Positions = std::vector<std::pair<uint32_t, uint32_t>>;
using Offsets = std::vector<std::pair<int, int>>;

// Turns a returned Result into the code and message pair that thrownFailure gives for a thrown
// one, so both kinds of refusal compare with one Failure literal.
Failure failureOf(const Result& result)
{
    return {result.getCode(), result.getMessage()};
}

// Builds the configuration straight from a picture descriptor and a mask of positions; refusals
// come out as exceptions from the constructor, which the tests catch with thrownFailure.
UserDeadPixelConfig makeConfig(const DeadPixelPicture& picture, const Positions& positions)
{
    return UserDeadPixelConfig(deadPixelDescriptor(picture), deadPixelParameters(positions));
}

// Reads the first neighbourCount offsets in stored order and checks that every unused slot up to
// the eighth is zero, so stale offsets past the count fail.
Offsets neighbours(const UserDeadPixelStruct& record)
{
    Offsets offsets;
    for (int i = 0; i < record.neighbourCount; ++i) {
        offsets.emplace_back(record.dx[i], record.dy[i]);
    }
    for (int i = record.neighbourCount; i < 8; ++i) {
        EXPECT_EQ(record.dx[i], 0);
        EXPECT_EQ(record.dy[i], 0);
    }
    return offsets;
}

// A green site's eight same-colour neighbours: the diagonals at distance 1 and the orthogonal ones
// at distance 2, listed around the pixel from (0, 2) through (2, 0), (0, -2) and (-2, 0).
const Offsets kGreen = {{0, 2}, {1, 1}, {2, 0}, {1, -1}, {0, -2}, {-1, -1}, {-2, 0}, {-1, 1}};
// A non-green site's neighbours: all eight at distance 2, in the same rotation as kGreen.
const Offsets kRed = {{0, 2}, {2, 2}, {2, 0}, {2, -2}, {0, -2}, {-2, -2}, {-2, 0}, {-2, 2}};

TEST(UserDeadPixelConfig, ListsTheSameColourNeighboursInTheirOrder)
{
    // In grbg, (100, 100) has even x and even y and is green, so all eight green offsets are kept.
    const UserDeadPixelConfig green = makeConfig({"bayer/grbg/ushort"}, {{100, 100}});
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green.at(0).x, 100);
    EXPECT_EQ(green.at(0).y, 100);
    EXPECT_EQ(neighbours(green.at(0)), kGreen);

    // In rggb the same position is red, giving the distance-2 ring.
    const UserDeadPixelConfig red = makeConfig({"bayer/rggb/ushort"}, {{100, 100}});
    EXPECT_EQ(neighbours(red.at(0)), kRed);

    // At (0, 0) every offset with a negative dx or dy points outside the buffer, so three remain,
    // still in kGreen's order.
    const UserDeadPixelConfig corner = makeConfig({"bayer/grbg/ushort"}, {{0, 0}});
    EXPECT_EQ(neighbours(corner.at(0)), (Offsets{{0, 2}, {1, 1}, {2, 0}}));

    // Each of two marked red pixels loses the other.
    const UserDeadPixelConfig pair = makeConfig({"bayer/rggb/ushort"}, {{100, 100}, {102, 100}});
    ASSERT_EQ(pair.size(), 2u);
    Offsets withoutRight = kRed;
    // Index 2 is (2, 0), which from (100, 100) lands on the other marked pixel at (102, 100).
    withoutRight.erase(withoutRight.begin() + 2);
    Offsets withoutLeft = kRed;
    // Index 6 is (-2, 0), which from (102, 100) lands on (100, 100).
    withoutLeft.erase(withoutLeft.begin() + 6);
    EXPECT_EQ(neighbours(pair.at(0)), withoutRight);
    EXPECT_EQ(neighbours(pair.at(1)), withoutLeft);
    EXPECT_EQ(thrownFailure([&] { pair.at(2); }), (Failure{5, "Index exceeds limit"}));
}

TEST(UserDeadPixelConfig, RecordsAreFortyLittleEndianBytes)
{
    // In bggr both coordinates of (0x0102, 0x0304) are even, a blue site, so its offsets are those
    // of kRed.
    const UserDeadPixelConfig red = makeConfig({"bayer/bggr/ushort", 1000, 1000, 0, 0, 1000, 1000}, {{0x0102, 0x0304}});
    uint8_t bytes[40];
    std::memcpy(bytes, &red.at(0), sizeof(bytes));
    // Little-endian throughout: two bytes each for x and y, the count of 8 and reserved bytes,
    // then eight 16-bit dx and eight 16-bit dy values, where -2 is FE FF; 4 + 4 + 16 + 16 = 40
    // bytes.
    const std::vector<uint8_t> expected = {
        0x02, 0x01, 0x04, 0x03, 8, 0, 0,    0, // x, y, count, reserved
        0,    0,    2,    0,    2, 0, 2,    0,    0,    0,    0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, // dx
        2,    0,    2,    0,    0, 0, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0,    0,    2,    0,    // dy
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 40), expected);
}

TEST(UserDeadPixelConfig, OnlyPixelsInsideTheDisplayAreCorrected)
{
    // Display 100 x 50 at (20, 10); stored positions lie 5 columns right and 3 rows down.
    DeadPixelPicture picture{"bayer/gbrg/ushort", 200, 100, 20, 10, 100, 50, 5, 3};
    // Each position is shifted by (5, 3) and kept only if it lands in x 20..119 and y 10..59: (15,
    // 7) becomes (20, 10), the first corner; (14, 7) and (15, 6) fall one short; (114, 56) becomes
    // (119, 59), the last corner; the two after it fall one over; (60, 30) becomes (65, 33).
    const UserDeadPixelConfig config =
        makeConfig(picture, {{15, 7}, {14, 7}, {15, 6}, {114, 56}, {115, 56}, {114, 57}, {60, 30}});
    // Kept records stay in mask order and hold the shifted position.
    ASSERT_EQ(config.size(), 3u);
    EXPECT_EQ((std::pair<int, int>{config.at(0).x, config.at(0).y}), (std::pair<int, int>{20, 10}));
    EXPECT_EQ((std::pair<int, int>{config.at(1).x, config.at(1).y}), (std::pair<int, int>{119, 59}));
    EXPECT_EQ((std::pair<int, int>{config.at(2).x, config.at(2).y}), (std::pair<int, int>{65, 33}));

    // (0, 0) becomes (5, 3) and (200, 3) becomes (205, 6), both outside the display, so no record
    // is made.
    EXPECT_EQ(makeConfig(picture, {{0, 0}, {200, 3}}).size(), 0u);

    // Positions are added in 64 bits: neither a negative nor a wrapped one reaches the buffer.
    DeadPixelPicture shifted{"monochrome/ushort", 16, 16, -4, 0, 20, 16, -1, 1};
    // (0, 0) shifted by (-1, 1) is (-1, 1), inside a display that starts at x -4 but left of the
    // buffer.
    EXPECT_EQ(makeConfig(shifted, {{0, 0}}).size(), 0u);
    DeadPixelPicture wrapping{"monochrome/ushort", 16, 16, 0, 0, 16, 16, 1, 0};
    // 0xFFFFFFFF + 1 is 2^32 in 64 bits rather than 0, so it stays outside the 16-wide display.
    EXPECT_EQ(makeConfig(wrapping, {{0xFFFFFFFFu, 0}}).size(), 0u);
    // A display rectangle beyond the buffer does not let a pixel outside it be written.
    DeadPixelPicture overhanging{"monochrome/ushort", 16, 16, 0, 0, 32, 16, 0, 0};
    // x 20 lies inside the 32-wide display but past the 16-wide buffer, so the buffer bounds are
    // checked as well.
    EXPECT_EQ(makeConfig(overhanging, {{20, 4}}).size(), 0u);
}

TEST(UserDeadPixelConfig, RefusesWhatItCannotCorrect)
{
    // Buffer and display are 70000 wide, so these coordinates pass the display test and reach the
    // coordinate limit.
    DeadPixelPicture wide{"bayer/grbg/ushort", 70000, 70000, 0, 0, 70000, 70000, 0, 0};
    // 65534 is the largest coordinate shown to be accepted.
    EXPECT_EQ(makeConfig(wide, {{65534, 65534}}).at(0).x, 65534);
    EXPECT_EQ(thrownFailure([&] {
                  makeConfig(wide, {{65535, 4}});
              }),
              (Failure{7, "Invalid Value for XOffset: exceeds maximum value of uint16_t"}));
    // The y limit is refused with the same code 7 and its own message.
    EXPECT_EQ(thrownFailure([&] {
                  makeConfig(wide, {{4, 65535}});
              }),
              (Failure{7, "Invalid value fo YOffset: exceeds maximum value of uint16_t"}));

    EXPECT_EQ(thrownFailure([] {
                  // A 1 x 1 buffer leaves the lone pixel no neighbour inside it at all.
                  makeConfig({"bayer/grbg/ushort", 1, 1, 0, 0, 1, 1}, {{0, 0}});
              }),
              (Failure{8, "Cannot correct pixel (0, 0) as it doesn't have any valid neighbour pixel."}));
    EXPECT_EQ(thrownFailure([] {
                  // This format is refused here, while the monochrome format used above is
                  // accepted.
                  makeConfig({"rgb/float/interleaved"}, {{0, 0}});
              }),
              (Failure{7, "Unexpected pixel format: rgb/float/interleaved."}));
    EXPECT_EQ(thrownFailure([] {
                  // A parameter element with the right tag but no pixel mask, and a null element
                  // below, give the same code 8 refusal.
                  UserDeadPixelConfig(deadPixelDescriptor({}), Meta::createMetaElement(userDeadPixelParametersTag()));
              }),
              (Failure{8, "Missing UserPixelMask in UserDeadPixelConfig"}));
    EXPECT_EQ(thrownFailure([] { UserDeadPixelConfig(deadPixelDescriptor({}), {}); }),
              (Failure{8, "Missing UserPixelMask in UserDeadPixelConfig"}));

    auto unknown = deadPixelParameters({{1, 1}});
    // Adds a sub element the schema does not describe under the mask; only the code, 1, is pinned.
    unknown->getSubElement(userDeadPixelKeyUserPixelMask(), 0)->addSubElement("pixelRectangle");
    EXPECT_EQ(thrownFailure([&] { UserDeadPixelConfig(deadPixelDescriptor({}), std::move(unknown)); }).code, 1)
        << "a name the schema does not describe";
    auto noY = deadPixelParameters({{1, 1}});
    // Removes yPos from the first pixelCoordinate, so reading its position fails with code 1.
    noY->getSubElement(userDeadPixelKeyUserPixelMask(), 0)->getSubElement(size_t{0})->removeProperty(metaKeyYPos());
    EXPECT_EQ(thrownFailure([&] { UserDeadPixelConfig(deadPixelDescriptor({}), std::move(noY)); }),
              (Failure{1, "Element 'pixelCoordinate' doesn't have 'yPos' property value set."}));
}

class UserDeadPixelFactoryTest : public testing::Test {
protected:
    // Each test starts from a new factory with neither element set.
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory{new UserDeadPixelFactory({})};
};

TEST_F(UserDeadPixelFactoryTest, IsValidOnceBothElementsAreSet)
{
    // Until both parameters and metadata are set the status is code 7, whichever one is missing.
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));
    EXPECT_EQ(factory->getParameters(), nullptr);
    const auto parameters = deadPixelParameters({{10, 10}});
    ASSERT_TRUE(factory->setParameters(parameters).isSuccess());
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));
    ASSERT_TRUE(factory->setMetadata(deadPixelDescriptor({})).isSuccess());
    EXPECT_TRUE(factory->isValid());
    // The factory hands back the very element it was given.
    EXPECT_EQ(factory->getParameters(), parameters.get());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    // Output 0 is the accepted metadata element itself; index 1 is out of range with code 4.
    EXPECT_EQ(capability.get(), factory->getMetadata());
    EXPECT_EQ(failureOf(factory->getOutputCapability(1, capability)),
              (Failure{4, "UDP: Invalid output capability index."}));
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // Created from the offered capability; a different descriptor, here rggb, is refused below
    // with code 5.
    ASSERT_TRUE(factory->createTransform(capability.get(), transform).isSuccess());
    // 10 matches userDeadPixelTransformWeight.
    EXPECT_EQ(transform->getWeight(), 10);
    auto other = deadPixelDescriptor({"bayer/rggb/ushort"});
    EXPECT_EQ(failureOf(factory->createTransform(other.get(), transform)),
              (Failure{5, "UDP: Invalid output capability selected."}));

    // Clearing the parameters is accepted and drops the factory back to the code 7 status.
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(failureOf(factory->getStatus()), (Failure{7, "Missing Metadata or Parameters"}));
}

TEST_F(UserDeadPixelFactoryTest, RefusesElementsItCannotUse)
{
    const auto parameters = deadPixelParameters({{10, 10}});
    ASSERT_TRUE(factory->setParameters(parameters).isSuccess());
    ASSERT_TRUE(factory->setMetadata(deadPixelDescriptor({})).isSuccess());
    // Kept to show that refused metadata below leaves the accepted element in place.
    IMetaElement* accepted = factory->getMetadata();

    // Null metadata and an unsupported pixel format are refused with code 6 and change nothing.
    EXPECT_EQ(failureOf(factory->setMetadata({})),
              (Failure{6, "UDPFactory: Empty input static picture descriptor has been provided."}));
    EXPECT_EQ(failureOf(factory->setMetadata(deadPixelDescriptor({"rgb/float/interleaved"}))),
              (Failure{6, "UserDeadPixelTransform does not support 'rgb/float/interleaved' pixel format."}));
    EXPECT_EQ(factory->getMetadata(), accepted);
    // A parameter element without the mask is also code 6 and the earlier parameters stay, so the
    // factory remains valid.
    EXPECT_EQ(failureOf(factory->setParameters(Meta::createMetaElement(userDeadPixelParametersTag()))),
              (Failure{6, "Missing SubElement for sensorPixels."}));
    EXPECT_EQ(factory->getParameters(), parameters.get());
    EXPECT_TRUE(factory->isValid());

    // A pixel without a usable neighbour makes the factory invalid; another mask mends it.
    ASSERT_TRUE(factory->setMetadata(deadPixelDescriptor({"bayer/grbg/ushort", 1, 1, 0, 0, 1, 1})).isSuccess());
    ASSERT_TRUE(factory->setParameters(deadPixelParameters({{0, 0}})).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(failureOf(factory->getStatus()),
              (Failure{8, "Cannot correct pixel (0, 0) as it doesn't have any valid neighbour pixel."}));
    // (5, 5) lies outside the 1 x 1 buffer, so no record is made and no neighbour is needed.
    ASSERT_TRUE(factory->setParameters(deadPixelParameters({{5, 5}})).isSuccess());
    EXPECT_TRUE(factory->isValid()) << "a mask whose pixels lie outside gives no record";

    // A refusal of another code is returned and leaves the status.
    ASSERT_TRUE(factory->setMetadata(deadPixelDescriptor({})).isSuccess());
    // Under this descriptor x 65535 falls outside the display, so setParameters returns code 0.
    EXPECT_EQ(failureOf(factory->setParameters(deadPixelParameters({{65535, 0}}))).code, 0)
        << "outside the display: skipped";
    DeadPixelPicture wide{"bayer/grbg/ushort", 70000, 10, 0, 0, 70000, 10, 0, 0};
    // With a 70000-wide display the same pixel reaches the coordinate limit; setMetadata returns
    // that code 7, and the factory stays valid afterwards.
    EXPECT_EQ(failureOf(factory->setMetadata(deadPixelDescriptor(wide))),
              (Failure{7, "Invalid Value for XOffset: exceeds maximum value of uint16_t"}));
    EXPECT_TRUE(factory->isValid());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::UserDeadPixel

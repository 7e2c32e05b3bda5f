// The pixels of a user pixel mask beyond a clip's stored frame, which the host names since
// UserDeadPixel leaves them out without a word.
#include "../road/MarkedPixels.h"
#include "../road/RoadParameters.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// Parses the text into a metadata element. A parse failure is recorded as a non-fatal test
// failure, and the possibly empty element is still returned, so callers that dereference it rely
// on well-formed text.
SharedPtr<IMetaElement> fromXml(const std::string& text)
{
    SharedPtr<IMetaElement> element;
    const QuorImageSdk::Result read = QuorImageSdk::Metadata::metaElementFromXml(text.c_str(), text.size(), element);
    EXPECT_TRUE(read.isSuccess()) << read.getMessage();
    return element;
}

// Builds a userPixelMask element with one pixelCoordinate child per pair, in the given order; an
// empty list gives a mask with no children.
SharedPtr<IMetaElement> mask(const std::vector<std::pair<uint32_t, uint32_t>>& pixels)
{
    std::string text = R"(<userPixelMask xmlns="urn:QUOR:Metadata:QuorImageSdk">)";
    for (const auto& [x, y] : pixels) {
        text += "<pixelCoordinate><xPos>" + std::to_string(x) + "</xPos><yPos>" + std::to_string(y) +
                "</yPos></pixelCoordinate>";
    }
    return fromXml(text + "</userPixelMask>");
}

TEST(MarkedPixels, ThoseBeyondTheStoredFrameAreCountedAndTheFirstNamed)
{
    const SharedPtr<IMetaElement> descriptor = QuorImageSdk::Metadata::createMetaElement("rawPictureTrackDescriptor");
    // A stored frame of 208 by 136 leaves columns 0 to 207 and rows 0 to 135 inside it.
    descriptor->setPropertyAs("storedWidth", uint32_t{208});
    descriptor->setPropertyAs("storedHeight", uint32_t{136});
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> pixels;
        size_t count;
        std::pair<uint64_t, uint64_t> first;
    };
    // The corners (207, 135) lie inside, so they count zero. In the third case (208, 5) and (5,
    // 136) each lie one past an edge, so the count is two, and the first named is (208, 5), the
    // first in mask order.
    const Case cases[] = {
        {"none marked", {}, 0, {0, 0}},
        {"the frame's corners", {{0, 0}, {207, 0}, {0, 135}, {207, 135}}, 0, {0, 0}},
        {"one column and one row beyond", {{10, 10}, {208, 5}, {5, 136}}, 2, {208, 5}},
        {"far beyond, at the end of 32 bits", {{0xFFFFFFFFu, 0}, {3, 3}, {0, 0xFFFFFFFFu}}, 2, {0xFFFFFFFFu, 0}},
    };
    for (const Case& c : cases) {
        const Road::MarkedOutside outside = Road::markedOutsideFrame(*mask(c.pixels), *descriptor);
        // `marked` counts every pixel of the mask, inside the frame or not.
        EXPECT_EQ(outside.marked, c.pixels.size()) << c.name;
        EXPECT_EQ(outside.count, c.count) << c.name;
        // The first pixel's position is checked only when some pixel lies outside; with a count of
        // zero its value is left unchecked.
        if (c.count > 0) {
            EXPECT_EQ((std::pair{outside.firstX, outside.firstY}), c.first) << c.name;
        }
    }
}

// The mask the road hands UserDeadPixel holds every position a mask read from XML may hold, 0 to
// 4294967295, as the transform reads it: an unsigned 32-bit number.
TEST(MarkedPixels, EveryPositionOfTheSchemaReachesUserDeadPixelAsAnUnsigned32BitNumber)
{
    const std::vector<std::pair<uint32_t, uint32_t>> pixels = {
        {0, 1}, {2147483647u, 2147483648u}, {3000000000u, 0xFFFFFFFFu}, {0xFFFFFFFFu, 7}};
    const SharedPtr<IMetaElement> parameters = Road::userDeadPixelParameters(*mask(pixels));
    const IMetaElement* handed = parameters->getSubElement("userPixelMask", 0);
    ASSERT_NE(handed, nullptr);
    // The child count and the by-index loop together check that every pixel arrives, none dropped
    // or added, in the mask's order.
    ASSERT_EQ(handed->getSubElementCount(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        SCOPED_TRACE(i);
        const IMetaElement& pixel = *handed->getSubElement(i);
        EXPECT_STREQ(pixel.getTag(), "pixelCoordinate");
        EXPECT_EQ(pixel.getRequiredPropertyAs<uint32_t>("xPos"), pixels[i].first);
        EXPECT_EQ(pixel.getRequiredPropertyAs<uint32_t>("yPos"), pixels[i].second);
    }
}

} // namespace

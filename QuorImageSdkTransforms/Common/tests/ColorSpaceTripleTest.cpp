/*
 * Checks ColorSpaceTriple, a set of primaries, white point and transfer curve texts, and the
 * functions that map triples to numeric CIC colour space ids and back. Triples compare by text
 * content with null read as empty, and order by primaries, then white point, then transfer curve.
 * The fixed factory functions return the same primaries pointer on every call; findCicColorSpaceId
 * reports an unknown triple by returning false and leaving its output untouched, while
 * colorSpaceTripleFromCicId and the LUT target functions throw code 7. The last test maps entries
 * of the image core's ColorSpaces table to triples with colorSpaceFromCicInfo.
 */
#include <gtest/gtest.h>

#include <string>

#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicColorSpaceIds.h"
#include "QuorImageSdkTransforms/Common/ColorSpaceTriple.h"
#include "colorSpace/cicColorSpaces.h"

namespace QuorImageSdkTransforms::Common {

// Printed by the assertions below.
void PrintTo(const ColorSpaceTriple& triple, std::ostream* out)
{
    // Null members print as '(null)' because streaming a null const char* is undefined behaviour.
    const auto text = [](const char* value) { return value ? value : "(null)"; };
    *out << text(triple.primaries) << "/" << text(triple.whitePoint) << "/" << text(triple.transferCurve);
}

namespace {

using TestSupport::Failure;
using TestSupport::thrownFailure;

// Two triples with the same characters at different addresses are equal, and null equals the empty
// text in every position.
TEST(ColorSpaceTriple, EqualityComparesTextsNotPointers)
{
    const std::string primaries = "Rec.2020", whitePoint = "D65", transferCurve = "PQ";
    // Texts owned by local strings, so their addresses differ from those the factory functions
    // return.
    const ColorSpaceTriple copy{primaries.c_str(), whitePoint.c_str(), transferCurve.c_str()};
    EXPECT_EQ(copy, colorSpaceRec2020D65Pq());
    EXPECT_NE(copy, colorSpaceRec2020D65Hlg());
    EXPECT_NE(colorSpaceRuga3D65Linear(), colorSpaceRuga4D65Linear());
    EXPECT_NE(colorSpaceP3D65Dci(), colorSpaceP3D60Dci());
    EXPECT_EQ((ColorSpaceTriple{nullptr, "", nullptr}), (ColorSpaceTriple{"", nullptr, ""}));
}

TEST(ColorSpaceTriple, OrdersByPrimariesThenWhitePointThenTransferCurve)
{
    struct Case {
        const char* name;
        ColorSpaceTriple smaller;
        ColorSpaceTriple larger;
    };
    // Each row must hold strictly one way and not at all against itself, as a strict weak order
    // requires; for example 'P3' sorts before 'Rec.2020' even though the P3 triple's white point
    // D65 sorts after D60.
    const Case cases[] = {
        {"primaries decide first", {"P3", "D65", "PQ"}, {"Rec.2020", "D60", "BT.1886"}},
        {"then the white point", {"P3", "D60", "PQ"}, {"P3", "D65", "DCI"}},
        {"then the transfer curve", {"Rec.2020", "D65", "BT.1886"}, {"Rec.2020", "D65", "HLG"}},
        {"a prefix sorts first", {"P3", "D65", "PQ"}, {"P3M", "D65", "PQ"}},
        {"a null text sorts as empty", {nullptr, "D65", "PQ"}, {"AP0", "D65", "PQ"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.smaller < c.larger) << c.name;
        EXPECT_FALSE(c.larger < c.smaller) << c.name;
        EXPECT_FALSE(c.smaller < c.smaller) << c.name;
    }
}

TEST(ColorSpaceTriple, FixedTriplesHoldTheirTexts)
{
    struct Case {
        ColorSpaceTriple (*function)();
        const char* primaries;
        const char* whitePoint;
        const char* transferCurve;
    };
    // Every factory function with its three expected texts; the loop also calls each twice and
    // requires the same primaries pointer both times.
    const Case cases[] = {
        {colorSpaceRuga3D65Telu3, "RUGA3", "D65", "Telu3"},
        {colorSpaceRuga4D65Telu4, "RUGA4", "D65", "Telu4"},
        {colorSpaceRuga3D65Linear, "RUGA3", "D65", "linear"},
        {colorSpaceRuga4D65Linear, "RUGA4", "D65", "linear"},
        {colorSpaceAp0D60Linear, "AP0", "D60", "linear"},
        {colorSpaceRec709D65Bt1886, "Rec.709", "D65", "BT.1886"},
        {colorSpaceRec2020D65Bt1886, "Rec.2020", "D65", "BT.1886"},
        {colorSpaceRec2020D65Pq, "Rec.2020", "D65", "PQ"},
        {colorSpaceRec2020D65Hlg, "Rec.2020", "D65", "HLG"},
        {colorSpaceP3DciDci, "P3", "DCI", "DCI"},
        {colorSpaceP3D65Dci, "P3", "D65", "DCI"},
        {colorSpaceP3D60Dci, "P3", "D60", "DCI"},
        {colorSpaceP3D65Pq, "P3", "D65", "PQ"},
    };
    for (const Case& c : cases) {
        const ColorSpaceTriple triple = c.function();
        EXPECT_STREQ(triple.primaries, c.primaries);
        EXPECT_STREQ(triple.whitePoint, c.whitePoint);
        EXPECT_STREQ(triple.transferCurve, c.transferCurve);
        EXPECT_EQ(triple.primaries, c.function().primaries) << "one process-wide text per triple";
    }
}

TEST(CicColorSpaceIds, MapsTriplesToIdsAndBack)
{
    // The ids are not contiguous, 0 to 6 and then 13, and each id found for a triple converts back
    // to an equal triple.
    const std::pair<ColorSpaceTriple, int> cases[] = {
        {colorSpaceRec709D65Bt1886(), 0}, {colorSpaceRec2020D65Bt1886(), 1}, {colorSpaceP3DciDci(), 2},
        {colorSpaceP3D65Dci(), 3},        {colorSpaceP3D60Dci(), 4},         {colorSpaceRec2020D65Pq(), 5},
        {colorSpaceRec2020D65Hlg(), 6},   {colorSpaceP3D65Pq(), 13},
    };
    for (const auto& [triple, id] : cases) {
        int found = -1;
        EXPECT_TRUE(findCicColorSpaceId(triple, found));
        EXPECT_EQ(found, id);
        EXPECT_EQ(colorSpaceTripleFromCicId(id), triple);
    }
}

TEST(CicColorSpaceIds, UnknownTriplesAndIdsAreRefused)
{
    // Triples outside the id table, including one made of known texts ('P3', 'D60', 'PQ'), give
    // false and leave the output at 42; ids outside it, negative ones too, throw code 7 naming the
    // id.
    for (const ColorSpaceTriple& triple : {colorSpaceRuga4D65Telu4(), colorSpaceRuga3D65Telu3(),
                                           colorSpaceAp0D60Linear(), ColorSpaceTriple{"P3", "D60", "PQ"}}) {
        int id = 42;
        EXPECT_FALSE(findCicColorSpaceId(triple, id));
        EXPECT_EQ(id, 42) << "untouched";
    }
    EXPECT_EQ(thrownFailure([] { colorSpaceTripleFromCicId(7); }), (Failure{7, "Unknown CIC color space: 7."}));
    EXPECT_EQ(thrownFailure([] { colorSpaceTripleFromCicId(-1); }), (Failure{7, "Unknown CIC color space: -1."}));
}

TEST(CicColorSpaceIds, CustomLutTargetsAcceptOnlyTheirColourSpaces)
{
    const Failure sdrRefusal{7, "Invalid 'targetColorSpace' value in 'sdrLut3d' of 'cutomDrtLuts' element. Supported "
                                "are 'Rec.709/D65/BT.1886' or 'Rec.2020/D65/BT.1886'."};
    const Failure hdrRefusal{7, "Invalid 'targetColorSpace' value in 'hdrLut3d' of 'cutomDrtLuts' element. Supported "
                                "are 'Rec.2020/D65/PQ' or 'Rec.2020/D65/HLG'."};
    const Failure lookRefusal{7, "Invalid 'targetColorSpace' value in for LookDescriptor with 'cutomDrtLuts' element. "
                                 "Supported are 'Rec.709/D65/BT.1886', 'Rec.2020/D65/BT.1886', 'Rec.2020/D65/PQ', "
                                 "'Rec.2020/D65/HLG'."};
    // -1: refused with the function's message.
    struct Case {
        ColorSpaceTriple triple;
        int sdr;
        int hdr;
        int look;
    };
    // SDR targets accept only the two BT.1886 triples (ids 0 and 1), HDR targets only PQ and HLG
    // on Rec.2020 (5 and 6), and a look accepts all four; P3 PQ, although it has id 13, is refused
    // by all three functions.
    const Case cases[] = {
        {colorSpaceRec709D65Bt1886(), 0, -1, 0}, {colorSpaceRec2020D65Bt1886(), 1, -1, 1},
        {colorSpaceRec2020D65Pq(), -1, 5, 5},    {colorSpaceRec2020D65Hlg(), -1, 6, 6},
        {colorSpaceP3D65Pq(), -1, -1, -1},       {colorSpaceRuga4D65Telu4(), -1, -1, -1},
    };
    // Calls the function through thrownFailure when expected is negative and compares its return
    // value otherwise; PrintToString uses the PrintTo above to name the triple in a failure.
    const auto check = [](int (*function)(const ColorSpaceTriple&), const ColorSpaceTriple& triple, int expected,
                          const Failure& refusal) {
        if (expected < 0) {
            EXPECT_EQ(thrownFailure([&] { function(triple); }), refusal) << ::testing::PrintToString(triple);
        } else {
            EXPECT_EQ(function(triple), expected) << ::testing::PrintToString(triple);
        }
    };
    for (const Case& c : cases) {
        check(sdrLutTargetColorSpaceId, c.triple, c.sdr, sdrRefusal);
        check(hdrLutTargetColorSpaceId, c.triple, c.hdr, hdrRefusal);
        check(lookTargetColorSpaceId, c.triple, c.look, lookRefusal);
    }
}

TEST(CicColorSpaceIds, ImageCoreColourSpacesAreRecognisedByTheirIdentifiers)
{
    const camera_image_core::ColorSpaces spaces;
    // The table index equals the CIC id for 0 to 6 and 13; entries 15 and 16 map onto the Rec.2020
    // PQ and HLG triples as well, so they find ids 5 and 6 rather than their own index.
    const std::pair<unsigned, ColorSpaceTriple> cases[] = {
        {0, colorSpaceRec709D65Bt1886()},
        {1, colorSpaceRec2020D65Bt1886()},
        {2, colorSpaceP3DciDci()},
        {3, colorSpaceP3D65Dci()},
        {4, colorSpaceP3D60Dci()},
        {5, colorSpaceRec2020D65Pq()},
        {6, colorSpaceRec2020D65Hlg()},
        {13, colorSpaceP3D65Pq()},
        // Text after the fragment does not matter.
        {15, colorSpaceRec2020D65Pq()},
        {16, colorSpaceRec2020D65Hlg()},
    };
    for (const auto& [index, triple] : cases) {
        const camera_image_core::DisplayColorSpace* space = spaces.getColorSpace(index);
        ASSERT_NE(space, nullptr) << index;
        EXPECT_EQ(colorSpaceFromCicInfo(*space), triple) << space->getName();
        int id = -1;
        // Only indices up to 13 round trip to their own index, which is why 15 and 16 skip this
        // check.
        if (index <= 13) {
            EXPECT_TRUE(findCicColorSpaceId(colorSpaceFromCicInfo(*space), id));
            EXPECT_EQ(id, static_cast<int>(index)) << "round trip";
        }
    }
    // The entry at index 10 has no triple, and the refusal quotes the entry's name.
    const camera_image_core::DisplayColorSpace* logSpace = spaces.getColorSpace(10);
    ASSERT_NE(logSpace, nullptr);
    EXPECT_EQ(thrownFailure([&] { colorSpaceFromCicInfo(*logSpace); }),
              (Failure{7, "Unknown CIC color space info: " + std::string(logSpace->getName()) + "."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

/*
 * Checks validatePictureGeometry against a 4096 x 2160 descriptor whose sampled and display
 * windows fill the frame, with a few properties overwritten for each case. The checks nest:
 * sampled sizes and offsets are bounded by the stored size, and display sizes and offsets by the
 * sampled size rather than the stored one. A descriptor that passes gives a success result. One
 * that fails gives ResultCodeInvalidValue with the message of the first check it breaks. A
 * property that is absent or of the wrong type when it is read escapes as a thrown failure, not as
 * a result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/PictureGeometry.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace QuorImageSdk::Metadata;
using TestSupport::Failure;
using TestSupport::thrownFailure;

// A 4096 x 2160 picture whose sampled and display windows cover all of it.
QuorImageSdk::SharedPtr<IMetaElement> fullFrameDescriptor()
{
    // Every value is stored as uint32_t to match the validator's typed reads; the last test shows
    // that a string value fails those reads.
    auto descriptor = createMetaElement(metaTagUncompressedPictureTrackDescriptor());
    for (const auto& [key, value] : std::vector<std::pair<const char*, uint32_t>>{{"storedWidth", 4096},
                                                                                  {"storedHeight", 2160},
                                                                                  {"sampledWidth", 4096},
                                                                                  {"sampledHeight", 2160},
                                                                                  {"sampledXOffset", 0},
                                                                                  {"sampledYOffset", 0},
                                                                                  {"displayWidth", 4096},
                                                                                  {"displayHeight", 2160},
                                                                                  {"displayXOffset", 0},
                                                                                  {"displayYOffset", 0}}) {
        descriptor->setPropertyAs(key, value);
    }
    return descriptor;
}

// One table row: its changes are applied over the full-frame descriptor in order, so a later key
// overrides an earlier one, and message is the exact text expected from the first failing check.
struct GeometryCase {
    const char* behaviour;
    std::vector<std::pair<const char*, uint32_t>> changes;
    const char* message; // empty: the geometry passes
};

TEST(PictureGeometry, EachWindowCheckPassesOrFailsWithItsMessage)
{
    // Cases that shrink the sampled width also set displayWidth to 4000, because the full-frame
    // display width of 4096 would otherwise fail against the sampled 4000. The edges work out as
    // follows: 4000 + 96 = 4096 fits, while 4000 + 97 = 4097 is one past. 1 + 0xFFFFFFFF would be
    // 0 if summed in 32 bits, so its failure shows the sum does not wrap. Display offset 1 with
    // width 4000 gives 4001 against the sampled 4000 and fails, even though the stored width is
    // 4096.
    const GeometryCase cases[] = {
        {"windows equal to the stored picture pass", {}, ""},
        {"zero stored width", {{"storedWidth", 0}}, "Invalid StoredWidth '0' value."},
        {"zero stored height", {{"storedHeight", 0}}, "Invalid StoredHeight '0' value."},
        {"zero sampled width",
         {{"sampledWidth", 0}},
         "SampledWidth shall be positive and not greater than StoredWidth."},
        {"sampled wider than stored",
         {{"sampledWidth", 4097}},
         "SampledWidth shall be positive and not greater than StoredWidth."},
        {"zero sampled height",
         {{"sampledHeight", 0}},
         "SampledHeight shall be positive and not greater than StoredHeight."},
        {"sampled taller than stored",
         {{"sampledHeight", 2161}},
         "SampledHeight shall be positive and not greater than StoredHeight."},
        {"sampled window ending at the stored edge passes",
         {{"sampledWidth", 4000}, {"sampledXOffset", 96}, {"displayWidth", 4000}},
         ""},
        {"sampled window one past the stored edge",
         {{"sampledWidth", 4000}, {"sampledXOffset", 97}, {"displayWidth", 4000}},
         "SampledXOffset shall be non-negative and the sum of SampledWidth and SampledXOffset shall "
         "not be greater than the StoredWidth."},
        {"sampled x offset whose sum wraps in 32 bits",
         {{"sampledWidth", 1}, {"sampledXOffset", 0xFFFFFFFF}},
         "SampledXOffset shall be non-negative and the sum of SampledWidth and SampledXOffset shall "
         "not be greater than the StoredWidth."},
        {"sampled window below the stored picture",
         {{"sampledHeight", 2000}, {"sampledYOffset", 161}},
         "SampledYOffset shall be non-negative and the sum of SampledHeight and SampledYOffset shall "
         "not be greater than the StoredHeight."},
        {"zero display width with everything else correct",
         {{"displayWidth", 0}},
         "DisplayWidth shall be positive and not greater than SampledWidth."},
        {"display wider than sampled though not than stored",
         {{"sampledWidth", 4000}, {"displayWidth", 4001}},
         "DisplayWidth shall be positive and not greater than SampledWidth."},
        {"zero display height",
         {{"displayHeight", 0}},
         "DisplayHeight shall be positive and not greater than SampledHeight."},
        {"display taller than sampled",
         {{"sampledHeight", 2000}, {"displayHeight", 2001}},
         "DisplayHeight shall be positive and not greater than SampledHeight."},
        {"display offset counted against the sampled width only",
         {{"sampledWidth", 4000}, {"displayWidth", 4000}, {"displayXOffset", 1}},
         "DisplayXOffset shall be non-negative and the sum of DisplayWidth and DisplayXOffset shall "
         "not be greater than the SampledWidth."},
        {"display y offset whose sum wraps in 32 bits",
         {{"displayHeight", 1}, {"displayYOffset", 0xFFFFFFFF}},
         "DisplayYOffset shall be non-negative and the sum of DisplayHeight and DisplayYOffset shall "
         "not be greater than the SampledHeight."},
    };
    for (const GeometryCase& c : cases) {
        // Labels every failed expectation with the case, so the output names the row that broke.
        SCOPED_TRACE(c.behaviour);
        // A fresh descriptor for each case keeps one row's changes out of the next.
        auto descriptor = fullFrameDescriptor();
        for (const auto& [key, value] : c.changes) {
            descriptor->setPropertyAs(key, value);
        }
        const QuorImageSdk::Result result = validatePictureGeometry(*descriptor);
        // An empty expected message selects the success branch; on an unexpected failure the
        // message is streamed so its text shows.
        if (*c.message == '\0') {
            EXPECT_TRUE(result.isSuccess()) << result.getMessage();
        } else {
            // Both the code and the exact wording are compared, so rewording a validator message
            // breaks this test.
            EXPECT_EQ(result.getCode(), QuorImageSdk::ResultCodeInvalidValue);
            EXPECT_STREQ(result.getMessage(), c.message);
        }
    }
}

// Values are fetched one check at a time, and a missing or mistyped value is thrown, not returned
// as a Result.
TEST(PictureGeometry, EachValueIsReadJustBeforeItsCheck)
{
    // A failing check returns before later values are read, so their absence goes unnoticed.
    auto onlyWidth = createMetaElement(metaTagQuorRawPictureTrackDescriptor());
    // Only storedWidth is set, and on a different descriptor tag; the zero width is reported
    // before any other key is looked up.
    onlyWidth->setPropertyAs(metaKeyStoredWidth(), 0u);
    EXPECT_STREQ(validatePictureGeometry(*onlyWidth).getMessage(), "Invalid StoredWidth '0' value.");

    // A value missing where it is read is thrown as the typed-access failure.
    auto descriptor = fullFrameDescriptor();
    // With only displayXOffset removed, every earlier check passes, so the read of that key is the
    // first to fail.
    descriptor->removeProperty(metaKeyDisplayXOffset());
    // The thrown failure carries code 1 and names both the element tag and the key.
    EXPECT_EQ(thrownFailure([&] { validatePictureGeometry(*descriptor); }),
              (Failure{1, "Element 'uncompressedPictureTrackDescriptor' doesn't have 'displayXOffset' "
                          "property value set."}));

    // Reassigning gives a complete descriptor again, with displayXOffset restored.
    descriptor = fullFrameDescriptor();
    // A text value where an unsigned one is read fails the typed cast, even though the text spells
    // a valid number.
    descriptor->setPropertyAs(metaKeySampledHeight(), std::string_view("2160"));
    EXPECT_EQ(thrownFailure([&] { validatePictureGeometry(*descriptor); }),
              (Failure{1, "Element's 'uncompressedPictureTrackDescriptor' property 'sampledHeight' cannot be "
                          "casted to 'j'."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

/*
 * Checks two readers of clip metadata against descriptors parsed from small XML texts.
 * readTbccBlobSet copies a raw descriptor's TBCC filter map and data sets into a
 * TbccBlobSetAndNdFilterMap record, throws when they break its limits, and returns false when
 * there is no filter map. isMonochromeClip decides from the colour filter layout or the pixel
 * format. The helpers build the XML, and each parse gets a freshly made record, so no case sees
 * data left by another; refusals are compared as Failure code-and-message pairs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CicTestMetadata.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/CicClipMetadata.h"
#include "color/cicTbccTypes.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using camera_image_core::TbccBlobSetAndNdFilterMap;
using TestSupport::blobHex;
using TestSupport::Failure;
using TestSupport::readMetadataXml;
using TestSupport::thrownFailure;
using TestSupport::xmlProperty;

// Wraps a body in the raw picture track descriptor element, the tag the TBCC refusals name.
std::string descriptor(const std::string& body)
{
    return "<quorRawPictureTrackDescriptor>" + body + "</quorRawPictureTrackDescriptor>";
}

// Joins one blobHex text per size with single spaces (the ternary keeps a space off the front)
// into the tbccForwardDataSets property.
std::string dataSets(const std::vector<size_t>& sizes)
{
    std::string text;
    for (const size_t size : sizes) {
        text += (text.empty() ? "" : " ") + blobHex(size);
    }
    return xmlProperty("tbccForwardDataSets", text);
}

// "1 0 1" gives three filter entries and two data sets; the third blob slot stays empty.
TEST(CicClipMetadata, TbccTablesAreCopiedIntoTheRecord)
{
    const auto clip = readMetadataXml(descriptor(xmlProperty("tbccForwardFilterMap", "1 0 1") + dataSets({3, 204800})));
    const auto record = std::make_unique<TbccBlobSetAndNdFilterMap>();
    ASSERT_TRUE(readTbccBlobSet(*clip, *record));
    EXPECT_EQ(record->ndFilterCount, 3);
    // A fourth entry is read to show that the slot after the three copied ones stays zero.
    EXPECT_EQ(std::vector<uint16_t>(record->filterToBlobMap, record->filterToBlobMap + 4),
              (std::vector<uint16_t>{1, 0, 1, 0}));
    EXPECT_EQ(record->blobCount, 2);
    EXPECT_EQ(record->blobs[0].size, 3u);
    EXPECT_EQ(std::vector<uint8_t>(record->blobs[0].data, record->blobs[0].data + 4),
              (std::vector<uint8_t>{0, 1, 2, 0}));
    // 204800 bytes is the upper limit, so this case sits exactly on it.
    EXPECT_EQ(record->blobs[1].size, 204800u) << "a data set of exactly the slot's size fits";
    EXPECT_EQ(record->blobs[1].data[204799], 0xFF);
    EXPECT_EQ(record->blobs[2].size, 0u);
}

// At most 10 data sets, 10 filter-map entries and 204800 bytes per set; a filter map with entries
// also needs data sets, and each refusal has code 6.
TEST(CicClipMetadata, TbccTablesBeyondTheRecordsLimitsAreRefused)
{
    const std::string elevenEntries = "0 0 0 0 0 0 0 0 0 0 0";
    struct Case {
        const char* name;
        std::string body;
        Failure failure;
    };
    const Case cases[] = {
        {"filter map without data sets",
         xmlProperty("tbccForwardFilterMap", "0"),
         {6, "Property 'tbccForwardFilterMap' is present and has entries but 'tbccForwardDataSets' are not present in "
             "the provided 'quorRawPictureTrackDescriptor'."}},
        {"eleven data sets",
         xmlProperty("tbccForwardFilterMap", "0") + dataSets(std::vector<size_t>(11, 4)),
         {6, "Too many TBCC data sets, max. supported are 10 sets."}},
        {"eleven filter-map entries",
         xmlProperty("tbccForwardFilterMap", elevenEntries) + dataSets({4}),
         {6, "Too many TBCC filter map entries, max. supported are 10 entries."}},
        {"a data set one byte too big",
         xmlProperty("tbccForwardFilterMap", "0 1") + dataSets({4, 204801}),
         {6, "TBCC blob too big. Maximum size is 204800 bytes."}},
    };
    for (const Case& c : cases) {
        const auto clip = readMetadataXml(descriptor(c.body));
        const auto record = std::make_unique<TbccBlobSetAndNdFilterMap>();
        EXPECT_EQ(thrownFailure([&] { readTbccBlobSet(*clip, *record); }), c.failure) << c.name;
    }

    // Data sets without a filter map raise no error: the reader returns false and leaves the
    // record empty.
    const auto withoutMap = readMetadataXml(descriptor(dataSets({4})));
    const auto record = std::make_unique<TbccBlobSetAndNdFilterMap>();
    EXPECT_FALSE(readTbccBlobSet(*withoutMap, *record)) << "data sets alone are not read";
    EXPECT_EQ(record->blobCount, 0);
}

// A named colorFilterArrayLayout decides alone, with "none" meaning monochrome; without it, a
// monochrome pixel format decides, and an element with neither property is not monochrome.
TEST(CicClipMetadata, MonochromeClipsAreThoseWithoutColourFilter)
{
    struct Case {
        const char* tag;
        std::string body;
        bool monochrome;
    };
    const Case cases[] = {
        {"quorRawPictureTrackDescriptor", xmlProperty("colorFilterArrayLayout", "none"), true},
        {"quorRawPictureTrackDescriptor", xmlProperty("colorFilterArrayLayout", "grbg"), false},
        {"uncompressedPictureTrackDescriptor", xmlProperty("pixelFormat", "monochrome/float"), true},
        {"uncompressedPictureTrackDescriptor", xmlProperty("pixelFormat", "monochrome/ushort"), true},
        {"uncompressedPictureTrackDescriptor", xmlProperty("pixelFormat", "bayer/grbg/ushort"), false},
        // The layout, when named, decides alone.
        {"uncompressedPictureTrackDescriptor",
         xmlProperty("colorFilterArrayLayout", "rggb") + xmlProperty("pixelFormat", "monochrome/ushort"), false},
        {"uncompressedPictureTrackDescriptor", "", false},
    };
    for (const Case& c : cases) {
        // The XML is built per case so that the tag can vary along with the body.
        const std::string document = std::string("<") + c.tag + ">" + c.body + "</" + c.tag + ">";
        EXPECT_EQ(isMonochromeClip(*readMetadataXml(document)), c.monochrome) << document;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

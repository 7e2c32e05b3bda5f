/*
 * Reads clip metadata for the third-generation image core. readTbccBlobSet checks every size limit
 * of the colour-correction tables before it writes anything into the caller's record.
 * isMonochromeClip decides from the colour-filter layout or, when there is none, from the pixel
 * format. Refusals throw Result with ResultCodeInvalidFormat through refuse.
 */
#include "QuorImageSdkTransforms/Common/CicClipMetadata.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "color/cicTbccTypes.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace QuorImageSdkTransforms::Common {

namespace {

using namespace QuorImageSdk::Metadata;
using camera_image_core::kTbccBlobSlotCapacity;
using camera_image_core::kTbccMaximumEntries;
using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeInvalidFormat;

// Marked noreturn so a caller can end a branch with it without a following return.
[[noreturn]] void refuse(const std::string& message)
{
    throw Result(ResultCodeInvalidFormat, message.c_str());
}

} // namespace

bool readTbccBlobSet(const IMetaElement& descriptor, camera_image_core::TbccBlobSetAndNdFilterMap& record)
{
    QuorImageSdk::Types::UInt16Array filterMap;
    // A missing filter map is not an error. It returns false before the data sets are read,
    // leaving the caller to decide whether tables are required.
    if (!descriptor.getPropertyAs(metaKeyTbccForwardFilterMap(), filterMap)) {
        return false;
    }
    QuorImageSdk::Types::BlobArray dataSets;
    if (!descriptor.getPropertyAs(metaKeyTbccForwardDataSets(), dataSets)) {
        refuse("Property 'tbccForwardFilterMap' is present and has entries but 'tbccForwardDataSets' are not present "
               "in the provided 'quorRawPictureTrackDescriptor'.");
    }
    // All limits are checked before the first write, so a refused descriptor leaves record exactly
    // as it came.
    if (filterMap.size() > kTbccMaximumEntries) {
        refuse("Too many TBCC filter map entries, max. supported are " + std::to_string(kTbccMaximumEntries) +
               " entries.");
    }
    if (dataSets.size() > kTbccMaximumEntries) {
        refuse("Too many TBCC data sets, max. supported are " + std::to_string(kTbccMaximumEntries) + " sets.");
    }
    for (const QuorImageSdk::Types::Blob& dataSet : dataSets) {
        // Each blob is checked against one slot's capacity because each data set is copied into
        // its own slot below.
        if (dataSet.size() > kTbccBlobSlotCapacity) {
            refuse("TBCC blob too big. Maximum size is " + std::to_string(kTbccBlobSlotCapacity) + " bytes.");
        }
    }

    // After the checks above, both counts are at most kTbccMaximumEntries.
    record.ndFilterCount = static_cast<uint16_t>(filterMap.size());
    // copy_n is skipped for an empty map, so the data pointer of an empty array is never used.
    if (filterMap.size() > 0) {
        std::copy_n(filterMap.data(), filterMap.size(), record.filterToBlobMap);
    }
    record.blobCount = static_cast<uint16_t>(dataSets.size());
    auto* slot = record.blobs;
    // Slots are filled in data-set order, slot i receiving data set i. Slots beyond blobCount keep
    // the zeros the record came with.
    for (const QuorImageSdk::Types::Blob& dataSet : dataSets) {
        slot->size = static_cast<uint32_t>(dataSet.size());
        if (dataSet.size() > 0) {
            std::copy_n(dataSet.data(), dataSet.size(), slot->data);
        }
        ++slot;
    }
    return true;
}

bool isMonochromeClip(const IMetaElement& descriptor)
{
    std::string_view layout;
    // When the layout is present it alone decides, even if the pixel format is monochrome.
    if (descriptor.getPropertyAs(metaKeyColorFilterArrayLayout(), layout)) {
        return layout == metaValueCfaLayoutNone();
    }
    const QuorImageSdk::SharedPtr<IPropertyValue> pixelFormat = descriptor.getProperty(metaKeyPixelFormat());
    std::string format;
    // A missing pixelFormat, or one that does not cast to a string, counts as not monochrome.
    return pixelFormat && castPropertyValue(*pixelFormat, format) &&
           (format == metaValuePixelFormatMonochromeFloat() || format == metaValuePixelFormatMonochromeUshort());
}

} // namespace QuorImageSdkTransforms::Common

#include "ClipValueRefusal.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdkTransforms/Common/DevelopedColorSpaces.h"
#include "cicFrameParameterBounds.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

namespace Examples {

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;
namespace Core = camera_image_core;

constexpr std::string_view kCoreCode = " Camera image core error code: ";
// The image core's codes for a value out of its parameter's range, and for a calibration it lacks.
constexpr int kCoreIllegalValue = 3;
constexpr int kCoreDataMissing = 6;
// The core's codes of its own failures, which say nothing of the clip's data.
constexpr int kCoreInternalError = 34;
constexpr int kCoreUnexpectedError = 999;

// The message without the stage that the road names first ("Debayer: maxSampleValue ..."): a
// first word and a colon.
std::string_view withoutStage(std::string_view message)
{
    const size_t colon = message.find(": ");
    if (colon == std::string_view::npos || message.substr(0, colon).find(' ') != std::string_view::npos) {
        return message;
    }
    return message.substr(colon + 2);
}

// The text of the element's property `name`, as the metadata writes it; none when it has none.
std::optional<std::string> valueText(const IMetaElement* element, const char* name)
{
    if (!element) {
        return std::nullopt;
    }
    const auto value = element->getProperty(name);
    if (!value) {
        return std::nullopt;
    }
    const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::propertyValueToString(*value, true);
    return std::string(text.c_str(), text.size());
}

// The size of the element's Blob or BlobArray property `name`, in words ("a blob of 2080 bytes",
// "2 blobs of 4 and 2 bytes"); none when it has no such property.
std::optional<std::string> blobSizes(const IMetaElement* element, const char* name)
{
    QuorImageSdk::Types::Blob blob;
    if (element && element->getPropertyAs(name, blob)) {
        return "a blob of " + std::to_string(blob.size()) + " bytes";
    }
    QuorImageSdk::Types::BlobArray blobs;
    if (!element || !element->getPropertyAs(name, blobs) || blobs.size() == 0) {
        return std::nullopt;
    }
    std::string sizes;
    size_t given = 0;
    for (const QuorImageSdk::Types::Blob& each : blobs) {
        ++given;
        sizes += (given == 1 ? "" : given == blobs.size() ? " and " : ", ") + std::to_string(each.size());
    }
    return std::to_string(blobs.size()) + (blobs.size() == 1 ? " blob of " : " blobs of ") + sizes + " bytes";
}

// A bound of an image core's range, which are whole numbers, as a whole number.
std::string boundText(double bound)
{
    return std::to_string(static_cast<long long>(std::lround(bound)));
}

// "FOLDER/FILE: Property 'MEMBER' is VALUE, WHAT: " and the module's message.
Result named(const Result& refusal, const std::string& clipFolder, const char* file, std::string_view member,
             const std::string& value, const std::string& what)
{
    const std::string line = (std::filesystem::path(clipFolder) / file).string() + ": Property '" +
                             std::string(member) + "' is " + value + ", " + what + ": " + refusal.getMessage();
    return Result(refusal.getCode(), line.c_str());
}

// A frame's value that the image core refused at `step` with `code`.
std::optional<Result> namedCoreRefusal(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                       std::string_view step, int code)
{
    const IMetaElement* frame = clip.frame.get();
    if (code == kCoreIllegalValue) {
        // The bridge gives every third-generation clip a camera type of the second sensor's
        // cameras; the first-generation core and the third-generation core of an older clip
        // rendered to Telu4 take the first sensor's range.
        const bool secondSensor = clip.descriptor->getRequiredPropertyAs<std::string>(
                                      QuorImageSdk::Metadata::metaKeyImageProcessingModel()) ==
                                  QuorImageSdk::Metadata::metaValueImageProcessingGen3();
        const struct {
            std::string_view step;
            const char* member;
            Core::FrameParameterBounds bounds;
        } parameters[] = {
            {"setParam exposureIndex",
             "exposureIndex",
             {Core::kExposureIndexBounds.min,
              secondSensor ? Core::kExposureIndexMaxSecondSensor : Core::kExposureIndexBounds.max}},
            {"setParam CCT", "colorTemperature", Core::kColorTemperatureBounds},
            {"setParam zentaGrnMagTint", "whiteBalanceTint", Core::kGreenMagentaTintBounds},
        };
        for (const auto& parameter : parameters) {
            const std::optional<std::string> value = valueText(frame, parameter.member);
            if (parameter.step == step && value) {
                return named(refusal, clipFolder, "frame.xml", parameter.member, *value,
                             "outside the " + boundText(parameter.bounds.min) + " to " +
                                 boundText(parameter.bounds.max) + " that the image core takes");
            }
        }
    }
    if (step == "Cic setNDFilter" && code == kCoreDataMissing) {
        if (const std::optional<std::string> value = valueText(frame, "ndFilterIndex")) {
            // How many ND filters the core holds calibrations for depends on the camera and the
            // clip's unit calibration; the core's own line before this one names the index.
            return named(refusal, clipFolder, "frame.xml", "ndFilterIndex", *value,
                         "an ND filter that the image core holds no calibration for");
        }
    }
    if (code == kCoreInternalError || code == kCoreUnexpectedError) {
        return std::nullopt;
    }
    // The descriptor's data that the core loads, named by its size (the texture's line before this
    // one is the core's, which says why).
    namespace Meta = QuorImageSdk::Metadata;
    const IMetaElement* descriptor = clip.descriptor.get();
    const std::optional<std::string> filterMap = valueText(descriptor, Meta::metaKeyTbccForwardFilterMap());
    const struct {
        std::string_view step;
        const IMetaElement* element;
        const char* member;
        std::string what;
    } loads[] = {
        {"loadTexture", descriptor->getSubElement("textureGen2", 0), "textureData",
         "no texture that the image core reads (its line before this one says why)"},
        {"getUcalRecordFromBlob failed.", descriptor, Meta::metaKeyUnitCalibrationData(),
         "no unit calibration that the image core reads"},
        {"setUcalRecord failed.", descriptor, Meta::metaKeyUnitCalibrationData(),
         "a unit calibration that the image core does not take"},
        {"loadImagingParameterData failed.", descriptor, Meta::metaKeyImageProcessingModelParametersDataArray(),
         "data sets that the image core does not read"},
        {"setTbccBlobSetAndNdFilterMap failed.", descriptor, Meta::metaKeyTbccForwardDataSets(),
         "tables that the image core does not take with the 'tbccForwardFilterMap' of '" + filterMap.value_or("") +
             "'"},
    };
    for (const auto& load : loads) {
        if (load.step != step) {
            continue;
        }
        if (const std::optional<std::string> sizes = blobSizes(load.element, load.member)) {
            return named(refusal, clipFolder, "descriptor.xml", load.member, *sizes, load.what);
        }
    }
    return std::nullopt;
}

// A value that a stage reads as a 32-bit whole number and the clip holds past it: the stage names
// the element the road gave it ("Element's 'uncompressedFrameCaptureSet' property 'ndFilterIndex'
// cannot be casted to 'i'.").
std::optional<Result> namedCastRefusal(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                       std::string_view message)
{
    constexpr std::string_view kStart = "Element's '";
    constexpr std::string_view kProperty = "' property '";
    constexpr std::string_view kCast = "' cannot be casted to '";
    const size_t property = message.find(kProperty);
    const size_t cast = message.find(kCast);
    if (!message.starts_with(kStart) || property == std::string_view::npos || cast == std::string_view::npos ||
        cast < property || !message.ends_with("'.")) {
        return std::nullopt;
    }
    const std::string member(message.substr(property + kProperty.size(), cast - property - kProperty.size()));
    const std::string_view type = message.substr(cast + kCast.size(), message.size() - 2 - cast - kCast.size());
    // The clip's metadata holds a whole number as a signed 64-bit one, which converts to a signed
    // ('i') or unsigned ('j') 32-bit number only up to 2147483647.
    if (type != "i" && type != "j") {
        return std::nullopt;
    }
    // A frame's capture set is the frame's metadata; any other element the road gave a stage was
    // made from the descriptor (both may hold an exposureIndex).
    const std::string_view element = message.substr(kStart.size(), property - kStart.size());
    const bool frame = element.ends_with("FrameCaptureSet");
    const std::optional<std::string> value =
        valueText(frame ? clip.frame.get() : clip.descriptor.get(), member.c_str());
    if (!value) {
        return std::nullopt;
    }
    return named(refusal, clipFolder, frame ? "frame.xml" : "descriptor.xml", member, *value,
                 "past 2147483647, the largest that the transforms read it to");
}

// The clip's colour space, which LuMaTaLu refuses ("Unsupported color space '...'.").
std::optional<Result> namedColorSpace(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                      std::string_view message)
{
    namespace Meta = QuorImageSdk::Metadata;
    const IMetaElement* space = clip.descriptor->getSubElement(Meta::metaTagColorSpace(), 0);
    if (!message.starts_with("Unsupported color space '") || !space) {
        return std::nullopt;
    }
    const auto text = [](const char* primaries, const char* whitePoint, const char* transferCurve) {
        return "'" + std::string(primaries) + "/" + whitePoint + "/" + transferCurve + "'";
    };
    const auto primaries = valueText(space, Meta::metaKeyPrimaries());
    const auto whitePoint = valueText(space, Meta::metaKeyWhitePoint());
    const auto transferCurve = valueText(space, Meta::metaKeyTransferCurve());
    if (!primaries || !whitePoint || !transferCurve) {
        return std::nullopt;
    }
    std::string developed;
    for (const auto& each : QuorImageSdkTransforms::Common::kDevelopedColorSpaces) {
        developed +=
            (developed.empty() ? "" : " and ") + text(each.primaries(), each.whitePoint(), each.transferCurve());
    }
    return named(refusal, clipFolder, "descriptor.xml", Meta::metaTagColorSpace(),
                 text(primaries->c_str(), whitePoint->c_str(), transferCurve->c_str()),
                 "which the transforms do not develop: they develop " + developed);
}

// A maxSampleValue whose maximum signal value a stage found 0 ("Debayer: maxSampleValue '0' of
// ..."): the stage names the value the stage before it passed on, the clip's is the cause.
std::optional<Result> namedMaxSampleValue(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                          std::string_view message)
{
    const char* member = QuorImageSdk::Metadata::metaKeyMaxSampleValue();
    if (!message.starts_with(std::string(member) + " '") ||
        message.find("gives the maximum signal value 0") == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> value = valueText(clip.descriptor.get(), member);
    if (!value) {
        return std::nullopt;
    }
    return named(refusal, clipFolder, "descriptor.xml", member, *value,
                 "too small to develop: the road's curves take it to a maximum signal value of 0");
}

// A maxSampleValue that LuMaTaLu's output table cannot take ("maxSampleValue '3' of
// 'ImageProcessingGen3' gives the output LUT limit 231, outside [257; 262143]."): the stage names the
// value the stages before it passed on, the clip's is the cause.
std::optional<Result> namedOutputLutLimit(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                          std::string_view message)
{
    const char* member = QuorImageSdk::Metadata::metaKeyMaxSampleValue();
    constexpr std::string_view kLimit = "gives the output LUT limit ";
    constexpr std::string_view kOutside = ", outside [";
    const size_t limit = message.find(kLimit);
    const size_t outside = message.find(kOutside);
    const size_t separator = message.find("; ", outside);
    const size_t end = message.rfind("].");
    const std::optional<std::string> value = valueText(clip.descriptor.get(), member);
    if (!message.starts_with(std::string(member) + " '") || limit == std::string_view::npos ||
        outside == std::string_view::npos || separator == std::string_view::npos || end == std::string_view::npos ||
        limit > outside || separator > end || !value) {
        return std::nullopt;
    }
    const auto between = [&](size_t from, size_t to) { return std::string(message.substr(from, to - from)); };
    return named(refusal, clipFolder, "descriptor.xml", member, *value,
                 "which the road's curves take to the output LUT limit " + between(limit + kLimit.size(), outside) +
                     ", outside the " + between(outside + kOutside.size(), separator) + " to " +
                     between(separator + 2, end) + " that LuMaTaLu's output table takes");
}

// The descriptor's exposureIndex, which LuMaTaLu checks against the image core's range
// ("ExposureIndexOverride value '6401' is outside of [160; 6400] range.") and every frame's against
// ("Dynamic 'exposureIndex' values in 'FrameCaptureSet' must be identical ... (801).").
std::optional<Result> namedDescriptorExposureIndex(const Result& refusal, const std::string& clipFolder,
                                                   const Road::Clip& clip, std::string_view message)
{
    const char* member = QuorImageSdk::Metadata::metaKeyExposureIndex();
    const std::optional<std::string> value = valueText(clip.descriptor.get(), member);
    if (!value) {
        return std::nullopt;
    }
    constexpr std::string_view kOutside = "' is outside of [";
    const std::string given = "ExposureIndexOverride value '" + *value + std::string(kOutside);
    const size_t separator = message.find("; ");
    if (message.starts_with(given) && separator != std::string_view::npos && message.ends_with("] range.")) {
        return named(refusal, clipFolder, "descriptor.xml", member, *value,
                     "outside the " + std::string(message.substr(given.size(), separator - given.size())) + " to " +
                         std::string(message.substr(separator + 2, message.size() - 8 - separator - 2)) +
                         " that LuMaTaLu takes");
    }
    const std::optional<std::string> frameValue = valueText(clip.frame.get(), member);
    if (message.starts_with("Dynamic 'exposureIndex' values ") && message.ends_with("(" + *value + ").") &&
        frameValue) {
        return named(refusal, clipFolder, "descriptor.xml", member, *value,
                     "unlike the " + *frameValue + " of " + (std::filesystem::path(clipFolder) / "frame.xml").string() +
                         ", which LuMaTaLu needs it to equal");
    }
    return std::nullopt;
}

// A tbccForwardFilterMap without the data sets it maps ND filters to ("Property
// 'tbccForwardFilterMap' is present and has entries but 'tbccForwardDataSets' are not present ...").
std::optional<Result> namedFilterMapAlone(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip,
                                          std::string_view message)
{
    const char* member = QuorImageSdk::Metadata::metaKeyTbccForwardFilterMap();
    const std::optional<std::string> value = valueText(clip.descriptor.get(), member);
    if (!message.starts_with("Property '" + std::string(member) + "' is present ") || !value) {
        return std::nullopt;
    }
    return named(refusal, clipFolder, "descriptor.xml", member, "'" + *value + "'",
                 "without the 'tbccForwardDataSets' it maps ND filters to");
}

} // namespace

bool namesClipFile(std::string_view message, const std::string& clipFolder)
{
    for (const std::filesystem::path& file : Road::clipFiles(clipFolder)) {
        const std::string& path = file.native();
        if (message.starts_with(path) && message.substr(path.size()).starts_with(": ")) {
            return true;
        }
    }
    return false;
}

Result namedClipValue(const Result& refusal, const std::string& clipFolder, const Road::Clip& clip)
{
    if (!clip.descriptor || !clip.frame) {
        return refusal;
    }
    const std::string_view message = withoutStage(refusal.getMessage());
    std::optional<Result> named;
    if (const size_t at = message.find(kCoreCode); at != std::string_view::npos) {
        const std::string_view code = message.substr(at + kCoreCode.size());
        int value = 0;
        for (const char digit : code) {
            if (digit < '0' || digit > '9' || value > 100000) {
                return refusal;
            }
            value = value * 10 + (digit - '0');
        }
        named = code.empty() ? std::nullopt : namedCoreRefusal(refusal, clipFolder, clip, message.substr(0, at), value);
    } else {
        named = namedCastRefusal(refusal, clipFolder, clip, message);
        if (!named) {
            named = namedColorSpace(refusal, clipFolder, clip, message);
        }
        if (!named) {
            named = namedMaxSampleValue(refusal, clipFolder, clip, message);
        }
        if (!named) {
            named = namedOutputLutLimit(refusal, clipFolder, clip, message);
        }
        if (!named) {
            named = namedDescriptorExposureIndex(refusal, clipFolder, clip, message);
        }
        if (!named) {
            named = namedFilterMapAlone(refusal, clipFolder, clip, message);
        }
    }
    return named ? *named : refusal;
}

Result namedStageRefusal(const Result& refusal, const std::string& clipFolder, const char* file, const Road::Clip& clip)
{
    // A value that namedClipValue names by what the module made of it is named so.
    if (const Result named = namedClipValue(refusal, clipFolder, clip);
        std::string_view(named.getMessage()) != refusal.getMessage()) {
        return named;
    }
    const int32_t code = refusal.getCode();
    const std::string_view message = refusal.getMessage();
    if (code < QuorImageSdk::ResultCodeInvalidArgument || code > QuorImageSdk::ResultCodeInvalidState ||
        namesClipFile(message, clipFolder) || !clip.descriptor) {
        return refusal;
    }
    // The geometry's members as the module's messages name them, in the descriptor's order.
    constexpr std::string_view kGeometry[] = {"StoredWidth",    "StoredHeight",   "SampledWidth", "SampledHeight",
                                              "SampledXOffset", "SampledYOffset", "DisplayWidth", "DisplayHeight",
                                              "DisplayXOffset", "DisplayYOffset"};
    std::string values;
    if (std::string_view(file) == "descriptor.xml") {
        for (const std::string_view name : kGeometry) {
            std::string member(name);
            member[0] = static_cast<char>(member[0] - 'A' + 'a');
            const std::optional<std::string> value = valueText(clip.descriptor.get(), member.c_str());
            if (message.find(name) != std::string_view::npos && value) {
                values += "'" + member + "' is " + *value + ", ";
            }
        }
    }
    if (!values.empty()) {
        values.replace(values.size() - 2, 2, ": ");
    }
    return Result(code,
                  ((std::filesystem::path(clipFolder) / file).string() + ": " + values + std::string(message)).c_str());
}

} // namespace Examples

/*
 * Chooses, builds and configures the camera image core for a picture track, then forwards
 * per-frame settings to it. init checks the required image-processing version and derives a camera
 * type from the colorimetric data set. It then builds a Quor3 core for third-generation material
 * or the Telu4 override, and a Quor2 core otherwise, checking each new core before configuring it.
 * updateFrameParameters and getParamRange need a prior init and throw InvalidState without one.
 * ScopedCoreOverride redirects core construction through one global pointer, and only one may be
 * live at a time.
 */
#include "QuorImageSdkTransforms/Common/CicManager.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Metadata/VersionCheck.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdkTransforms/Common/CicClipMetadata.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "calibration/cicCalibrationRecords.h"
#include "color/cicTbccTypes.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <new>
#include <stdexcept>
#include <string>

namespace QuorImageSdkTransforms::Common {

namespace {

using namespace QuorImageSdk::Metadata;
using camera_image_core::CameraImageCore;
using QuorImageSdk::Result;

// The image-processing version the cores implement and the SDK version users are told to update.
constexpr const char* kImageProcessingVersion = "5.4.1";
constexpr const char* kSdkVersion = "9.0.1";

// Pipeline type of a core that develops recorded clips.
constexpr int kSdkPipelineType = 2;

// The core parameters behind the frame metadata, the same for both generations.
constexpr unsigned kParamExposureIndex = 1001;
constexpr unsigned kParamColorTemperature = 2001;
constexpr unsigned kParamTint = 2003;
constexpr unsigned kParamSharpening = 7002;
constexpr unsigned kParamDetail = 7003;

// Being noreturn lets non-void functions such as gen3CameraType end with a call to fail.
[[noreturn]] void fail(int32_t code, const std::string& message)
{
    throw Result(code, message.c_str());
}

// A constructor that failed leaves its core uninitialised; every later call on it would fail
// with a code that says nothing about the cause. A core that lacked memory is refused as the
// shortage it met, which the interface reports as one.
void checkCoreInitialized(const CameraImageCore& core, const char* coreName)
{
    // The memory check comes first, so a core that both lacked memory and is uninitialised reports
    // bad_alloc rather than a construction failure.
    if (core.lackedMemoryToConstruct()) {
        throw std::bad_alloc();
    }
    if (!core.isInitialized()) {
        fail(QuorImageSdk::ResultCodeUnknownError, std::string(coreName) + " construction failed.");
    }
}

void checkImageProcessingVersion(const IMetaElement& descriptor)
{
    std::string_view required;
    // A descriptor without a required version passes unchecked.
    if (!descriptor.getPropertyAs(metaKeyMinimumRequiredImageProcessingVersion(), required)) {
        return;
    }
    const Result check = checkMinimumVersion(kImageProcessingVersion, required);
    if (check.isSuccess()) {
        return;
    }
    // Each failure code gets its own message. InvalidFormat keeps the check's message,
    // OperationNotSupported names kSdkVersion and asks for an update, and any other code rethrows
    // the check's Result unchanged.
    switch (check.getCode()) {
    case QuorImageSdk::ResultCodeInvalidFormat:
        fail(QuorImageSdk::ResultCodeInvalidFormat,
             std::string("Invalid value for 'minimumRequiredImageProcessingVersion': ") + check.getMessage());
    case QuorImageSdk::ResultCodeOperationNotSupported:
        fail(QuorImageSdk::ResultCodeOperationNotSupported,
             std::string("The used SDK version ") + kSdkVersion +
                 " does not support processing the input data. Please update to a more recent QUOR Image SDK "
                 "version!");
    default:
        throw check;
    }
}

// Pairs a colorimetric-data-set value, fetched through its accessor at lookup time, with the
// camera type the core is built with.
struct CameraTypeEntry {
    const char* (*identifier)();
    int cameraType;
};

// Colorimetric data sets of first- and second-generation clips.
const CameraTypeEntry kGen2CameraTypes[] = {
    {metaValueColorimetricDataSetP3M2, 2},     {metaValueColorimetricDataSetP3M2Mxnd, 2},
    {metaValueColorimetricDataSetP3M3Mxnd, 5}, {metaValueColorimetricDataSetP2W, 8},
    {metaValueColorimetricDataSetP2WMxnd, 9},  {metaValueColorimetricDataSetP3W, 3},
    {metaValueColorimetricDataSetP4M1, 6},
};

// Only two identifiers are accepted for third-generation material. The camera-specific one
// resolves by sensor name, and a missing sensor name falls back to 10, the same type as P4M1Mxnd.
int gen3CameraType(const IMetaElement& descriptor, std::string_view identifier)
{
    if (identifier == metaValueColorimetricDataSetP4M1Mxnd()) {
        return 10;
    }
    if (identifier != metaValueColorimetricDataSetCameraSpecific()) {
        fail(QuorImageSdk::ResultCodeInvalidValue,
             "Invalid colorimetric dataset '" + std::string(identifier) + "' for ProcessingModel Gen3.");
    }
    std::string_view sensorName;
    if (!descriptor.getPropertyAs(metaKeySensorName(), sensorName)) {
        return 10;
    }
    if (sensorName == metaValueSensorNamePirl3P3W()) {
        return 11;
    }
    if (sensorName == metaValueSensorNamePirl4FourThree()) {
        return 10;
    }
    fail(QuorImageSdk::ResultCodeInvalidValue,
         "Invalid sensor name '" + std::string(sensorName) +
             "' for ProcessingModel Gen3 with camera specific colorimetric dataset.");
}

// The maker of a live ScopedCoreOverride.
const CicManager::CoreMaker* g_coreOverride = nullptr;

// The generation decides the core class: 1 builds a Quor3 core, and any other value builds a Quor2
// core with the SDK pipeline type. A live override takes precedence over both.
std::unique_ptr<CameraImageCore> makeCore(int32_t generation, int cameraType)
{
    if (g_coreOverride) {
        return (*g_coreOverride)(generation, cameraType);
    }
    if (generation == 1) {
        return std::make_unique<camera_image_core::Quor3SDKImageCore>(cameraType);
    }
    return std::make_unique<camera_image_core::Quor2SDKImageCore>(cameraType, kSdkPipelineType);
}

} // namespace

CicManager::ScopedCoreOverride::ScopedCoreOverride(CoreMaker maker)
    : m_maker(std::move(maker))
{
    // Refusing a second override keeps the single global pointer from being replaced. The
    // destructor clears it, so overrides cannot nest.
    if (g_coreOverride) {
        throw std::logic_error("Only one image-core override may be in force.");
    }
    // The pointer targets the member, so the override holds only while this object lives.
    g_coreOverride = &m_maker;
}

CicManager::ScopedCoreOverride::~ScopedCoreOverride()
{
    g_coreOverride = nullptr;
}

CicManager::~CicManager() = default;

// Only a raw picture track descriptor must name a data set; any other descriptor without one gets
// type 10.
int CicManager::cameraTypeFromMetadata(const IMetaElement& descriptor)
{
    std::string_view identifier;
    if (!descriptor.getPropertyAs(metaKeyColorimetricDataSetIdentifier(), identifier)) {
        if (std::string_view(descriptor.getTag()) == metaTagQuorRawPictureTrackDescriptor()) {
            fail(QuorImageSdk::ResultCodeInvalidFormat,
                 "QuorRawPictureTrackDescriptor must have colorimetric dataset present.");
        }
        return 10;
    }
    // The model is read only once an identifier exists. Any model other than Gen3 is matched
    // against kGen2CameraTypes, so first- and second-generation clips share one table.
    const auto model = descriptor.getRequiredPropertyAs<std::string_view>(metaKeyImageProcessingModel());
    if (model == metaValueImageProcessingGen3()) {
        return gen3CameraType(descriptor, identifier);
    }
    for (const CameraTypeEntry& entry : kGen2CameraTypes) {
        if (identifier == entry.identifier()) {
            return entry.cameraType;
        }
    }
    fail(QuorImageSdk::ResultCodeInvalidValue,
         "Invalid colorimetric dataset '" + std::string(identifier) + "' for for ProcessingModel Gen2.");
}

bool CicManager::isImageProcessingGen3(const IMetaElement& descriptor)
{
    const auto model = descriptor.getRequiredPropertyAs<std::string_view>(metaKeyImageProcessingModel());
    if (model == metaValueImageProcessingGen3()) {
        return true;
    }
    if (model == metaValueImageProcessingGen2() || model == metaValueImageProcessingGen1()) {
        return false;
    }
    // init calls this after cameraTypeFromMetadata, so an unknown model with a valid
    // second-generation identifier is refused here.
    fail(QuorImageSdk::ResultCodeInvalidValue, "Unknown processing model " + std::string(model));
}

camera_image_core::Quor2SDKImageCore* CicManager::getQuor2SdkImageCore() const
{
    return coreAs<camera_image_core::Quor2SDKImageCore>("Quor2SDKImageCore");
}

void CicManager::init(const IMetaElement& descriptor, bool overrideTelu4)
{
    // The version check comes first, so an outdated SDK is reported before any metadata error. The
    // camera type is computed before any core is built because the core constructors take it.
    checkImageProcessingVersion(descriptor);
    const int cameraType = cameraTypeFromMetadata(descriptor);

    // The Telu4 override forces a Quor3 core on first- or second-generation material and skips
    // both configure steps, so no texture, calibration or tables are loaded.
    if (overrideTelu4) {
        if (isImageProcessingGen3(descriptor)) {
            fail(QuorImageSdk::ResultCodeInvalidState, "Rendering override to Telu4 is only possible for material "
                                                       "with ImageProcessingModel 1 or 2.");
        }
        m_generation = 1;
        replaceCore(makeCore(m_generation, cameraType), "Quor3SDKImageCore");
        return;
    }

    if (isImageProcessingGen3(descriptor)) {
        m_generation = 1;
        replaceCore(makeCore(m_generation, cameraType), "Quor3SDKImageCore");
        configureThirdGeneration(descriptor, cameraType);
        return;
    }
    m_generation = 0;
    // Every other accepted model gets a Quor2 core, generation 0, configured from the
    // first-generation texture.
    replaceCore(makeCore(m_generation, cameraType), "Quor2SDKImageCore");
    configureFirstGeneration(descriptor);
}

void CicManager::replaceCore(std::unique_ptr<CameraImageCore> core, const char* coreName)
{
    m_core = std::move(core);
    // m_monochrome resets with each new core because only configureThirdGeneration sets it.
    m_monochrome = false;
    checkCoreInitialized(*m_core, coreName);
}

camera_image_core::Quor3SDKImageCore* CicManager::getQuor3SdkImageCore() const
{
    return coreAs<camera_image_core::Quor3SDKImageCore>("Quor3SDKImageCore");
}

template <class Core>
Core* CicManager::coreAs(const char* coreName) const
{
    // With no core yet the result is null rather than an error, while a core of the other class
    // throws.
    if (!m_core) {
        return nullptr;
    }
    Core* core = dynamic_cast<Core*>(m_core.get());
    if (!core) {
        fail(QuorImageSdk::ResultCodeUnknownError, std::string("The image core is not a ") + coreName + ".");
    }
    return core;
}

void CicManager::configureThirdGeneration(const IMetaElement& descriptor, int cameraType)
{
    // This runs only from init, right after a Quor3 core is stored and checked.
    camera_image_core::Quor3SDKImageCore& core = *getQuor3SdkImageCore();
    const IMetaElement* texture = descriptor.getSubElement(metaTagTextureGen2(), 0);
    if (!texture) {
        fail(QuorImageSdk::ResultCodeInvalidFormat, "missing textureGen2Element in gen3 material");
    }
    const auto textureData = texture->getRequiredPropertyAs<QuorImageSdk::Types::Blob>(metaKeyTextureData());
    // The texture blob is required, and its load result goes through checkCoreResult like every
    // core call here.
    checkCoreResult(core.loadTexture(textureData.data(), textureData.size(), false), "loadTexture");

    // Unit calibration is optional: without the blob, both core calls are skipped. The blob is
    // read into the member m_unitCalibrationData, and the record is parsed from it.
    if (descriptor.getPropertyAs(metaKeyUnitCalibrationData(), m_unitCalibrationData)) {
        camera_image_core::CameraUnitCalibrationRecord record{};
        checkCoreResult(core.getUcalRecordFromBlob(m_unitCalibrationData.data(), m_unitCalibrationData.size(), record),
                        "getUcalRecordFromBlob failed.");
        checkCoreResult(core.setUcalRecord(record), "setUcalRecord failed.");
    }

    // Clips of the newest cameras carry their own tables; uncompressed pictures need none.
    const bool needsClipTables =
        std::string_view(descriptor.getTag()) != metaTagUncompressedPictureTrackDescriptor() && cameraType > 10;
    // The record is value-initialised, which gives the zero-filled record that readTbccBlobSet
    // needs. It is released once the core has taken it.
    auto tbcc = std::make_unique<camera_image_core::TbccBlobSetAndNdFilterMap>();
    // Tables that are present are loaded whatever the camera type. Absent tables are an error only
    // when needsClipTables holds, for example camera type 11 in a raw track descriptor.
    if (readTbccBlobSet(descriptor, *tbcc)) {
        checkCoreResult(core.setTbccBlobSetAndNdFilterMap(*tbcc), "setTbccBlobSetAndNdFilterMap failed.");
    } else if (needsClipTables) {
        fail(QuorImageSdk::ResultCodeInvalidFormat,
             "For rendering this footage, 'tbccForwardFilterMap' and 'tbccForwardDataSets' must be set.");
    }
    tbcc.reset();

    QuorImageSdk::Types::BlobArray parameterData;
    // Parameter blobs are loaded in array order; the first failing load throws and the rest are
    // skipped.
    if (descriptor.getPropertyAs(metaKeyImageProcessingModelParametersDataArray(), parameterData)) {
        for (const QuorImageSdk::Types::Blob& dataSet : parameterData) {
            checkCoreResult(core.loadImagingParameterData(dataSet.data(), dataSet.size()),
                            "loadImagingParameterData failed.");
        }
    } else if (needsClipTables) {
        fail(QuorImageSdk::ResultCodeInvalidFormat,
             "For rendering this footage, 'imageProcessingModelParametersDataArray' must be set.");
    }

    // Monochrome mode is set last, after all tables and parameters are loaded, and m_monochrome
    // records it for frame updates.
    if (isMonochromeClip(descriptor)) {
        core.setMonochromeMode();
        m_monochrome = true;
    }
}

void CicManager::configureFirstGeneration(const IMetaElement& descriptor)
{
    const IMetaElement* texture = descriptor.getSubElement(metaTagTextureGen1(), 0);
    if (!texture) {
        fail(QuorImageSdk::ResultCodeInvalidFormat, "missing textureGen1Element in pre Zenta35 material");
    }
    const auto sharpness = texture->getRequiredPropertyAs<float>(metaKeyImageSharpness());
    const auto detail = texture->getRequiredPropertyAs<float>(metaKeyImageDetail());
    // Maps the metadata value onto the core's parameter: a sharpness of 0 becomes (5 + 0) x 0.1 =
    // 0.5, and 5 becomes 1.0.
    checkCoreResult(m_core->setParam(kParamSharpening, (5.0f + sharpness) * 0.1f), "setParam sharpness");
    checkCoreResult(m_core->setParam(kParamDetail, (5.0f + detail) * 0.1f), "setParam detail");
}

CameraImageCore& CicManager::requireCore(const char* operation) const
{
    if (!m_core) {
        fail(QuorImageSdk::ResultCodeInvalidState, std::string("CicManager::") + operation + " called before init.");
    }
    return *m_core;
}

void CicManager::updateFrameParameters(const IMetaElement& frame)
{
    CameraImageCore& core = requireCore("updateFrameParameters");
    // The ND filter is set first. All three remaining values are then read before any is set, so a
    // missing tint throws before the exposure index reaches the core.
    const auto ndFilter = frame.getRequiredPropertyAs<int>(metaKeyNdFilterIndex());
    checkCoreResult(core.setNDFilter(static_cast<unsigned>(ndFilter)), "Cic setNDFilter");

    const auto exposureIndex = frame.getRequiredPropertyAs<unsigned int>(metaKeyExposureIndex());
    const auto colorTemperature = frame.getRequiredPropertyAs<unsigned int>(metaKeyColorTemperature());
    const auto tint = frame.getRequiredPropertyAs<float>(metaKeyWhiteBalanceTint());

    checkCoreResult(core.setParam(kParamExposureIndex, exposureIndex), "setParam exposureIndex");
    // Monochrome clips get only the ND filter and exposure index. Colour temperature and tint must
    // still be present but are not sent.
    if (m_monochrome) {
        return;
    }
    checkCoreResult(core.setParam(kParamColorTemperature, colorTemperature), "setParam CCT");
    checkCoreResult(core.setParam(kParamTint, tint), "setParam zentaGrnMagTint");
}

void CicManager::getCoreParamRange(std::string_view key, double& min, double& max) const
{
    unsigned parameter = 0;
    const char* step = nullptr;
    // Only the three frame keys have ranges here; any other key throws InvalidArgument before the
    // core is touched.
    if (key == metaKeyExposureIndex()) {
        parameter = kParamExposureIndex;
        step = "getParamRange quor2SDKExposureIndex";
    } else if (key == metaKeyColorTemperature()) {
        parameter = kParamColorTemperature;
        step = "getParamRange quor2SDKColorTemperature";
    } else if (key == metaKeyWhiteBalanceTint()) {
        parameter = kParamTint;
        step = "getParamRange quor2SDKGrnMagTint";
    } else {
        fail(QuorImageSdk::ResultCodeInvalidArgument,
             "Unknown Structural Metadata Key '" + std::string(key) + "' in CicManager::getParamRange");
    }
    // The core is required only after the key is matched, so an unknown key before init reports
    // InvalidArgument, not InvalidState.
    checkCoreResult(requireCore("getParamRange").getParamRange(static_cast<int>(parameter), min, max), step);
}

void CicManager::getParamRange(std::string_view key, int32_t& min, int32_t& max) const
{
    double low = 0.0;
    double high = 0.0;
    getCoreParamRange(key, low, high);
    // static_cast truncates toward zero, so a core range of 0.5 to 7.9 becomes 0 and 7.
    min = static_cast<int32_t>(low);
    max = static_cast<int32_t>(high);
}

void CicManager::getParamRange(std::string_view key, float& min, float& max) const
{
    double low = 0.0;
    double high = 0.0;
    getCoreParamRange(key, low, high);
    // The float overload narrows the core's double range instead of truncating it.
    min = static_cast<float>(low);
    max = static_cast<float>(high);
}

} // namespace QuorImageSdkTransforms::Common

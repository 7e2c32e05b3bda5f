#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/Blob.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace camera_image_core {
class CameraImageCore;
class Quor2SDKImageCore;
class Quor3SDKImageCore;
} // namespace camera_image_core

namespace QuorImageSdkTransforms::Common {

// The bridge from a clip's metadata to an image core. A transform configuration owns one, calls
// init with the clip's picture track descriptor and updateFrameParameters with each frame's
// capture set, and reads tables from the core in between. The bridge picks the core of the
// clip's generation and camera type, configures it from the descriptor, and turns every failure
// into a thrown Result: metadata problems with ResultCodeInvalidArgument to
// ResultCodeOperationNotSupported, a failed core call with ResultCodeUnknownError and the message
// "<step> Camera image core error code: <code>". Used by one thread at a time.
class CicManager {
public:
    // generation: 0 first-generation core, 1 third-generation core, 2 no core yet.
    static constexpr int32_t kGenerationNone = 2;

    // Makes the core of a generation (0 or 1) for a camera type: a Quor2SDKImageCore for 0, a
    // Quor3SDKImageCore (or a class derived from it) for 1.
    using CoreMaker =
        std::function<std::unique_ptr<camera_image_core::CameraImageCore>(int32_t generation, int cameraType)>;

    // For tests: while one lives, every bridge builds its cores with maker, so that a test can
    // hand a transform a core whose calls fail as real cores never do. Not thread-safe: create
    // and destroy it on the thread that uses the bridges, one at a time.
    class ScopedCoreOverride {
    public:
        explicit ScopedCoreOverride(CoreMaker maker);
        ~ScopedCoreOverride();
        ScopedCoreOverride(const ScopedCoreOverride&) = delete;
        ScopedCoreOverride& operator=(const ScopedCoreOverride&) = delete;

    private:
        CoreMaker m_maker;
    };

    CicManager() = default;
    ~CicManager();
    CicManager(const CicManager&) = delete;
    CicManager& operator=(const CicManager&) = delete;

    // Builds the core for the descriptor and configures it; a later call replaces the core. A
    // failure after the core was built leaves the new core configured up to the failing step. A
    // core that could not be built for want of memory is refused with std::bad_alloc.
    // overrideTelu4 renders first- or second-generation material with the third-generation core.
    void init(const QuorImageSdk::Metadata::IMetaElement& pictureTrackDescriptor, bool overrideTelu4);
    // Applies a frame's ND filter, exposure index and (for colour clips) white balance.
    void updateFrameParameters(const QuorImageSdk::Metadata::IMetaElement& frameCaptureSet);

    int32_t getGeneration() const { return m_generation; }
    // The core; null before init. The typed accessors give it as the core of generation 0 and 1;
    // asked for the other generation's core they throw ResultCodeUnknownError.
    camera_image_core::CameraImageCore* getCameraImageCore() const { return m_core.get(); }
    camera_image_core::Quor2SDKImageCore* getQuor2SdkImageCore() const;
    camera_image_core::Quor3SDKImageCore* getQuor3SdkImageCore() const;

    // The range of the core parameter behind "exposureIndex", "colorTemperature" or
    // "whiteBalanceTint"; the integer form truncates toward zero. ResultCodeInvalidArgument for another key.
    void getParamRange(std::string_view key, int32_t& min, int32_t& max) const;
    void getParamRange(std::string_view key, float& min, float& max) const;

    // The image core's camera type of the descriptor's colorimetric data set (and sensor).
    static int cameraTypeFromMetadata(const QuorImageSdk::Metadata::IMetaElement& descriptor);
    // True for "ImageProcessingGen3", false for Gen1 and Gen2; ResultCodeInvalidValue for another model.
    static bool isImageProcessingGen3(const QuorImageSdk::Metadata::IMetaElement& descriptor);

private:
    void getCoreParamRange(std::string_view key, double& min, double& max) const;
    // Makes core the bridge's core (deleting the previous one) and refuses it when its
    // construction failed.
    void replaceCore(std::unique_ptr<camera_image_core::CameraImageCore> core, const char* coreName);
    void configureThirdGeneration(const QuorImageSdk::Metadata::IMetaElement& descriptor, int cameraType);
    void configureFirstGeneration(const QuorImageSdk::Metadata::IMetaElement& descriptor);
    camera_image_core::CameraImageCore& requireCore(const char* operation) const;
    // The core as Core; null before init, ResultCodeUnknownError when it is another class.
    template <class Core>
    Core* coreAs(const char* coreName) const;

    // Declared first so that it is deleted last, after the calibration blob has been released.
    std::unique_ptr<camera_image_core::CameraImageCore> m_core;
    QuorImageSdk::Types::Blob m_unitCalibrationData;
    int32_t m_generation = kGenerationNone;
    bool m_monochrome = false;
};

} // namespace QuorImageSdkTransforms::Common

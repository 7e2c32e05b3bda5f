// A host that carries the image-core library itself, as make_synthetic_clip does (the synthetic
// clip's builders, the dataset messages), loads the plug-in module, which carries the library too.
#include "SyntheticClip.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "datasets/cicDatasetHandler.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageCoreHost, LoadsTheModuleWhateverOfTheImageCoreItUses)
{
    // The host's own use of the library: a clip's white-balance gains and mosaic, and the default
    // datasets, whose messages it parses.
    const SyntheticClip::ClipGeometry clip{64, 32};
    const auto descriptor = SyntheticClip::makeDescriptor(clip, true);
    const auto frame = SyntheticClip::makeFrame(clip);
    const auto mosaic = SyntheticClip::makeMosaic(clip, SyntheticClip::whiteBalanceGains(*descriptor, *frame));
    EXPECT_EQ(mosaic.size(), static_cast<size_t>(clip.storedHeight() * clip.rowBytes()));
    camera_image_core::DatasetHandler datasets;
    uint32_t version = 0;
    EXPECT_EQ(camera_image_core::executeGuarded(
                  [&] { version = datasets.loadDefaultNoise4dLutDataset().noiseModelVersionNumber; }),
              camera_image_core::ErrorCodeSuccess);
    EXPECT_EQ(version, 1101u);

    const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
    ASSERT_TRUE(QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER).isSuccess());
    EXPECT_NE(QuorImageSdk::getHost().getPluginPath(cuda), nullptr);
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), 11u);
    QuorImageSdk::uninitialize();
}

} // namespace

// The QUORCORE reconstruction configuration built for rendering: the filters and the dithering
// data it reads from the third-generation core, and the material and data it refuses.
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"

#include "CicTestMetadata.h"
#include "DatasetTestContainers.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorcoreTestClip.h"
#include "TestClips.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {
namespace {

using namespace QuorImageSdk::Metadata;
using namespace TestSupport;
using QuorImageSdk::SharedPtr;

using Config = QuorcoreReconstructionConfig;

// A valid positive tightness that passes every refusal; it is compared with exact float equality
// against hyperplaneTightness().
constexpr float kTightness = 0.011578422971069813f;

// A 2-row x 5-tap array whose first tap is first and the others 1, 2, ...
cic_protobuf::Array2dOfReal twoRowKernel(double first)
{
    // The rows expected later, {first, 2, 3, 4, 5} and {6, 7, 8, 9, 10}, show that only value 0 of
    // this filled array is replaced.
    cic_protobuf::Array2dOfReal array = makeRealArray(2, 5);
    // Tap 0 of row 0 is the value firstTaps reads, so each kernel can be told from the others
    // after the config reorders them.
    array.set_values(0, first);
    return array;
}

// The test dataset with two-row reconstruction kernels and HF prediction filters that tell the
// colours and bands apart: the first tap of each is its number in the core's order (green,
// red, blue; low before high).
datasets_protobuf::QuorcoreDataset quorcoreDataset(int hfTaps = 5)
{
    datasets_protobuf::QuorcoreDataset message = makeQuorcoreMessage();
    // Only the first kernels-and-profiles entry is edited, and the tests expect the config to take
    // its filters and tightness from it.
    datasets_protobuf::KernelsAndProfiles& ratio = *message.mutable_kernels_and_profiles(0);
    datasets_protobuf::DrwKernelSet& kernels = *ratio.mutable_reconstruction_kernels();
    *kernels.mutable_green_low_pass() = twoRowKernel(10);
    *kernels.mutable_green_high_pass() = twoRowKernel(11);
    *kernels.mutable_red_low_pass() = twoRowKernel(12);
    *kernels.mutable_red_high_pass() = twoRowKernel(13);
    *kernels.mutable_blue_low_pass() = twoRowKernel(14);
    *kernels.mutable_blue_high_pass() = twoRowKernel(15);
    // Each first filtering position is distinct, so positions() shows the same reordering as the
    // first taps.
    kernels.set_green_low_pass_first_filtering_position(-0.5);
    kernels.set_green_high_pass_first_filtering_position(-0.25);
    kernels.set_red_low_pass_first_filtering_position(0.25);
    kernels.set_red_high_pass_first_filtering_position(0.5);
    kernels.set_blue_low_pass_first_filtering_position(0.75);
    kernels.set_blue_high_pass_first_filtering_position(1.0);

    datasets_protobuf::HfPrediction& prediction = *ratio.mutable_hf_prediction();
    // Clearing first leaves exactly hfTaps entries in each list, whatever the base message held.
    prediction = {};
    prediction.set_hyperplane_tightness(kTightness);
    // Each list becomes its number and then 1 … hfTaps-1; with 5 taps, red low-pass is {21, 1, 2,
    // 3, 4}, while 4 taps gives a filter the config refuses.
    for (int i = 0; i < hfTaps; ++i) {
        prediction.add_green_low_pass_kernel(i == 0 ? 20 : i);
        prediction.add_red_low_pass_kernel(i == 0 ? 21 : i);
        prediction.add_blue_low_pass_kernel(i == 0 ? 22 : i);
        prediction.add_green_high_pass_kernel(i == 0 ? 23 : i);
        prediction.add_red_high_pass_kernel(i == 0 ? 24 : i);
        prediction.add_blue_high_pass_kernel(i == 0 ? 25 : i);
    }
    return message;
}

// The final true builds the form that reads the clip's image core; the geometry-only construction
// below passes false.
Config renderingConfig(const SharedPtr<IMetaElement>& clip, const char* proxyMode = "none")
{
    auto parameters = quorcoreParameters();
    parameters->setPropertyAs(quorcoreReconstructionKeyProxyMode(), proxyMode);
    return Config(SharedPtr<IMetaElement>(clip), std::move(parameters), true);
}

// Yields Failure{} when construction does not throw.
Failure renderingFailure(const SharedPtr<IMetaElement>& clip)
{
    return thrownFailure([&] { renderingConfig(clip); });
}

// Reads tap [0][0] of band entries 0, 1 and 2 in order, so the vector shows which colour landed in
// each slot.
std::vector<float> firstTaps(const QuorcoreBandKernels& band)
{
    return {band[0].rows.at(0).at(0), band[1].rows.at(0).at(0), band[2].rows.at(0).at(0)};
}

std::vector<float> positions(const QuorcoreBandKernels& band)
{
    return {band[0].firstFilteringPosition, band[1].firstFilteringPosition, band[2].firstFilteringPosition};
}

TEST(QuorcoreReconstructionRenderingConfig, SortsTheCoreFiltersRedGreenBlueHighBandFirst)
{
    const auto message = quorcoreDataset();
    const Config config = renderingConfig(quorcoreClip(&message));
    // {13, 11, 15} is red, green, blue high-pass, against the core's green, red, blue order.
    EXPECT_EQ(firstTaps(config.highPassKernels()), (std::vector<float>{13, 11, 15}));
    EXPECT_EQ(positions(config.highPassKernels()), (std::vector<float>{0.5f, -0.25f, 1.0f}));
    EXPECT_EQ(firstTaps(config.lowPassKernels()), (std::vector<float>{12, 10, 14}));
    EXPECT_EQ(positions(config.lowPassKernels()), (std::vector<float>{0.25f, -0.5f, 0.75f}));
    // The whole 2 × 5 array is copied row by row, not only its first tap.
    EXPECT_EQ(config.highPassKernels()[0].rows, (std::vector<std::vector<float>>{{13, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}));

    EXPECT_EQ(config.hyperplaneTightness(), kTightness);
    const QuorcoreHfPredictionFilters& hf = config.hfPredictionFilters();
    std::vector<float> hfFirst;
    for (const auto& filter : hf) {
        hfFirst.push_back(filter[0]);
    }
    // High band first, then low, red, green, blue within each: 24, 23, 25 are red, green and blue
    // high, and 21, 20, 22 the low ones.
    EXPECT_EQ(hfFirst, (std::vector<float>{24, 23, 25, 21, 20, 22}));
    EXPECT_EQ(hf[3], (std::array<float, 5>{21, 1, 2, 3, 4}));
    // Dithering starts enabled; no noise is read until updateDithering runs.
    EXPECT_TRUE(config.ditheringEnabled());
    EXPECT_TRUE(config.inverseDitheringNoise().empty()) << "read only by updateDithering";
}

TEST(QuorcoreReconstructionRenderingConfig, UpdateDitheringReadsTheDataAndSettlesTheFlag)
{
    const auto message = quorcoreDataset();
    Config full = renderingConfig(quorcoreClip(&message));
    full.updateDithering(1.0f, 1.0f);
    // The six noise values, the offsets {3} and the lookup {1} all come from the test dataset's
    // dithering vectors.
    EXPECT_EQ(full.inverseDitheringNoise().size(), 6u);
    EXPECT_EQ(full.ditheringLineOffsets(), std::vector<uint16_t>{3});
    EXPECT_EQ(full.ditheringLineOffsetIndexLookup(), std::vector<uint16_t>{1});
    EXPECT_TRUE(full.ditheringEnabled());

    Config proxy = renderingConfig(quorcoreClip(&message), "fullBase");
    proxy.updateDithering(1.0f, 1.0f);
    EXPECT_EQ(proxy.inverseDitheringNoise().size(), 6u);
    // The noise is read even here; only the flag is cleared.
    EXPECT_FALSE(proxy.ditheringEnabled()) << "a proxy mode develops the base image without dithering";

    // Any missing dithering vector turns dithering off.
    using Dithering = datasets_protobuf::DitheringNoiseVector;
    // The noise is emptied by clearing both its values and its row count.
    const std::pair<const char*, void (*)(Dithering&)> emptied[] = {
        {"noise",
         [](Dithering& d) {
             d.mutable_noise_vector()->clear_values();
             d.mutable_noise_vector()->set_rows(0);
         }},
        {"line offsets", [](Dithering& d) { d.clear_line_offset_vector(); }},
        {"index lookup", [](Dithering& d) { d.clear_line_offset_index_lookup(); }},
    };
    for (const auto& [name, empty] : emptied) {
        // A fresh dataset on each pass empties exactly one vector at a time.
        auto partial = quorcoreDataset();
        empty(*partial.mutable_dithering_noise_vector());
        Config config = renderingConfig(quorcoreClip(&partial));
        config.updateDithering(1.0f, 1.0f);
        EXPECT_FALSE(config.ditheringEnabled()) << name;
    }

    // Without an image core there is nothing to read.
    Config geometryOnly(quorcoreDescriptor(), quorcoreParameters(), false);
    // Code 8 is thrown, not a disabled flag.
    EXPECT_EQ(thrownFailure([&] { geometryOnly.updateDithering(1.0f, 1.0f); }).code, 8);
}

TEST(QuorcoreReconstructionRenderingConfig, RefusesMaterialAndDataItCannotReconstruct)
{
    // Earlier generations have no QUORCORE data; their core is refused before any getter.
    auto gen2 = readMetadataXml(gen2Clip());
    // The earlier-generation clip is given default QUORCORE geometry first; the expected refusal
    // is then code 7 about the core's generation.
    setQuorcoreGeometry(*gen2, {});
    EXPECT_EQ(renderingFailure(gen2),
              (Failure{7, "QuorcoreReconstruction: QUORCORE frames need third-generation image processing; the "
                          "clip's image core is of an earlier generation."}));

    // A clip without a dataset fails in the kernels getter, with code 1 and the core's own error
    // code in the message.
    EXPECT_EQ(renderingFailure(quorcoreClip(nullptr)),
              (Failure{1, "getQuorcoreReconstructionKernels failed Camera image core error code: 6"}));

    const auto fourTaps = quorcoreDataset(4);
    EXPECT_EQ(renderingFailure(quorcoreClip(&fourTaps)), (Failure{7, "Unsupported filter kernels"}));

    // A tightness so small that the weights would not reach their floor within 2^24 steps gives a
    // weight table the renderer cannot size; 1e-13 still gets there, at about 1.26e7.
    for (const float tightness : {0.0f, -0.5f, std::numeric_limits<float>::infinity(), 5e-14f, 1e-20f,
                                  std::numeric_limits<float>::denorm_min()}) {
        // A fresh dataset on each pass changes only the tightness; zero, negative, infinite and
        // vanishingly small values each give code 7 naming the tightness.
        auto message = quorcoreDataset();
        message.mutable_kernels_and_profiles(0)->mutable_hf_prediction()->set_hyperplane_tightness(tightness);
        const Failure failure = renderingFailure(quorcoreClip(&message));
        EXPECT_EQ(failure.code, 7) << tightness;
        EXPECT_NE(failure.message.find("hyperplane tightness"), std::string::npos) << failure.message;
    }
    auto smallest = quorcoreDataset();
    smallest.mutable_kernels_and_profiles(0)->mutable_hf_prediction()->set_hyperplane_tightness(1e-13f);
    // The smallest accepted value is kept unchanged.
    EXPECT_EQ(renderingConfig(quorcoreClip(&smallest)).hyperplaneTightness(), 1e-13f);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction

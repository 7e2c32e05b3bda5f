// The LuMaTaLu renderer: table staging per frame, the in-place output, ordering of frames on
// different queues and its failures.
#include "CudaPlatformTestSupport.h"
#include "DatasetTestContainers.h"
#include "HostLutStores.h"
#include "LuMaTaLuReference.h"
#include "LuMaTaLuTestSupport.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/LuMaTaLu/LuMaTaLuRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "lutFunc/cicQLut.h"
#include "quor/cicCameraImageCore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {
namespace {

using namespace TestSupport;
namespace Meta = QuorImageSdk::Metadata;

// Tests that the CUDA LuMaTaLu renderer rewrites debayered frames in place and matches a host
// reference. The fixture's helpers build a configured renderer, a padded device frame of seeded
// random codes, and a render on m_queue that synchronises the stream before any download.
// colourExpectation runs the Common config into host LUT stores and reads the tables back.
// ColourExpectation::frame then applies LuMaTaLuReference::referencePixel to each pixel, and the
// rendered block must equal that exactly. Every render is preceded by updateFrame: the tests
// expect true on a first push or after a colour temperature change, and false when nothing new
// needs staging. Under CUDACPU_STANDIN, injected runtime failures also check queue ordering,
// teardown and launch errors.
SharedPtr<IMetaElement> curveParameters(const char* transferCurve)
{
    // Starts from the stock luMaTaLuParameters and overrides only the transfer curve; the tests
    // pass "Telu3" or "Telu4".
    SharedPtr<IMetaElement> parameters = luMaTaLuParameters();
    parameters->setPropertyAs(Common::luMaTaLuKeyTransferCurveOverride(), transferCurve);
    return parameters;
}

// What the kernel of a colour frame is given, taken from a configuration of its own: the tables,
// the matrix and the settings, and the instance the configuration selects.
struct ColourExpectation {
    // Read back from host stores; input[1] and input[2] are filled only when the config uses
    // per-channel input LUTs, and the TBCC tables only for instances that use TBCC.
    LuMaTaLuReference::Tables tables;
    LuMaTaLuSettings settings;
    // The flags the tests read as matrix, tbcc and rgb; value-initialised until colourExpectation
    // picks the case.
    LuMaTaLuReference::Instance instance{};

    // Copies the whole padded frame so the floats past 3 * width in each row keep their values,
    // then replaces each pixel's three floats with the reference result; rowFloats is the row
    // stride in floats, pitch / 4.
    std::vector<float> frame(const std::vector<float>& input, uint32_t width, uint32_t height, uint32_t rowFloats) const
    {
        std::vector<float> output = input;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Pixel x of row y starts at y * rowFloats + 3x: with width 4 the pitch is 56
                // bytes, so rowFloats is 14 and pixel (1, 2) starts at float 31.
                float* pixel = &output[size_t(y) * rowFloats + 3 * x];
                const auto result =
                    LuMaTaLuReference::referencePixel(tables, settings, instance, {pixel[0], pixel[1], pixel[2]});
                std::copy(result.begin(), result.end(), pixel);
            }
        }
        return output;
    }
};

ColourExpectation colourExpectation(const SharedPtr<IMetaElement>& descriptor,
                                    const SharedPtr<IMetaElement>& parameters, const SharedPtr<IMetaElement>& frame)
{
    // Descriptor and parameters are cloned so that building the config leaves the caller's
    // elements, which the renderer is later configured from, untouched.
    Common::LuMaTaLu::LuMaTaLuConfig config(descriptor->clone(nullptr), parameters->clone(nullptr), true);
    // The frame is applied before any table is built, as the tables depend on the frame (a
    // temperature change restages them).
    config.updateImageCoreFrame(*config.prepareFrameMetadata(frame), *frame);
    HostLutReader reader;
    Common::LutStore<float> red;
    Common::LutStore<float> green;
    Common::LutStore<float> blue;
    Common::LutStore<float> output;
    Common::LutStore<float> tbccRed;
    Common::LutStore<float> tbccGreen;
    // Each store writes into a host device, so reader.contents can read the tables back without
    // the GPU.
    for (Common::LutStore<float>* store : {&red, &green, &blue, &output, &tbccRed, &tbccGreen}) {
        store->setUp(std::make_shared<HostLutDevice>());
    }
    config.updateOutputLut(output, reader.allocator());
    config.updateInputLuts({&red, &green, &blue}, reader.allocator());

    ColourExpectation expectation;
    // A nonzero input LUT limit marks per-channel input tables; with zero only the red store's
    // table is taken.
    const bool rgbInputLuts = config.getInputLutLimit() != 0;
    expectation.tables.input[0] = reader.contents(red);
    if (rgbInputLuts) {
        expectation.tables.input[1] = reader.contents(green);
        expectation.tables.input[2] = reader.contents(blue);
    }
    expectation.tables.output = reader.contents(output);
    LuMaTaLuSettings& settings = expectation.settings;
    settings.blackOffset = config.getBlackOffset();
    settings.inputLutLimit = static_cast<float>(config.getInputLutLimit());
    settings.outputLutLimit = static_cast<float>(config.getOutputLutLimit());
    // The instances: the colour matrix alone for Telu3 output, the TBCC matrix and the correction
    // for non-Gen3 material in Telu4, else the correction alone, with per-channel input LUTs when
    // they are the inverse DLI LUTs.
    if (config.usesColorMatrix()) {
        // The matrix-only instance reads no TBCC tables, so updateTbcc is skipped and the TBCC
        // settings stay at their defaults.
        expectation.instance = {true, false, false};
        settings.matrix = config.getColorMatrix();
        return expectation;
    }
    if (config.usesTbccMatrix()) {
        expectation.instance = {true, true, false};
        settings.matrix = config.getTbccMatrix();
    } else {
        // Only this branch sets the rgb flag, and only when per-channel input LUTs were built.
        expectation.instance = {false, true, rgbInputLuts};
    }
    // Fills the desaturation setting and both TBCC tables in one call.
    config.updateTbcc(settings.desaturation, tbccRed, tbccGreen, reader.allocator());
    expectation.tables.tbccRed = reader.contents(tbccRed);
    expectation.tables.tbccGreen = reader.contents(tbccGreen);
    // The stores' dimensions are {row length, rows}: columns first.
    settings.tbccColumns = static_cast<int>(tbccRed.getDims()[0]);
    settings.tbccRows = static_cast<int>(tbccRed.getDims()[1]);
    settings.lumaCorrection = config.getLumaCorrection();
    return expectation;
}

// Fixture shared by all tests below; m_queue and m_allocator come from InstanceTest.
class LuMaTaLuRendererTest : public InstanceTest {
protected:
    // Uses EXPECT because the helper returns a value; the renderer is returned even if
    // configuration fails, and the test's own checks then report it.
    static std::unique_ptr<LuMaTaLuRendererCuda> configured(const DebayeredClip& clip, const char* transferCurve)
    {
        auto renderer = std::make_unique<LuMaTaLuRendererCuda>();
        EXPECT_TRUE(renderer->configure(debayeredDescriptor(clip), curveParameters(transferCurve)).isSuccess());
        return renderer;
    }

    // A frame of random debayered codes (three floats a pixel, rows 8 bytes wider than the
    // pixels) with its capture set.
    SharedPtr<IAsyncSample> sample(const DebayeredClip& clip, uint32_t temperature = 5600)
    {
        // Three 4-byte floats per pixel plus 8 padding bytes: a width of 4 gives 56 bytes, 14
        // floats a row.
        const uint32_t pitch = 12 * clip.width + 8;
        // A fixed seed makes every call produce the same codes, so frames sampled separately in
        // one test hold identical data.
        std::mt19937 generator(5);
        std::uniform_real_distribution<float> code(0.0f, 4000.0f);
        // 12 * width + 8 is always a multiple of 4, so pitch / 4 counts the floats of a row
        // exactly.
        std::vector<float> values(size_t{pitch / 4} * clip.height);
        for (float& value : values) {
            value = code(generator);
        }
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, uint64_t{pitch} * clip.height);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), values.data(), values.size() * 4, cudaMemcpyHostToDevice));
        SharedPtr<IMetaElement> metadata = debayeredFrame(800, temperature);
        // The pitch property tells the renderer the padded stride, so it skips the 8 padding bytes
        // of each row.
        metadata->setPropertyAs(Meta::metaKeyPitch(), pitch);
        return makeSample(0, metadata, block);
    }

    // Frames of the clip at a colour temperature through an intra instance in Telu4, in place.
    TwoQueueCase telu4Frames(const DebayeredClip& clip, uint32_t temperature = 5600)
    {
        TwoQueueCase c;
        // Each call configures a fresh renderer inside a new IntraTransformInstance; clip is
        // captured by value so the lambda stays valid after this helper returns.
        c.makeInstance = [clip] {
            return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
                configured(clip, "Telu4"), std::make_shared<TransformPlatformToolsCuda>(), debayeredDescriptor(clip),
                9));
        };
        // Captures this for m_allocator; the position argument is ignored, so each input carries
        // the same frame.
        c.makeInput = [this, clip, temperature](int) { return sample(clip, temperature); };
        // Counts only the 12 bytes per pixel, not the row's 8 padding bytes.
        c.rowBytes = uint64_t{12} * clip.width;
        c.rows = clip.height;
        return c;
    }

    // Synchronous copy of the first floats * 4 bytes; callers read only after render has
    // synchronised the stream.
    static std::vector<float> contents(const IMemoryBlock& block, size_t floats)
    {
        std::vector<float> values(floats);
        EXPECT_CUDA_OK(cudaMemcpy(values.data(), block.data(), floats * 4, cudaMemcpyDeviceToHost));
        return values;
    }

    struct Rendered {
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
    };

    // Passes the one allocator for both allocator arguments and waits on the stream so the
    // returned block is complete; objects renderSample hands back accumulate in m_keepAlive.
    Rendered render(LuMaTaLuRendererCuda& renderer, const SharedPtr<IAsyncSample>& input)
    {
        Rendered rendered;
        renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, rendered.block, rendered.metadata,
                              m_keepAlive);
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(m_queue)));
        return rendered;
    }

    // Holds what renderSample asks to keep alive until the fixture is destroyed.
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> m_keepAlive;
};

TEST_F(LuMaTaLuRendererTest, FramesAreRewrittenInPlaceAndTablesStagedWhenTheyChange)
{
    struct Case {
        DebayeredClip clip;
        const char* transferCurve;
    };
    // One case per colour instance: matrix only (Telu3), TBCC with matrix (non-Gen3 in Telu4) and
    // TBCC alone (Gen3).
    const Case cases[] = {{DebayeredClip{}, "Telu3"}, {DebayeredClip{}, "Telu4"}, {gen3DebayeredClip(), "Telu4"}};
    for (const Case& c : cases) {
        auto renderer = configured(c.clip, c.transferCurve);
        // Policy 0 with zero output and intermediate sizes: the renderer writes into the input
        // block and asks for no buffers.
        EXPECT_EQ(renderer->getInputAccessPolicy(), 0);
        EXPECT_EQ(renderer->getOutputBufferSize(), 0u);
        EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);

        const SharedPtr<IAsyncSample> input = sample(c.clip);
        // Includes the padding floats, so the loop below can check them.
        const size_t floats = input->getBuffer()->getSize() / 4;
        const std::vector<float> before = contents(*input->getBuffer(), floats);
        EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true)) << c.transferCurve;
        const Rendered rendered = render(*renderer, input);
        EXPECT_EQ(rendered.block.get(), input->getBuffer().get());
        ASSERT_TRUE(rendered.metadata);
        // Even in place, the metadata handed back is a new element, not the input's.
        EXPECT_NE(rendered.metadata.get(), input->getMetadata().get()) << "the prepared clone";
        const std::vector<float> after = contents(*rendered.block, floats);
        const uint32_t pitchFloats = (12 * c.clip.width + 8) / 4;
        for (size_t i = 0; i < floats; ++i) {
            // Within each row the first 3 * width floats are pixels and must land in 0..65535; the
            // rest is padding that must stay as it was.
            if (i % pitchFloats < size_t{3} * c.clip.width) {
                ASSERT_TRUE(std::isfinite(after[i]) && after[i] >= 0.0f && after[i] <= 65535.0f) << i;
            } else {
                ASSERT_EQ(after[i], before[i]) << "padding " << i;
            }
        }
        // Guards against a renderer that leaves the whole frame unchanged.
        EXPECT_NE(after, before);

        // The same metadata a second time has nothing new to stage, so false is expected; the
        // render after it must still succeed on the already rewritten data.
        EXPECT_FALSE(renderer->updateFrame(input->getMetadata(), m_queue.get(), false)) << c.transferCurve;
        render(*renderer, input);
    }
}

TEST_F(LuMaTaLuRendererTest, EveryColourInstanceRendersTheReferenceOfItsTables)
{
    SharedPtr<IMetaElement> inverseDli = curveParameters("Telu4");
    // Selects the inverse DLI log input LUT, which needs the dataset built below.
    inverseDli->setPropertyAs(Common::luMaTaLuKeyInputLut(), "inverse_dli_log");
    // The inverse DLI LUTs decode with the clip's QUORCORE dataset: here a curve of 8192 codes,
    // steeper in blue than in red.
    const SharedPtr<IMetaElement> withDataset = debayeredDescriptor(gen3DebayeredClip());
    {
        datasets_protobuf::QuorcoreDataset message = makeQuorcoreMessage();
        datasets_protobuf::LogCodingCurve& curve = *message.mutable_coding_curve();
        curve.clear_red_decoding_curve();
        curve.clear_green_decoding_curve();
        curve.clear_blue_decoding_curve();
        // Linear curves with slopes 11, 12 and 13 per code, so the three channels decode
        // differently.
        for (int i = 0; i < 8192; ++i) {
            curve.add_red_decoding_curve(i * 11.0);
            curve.add_green_decoding_curve(i * 12.0);
            curve.add_blue_decoding_curve(i * 13.0);
        }
        const std::vector<uint8_t> container = makeContainer(64, 16, message);
        QuorImageSdk::Types::BlobArray data;
        data.push_back(QuorImageSdk::Types::Blob(container.data(), container.size()));
        // Attached to the descriptor as the image processing model's parameter data array.
        withDataset->setPropertyAs(QuorImageSdk::Metadata::metaKeyImageProcessingModelParametersDataArray(), data);
    }
    struct Case {
        const char* instance;
        DebayeredClip clip;
        SharedPtr<IMetaElement> descriptor;
        SharedPtr<IMetaElement> parameters;
        LuMaTaLuReference::Instance expected;
    };
    const Case cases[] = {
        {"colour matrix (Telu3)",
         DebayeredClip{},
         debayeredDescriptor(DebayeredClip{}),
         curveParameters("Telu3"),
         {true, false, false}},
        {"TBCC and matrix (non-Gen3 in Telu4)",
         DebayeredClip{},
         debayeredDescriptor(DebayeredClip{}),
         curveParameters("Telu4"),
         {true, true, false}},
        {"TBCC (Gen3)",
         gen3DebayeredClip(),
         debayeredDescriptor(gen3DebayeredClip()),
         curveParameters("Telu4"),
         {false, true, false}},
        {"TBCC with per-channel input LUTs (Gen3, inverse DLI)",
         gen3DebayeredClip(),
         withDataset,
         inverseDli,
         {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        // The instance comes from the config's own choice and is asserted against the case, so a
        // config that picks another instance fails here, not in the pixel compare.
        const ColourExpectation expectation = colourExpectation(c.descriptor, c.parameters, debayeredFrame(800));
        ASSERT_EQ(expectation.instance.matrix, c.expected.matrix);
        ASSERT_EQ(expectation.instance.tbcc, c.expected.tbcc);
        ASSERT_EQ(expectation.instance.rgb, c.expected.rgb);

        auto renderer = std::make_unique<LuMaTaLuRendererCuda>();
        ASSERT_TRUE(renderer->configure(c.descriptor->clone(nullptr), c.parameters->clone(nullptr)).isSuccess());
        const SharedPtr<IAsyncSample> input = sample(c.clip);
        const uint32_t rowFloats = (12 * c.clip.width + 8) / 4;
        // Covers all rows with their padding, matching what frame() copies through.
        const std::vector<float> before = contents(*input->getBuffer(), size_t(rowFloats) * c.clip.height);
        const std::vector<float> expected = expectation.frame(before, c.clip.width, c.clip.height, rowFloats);

        // The frame shows what the tables and settings give: another matrix, no luma correction
        // or swapped chromaticity axes would render otherwise.
        if (c.expected.matrix) {
            // An identity matrix must change the reference; otherwise a renderer that skipped the
            // matrix would still pass.
            ColourExpectation identity = expectation;
            identity.settings.matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
            ASSERT_NE(identity.frame(before, c.clip.width, c.clip.height, rowFloats), expected);
        }
        if (c.expected.tbcc) {
            ColourExpectation noLuma = expectation;
            noLuma.settings.lumaCorrection = {};
            ASSERT_NE(noLuma.frame(before, c.clip.width, c.clip.height, rowFloats), expected);
            ColourExpectation transposed = expectation;
            // Moves each entry from row-major index row * columns + column to column * rows + row:
            // with 2 rows and 3 columns, (0, 1) moves from 1 to 2.
            for (int row = 0; row < expectation.settings.tbccRows; ++row) {
                for (int column = 0; column < expectation.settings.tbccColumns; ++column) {
                    const size_t from = size_t(row) * expectation.settings.tbccColumns + column;
                    const size_t to = size_t(column) * expectation.settings.tbccRows + row;
                    transposed.tables.tbccRed[to] = expectation.tables.tbccRed[from];
                    transposed.tables.tbccGreen[to] = expectation.tables.tbccGreen[from];
                }
            }
            // After the swap the transposed table is read with the exchanged dimensions, so only a
            // wrong axis order matches it.
            std::swap(transposed.settings.tbccRows, transposed.settings.tbccColumns);
            ASSERT_NE(transposed.frame(before, c.clip.width, c.clip.height, rowFloats), expected);
        }

        // The staging result is not checked here; the first test covers it.
        renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
        const Rendered rendered = render(*renderer, input);
        // Exact float equality: the kernel must reproduce the reference bit for bit, padding
        // included.
        EXPECT_EQ(contents(*rendered.block, expected.size()), expected);
    }
}

TEST_F(LuMaTaLuRendererTest, MonochromeFramesGoThroughTheQlutDecodingAndTheTelu3Curve)
{
    DebayeredClip clip;
    clip.pixelFormat = "monochrome/float";
    clip.width = 5;
    clip.height = 2;
    auto renderer = configured(clip, "Telu3");
    // Includes fractional codes, the 4095/4096 edge of the 4096-entry table, and a negative code.
    const std::vector<float> frame = {0.0f, 1.5f, 1023.0f, 1024.9f, 2047.0f, 3000.25f, 4095.0f, 4096.0f, -2.0f, 17.0f};
    // Tight rows: one 4-byte float per pixel, no padding.
    const uint32_t pitch = 4 * clip.width;
    SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, frame.size() * 4);
    ASSERT_CUDA_OK(cudaMemcpy(block->data(), frame.data(), frame.size() * 4, cudaMemcpyHostToDevice));
    SharedPtr<IMetaElement> metadata = debayeredFrame();
    metadata->setPropertyAs(Meta::metaKeyPitch(), pitch);
    const SharedPtr<IAsyncSample> input = makeSample(0, metadata, block);
    ASSERT_TRUE(renderer->updateFrame(metadata, m_queue.get(), true));
    const Rendered rendered = render(*renderer, input);

    // The first-generation core's QLut decoding and its Telu3 curve scaled to 0..65535, both
    // read by truncated index, 0 outside the tables.
    const camera_image_core::QLut decoding(3);
    // The decoding table is sized by the QLut itself and filled on the host.
    std::vector<int32_t> linear(decoding.getTableLength());
    decoding.fillTable(linear);
    Common::LuMaTaLu::LuMaTaLuConfig config(debayeredDescriptor(clip), curveParameters("Telu3"), true);
    std::vector<float> curve(65536);
    float minimum = -1.0f;
    float maximum = -1.0f;
    // getLutFloat returns 0 on success and writes 65536 curve entries.
    ASSERT_EQ(config.getCicManager().getCameraImageCore()->getLutFloat(5, 65536, curve.data(), minimum, maximum), 0);
    std::vector<float> expected;
    for (const float v : frame) {
        // Truncation toward zero: 1024.9 reads entry 1024, -2.0 becomes -2 and, like 4096, falls
        // outside the table and decodes to 0.
        const int code = static_cast<int>(v);
        const float value = code >= 0 && code < 4096 ? static_cast<float>(linear[static_cast<size_t>(code)]) : 0.0f;
        // The decoded linear value is truncated again to index the curve, then scaled to 0..65535.
        expected.push_back(curve[static_cast<size_t>(value)] * 65535.0f);
    }
    EXPECT_EQ(contents(*rendered.block, frame.size()), expected);
}

TEST_F(LuMaTaLuRendererTest, ThirdGenerationMonochromeFramesDoNotDependOnTheMaximumSample)
{
    // The monochrome kernel reads neither the output LUT limit nor the black offset, so a maximum
    // sample whose limit lies at or below the black offset renders what any other one renders.
    DebayeredClip clip = gen3DebayeredClip();
    clip.pixelFormat = "monochrome/float";
    clip.width = 5;
    clip.height = 2;
    const std::vector<float> frame = {0.0f, 1.5f, 250.0f, 1024.9f, 2047.0f, 3000.25f, 4095.0f, 4500.0f, 5119.0f, 17.0f};
    // Builds a fresh renderer per limit; on a failed configure it returns an empty vector, which
    // the size assertion and the comparisons then catch.
    const auto renderWith = [&](uint32_t maxSampleValue) {
        clip.maxSampleValue = maxSampleValue;
        LuMaTaLuRendererCuda renderer;
        const Result configuredResult = renderer.configure(debayeredDescriptor(clip), curveParameters("Telu4"));
        EXPECT_TRUE(configuredResult.isSuccess()) << configuredResult.getMessage();
        if (!configuredResult.isSuccess()) {
            return std::vector<float>{};
        }
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, frame.size() * 4);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), frame.data(), frame.size() * 4, cudaMemcpyHostToDevice));
        SharedPtr<IMetaElement> metadata = debayeredFrame();
        metadata->setPropertyAs(Meta::metaKeyPitch(), 4 * clip.width);
        EXPECT_TRUE(renderer.updateFrame(metadata, m_queue.get(), true));
        return contents(*render(renderer, makeSample(0, metadata, block)).block, frame.size());
    };
    // 300 serves as the reference limit.
    const std::vector<float> expected = renderWith(300);
    ASSERT_EQ(expected.size(), frame.size());
    // adjacent_find with not_equal_to finds a change between neighbours, proving the reference is
    // not flat; a flat frame would make the comparisons below prove nothing.
    ASSERT_NE(std::adjacent_find(expected.begin(), expected.end(), std::not_equal_to<>()), expected.end())
        << "the frame is not flat";
    // The limits that lie at or below the black offset; each must render exactly the reference.
    for (const uint32_t maxSampleValue : {1u, 100u, 200u, 256u}) {
        SCOPED_TRACE(maxSampleValue);
        EXPECT_EQ(renderWith(maxSampleValue), expected);
    }
}

TEST_F(LuMaTaLuRendererTest, AColourTemperatureChangeStagesTheCorrectionTablesAgain)
{
    const DebayeredClip clip = gen3DebayeredClip();
    auto renderer = configured(clip, "Telu4");
    // First push stages the tables.
    ASSERT_TRUE(renderer->updateFrame(sample(clip)->getMetadata(), m_queue.get(), true));
    render(*renderer, sample(clip));
    // Same temperature again: nothing to stage.
    EXPECT_FALSE(renderer->updateFrame(sample(clip)->getMetadata(), m_queue.get(), false));
    render(*renderer, sample(clip));
    // 3200 K changes the correction tables, so they are staged again even though this is not a
    // first push.
    EXPECT_TRUE(renderer->updateFrame(sample(clip, 3200)->getMetadata(), m_queue.get(), false));
    render(*renderer, sample(clip, 3200));
}

#if defined(CUDACPU_STANDIN)
TEST_F(LuMaTaLuRendererTest, AFrameOnAnotherQueueWaitsForTheTableUploadAlsoAfterARefusedFirstFrame)
{
    TwoQueueCase c = telu4Frames(gen3DebayeredClip());
    // The refused first input is one whose push fails on an allocation.
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using LuMaTaLuTeardownFailureSweep = LuMaTaLuRendererTest;

TEST_F(LuMaTaLuTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // Texture tables, in place.
    DebayeredClip clip;
    // A small 4x2 frame keeps each teardown failure run short.
    clip.width = 4;
    clip.height = 2;
    const TwoQueueCase c = telu4Frames(clip);
    expectAFailedReleaseLeavesAnotherQueuesPushAlone(c, *m_allocator);
    expectEveryTeardownFailureToBeConsumed(c, *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using LuMaTaLuPushFailureSweep = LuMaTaLuRendererTest;

TEST_F(LuMaTaLuPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // A colour temperature change stages the correction tables again.
    const TwoQueueCase atClipTemperature = telu4Frames(gen3DebayeredClip(), 5600);
    const TwoQueueCase at3200 = telu4Frames(gen3DebayeredClip(), 3200);
    PushSweepCase c = pushSweepCaseOf(atClipTemperature);
    // Settings 0 gives frames at the clip's 5600 K, any other at 3200 K, so the sweep sees a
    // retune; both cases are captured by reference and live until the sweep returns.
    c.makeInput = [&](int settings, int position) {
        return (settings == 0 ? atClipTemperature : at3200).makeInput(position);
    };
    c.retunes = true;
    sweepPushFailures(c, *m_allocator);
}

TEST_F(LuMaTaLuPushFailureSweep, EveryRefusedAllocationOfAPushLeavesItsInputForTheRetry)
{
    sweepRefusedAllocationsOfAPush(pushSweepCaseOf(telu4Frames(gen3DebayeredClip(), 5600)), *m_allocator);
}

TEST_F(LuMaTaLuRendererTest, AFailedLaunchIsReported)
{
    const DebayeredClip clip;
    auto renderer = configured(clip, "Telu3");
    const SharedPtr<IAsyncSample> input = sample(clip);
    renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
    // Only the next launch fails, with out-of-resources.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    EXPECT_EQ(thrownFailure([&] { render(*renderer, input); }),
              (Failure{1, "Failure running LuMaTaLu cuda kernel: cudaErrorLaunchOutOfResources."}));
    // The injected error must not be left pending in the runtime after the failure is reported.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}
#endif

TEST_F(LuMaTaLuRendererTest, RefusesForeignQueuesTemporalResetsAndFramesWithAnotherExposureIndex)
{
    DebayeredClip clip;
    clip.exposureIndex = 800;
    auto renderer = configured(clip, "Telu3");
    ForeignQueue foreign;
    const SharedPtr<IAsyncSample> input = sample(clip);
    // A queue that is not a CUDA queue is refused with code 5.
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(input->getMetadata(), &foreign, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    EXPECT_EQ(thrownFailure([&] { renderer->resetTemporalState(); }),
              (Failure{10, "LuMaTaLuRenderer doesn't support resetTemporalState()."}));
    const SharedPtr<IMetaElement> changed = input->getMetadata()->clone(nullptr);
    // 1600 differs from the configured exposure index of 800, so updateFrame throws code 7.
    changed->setPropertyAs(Meta::metaKeyExposureIndex(), 1600u);
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(changed, m_queue.get(), true); }).code, 7);
    // The refusals leave the renderer usable: the original metadata is still accepted.
    ASSERT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true));
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    EXPECT_EQ(thrownFailure([&] {
                  renderer->renderSample(input, &foreign, *m_allocator, *m_allocator, block, metadata, m_keepAlive);
              }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu

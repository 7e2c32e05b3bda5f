#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "datasets/cicDatasetHandler.h"
#include "datasets/cicEmbeddedDatasets.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

namespace camera_image_core {
namespace {

// Each buffer below is its own heap block of exactly the crafted length, so that a read past its
// end is reported by AddressSanitizer.
std::unique_ptr<uint8_t[]> exactCopy(std::span<const uint8_t> bytes)
{
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return copy;
}

TEST(DatasetBounds, BuffersShorterThanTheHeaderAreRefused)
{
    const std::vector<uint8_t> sarn = TestSupport::bytesOf(embeddedSarnDataset0());
    DatasetHandler handler;
    for (const size_t length : {size_t{1}, size_t{4}, size_t{8}, size_t{31}}) {
        SCOPED_TRACE(length);
        const auto buffer = exactCopy(std::span(sarn).first(length));
        TestSupport::expectCicSignal([&] { handler.loadDataset(buffer.get(), length); }, ErrorCodeDataMissing,
                                     "Malformed Dataset! Shorter than its 32-byte header.");
    }
    TestSupport::expectCicSignal([&] { handler.loadDataset(nullptr, 0); }, ErrorCodeDataMissing,
                                 "Malformed Dataset! Shorter than its 32-byte header.");
    EXPECT_FALSE(handler.isSarnLoaded());
}

TEST(DatasetBounds, TruncatedDatasetsAreReadOnlyWithinTheirBuffer)
{
    // The payload-size field still states the full payload; only the buffer's size counts.
    const std::span<const uint8_t> defaults[] = {embeddedSarnDataset1(), embeddedNoise4dLutDataset(),
                                                 embeddedFilterbanksDataset()};
    for (const std::span<const uint8_t> dataset : defaults) {
        for (const size_t cut :
             {size_t{32}, size_t{33}, size_t{40}, size_t{200}, dataset.size() / 2, dataset.size() - 1}) {
            SCOPED_TRACE(cut);
            const auto buffer = exactCopy(dataset.first(cut));
            DatasetHandler handler;
            const int code = executeGuarded([&] { handler.loadDataset(buffer.get(), cut); });
            // A cut on a field boundary is a shorter valid message; any other is a parse failure.
            EXPECT_TRUE(code == ErrorCodeSuccess || code == ErrorCodeDataMissing) << code;
        }
    }
}

} // namespace
} // namespace camera_image_core

// The bridge's set-up of a clip, as each transform's creation runs it, with each of its
// allocations refused in turn.
#include "CicTestMetadata.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/CicManager.h"
#include "RefusedAllocations.h"
#include "TestClips.h"
#include "error/cicExceptions.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace QuorImageSdkTransforms::Common {
namespace {

// What PrepDebayer and LuMaTaLu read of a first-generation core: the white-balance gains and
// offsets and the colour matrix.
std::vector<double> transformTables(const CicManager& manager)
{
    camera_image_core::Quor2SDKImageCore& core = *manager.getQuor2SdkImageCore();
    std::vector<double> values(6);
    EXPECT_EQ(core.getRgbGainOffset(2, values.data()), 0);
    double matrix[9] = {};
    EXPECT_EQ(core.getMatrix(3, matrix), 0);
    values.insert(values.end(), std::begin(matrix), std::end(matrix));
    return values;
}

// A core whose white-balance calibration could not be read for want of memory was made all the
// same: the transform was created and developed every frame with wrong gains. Now the shortage
// reaches the host as the interface's out-of-memory Result (or, met in a later call on the core,
// as that call's failure), and the next set-up gives the tables of one nothing refused.
TEST(CicManagerShortage, AShortageWhileTheCoreIsMadeFailsTheSetUpAndTheNextSetUpIsWhole)
{
    // The cores log each failed construction.
    const camera_image_core::LoggingCallback logging = camera_image_core::setLoggingCallback(nullptr);
    const auto clip = TestSupport::readMetadataXml(TestSupport::gen2Clip());
    CicManager reference;
    const size_t allocations = TestSupport::countAllocations([&] { reference.init(*clip, false); }).count;
    const std::vector<double> expected = transformTables(reference);
    size_t shortages = 0;
    for (size_t refused = 1; refused <= allocations; ++refused) {
        SCOPED_TRACE(refused);
        CicManager manager;
        const QuorImageSdk::Result result = QuorImageSdk::guardInterfaceCall(
            [&] { TestSupport::runWithAllocationRefused(refused, [&] { manager.init(*clip, false); }); });
        if (result.isSuccess()) {
            EXPECT_EQ(transformTables(manager), expected);
        } else if (std::strcmp(result.getMessage(), "std::exception 'std::bad_alloc' occurred") == 0) {
            ++shortages;
        } else {
            EXPECT_STRNE(result.getMessage(), "Quor2SDKImageCore construction failed.");
        }
        manager.init(*clip, false);
        EXPECT_EQ(transformTables(manager), expected);
    }
    EXPECT_GT(shortages, 0U);
    camera_image_core::setLoggingCallback(logging);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common

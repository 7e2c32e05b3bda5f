// Allocations refused while the system calibration is loaded and while an SDK image core is made:
// the shortage is told as one, never taken for a faulty table, and what is made next is whole.
#include "CapturedCicLog.h"
#include "RefusedAllocations.h"
#include "calibration/cicCameraCalibrationDatabase.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace camera_image_core;

// The white-balance tables and colour matrices of every configuration, in one list.
std::vector<double> calibrationTables(CameraCalibrationDatabase& database)
{
    std::vector<double> values;
    for (int configuration = 0; configuration < database.getNumberOfConfigurations(); ++configuration) {
        database.selectConfiguration(configuration);
        const SystemCalibrationRecord& record = database.getSystemCalibration();
        for (const WhiteBalanceRecord& row : record.whiteBalanceTable) {
            values.insert(values.end(), {static_cast<double>(row.cct), row.rGain, row.bGain, row.slope});
        }
        for (const std::vector<double>& matrix : record.colorMatrices) {
            values.insert(values.end(), matrix.begin(), matrix.end());
        }
    }
    return values;
}

TEST(ConstructionShortage, ALoadWithoutMemoryThrowsTheShortageAndLeavesTheCalibrationUnloaded)
{
    const TestSupport::CapturedCicLog log;
    const struct {
        unsigned type;
        bool withTbcc;
    } loads[] = {{2, false}, {10, true}};
    for (const auto& load : loads) {
        const unsigned type = load.type;
        const bool withTbcc = load.withTbcc;
        SCOPED_TRACE(type);
        CameraCalibrationDatabase reference(static_cast<int>(type));
        const size_t allocations =
            TestSupport::countAllocations([&] { ASSERT_EQ(reference.loadSystemCalibration(type, withTbcc), 0); }).count;
        const std::vector<double> expected = calibrationTables(reference);
        for (size_t refused = 1; refused <= allocations; ++refused) {
            SCOPED_TRACE(refused);
            CameraCalibrationDatabase database(static_cast<int>(type));
            EXPECT_THROW(
                TestSupport::runWithAllocationRefused(refused, [&] { database.loadSystemCalibration(type, withTbcc); }),
                std::bad_alloc);
            ASSERT_EQ(database.loadSystemCalibration(type, withTbcc), 0) << "loaded at the next try";
            EXPECT_EQ(calibrationTables(database), expected);
        }
    }
}

// What the transforms read of a core: white-balance gains and the colour matrix.
std::vector<double> transformTables(Quor2SDKImageCore& core)
{
    std::vector<double> values(6 + 9);
    EXPECT_EQ(core.getRgbGainOffset(2, values.data()), 0);
    double matrix[9] = {};
    EXPECT_EQ(core.getMatrix(3, matrix), 0);
    values.insert(values.end(), std::begin(matrix), std::end(matrix));
    return values;
}

std::vector<double> transformTables(Quor3SDKImageCore& core)
{
    RgbGain gain;
    EXPECT_EQ(core.getRgbGain(2, gain), 0);
    std::vector<double> values{gain.red, gain.green, gain.blue};
    double matrix[9] = {};
    EXPECT_EQ(core.getMatrix(203, matrix), 0);
    values.insert(values.end(), std::begin(matrix), std::end(matrix));
    return values;
}

// Every step-th allocation of a core's construction refused in turn: the core is refused as short
// of memory (or the shortage leaves its constructor), or it is made whole and gives the tables of
// a core nothing refused. The white-balance texts failed to read for want of memory and the core
// was made all the same, with half-filled or empty tables.
template <typename Core>
void expectShortagesRefuseTheCore(const std::function<std::unique_ptr<Core>()>& make, size_t step)
{
    const TestSupport::CapturedCicLog log;
    std::unique_ptr<Core> reference;
    const size_t allocations = TestSupport::countAllocations([&] { reference = make(); }).count;
    ASSERT_TRUE(reference->isInitialized());
    const std::vector<double> expected = transformTables(*reference);
    size_t refusedCores = 0;
    for (size_t refused = 1; refused <= allocations; refused += step) {
        SCOPED_TRACE(refused);
        std::unique_ptr<Core> core;
        try {
            TestSupport::runWithAllocationRefused(refused, [&] { core = make(); });
        } catch (const std::bad_alloc&) {
            continue;
        }
        if (!core->isInitialized()) {
            EXPECT_TRUE(core->lackedMemoryToConstruct());
            ++refusedCores;
            continue;
        }
        EXPECT_FALSE(core->lackedMemoryToConstruct());
        EXPECT_EQ(transformTables(*core), expected);
    }
    EXPECT_GT(refusedCores, 0U);
}

TEST(ConstructionShortage, ASecondGenerationCoreShortOfMemoryIsRefusedAsSuch)
{
    expectShortagesRefuseTheCore<Quor2SDKImageCore>([] { return std::make_unique<Quor2SDKImageCore>(2, 2); }, 1);
}

// The protobuf lite runtime that reads the third-generation datasets is not exception-safe: a
// repeated field whose array cannot grow leaks the element it was adding. While it lives, what the
// calling thread allocates is not reported as leaked.
class ForeignLeaksIgnored {
public:
    ForeignLeaksIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~ForeignLeaksIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    ForeignLeaksIgnored(const ForeignLeaksIgnored&) = delete;
    ForeignLeaksIgnored& operator=(const ForeignLeaksIgnored&) = delete;
};

TEST(ConstructionShortage, AThirdGenerationCoreShortOfMemoryIsRefusedAsSuch)
{
    // One allocation in five: the datasets' many allocations make a whole sweep slow.
    expectShortagesRefuseTheCore<Quor3SDKImageCore>(
        [] {
            const ForeignLeaksIgnored ignored;
            return std::make_unique<Quor3SDKImageCore>(10);
        },
        5);
}

TEST(ConstructionShortage, ACoreThatCannotBeMadeForAnotherReasonIsNotShortOfMemory)
{
    const TestSupport::CapturedCicLog log;
    const Quor2SDKImageCore withoutTables(10, 2);
    EXPECT_FALSE(withoutTables.isInitialized());
    EXPECT_FALSE(withoutTables.lackedMemoryToConstruct());
}

} // namespace

// A host develops a small clip, then a large one under an address-space limit that leaves it too
// little memory, then lifts the limit: the large frame fails with a Result, and the small clip then
// develops to the same picture as before, also after the SDK is uninitialised and initialised
// again. A frame that cannot have its memory fails alone.
//
// Each limit is set some way above the address space the process takes at the time, so that space
// must be what the roads hold. The C library's allocator would keep much more: a thread that
// allocates while no arena is free gets one of its own, which reserves 64 MiB at once, and which
// threads do depends on the timing of the runtime's threads; and a freed block is kept
// for the next one of its size (the threshold above which blocks are mapped apiece rises to the
// largest freed), so that the memory a road finds already mapped depends on how far earlier roads,
// refused ones too, got. A large frame then found room enough on a busy machine under a limit that
// stopped it on an idle one. Here every thread takes the one arena and blocks from 128 KiB up go
// back to the system when freed: the address space is what the roads hold, whatever the load.
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "../road/TransformStage.h"
#include "DevelopedPicture.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using QuorImageSdk::Result;

// Set before main, while the process has one thread (see the head of the file).
const bool g_allocatorReturnsFreedMemory = mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_THRESHOLD, 128 << 10) == 1;

// The address space the process takes.
rlim_t addressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the soft limit of the address space for its lifetime, then restores it.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        const rlimit lowered{bytes, m_saved.rlim_max};
        m_set = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_saved{};
    bool m_set = false;
};

bool initializeCuda()
{
    const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
    return QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER).isSuccess() &&
           QuorImageSdk::getComputeDeviceManager().supportsPlatform(cuda);
}

// Runs its cases with the SDK brought up on the CUDA platform, in a build without sanitizers.
class MemoryShortageRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizers reserve terabytes of address space: the test runs in the release build";
#endif
        ASSERT_TRUE(g_allocatorReturnsFreedMemory);
        if (!initializeCuda()) {
            QuorImageSdk::uninitialize();
            GTEST_SKIP() << "the CUDA platform is not supported here (no device)";
        }
    }
};

// The large clip under limits that rise from none above what the process holds, in steps of 16 MiB,
// until it develops: each limit stops its road at a stage of its own (the image core, a block's
// memory, a buffer of the frame), and each refused frame leaves the small clip to develop alike.
TEST_F(MemoryShortageRoad, AFrameWithoutItsMemoryFailsAloneAndTheNextDevelopsAlike)
{
    const Road::Clip small = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const Road::Clip large = Road::readClip(QIS_CLIP_FOLDER "/gen3-large");
    const std::vector<uint8_t> picture = RoadTest::developedPicture(small);
    const std::vector<uint8_t> largePicture = RoadTest::developedPicture(large);
    ASSERT_FALSE(picture.empty());
    int refused = 0;
    bool developed = false;
    for (rlim_t headroom = 0; !developed && headroom <= rlim_t{512} << 20; headroom += rlim_t{16} << 20) {
        SCOPED_TRACE(std::to_string(headroom >> 20) + " MiB more address space");
        std::vector<uint8_t> limited;
        {
            const AddressSpaceLimit limit(addressSpaceBytes() + headroom);
            ASSERT_TRUE(limit.set());
            try {
                limited = RoadTest::developedPicture(large);
                developed = true;
            } catch (const Result&) {
                ++refused;
            }
        }
        if (developed) {
            EXPECT_TRUE(limited == largePicture) << "the large picture developed under the limit differs";
        } else {
            EXPECT_TRUE(RoadTest::developedPicture(small) == picture) << "the picture after the refused frame differs";
        }
    }
    EXPECT_TRUE(developed) << "the large clip developed under no limit up to 512 MiB more";
    EXPECT_GT(refused, 0) << "no limit stopped the large clip";
    QuorImageSdk::uninitialize();
    ASSERT_TRUE(initializeCuda());
    EXPECT_TRUE(RoadTest::developedPicture(small) == picture) << "the picture after initialising again differs";
    QuorImageSdk::uninitialize();
}

// A road whose first frame cannot have its memory, whichever stage that stops, develops the picture
// of a road that never failed once the memory is back. (Which stage a limit stops depends on what
// the runtime has kept from earlier frames; a Denoise precharge refused at each of its runtime calls
// is swept in the renderer's tests, and one whose frame the source cannot give in the road tests.)
TEST_F(MemoryShortageRoad, ARoadWhoseFirstFrameHadNoMemoryDevelopsTheSamePictureOnceItIsBack)
{
    const Road::Clip small = Road::readClip(QIS_CLIP_FOLDER "/gen3");
    const std::vector<uint8_t> picture = RoadTest::developedPicture(small);
    ASSERT_FALSE(picture.empty());
    bool denied = false;
    bool developed = false;
    for (rlim_t headroom = 0; !developed && headroom <= rlim_t{512} << 20; headroom += rlim_t{256} << 10) {
        RoadTest::ClipRoad road(small);
        std::vector<uint8_t> limited;
        std::string failure;
        {
            const AddressSpaceLimit limit(addressSpaceBytes() + headroom);
            ASSERT_TRUE(limit.set());
            try {
                limited = road.develop();
            } catch (const Result& refused) {
                failure = refused.getMessage();
            }
        }
        developed = failure.empty();
        if (developed) {
            EXPECT_TRUE(limited == picture) << "the picture developed under the limit differs";
            continue;
        }
        denied = true;
        SCOPED_TRACE(std::to_string(headroom >> 10) + " KiB more address space: " + failure);
        try {
            EXPECT_TRUE(road.develop() == picture) << "the picture after the refused frame differs";
        } catch (const Result& refused) {
            ADD_FAILURE() << "the next try was refused: " << refused;
        }
    }
    EXPECT_TRUE(developed) << "the road developed under no limit up to 512 MiB more";
    EXPECT_TRUE(denied) << "no limit stopped the road";
    QuorImageSdk::uninitialize();
}

// A result that the host has room to copy to host memory but not to hand back as bytes fails with a
// Result, as every other failure of the road does, not with a bare std::bad_alloc.
TEST_F(MemoryShortageRoad, AResultTooLargeToHandBackIsRefusedWithAResult)
{
    {
        const Road::Clip small = Road::readClip(QIS_CLIP_FOLDER "/gen3");
        // Large beside what the process may give back while the limit is set (an idle worker's stack, a
        // thread's malloc arena of 64 MiB), so that the bytes handed back never fit.
        constexpr rlim_t kBytes = rlim_t{256} << 20;
        Road::CudaSession session;
        const auto sample =
            Road::makeSample(0, small.frame->clone(nullptr), session.upload(std::vector<uint8_t>(kBytes, 1)));
        // Room for the host copy of the block, not for the bytes handed back as well.
        const AddressSpaceLimit limit(addressSpaceBytes() + kBytes + kBytes / 2);
        ASSERT_TRUE(limit.set());
        EXPECT_THROW(session.download(*sample), Result);
    }
    QuorImageSdk::uninitialize();
}

} // namespace

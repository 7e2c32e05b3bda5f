/*
 * Checks that both memory block templates hand their memory back through the allocator state they
 * share, let go of that state when released, and report a refused free through the capturing
 * logger. RefusingImpl plays the allocator: it counts frees and fails the one aimed at the pointer
 * it was told to refuse.
 */
#include "QuorImageSdk/Platform/AlignedMemoryBlock.h"
#include "QuorImageSdk/Platform/MemoryBlock.h"
#include "QuorImageSdk/Platform/PlatformIds.h"

#include "QuorImageSdk/Types/SharedPtr.h"

#include "CapturingLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QuorImageSdk::Platform {
namespace {

// Allocator state whose free fails for the memory it was told to refuse.
struct RefusingImpl {
    static const Types::UUID& platformId() { return cudaPlatformId(); }
    // Every call is counted, so frees tells how many blocks released their memory; only the
    // pointer equal to refused gets the error Result.
    Result free(void* memory)
    {
        ++frees;
        return memory == refused ? Result(ResultCodeMemoryAccessError, "device lost") : Result::success();
    }
    void* refused = nullptr;
    int frees = 0;
};

TEST(MemoryBlockTemplates, FreeThroughTheSharedStateAndLogAFailedFree)
{
    TestSupport::CapturingLogger logger;
    auto impl = std::make_shared<RefusingImpl>();
    char bytes[64] = {};
    // Refusing the array's start makes only the aligned block fail: it is built on bytes and hands
    // out bytes + 16, so it frees bytes, while the plain block frees bytes + 1.
    impl->refused = bytes;

    {
        SharedPtr<IMemoryBlock> aligned(new AlignedMemoryBlock<RefusingImpl>(impl, bytes, 32, 16));
        EXPECT_EQ(aligned->data(), bytes + 16);
        EXPECT_EQ(aligned->getSize(), 32u);
        EXPECT_EQ(aligned->getPlatformId(), cpuPlatformId()) << "host memory, also when page-locked";
        SharedPtr<IMemoryBlock> plain(new MemoryBlock<RefusingImpl>(bytes + 1, impl, 8));
        EXPECT_EQ(plain->data(), bytes + 1);
        EXPECT_EQ(plain->getPlatformId(), cudaPlatformId());
        // Three owners: this test's handle plus one in each block. Once the scope ends both blocks
        // are gone and the count is back to one.
        EXPECT_EQ(impl.use_count(), 3) << "the blocks share the allocator's state";
    }
    EXPECT_EQ(impl->frees, 2);
    EXPECT_EQ(impl.use_count(), 1);

    const std::vector<TestSupport::CapturedLine> lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u) << "only the refused free is reported";
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]AlignedBlock: error while freeing: MEMORY_ACCESS_ERROR: device lost");
    EXPECT_NE(lines[0].sourceFile.find("src/QuorImageSdk/Platform/AlignedMemoryBlock"), std::string::npos);

    impl->refused = bytes + 1;
    // The temporary handle is reset at once, so this block's free runs here, and with bytes + 1
    // now refused it logs under the MemoryBlock prefix.
    SharedPtr<IMemoryBlock>(new MemoryBlock<RefusingImpl>(bytes + 1, impl, 8)).reset();
    ASSERT_EQ(logger.lines().size(), 2u);
    EXPECT_EQ(logger.lines()[1].text,
              "[QUOR Image SDK]MemoryBlock: error while freeing: MEMORY_ACCESS_ERROR: device lost");
    EXPECT_NE(logger.lines()[1].sourceFile.find("src/QuorImageSdk/Platform/MemoryBlock"), std::string::npos);
}

} // namespace
} // namespace QuorImageSdk::Platform

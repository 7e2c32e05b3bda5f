// A host may unload the decoder after using its CUDA path. The CUDA runtime linked into it keeps
// threads that run its code, so the library stays mapped once loaded (it is linked -z nodelete):
// dlclose leaves it in place, and a later dlopen finds it as it was, threads included.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "holva_dru.h"

namespace {

// The threads of this process.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

TEST(DecoderUnload, TheLibraryStaysMappedAfterDlclose)
{
    void* library = dlopen(DRU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "holva_dru_get_version"), nullptr);
    EXPECT_EQ(dlclose(library), 0);
    void* still = dlopen(DRU_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "dlclose unmapped the library";
    if (still != nullptr)
        dlclose(still);
}

// Loads, decodes on the CUDA path and unloads a module linked as the library is, several times: the
// runtime's threads, still running after each dlclose, never run unmapped code, and no load starts
// threads of its own beyond those of the first.
TEST(DecoderUnload, AModuleLinkedAsTheLibraryLoadsAgainAfterItsCudaPathRan)
{
    int threadsAfterFirst = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        void* module = dlopen(DRU_UNLOAD_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        const auto decode = reinterpret_cast<int32_t (*)()>(dlsym(module, "holva_dru_unload_test_decode"));
        ASSERT_NE(decode, nullptr);
        const int32_t result = decode();
        if (result == -2)
            GTEST_SKIP() << "no CUDA device";
        EXPECT_EQ(result, HOLVA_DRU_OK);
        EXPECT_EQ(dlclose(module), 0);
        // The workers spin a while after their last block, then wait: both in the module's code.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (cycle == 0)
            threadsAfterFirst = threadCount();
        else
            EXPECT_EQ(threadCount(), threadsAfterFirst);
    }
}

} // namespace

/*
 * Four threads make their first lookup on a registry at once, and the test checks that they all
 * get the same descriptor from one shared build.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/SchemaRegistry.h"
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

#include <gtest/gtest.h>

#include <latch>
#include <string_view>
#include <thread>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {
namespace {

TEST(SchemaRegistry, FourThreadsAskingAtOnceShareOneBuild)
{
    const auto texts = Schemas::builtInSchemaTexts();
    // Building waits for a lookup, so the registry starts unbuilt.
    const SchemaRegistry registry(std::vector<SchemaText>(texts.begin(), texts.end()));
    EXPECT_FALSE(registry.isBuilt()) << "nothing is read before the first lookup";

    constexpr int kThreads = 4;
    // Each thread waits here until all four have arrived, so their lookups start as close together
    // as possible.
    std::latch start(kThreads);
    std::vector<const IMetaDescriptor*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            std::string_view targetNamespace;
            registry.findMetaDescriptor("pixelFormatConverterParameters", found[i], targetNamespace);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(registry.isBuilt());
    ASSERT_NE(found[0], nullptr);
    for (const IMetaDescriptor* descriptor : found) {
        // Equal pointers show that the threads read one build rather than each making its own.
        EXPECT_EQ(descriptor, found[0]);
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata::Reflect

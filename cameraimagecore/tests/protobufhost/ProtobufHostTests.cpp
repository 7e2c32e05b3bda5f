// A host process with protobuf messages of its own loads a module that holds the image-core
// dataset code: both sets of messages must live side by side in the process's one protobuf
// library.
#include "preamble.pb.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using LoadDefaults = int (*)();

const google::protobuf::DescriptorPool& pool()
{
    return *google::protobuf::DescriptorPool::generated_pool();
}

TEST(ProtobufHost, ModuleWithDatasetMessagesLoadsBesideTheHostsOwn)
{
    Preamble hostPreamble;
    hostPreamble.set_host_name("host");
    ASSERT_EQ(Preamble::descriptor()->file()->name(), "preamble.proto");

    void* module = dlopen(CIC_DATASET_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // The module registered its schemas: it really carries the dataset code.
    const google::protobuf::Descriptor* sarn = pool().FindMessageTypeByName("datasets_protobuf.SarnDataset");
    ASSERT_NE(sarn, nullptr);
    EXPECT_EQ(sarn->field(0)->message_type()->full_name(), "cic_protobuf.Preamble");
    EXPECT_NE(pool().FindMessageTypeByName("datasets_protobuf.QuorcoreDataset"), nullptr);
    // ... and exports none of their symbols.
    EXPECT_EQ(dlsym(module, "_ZN17datasets_protobuf11SarnDatasetC1Ev"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN12cic_protobuf8PreambleC1Ev"), nullptr);

    const auto loadDefaults = reinterpret_cast<LoadDefaults>(dlsym(module, "cicDatasetModuleLoadDefaults"));
    ASSERT_NE(loadDefaults, nullptr);
    EXPECT_EQ(loadDefaults(), 1101);

    // The host's messages are untouched.
    EXPECT_EQ(pool().FindMessageTypeByName("Preamble"), Preamble::descriptor());
    EXPECT_EQ(hostPreamble.host_name(), "host");

    // Unloading leaves the registrations valid, and a second load finds the module still there.
    dlclose(module);
    module = dlopen(CIC_DATASET_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(reinterpret_cast<LoadDefaults>(dlsym(module, "cicDatasetModuleLoadDefaults"))(), 1101);
    EXPECT_EQ(pool().FindMessageTypeByName("datasets_protobuf.Noise4dLutDataset")->field_count(), 9);
    dlclose(module);
}

} // namespace

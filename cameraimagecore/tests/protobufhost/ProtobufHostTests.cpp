// A host process with protobuf messages of its own loads two copies of a module that holds the
// image-core dataset code: the modules' messages stay their own, so none of them clashes with the
// host's or with each other's, whatever their names.
#include "protos/preamble.pb.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

namespace {

using LoadDefaults = int (*)();

const google::protobuf::DescriptorPool& pool()
{
    return *google::protobuf::DescriptorPool::generated_pool();
}

// Opens the module at path and loads its default datasets; the handle, or null with a failure.
void* openAndLoadDefaults(const std::filesystem::path& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    if (!module) {
        return nullptr;
    }
    const auto loadDefaults = reinterpret_cast<LoadDefaults>(dlsym(module, "cicDatasetModuleLoadDefaults"));
    EXPECT_NE(loadDefaults, nullptr);
    if (loadDefaults) {
        EXPECT_EQ(loadDefaults(), 1101) << path;
    }
    return module;
}

TEST(ProtobufHost, TwoModulesWithDatasetMessagesLoadBesideTheHostsOwnOfTheSameNames)
{
    cic_protobuf::Preamble hostPreamble;
    hostPreamble.set_host_name("host");
    ASSERT_EQ(cic_protobuf::Preamble::descriptor()->file()->name(), "protos/preamble.proto");

    const std::filesystem::path copy = CIC_DATASET_MODULE_COPY;
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(CIC_DATASET_MODULE, copy, std::filesystem::copy_options::overwrite_existing);

    void* module = openAndLoadDefaults(CIC_DATASET_MODULE);
    void* copied = openAndLoadDefaults(copy);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(module, copied);
    // The modules registered none of their messages with the process's pool and export none of
    // their symbols.
    EXPECT_EQ(pool().FindMessageTypeByName("datasets_protobuf.SarnDataset"), nullptr);
    EXPECT_EQ(pool().FindFileByName("protos/cic_types.proto"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN17datasets_protobuf11SarnDatasetC1Ev"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN12cic_protobuf8PreambleC1Ev"), nullptr);

    // The host's messages are untouched.
    EXPECT_EQ(pool().FindMessageTypeByName("cic_protobuf.Preamble"), cic_protobuf::Preamble::descriptor());
    EXPECT_EQ(hostPreamble.host_name(), "host");

    // Unloaded and loaded again, the modules work as before.
    dlclose(module);
    dlclose(copied);
    module = openAndLoadDefaults(CIC_DATASET_MODULE);
    copied = openAndLoadDefaults(copy);
    if (module) {
        dlclose(module);
    }
    if (copied) {
        dlclose(copied);
    }
}

} // namespace

// A host loads the module, or the decoder, while memory is short: each allocation that loading the
// library makes is refused in turn, one per child process, with the system libraries the library
// needs loaded beforehand, so that only the library's own initialisation is tried. No refusal may
// end the process: the loader may fail the load with an error, and a library that loads is then
// usable (its first use works or fails with a clear error, and the next use, memory being back,
// gives what a load that nothing refused gives). This program replaces the C library's allocation
// functions, which AddressSanitizer and ThreadSanitizer own: it runs in the release build.
#include "AllocationRefusal.h"
#include "ChildProcess.h"
#include "DevelopedPicture.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Types/Result.h"
#include "holva_dru.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using RoadTest::ChildOutcome;
using RoadTest::describe;
using RoadTest::finishChild;
using RoadTest::runChild;
using RoadTest::RunningChild;
using RoadTest::startChild;
using RoadTest::tell;

constexpr const char* kModulePath = QIS_PLUGIN_FOLDER "/" QIS_CUDA_MODULE_FILE;

// A use that failed with the library's own error (a Result, an error code): allowed on the first use.
struct ClearFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A library under test: its file and a use that gives bytes to compare (throws ClearFailure).
struct Library {
    const char* path;
    std::function<std::vector<uint8_t>(void* handle)> use;
};

// A child's exit status: what happened to its load.
constexpr int kUsable = 0;
constexpr int kLoaderRefused = 10;
constexpr int kFault = RoadTest::kChildThrew;

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

uint64_t fingerprint(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The paths of the objects the process has loaded.
std::set<std::string> loadedObjects()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

// In the child: loads the library with the `refused`-th allocation of its load refused (0: none),
// then uses it. Tells "<allocations> <fingerprint>" when it is usable, the loader's error when the
// loader refused the load, and what went wrong otherwise.
int loadAndUse(const Library& library, long refused, std::optional<uint64_t> expected, int report)
{
    RoadTest::armAllocationRefusal(refused);
    void* handle = dlopen(library.path, RTLD_LAZY | RTLD_LOCAL);
    const long made = RoadTest::disarmAllocationRefusal();
    if (handle == nullptr) {
        const char* error = dlerror();
        if (error == nullptr || *error == '\0') {
            tell(report, "the load failed without the loader's error");
            return kFault;
        }
        tell(report, error);
        return kLoaderRefused;
    }
    std::vector<uint8_t> result;
    try {
        result = library.use(handle);
    } catch (const ClearFailure&) {
        // Memory is back: the next use works.
        try {
            result = library.use(handle);
        } catch (const std::exception& e) {
            tell(report, std::string("the use after a failed first use failed too: ") + e.what());
            return kFault;
        } catch (...) {
            tell(report, "the use after a failed first use threw what is not an exception");
            return kFault;
        }
    } catch (const std::exception& e) {
        tell(report, std::string("the first use failed without a clear error: ") + e.what());
        return kFault;
    } catch (...) {
        tell(report, "the first use threw what is not an exception");
        return kFault;
    }
    if (result.empty()) {
        tell(report, "the use gave nothing");
        return kFault;
    }
    if (expected && fingerprint(result) != *expected) {
        tell(report, "the use gave other bytes than a load that nothing refused");
        return kFault;
    }
    tell(report, std::to_string(made) + " " + std::to_string(fingerprint(result)));
    return kUsable;
}

// Children running at once: a sweep of a load that allocates much takes half the time on two cores.
constexpr size_t kChildrenAtOnce = 2;

class LoadRefusalSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RoadTest::refusesAllocations()) {
            GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
        }
    }

    // Loads the system libraries that `library` needs into this process, so that the children's
    // loads run the library's own initialisation alone.
    static void loadItsDependencies(const Library& library)
    {
        const ChildOutcome found = runChild([&](int report) {
            const std::set<std::string> before = loadedObjects();
            if (dlopen(library.path, RTLD_LAZY | RTLD_LOCAL) == nullptr)
                return kLoaderRefused;
            for (const std::string& name : loadedObjects())
                if (before.count(name) == 0 && name != library.path)
                    tell(report, name + "\n");
            return kUsable;
        });
        ASSERT_EQ(found.status, 0) << describe(found);
        std::istringstream names(found.report);
        for (std::string name; std::getline(names, name);)
            ASSERT_NE(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    }

    // Refuses each allocation of the library's load in turn and checks each child.
    static void sweep(const Library& library)
    {
        ASSERT_NO_FATAL_FAILURE(loadItsDependencies(library));
        const ChildOutcome reference =
            runChild([&](int report) { return loadAndUse(library, 0, std::nullopt, report); });
        ASSERT_EQ(reference.status, 0) << describe(reference);
        long allocations = 0;
        uint64_t expected = 0;
        std::istringstream(reference.report) >> allocations >> expected;
        ASSERT_GT(allocations, 0) << "the load allocates nothing: the allocation functions are not replaced";
        std::cout << library.path << ": " << allocations << " allocations in its load\n";

        long loaderRefusals = 0;
        std::vector<std::string> faults;
        const auto check = [&](long refused, const ChildOutcome& outcome) {
            if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == kLoaderRefused)
                ++loaderRefusals;
            else if (outcome.status != 0)
                faults.push_back("allocation " + std::to_string(refused) + " refused: " + describe(outcome));
        };
        std::deque<std::pair<long, RunningChild>> running;
        for (long refused = 1; refused <= allocations || !running.empty(); ++refused) {
            if (refused <= allocations)
                running.emplace_back(
                    refused, startChild([&](int report) { return loadAndUse(library, refused, expected, report); }));
            if (running.size() == kChildrenAtOnce || refused >= allocations) {
                check(running.front().first, finishChild(running.front().second));
                running.pop_front();
            }
        }
        std::cout << library.path << ": " << loaderRefusals << " refusals failed the load in the loader\n";
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
    }
};

// The module as a host uses it: the SDK brought up with it develops the synthetic clip. A Result (the
// SDK or a stage refusing) is a clear failure, after which the SDK is brought down.
std::vector<uint8_t> developWithModule(void*)
{
    const char* const module = kModulePath;
    try {
        const QuorImageSdk::Result loaded = QuorImageSdk::initialize(&module, 1, {});
        if (!loaded.isSuccess())
            throw loaded;
        std::vector<uint8_t> picture = RoadTest::developedPicture(Road::readClip(QIS_CLIP_FOLDER "/gen3"));
        QuorImageSdk::uninitialize();
        return picture;
    } catch (const QuorImageSdk::Result& failed) {
        QuorImageSdk::uninitialize();
        throw ClearFailure(failed.getMessage());
    }
}

// The decoder decodes the sample frame on the CPU to the image its writer gave. An error code is a
// clear failure.
std::vector<uint8_t> decodeWithDecoder(void* handle)
{
    const auto symbol = [&](const char* name) {
        void* address = dlsym(handle, name);
        if (address == nullptr)
            throw std::runtime_error(std::string("no ") + name);
        return address;
    };
    const auto create = reinterpret_cast<decltype(&holva_dru_decode_ctx_new)>(symbol("holva_dru_decode_ctx_new"));
    const auto size = reinterpret_cast<decltype(&holva_dru_decode_image_size)>(symbol("holva_dru_decode_image_size"));
    const auto bytes = reinterpret_cast<decltype(&holva_dru_decode_sizeof_output_buffer)>(
        symbol("holva_dru_decode_sizeof_output_buffer"));
    const auto decode = reinterpret_cast<decltype(&holva_dru_decode_do)>(symbol("holva_dru_decode_do"));
    const auto destroy = reinterpret_cast<decltype(&holva_dru_decode_destroy)>(symbol("holva_dru_decode_destroy"));
    const auto text = reinterpret_cast<decltype(&holva_dru_strerror)>(symbol("holva_dru_strerror"));

    const std::string frame = fileBytes(QIS_DRU_SAMPLE_FRAME);
    holva_dru_decode_ctx* context = nullptr;
    holva_dru_error error =
        create(&context, reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1);
    std::vector<uint8_t> image;
    if (error == HOLVA_DRU_OK) {
        uint32_t width = 0, height = 0;
        error = size(context, &width, &height);
        image.resize(bytes(HOLVA_DRU_IMAGE_16BIT, width, height));
        if (error == HOLVA_DRU_OK)
            error = decode(context, image.data(), image.size(), 0);
    }
    destroy(context);
    if (error != HOLVA_DRU_OK)
        throw ClearFailure(text(error));
    const std::string expected = fileBytes(QIS_DRU_SAMPLE_IMAGE);
    if (image.size() != expected.size() || std::memcmp(image.data(), expected.data(), image.size()) != 0)
        throw std::runtime_error("the frame decodes to another image than its writer's");
    return image;
}

TEST_F(LoadRefusalSweep, TheModuleLoadsOrIsRefusedByTheLoaderAndIsThenUsable)
{
    sweep({kModulePath, developWithModule});
}

TEST_F(LoadRefusalSweep, TheDecoderLoadsOrIsRefusedByTheLoaderAndIsThenUsable)
{
    sweep({QIS_DRU_LIBRARY, decodeWithDecoder});
}

} // namespace

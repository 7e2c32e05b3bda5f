// A host loads the module, or the decoder, while memory is short: each allocation that loading the
// library makes is refused in turn, one per child process, with the system libraries the library
// needs loaded beforehand, so that only the library's own initialisation is tried. No refusal may
// end the process: the loader may fail the load with an error, and a library that loads is then
// usable (its first use works or fails with a clear error, and the next use, memory being back,
// gives what a load that nothing refused gives). This program replaces the C library's allocation
// functions, which AddressSanitizer and ThreadSanitizer own: it runs in the release build.
#include "DevelopedPicture.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Types/Result.h"
#include "holva_dru.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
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

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QIS_REFUSES_ALLOCATIONS 1
#endif

namespace {

// Allocations counted since the load began (from 1), while a load is under way.
std::atomic<bool> g_counting{false};
std::atomic<long> g_made{0};
// The counted allocation to refuse; 0 refuses none.
long g_refused = 0;

} // namespace

#ifdef QIS_REFUSES_ALLOCATIONS
// The C library's own allocator, which the functions below hand every request they do not refuse.
// The C++ library's operator new and every library's calls reach them through the process's
// symbol table.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

bool refuseThis()
{
    if (!g_counting.load(std::memory_order_relaxed))
        return false;
    if (g_made.fetch_add(1, std::memory_order_relaxed) + 1 != g_refused)
        return false;
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" void* malloc(size_t size)
{
    return refuseThis() ? nullptr : __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    return refuseThis() ? nullptr : __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    return refuseThis() ? nullptr : __libc_realloc(block, size);
}
extern "C" void* memalign(size_t alignment, size_t size)
{
    return refuseThis() ? nullptr : __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    return refuseThis() ? nullptr : __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    if (refuseThis())
        return ENOMEM;
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr)
        return ENOMEM;
    *block = allocated;
    return 0;
}
#endif

namespace {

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
constexpr int kFault = 11;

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

// A child's exit status (or the signal that ended it) and what it wrote.
struct ChildOutcome {
    int status = 0;
    std::string report;
};

// A child process under way and the end of the pipe it reports on.
struct RunningChild {
    pid_t pid;
    int report;
};

// Starts `body` in a child process: its return value is the child's exit status, what it writes to
// the descriptor it is given its report (a few lines: the pipe holds them until they are read).
RunningChild startChild(const std::function<int(int report)>& body)
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("no fork");
    if (child == 0) {
        close(ends[0]);
        int status = kFault;
        try {
            status = body(ends[1]);
        } catch (...) {
        }
        _exit(status);
    }
    close(ends[1]);
    return {child, ends[0]};
}

ChildOutcome finishChild(const RunningChild& child)
{
    ChildOutcome outcome;
    char buffer[4096];
    for (ssize_t got; (got = read(child.report, buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            outcome.report.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    close(child.report);
    while (waitpid(child.pid, &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

ChildOutcome runChild(const std::function<int(int report)>& body)
{
    return finishChild(startChild(body));
}

void tell(int report, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(report, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return;
        done += static_cast<size_t>(wrote);
    }
}

// In the child: loads the library with the `refused`-th allocation of its load refused (0: none),
// then uses it. Tells "<allocations> <fingerprint>" when it is usable, the loader's error when the
// loader refused the load, and what went wrong otherwise.
int loadAndUse(const Library& library, long refused, std::optional<uint64_t> expected, int report)
{
    g_refused = refused;
    g_made = 0;
    g_counting = true;
    void* handle = dlopen(library.path, RTLD_LAZY | RTLD_LOCAL);
    g_counting = false;
    const long made = g_made;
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

std::string describe(const ChildOutcome& outcome)
{
    std::ostringstream text;
    if (WIFSIGNALED(outcome.status))
        text << "ended by signal " << WTERMSIG(outcome.status) << " (" << strsignal(WTERMSIG(outcome.status)) << ")";
    else
        text << "exit status " << WEXITSTATUS(outcome.status);
    if (!outcome.report.empty())
        text << ": " << outcome.report;
    return text.str();
}

// Children running at once: a sweep of a load that allocates much takes half the time on two cores.
constexpr size_t kChildrenAtOnce = 2;

class LoadRefusalSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef QIS_REFUSES_ALLOCATIONS
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
#endif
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

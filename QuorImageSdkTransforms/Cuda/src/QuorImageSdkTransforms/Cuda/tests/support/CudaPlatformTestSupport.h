// Fixture and probes shared by the CUDA-platform tests.
#pragma once

#include "QuorImageSdk/ILogger.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "gpu_test_support.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// The calling thread's current CUDA device (-1 when it cannot be read).
inline int currentDevice()
{
    int device = -1;
    return cudaGetDevice(&device) == cudaSuccess ? device : -1;
}

// Under the stand-in the machine has two devices; with the real runtime, tests that need a
// second device skip when there is none.
class TwoDeviceTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
#if defined(CUDACPU_STANDIN)
        cudacpu::testing::setDeviceCount(2);
#endif
        int count = 0;
        if (cudaGetDeviceCount(&count) != cudaSuccess || count < 2) {
            GTEST_SKIP() << "needs two CUDA devices";
        }
    }
};

struct LoggedLine {
    int32_t level;
    std::string text;
};

// Collects the lines the SDK logs while it is installed as the process-wide logger.
class CapturingLogger final : public QuorImageSdk::ILogger {
public:
    CapturingLogger() { QuorImageSdk::setLogger(this); }
    ~CapturingLogger() { QuorImageSdk::setLogger(nullptr); }

    void destroy() override {}
    void log(int32_t level, const char* text, const char*, int32_t) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({level, text});
    }

    std::vector<LoggedLine> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

// An object that counts how often it is destroyed, to see when a keep-alive list lets it go.
class ReleaseCounter final : public QuorImageSdk::IInterfaceObject {
public:
    explicit ReleaseCounter(std::atomic<int>& releases)
        : m_releases(releases)
    {
    }
    void destroy() override
    {
        ++m_releases;
        delete this;
    }

private:
    ~ReleaseCounter() = default;

    std::atomic<int>& m_releases;
};

// A command queue of another platform: it answers the default interface identifier.
class ForeignQueue final : public QuorImageSdk::Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return QuorImageSdk::Platform::cpuPlatformId(); }
};

// What renderer.renderSample throws when handed input on a queue of another platform.
inline Failure renderSampleOnForeignQueue(QuorImageSdkTransforms::Common::ITransformRenderer& renderer,
                                          QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                                          QuorImageSdk::Platform::IMemoryAllocator& allocator)
{
    ForeignQueue foreign;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> metadata;
    std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    return thrownFailure(
        [&] { renderer.renderSample(std::move(input), &foreign, allocator, allocator, block, metadata, keepAlive); });
}

} // namespace TestSupport

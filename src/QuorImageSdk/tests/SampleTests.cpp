/*
 * Tests createSample, the factory for IAsyncSample. FakeBlock, FakeFuture and LoggedValue append
 * to a shared DestroyLog when destroyed, so each test can see which objects a sample releases and
 * in what order. The fixture gives each test a metadata element, a fake buffer and a fake future.
 * The tests check that a failing call reports the first missing handle and takes nothing, and that
 * a successful call takes the handles over and returns them from its getters. They also check that
 * a missing or empty task future is accepted.
 */
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Transform/Sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdk::Transform {
namespace {

using Metadata::IMetaElement;
using Platform::IMemoryBlock;
using Platform::ITaskFuture;
using Platform::TaskStatus;

// Which fake objects were destroyed, in order.
using DestroyLog = std::vector<std::string>;

// A 16-byte zeroed block on the CPU platform id that logs "buffer" and deletes itself on destroy.
class FakeBlock final : public IMemoryBlock {
public:
    explicit FakeBlock(DestroyLog& log)
        : m_log(log)
    {
    }
    void destroy() override
    {
        m_log.push_back("buffer");
        delete this;
    }
    const Types::UUID& getPlatformId() const override { return Platform::cpuPlatformId(); }
    uint64_t getSize() const override { return sizeof(m_bytes); }
    const void* data() const override { return m_bytes; }
    void* data() override { return m_bytes; }
    void* getNativeHandle() const override { return nullptr; }

private:
    DestroyLog& m_log;
    unsigned char m_bytes[16] = {};
};

// A future that always reports Done with a success Result, logging "future" on destroy.
class FakeFuture final : public ITaskFuture {
public:
    explicit FakeFuture(DestroyLog& log)
        : m_log(log)
    {
    }
    void destroy() override
    {
        m_log.push_back("future");
        delete this;
    }
    TaskStatus getStatus() const override { return TaskStatus::Done; }
    Result getResult() const override { return Result::success(); }
    TaskStatus wait() override { return TaskStatus::Done; }

private:
    DestroyLog& m_log;
};

// A metadata value that records "metadata" when it is destroyed, which happens when the
// metadata element that holds it goes.
class LoggedValue final : public Metadata::IPropertyValue {
public:
    explicit LoggedValue(DestroyLog& log)
        : m_log(log)
    {
    }
    void destroy() override
    {
        m_log.push_back("metadata");
        delete this;
    }
    int getTypeCategory() const override { return Metadata::PropertyTypeCategoryBool; }
    const char* getTypeName() const override { return "Bool"; }
    void accept(Metadata::IPropertyValueVisitor& visitor) const override { visitor.visit(true); }

private:
    DestroyLog& m_log;
};

// log is declared before the handles, and members are destroyed in reverse order, so the log still
// exists when the handles' objects write to it on teardown.
class SampleTest : public ::testing::Test {
protected:
    DestroyLog log;
    SharedPtr<IMetaElement> metadata = Metadata::createMetaElement("frame");
    SharedPtr<IMemoryBlock> buffer = SharedPtr<IMemoryBlock>(new FakeBlock(log));
    SharedPtr<ITaskFuture> future = SharedPtr<ITaskFuture>(new FakeFuture(log));
};

TEST_F(SampleTest, FailuresComeInOrderAndTakeNothing)
{
    struct Case {
        const char* name;
        bool withMetadata;
        bool withBuffer;
        const char* message;
    };
    const Case cases[] = {
        {"both empty", false, false, "Sample's metadata cannot be null."},
        {"metadata empty", false, true, "Sample's metadata cannot be null."},
        {"buffer empty", true, false, "Sample's buffer cannot be null."},
    };
    SharedPtr<IAsyncSample> previous;
    // previous holds a real sample, so the loop can check that a failing call leaves out holding
    // it rather than resetting it.
    ASSERT_TRUE(createSample(1, Types::Rational(1, 1), metadata->clone(nullptr),
                             SharedPtr<IMemoryBlock>(new FakeBlock(log)), previous)
                    .isSuccess());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPtr<IMetaElement> metadataArg = c.withMetadata ? metadata : SharedPtr<IMetaElement>();
        SharedPtr<IMemoryBlock> bufferArg = c.withBuffer ? buffer : SharedPtr<IMemoryBlock>();
        SharedPtr<ITaskFuture> futureArg = future;
        SharedPtr<IAsyncSample> out = previous;

        // When both handles are empty the metadata message is reported, so metadata is checked
        // before buffer.
        const Result result = createSample(5, Types::Rational(1, 2), std::move(metadataArg), std::move(bufferArg),
                                           std::move(futureArg), out);
        EXPECT_EQ(result.getCode(), ResultCodeInvalidValue);
        EXPECT_STREQ(result.getMessage(), c.message);
        // The moved-from arguments still hold their objects, so a failing call takes none of them.
        EXPECT_EQ(metadataArg.get(), c.withMetadata ? metadata.get() : nullptr);
        EXPECT_EQ(bufferArg.get(), c.withBuffer ? buffer.get() : nullptr);
        EXPECT_EQ(futureArg.get(), future.get());
        EXPECT_EQ(out.get(), previous.get());
    }
}

TEST_F(SampleTest, SuccessTakesTheHandlesOverAndTheGettersReturnThem)
{
    // Attaching a LoggedValue makes the element's destruction show in the log as "metadata".
    metadata->setProperty("logged", SharedPtr<Metadata::IPropertyValue>(new LoggedValue(log)));
    IMetaElement* metadataObject = metadata.get();
    IMemoryBlock* bufferObject = buffer.get();
    ITaskFuture* futureObject = future.get();
    SharedPtr<IAsyncSample> sample;
    SharedPtr<IAsyncSample> replaced;
    // replaced is copied into sample and then overwritten in sample by the next call, which leaves
    // replaced as the only holder. Resetting it destroys that first sample, whose FakeBlock logs
    // "buffer".
    ASSERT_TRUE(createSample(0, Types::Rational(0, 1), metadata->clone(nullptr),
                             SharedPtr<IMemoryBlock>(new FakeBlock(log)), replaced)
                    .isSuccess());
    sample = replaced;

    ASSERT_TRUE(createSample(-1, Types::Rational(24000, 1001), std::move(metadata), std::move(buffer),
                             std::move(future), sample)
                    .isSuccess());
    EXPECT_FALSE(metadata);
    EXPECT_FALSE(buffer);
    EXPECT_FALSE(future);
    replaced.reset();
    EXPECT_EQ(log, (DestroyLog{"buffer"})) << "the sample that outSample held is released";

    EXPECT_EQ(sample->getDisplayPosition(), -1);
    EXPECT_EQ(sample->getRational().compare(Types::Rational(24000, 1001)), 0);
    EXPECT_EQ(sample->getMetadata().get(), metadataObject);
    EXPECT_EQ(sample->getTaskFuture().get(), futureObject);
    {
        // Repeated getBuffer calls return the same block, and dropping these copies leaves the log
        // unchanged.
        SharedPtr<IMemoryBlock> first = sample->getBuffer();
        SharedPtr<IMemoryBlock> second = sample->getBuffer();
        EXPECT_EQ(first.get(), bufferObject);
        EXPECT_EQ(second.get(), bufferObject);
    }
    EXPECT_EQ(log, (DestroyLog{"buffer"})) << "the sample keeps its block alive";

    // Dropping the last reference releases the future first, then the buffer, then the metadata
    // with its LoggedValue; the leading "buffer" entry comes from the earlier sample.
    sample.reset();
    EXPECT_EQ(log, (DestroyLog{"buffer", "future", "buffer", "metadata"}));
}

TEST_F(SampleTest, AnEmptyTaskFutureIsAccepted)
{
    SharedPtr<IAsyncSample> withoutFuture;
    // The overload without a future argument yields a sample whose getTaskFuture is empty.
    ASSERT_TRUE(
        createSample(3, Types::Rational(1, 1), std::move(metadata), std::move(buffer), withoutFuture).isSuccess());
    EXPECT_FALSE(withoutFuture->getTaskFuture());

    SharedPtr<IAsyncSample> withEmptyFuture;
    // This second sample shares the first one's metadata and buffer, and an explicitly empty
    // future is accepted like a missing one.
    ASSERT_TRUE(createSample(4, Types::Rational(1, 1), withoutFuture->getMetadata(), withoutFuture->getBuffer(),
                             SharedPtr<ITaskFuture>(), withEmptyFuture)
                    .isSuccess());
    EXPECT_FALSE(withEmptyFuture->getTaskFuture());
    EXPECT_EQ(withEmptyFuture->getBuffer().get(), withoutFuture->getBuffer().get());
}

} // namespace
} // namespace QuorImageSdk::Transform

/*
 * Tests SharedPtr's reference counting against the counter memory functions linked from
 * RefCountMemoryProbe, which count every counter allocation and free. CountedObject tallies its
 * destroy calls, so each test can check that an object is destroyed once at its last release and
 * that its counter is freed then too. The fixture snapshots the probe's global counts in SetUp, so
 * allocations and frees report only what the current test did. Other tests cover takeIfLast,
 * self-assignment, moves, conversions, a null pointer, a failing counter allocation, concurrent
 * release and interfaceCast.
 */
#include "QuorImageSdk/Types/SharedPtr.h"

#include "RefCountMemoryProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace QuorImageSdk {
namespace {

using TestSupport::RefCountMemoryProbe;

// Counts the destroy calls it receives; keeps the default identifier.
class CountedObject final : public IInterfaceObject {
public:
    explicit CountedObject(std::atomic<int>& destroys)
        : m_destroys(destroys)
    {
    }

    void destroy() override
    {
        ++m_destroys;
        delete this;
    }

private:
    std::atomic<int>& m_destroys;
};

// A castable interface and an implementation that reports its identifier.
class ICastable : public IInterfaceObject {
public:
    static const Types::UUID& interfaceId()
    {
        static const Types::UUID id("353ffc1d-3e6b-4075-9462-b38db743cd1d");
        return id;
    }

protected:
    // The protected destructor stops code from deleting through an ICastable pointer; objects end
    // through destroy.
    ~ICastable() = default;
};

class CastableObject final : public ICastable {
public:
    void destroy() override { delete this; }
    const Types::UUID& getInterfaceId() const override { return interfaceId(); }
};

class SharedPtrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe's counts are shared by every test in the program, so each test measures from
        // here.
        m_allocations = RefCountMemoryProbe::allocations.load();
        m_frees = RefCountMemoryProbe::frees.load();
    }
    int allocations() const { return RefCountMemoryProbe::allocations - m_allocations; }
    int frees() const { return RefCountMemoryProbe::frees - m_frees; }

    std::atomic<int> destroys{0};

private:
    int m_allocations = 0;
    int m_frees = 0;
};

TEST_F(SharedPtrTest, LastReleaseDestroysOnceAndFreesTheCounter)
{
    SharedPtr<IInterfaceObject> first(new CountedObject(destroys));
    SharedPtr<IInterfaceObject> copy = first;
    EXPECT_EQ(copy.get(), first.get());
    first.reset();
    EXPECT_FALSE(first);
    EXPECT_EQ(destroys, 0);
    EXPECT_EQ(frees(), 0);
    copy.reset();
    EXPECT_EQ(destroys, 1);
    // One counter serves the object and all its copies.
    EXPECT_EQ(allocations(), 1);
    EXPECT_EQ(frees(), 1);
}

TEST_F(SharedPtrTest, TakeIfLastHandsOverTheObjectOnlyAtTheLastRelease)
{
    SharedPtr<IInterfaceObject> first(new CountedObject(destroys));
    SharedPtr<IInterfaceObject> copy = first;
    IInterfaceObject* object = first.get();
    // When the handle is not the last one, takeIfLast returns null and leaves the handle empty
    // while the copy keeps the object.
    EXPECT_EQ(first.takeIfLast(), nullptr) << "the copy still holds the object";
    EXPECT_FALSE(first);
    EXPECT_EQ(first.takeIfLast(), nullptr) << "an empty handle holds nothing";
    EXPECT_EQ(copy.takeIfLast(), object);
    EXPECT_FALSE(copy);
    EXPECT_EQ(destroys, 0) << "the caller destroys the object it is handed";
    // At the last handle it frees the counter and hands back the object without destroying it.
    EXPECT_EQ(frees(), 1) << "the counter is freed";
    object->destroy();
    EXPECT_EQ(destroys, 1);
}

TEST_F(SharedPtrTest, SelfAssignmentAndMovesKeepTheCount)
{
    SharedPtr<IInterfaceObject> handle(new CountedObject(destroys));
    IInterfaceObject* object = handle.get();
    SharedPtr<IInterfaceObject>& alias = handle;
    // Copy and move assignment of a handle to itself leave it holding the same object.
    handle = alias;
    handle = std::move(alias);
    EXPECT_EQ(handle.get(), object);

    SharedPtr<IInterfaceObject> moved = std::move(handle);
    EXPECT_FALSE(handle);
    handle.reset();
    EXPECT_EQ(destroys, 0);

    SharedPtr<IInterfaceObject> target(new CountedObject(destroys));
    target = std::move(moved);
    // Moving into a handle that already held something releases that object first.
    EXPECT_EQ(destroys, 1) << "the object target held before is released";
    EXPECT_EQ(target.get(), object);
    target.reset();
    EXPECT_EQ(destroys, 2);
    // Two objects, each with its own counter, and both counters freed.
    EXPECT_EQ(frees(), 2);
}

TEST_F(SharedPtrTest, ConvertsToBaseAndConstHandlesSharingTheCounter)
{
    SharedPtr<CountedObject> derived(new CountedObject(destroys));
    // Converting to a const base handle shares the derived handle's counter, so only one
    // allocation is made.
    SharedPtr<const IInterfaceObject> base = derived;
    derived.reset();
    EXPECT_EQ(destroys, 0);
    SharedPtr<const IInterfaceObject> moved = std::move(base);
    moved.reset();
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(allocations(), 1);
}

TEST_F(SharedPtrTest, NullPointerAllocatesNoCounter)
{
    // No counter is allocated for null, and copying an empty handle allocates none either.
    SharedPtr<IInterfaceObject> empty(static_cast<IInterfaceObject*>(nullptr));
    EXPECT_FALSE(empty);
    SharedPtr<IInterfaceObject> copy = empty;
    copy.reset();
    EXPECT_EQ(allocations(), 0);
    EXPECT_EQ(frees(), 0);
}

TEST_F(SharedPtrTest, FailedCounterAllocationDestroysTheObjectAndThrows)
{
    RefCountMemoryProbe::failNextAllocation = true;
    // The probe makes the counter allocation return null; the constructor then destroys the object
    // it was given and throws bad_alloc, with no counter to free.
    EXPECT_THROW(SharedPtr<IInterfaceObject>(new CountedObject(destroys)), std::bad_alloc);
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(frees(), 0);
}

TEST_F(SharedPtrTest, CopiesReleasedConcurrentlyDestroyExactlyOnce)
{
    constexpr int kThreads = 8;
    constexpr int kCopiesPerThread = 2000;
    for (int round = 0; round < 20; ++round) {
        SharedPtr<IInterfaceObject> original(new CountedObject(destroys));
        std::vector<std::thread> threads;
        std::atomic<bool> start{false};
        for (int t = 0; t < kThreads; ++t) {
            // Each thread holds its own captured copy, so the object outlives original.reset until
            // the threads drop their copies.
            threads.emplace_back([copy = original, &start] {
                while (!start) {
                    std::this_thread::yield();
                }
                std::vector<SharedPtr<IInterfaceObject>> copies(kCopiesPerThread, copy);
                copies.clear();
            });
        }
        // Dropped before the threads start, so the last release happens in whichever thread clears
        // its copies last.
        original.reset();
        start = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Each round adds exactly one destruction, so a double or missing release shows at once;
        // after 20 rounds, 20 counters have been freed.
        EXPECT_EQ(destroys, round + 1);
    }
    EXPECT_EQ(frees(), 20);
}

TEST_F(SharedPtrTest, InterfaceCastComparesIdentifiers)
{
    SharedPtr<IInterfaceObject> castable(new CastableObject());
    SharedPtr<IInterfaceObject> plain(new CountedObject(destroys));

    // interfaceCast compares the object's getInterfaceId with ICastable::interfaceId;
    // CountedObject keeps the default identifier and so is not cast.
    EXPECT_EQ(interfaceCast<ICastable>(castable.get()), castable.get());
    EXPECT_EQ(interfaceCast<ICastable>(plain.get()), nullptr);
    EXPECT_EQ(interfaceCast<ICastable>(static_cast<IInterfaceObject*>(nullptr)), nullptr);
    EXPECT_FALSE(interfaceCast<ICastable>(plain));

    // The handle form shares the source's counter, so castable stays valid and the cast keeps the
    // object after castable is reset; the two allocations are the two objects' counters.
    SharedPtr<ICastable> cast = interfaceCast<ICastable>(castable);
    ASSERT_TRUE(cast);
    EXPECT_TRUE(castable) << "the source is unchanged";
    castable.reset();
    EXPECT_EQ(cast->getInterfaceId(), ICastable::interfaceId()) << "the cast shares the object";
    EXPECT_EQ(allocations(), 2);
}

TEST_F(SharedPtrTest, ObjectsWithoutIdentifierReportTheDefault)
{
    std::atomic<int> otherDestroys{0};
    SharedPtr<IInterfaceObject> a(new CountedObject(destroys));
    SharedPtr<IInterfaceObject> b(new CountedObject(otherDestroys));
    EXPECT_EQ(a->getInterfaceId(), b->getInterfaceId());
    EXPECT_EQ(a->getInterfaceId(), Types::UUID("fffa5b46-3f06-4411-b4de-73e24992917a"));
    // The default identifier is one shared object, not just an equal value.
    EXPECT_EQ(&a->getInterfaceId(), &defaultInterfaceId());
}

} // namespace
} // namespace QuorImageSdk

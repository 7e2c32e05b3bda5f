#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace QuorImageSdk {

// Adds delta to the counter with one sequentially consistent read-modify-write; returns the new value.
int32_t atomicAddFetch(int32_t* counter, int32_t delta) noexcept;
// The counter memory of SharedPtr (malloc and free, never new and delete).
void* allocateRefCount(size_t size) noexcept;
void freeRefCount(void* counter) noexcept;

// The reference-counted handle in which interface objects cross every boundary: an object
// pointer and a separately allocated 32-bit counter. The last release calls the object's
// destroy() and frees the counter. T may be const-qualified.
template <typename T>
class SharedPtr {
public:
    SharedPtr() noexcept = default;

    // Takes ownership of a freshly created object with a counter of 1. A null pointer gives an
    // empty handle. When the counter cannot be allocated the object is destroyed and
    // std::bad_alloc is thrown.
    explicit SharedPtr(T* object)
    {
        if (!object) {
            return;
        }
        auto* count = static_cast<int32_t*>(allocateRefCount(sizeof(int32_t)));
        if (!count) {
            mutableObject(object)->destroy();
            throw std::bad_alloc();
        }
        *count = 1;
        m_object = object;
        m_count = count;
    }

    SharedPtr(const SharedPtr& other) noexcept
        : m_object(other.m_object)
        , m_count(other.m_count)
    {
        retain();
    }

    SharedPtr(SharedPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
        , m_count(std::exchange(other.m_count, nullptr))
    {
    }

    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    SharedPtr(const SharedPtr<D>& other) noexcept
        : m_object(other.m_object)
        , m_count(other.m_count)
    {
        retain();
    }

    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    SharedPtr(SharedPtr<D>&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
        , m_count(std::exchange(other.m_count, nullptr))
    {
    }

    ~SharedPtr() { release(m_object, m_count); }

    // Retains the other's object before releasing this one's, so self-assignment is harmless.
    SharedPtr& operator=(const SharedPtr& other) noexcept
    {
        other.retain();
        assign(other.m_object, other.m_count);
        return *this;
    }

    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        if (this != &other) {
            T* object = std::exchange(other.m_object, nullptr);
            int32_t* count = std::exchange(other.m_count, nullptr);
            assign(object, count);
        }
        return *this;
    }

    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    SharedPtr& operator=(const SharedPtr<D>& other) noexcept
    {
        other.retain();
        assign(other.m_object, other.m_count);
        return *this;
    }

    template <typename D, typename = std::enable_if_t<std::is_convertible_v<D*, T*>>>
    SharedPtr& operator=(SharedPtr<D>&& other) noexcept
    {
        T* object = std::exchange(other.m_object, nullptr);
        int32_t* count = std::exchange(other.m_count, nullptr);
        assign(object, count);
        return *this;
    }

    // Releases the held object and leaves the handle empty.
    void reset() noexcept { assign(nullptr, nullptr); }

    // Releases the held object and leaves the handle empty, but does not destroy the object when
    // this was its last handle: it is returned instead (its counter freed), and the caller then
    // owns it and calls its destroy(). Null when another handle still holds the object. An owner
    // of a deep structure releases it this way without recursing into the objects' destroy().
    T* takeIfLast() noexcept
    {
        T* object = std::exchange(m_object, nullptr);
        int32_t* count = std::exchange(m_count, nullptr);
        if (!object || atomicAddFetch(count, -1) != 0) {
            return nullptr;
        }
        freeRefCount(count);
        return object;
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    template <typename>
    friend class SharedPtr;
    template <typename U, typename V>
    friend SharedPtr<U> interfaceCast(const SharedPtr<V>& source) noexcept;

    // Shares an object already held by another handle.
    SharedPtr(T* object, int32_t* count) noexcept
        : m_object(object)
        , m_count(count)
    {
        retain();
    }

    static std::remove_const_t<T>* mutableObject(T* object) noexcept
    {
        return const_cast<std::remove_const_t<T>*>(object);
    }

    void retain() const noexcept
    {
        if (m_count) {
            atomicAddFetch(m_count, 1);
        }
    }

    void assign(T* object, int32_t* count) noexcept
    {
        T* oldObject = std::exchange(m_object, object);
        int32_t* oldCount = std::exchange(m_count, count);
        release(oldObject, oldCount);
    }

    static void release(T* object, int32_t* count) noexcept
    {
        if (object && atomicAddFetch(count, -1) == 0) {
            mutableObject(object)->destroy();
            freeRefCount(count);
        }
    }

    T* m_object = nullptr;
    int32_t* m_count = nullptr;
};

// The cast of interfaceCast on handles: a handle sharing the source's object and counter when
// the object reports U's identifier, an empty handle otherwise. The source is unchanged.
template <typename U, typename V>
SharedPtr<U> interfaceCast(const SharedPtr<V>& source) noexcept
{
    U* target = interfaceCast<U>(source.m_object);
    return target ? SharedPtr<U>(target, source.m_count) : SharedPtr<U>();
}

} // namespace QuorImageSdk

#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <queue>
#include <utility>

namespace QuorImageSdk::Threading {

// A blocking priority queue shared by the threads that push work and the workers that pop it.
// Entries of equal priority leave in heap order, not first in, first out. Once closed, it
// refuses new entries but still hands out the ones it holds.
template <typename Entry, typename Heap = std::priority_queue<Entry>>
class ConcurrentQueue {
public:
    // Adds the entry and wakes one waiter. A closed queue refuses it: the entry is dropped and
    // false returned, so that the caller can settle what it promised for it.
    bool push(Entry&& entry)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                Entry dropped(std::move(entry));
                return false;
            }
            m_heap.push(std::move(entry));
        }
        m_notEmpty.notify_one();
        return true;
    }

    // Waits for an entry and moves the largest out; false once the queue is closed and empty.
    bool pop(Entry& entry)
    {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return !m_heap.empty() || m_closed; });
        if (m_heap.empty()) {
            return false;
        }
        entry = m_heap.top();
        m_heap.pop();
        return true;
    }

    // Refuses further entries and wakes every waiter.
    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_notEmpty.notify_all();
    }

    size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_heap.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    Heap m_heap;
    bool m_closed = false;
};

} // namespace QuorImageSdk::Threading

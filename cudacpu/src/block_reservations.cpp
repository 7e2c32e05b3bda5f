#include "block_reservations.h"

#include <algorithm>
#include <new>
#include <utility>

#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

// Whether blocks of `shape` fit in what `held` takes. Every field of BlockShape is bound here and
// in widest(), so that a field added to it cannot be left out.
bool covers(const BlockShape& held, const BlockShape& shape)
{
    const auto& [threads, sharedBytes, ordered] = shape;
    return threads <= held.threads && sharedBytes <= held.sharedBytes && (!ordered || held.ordered);
}

// What blocks of both shapes take.
BlockShape widest(const BlockShape& a, const BlockShape& b)
{
    const auto& [threads, sharedBytes, ordered] = a;
    return BlockShape{std::max(threads, b.threads), std::max(sharedBytes, b.sharedBytes), ordered || b.ordered};
}

// One slot per worker, made by the first reservation; they live as long as the workers, that is,
// until the process exits.
SchedulerSlot* workerSlots()
{
    static SchedulerSlot* const slots = new SchedulerSlot[workerCount()];
    return slots;
}

} // namespace

void SchedulerSlot::reserve(const BlockShape& shape)
{
    for (;;) {
        BlockShape wanted;
        {
            std::lock_guard lock(m_mutex);
            if (covers(m_held, shape))
                return;
            wanted = widest(m_held, shape);
        }
        // Built without the lock: the slot's thread may take up the scheduler reserved before
        // meanwhile, and other host threads reserve on.
        auto built = std::make_unique<BlockScheduler>();
        built->reserve(wanted);
        std::unique_ptr<BlockScheduler> replaced; // never ran: freed here, after the lock
        std::lock_guard lock(m_mutex);
        if (covers(wanted, m_held)) {
            replaced = std::exchange(m_pending, std::move(built));
            m_held = wanted;
            m_hasPending.store(true, std::memory_order_release);
            return;
        }
        // Another reservation made the slot hold a shape that `built` lacks: start again from it.
    }
}

BlockScheduler& SchedulerSlot::take()
{
    if (m_hasPending.load(std::memory_order_acquire)) {
        std::unique_ptr<BlockScheduler> retired;
        {
            std::lock_guard lock(m_mutex);
            retired = std::exchange(m_current, std::move(m_pending));
            m_hasPending.store(false, std::memory_order_relaxed);
        }
        // `retired` goes here, on the thread that ran its blocks, which its runner fibers need.
    }
    return *m_current;
}

void SchedulerSlot::release()
{
    m_current.reset();
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    m_hasPending = false;
}

bool reserveBlocks(SchedulerSlot& stream, const BlockShape& shape)
{
    try {
        SchedulerSlot* const workers = workerSlots();
        for (unsigned i = 0; i < workerCount(); ++i)
            workers[i].reserve(shape);
        stream.reserve(shape);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

SchedulerSlot& workerSlot(unsigned participant)
{
    return workerSlots()[participant - 1];
}

} // namespace cudacpu::detail

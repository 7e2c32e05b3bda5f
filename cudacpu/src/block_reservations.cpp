#include "block_reservations.h"

#include <algorithm>
#include <new>
#include <utility>

#include "cudacpu/device_functions.h"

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

// One slot per worker the pool may start, made by the first reservation; they live as long as the
// workers, that is, until the process exits. A slot holds nothing until a reservation reaches it.
SchedulerSlot* workerSlots()
{
    static SchedulerSlot* const slots = new SchedulerSlot[kMaxWorkerThreads];
    return slots;
}

} // namespace

void SchedulerSlot::reserve(const BlockShape& shape)
{
    for (;;) {
        BlockShape wanted;
        std::unique_ptr<BlockScheduler> lent; // the pending scheduler, out of the slot while it grows
        BlockScheduler* grown = nullptr;      // the one grown in place: the pending or an idle current one
        {
            std::lock_guard lock(m_mutex);
            if (covers(m_held, shape))
                return;
            wanted = widest(m_held, shape);
            if (!m_growing && (m_pending != nullptr || (m_current != nullptr && !m_running))) {
                m_growing = true;
                lent = std::move(m_pending);
                grown = lent != nullptr ? lent.get() : m_current.get();
            }
        }
        if (grown != nullptr) {
            growInPlace(*grown, std::move(lent), wanted);
            continue;
        }
        // The slot's thread runs blocks, or another reservation grows the newest scheduler: a
        // larger one is built aside, without the lock.
        auto built = std::make_unique<BlockScheduler>();
        built->reserve(wanted);
        std::unique_ptr<BlockScheduler> replaced; // never ran: freed here, after the lock
        std::lock_guard lock(m_mutex);
        if (covers(wanted, m_held)) {
            replaced = std::exchange(m_pending, std::move(built));
            m_held = wanted;
            return;
        }
        // Another reservation made the slot hold a shape that `built` lacks: start again from it.
    }
}

// Grows `scheduler`, the newest, to hold `wanted`; `lent` owns it when it is the pending one.
// Reservations made meanwhile built aside: of two pending schedulers the slot keeps the one that
// holds what both were reserved for, else the one published meanwhile, and the caller starts again.
void SchedulerSlot::growInPlace(BlockScheduler& scheduler, std::unique_ptr<BlockScheduler> lent,
                                const BlockShape& wanted)
{
    bool grown = true;
    try {
        scheduler.reserve(wanted);
    } catch (const std::bad_alloc&) {
        grown = false; // it still holds what it held
    }
    std::unique_ptr<BlockScheduler> dropped; // never ran: freed after the lock
    {
        std::lock_guard lock(m_mutex);
        m_growing = false;
        if (lent != nullptr && m_pending == nullptr) {
            m_pending = std::move(lent);
            if (grown)
                m_held = wanted;
        } else if (lent != nullptr) {
            if (grown && covers(wanted, m_held)) {
                dropped = std::exchange(m_pending, std::move(lent));
                m_held = wanted;
            } else {
                dropped = std::move(lent);
            }
        } else if (grown && m_pending == nullptr) {
            m_held = wanted;
        }
    }
    m_grown.notify_all();
    if (!grown)
        throw std::bad_alloc();
}

BlockScheduler& SchedulerSlot::take()
{
    m_signalStack.ready();
    std::unique_ptr<BlockScheduler> retired; // freed after the lock, on the thread that ran its blocks
    std::unique_lock lock(m_mutex);
    m_grown.wait(lock, [this] { return !m_growing; });
    if (m_pending != nullptr)
        retired = std::exchange(m_current, std::move(m_pending));
    m_running = true;
    return *m_current;
}

void SchedulerSlot::finish()
{
    m_current->returnLentStacks();
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool reserveBlocks(const BlockShape& shape, unsigned workers)
{
    try {
        SchedulerSlot* const slots = workerSlots();
        for (unsigned i = 0; i < workers; ++i)
            slots[i].reserve(shape);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

SchedulerSlot& workerSlot(unsigned worker)
{
    return workerSlots()[worker];
}

} // namespace cudacpu::detail

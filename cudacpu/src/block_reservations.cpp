#include "block_reservations.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

std::mutex g_mutex;
// One scheduler per worker, made by the first reservation; they live as long as the workers, that
// is, until the process exits.
std::vector<BlockScheduler*>* g_workers = nullptr;

void reserveOn(BlockScheduler*& scheduler, const BlockShape& shape)
{
    if (scheduler == nullptr)
        scheduler = new BlockScheduler;
    if (scheduler->holds(shape))
        return;
    // The scheduler's thread may be running a block of an earlier launch: wait for it to end.
    std::lock_guard running(scheduler->runLock());
    scheduler->reserve(shape);
}

} // namespace

bool reserveBlocks(Stream& stream, const BlockShape& shape)
{
    std::lock_guard lock(g_mutex);
    try {
        if (g_workers == nullptr)
            g_workers = new std::vector<BlockScheduler*>(workerCount(), nullptr);
        for (BlockScheduler*& worker : *g_workers)
            reserveOn(worker, shape);
        reserveOn(stream.blockScheduler(), shape);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

BlockScheduler& workerScheduler(unsigned participant)
{
    return *(*g_workers)[participant - 1];
}

} // namespace cudacpu::detail

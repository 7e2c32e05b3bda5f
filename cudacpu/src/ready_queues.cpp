/*
 * Advances a stream queue on the calling thread, then every queue that becomes ready meanwhile, in
 * arrival order, through a list linked by the queues' m_nextReady. The outermost call runs the
 * loop. A call made from inside next.advance() finds advancing set, only appends its queue and
 * returns, so advancing never nests.
 */
#include "ready_queues.h"

#include "streams.h"
#include "thread_state.h"

namespace cudacpu::detail {

class ReadyQueues {
public:
    static void advance(StreamQueue& queue)
    {
        ThreadState* current = threadState();
        if (current != nullptr && current->advancing) {
            queue.m_nextReady = nullptr;
            (current->lastReady != nullptr ? current->lastReady->m_nextReady : current->firstReady) = &queue;
            current->lastReady = &queue;
            return;
        }
        // A thread that has no state of its own (a host thread) has one while it advances queues.
        ThreadState own;
        ThreadState& state = current != nullptr ? *current : own;
        const ScopedThreadState scoped(state);
        state.firstReady = state.lastReady = &queue;
        queue.m_nextReady = nullptr;
        state.advancing = true;
        while (state.firstReady != nullptr) {
            StreamQueue& next = *state.firstReady;
            state.firstReady = next.m_nextReady;
            // Clearing lastReady when the list empties lets a later append start the list again at
            // firstReady.
            if (state.firstReady == nullptr)
                state.lastReady = nullptr;
            next.advance();
        }
        state.advancing = false;
    }
};

void advanceReady(StreamQueue& queue)
{
    ReadyQueues::advance(queue);
}

} // namespace cudacpu::detail

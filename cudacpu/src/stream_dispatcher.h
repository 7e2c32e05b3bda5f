// The dispatcher: one thread that advances the streams with work, each in turn, so that streams
// hold no thread of their own. It runs copies, fills and event records itself and hands a launch's
// blocks to the workers; a queue whose next operation waits for a point, or for its blocks, leaves
// it until that is done.
#pragma once

namespace cudacpu::detail {

class StreamQueue;

// Starts the dispatcher's thread unless it runs; throws std::bad_alloc when the system refuses
// it, so that the call that queues work fails and the next asks again.
void startDispatcher();

// Has the dispatcher call queue.advance() on its thread, after the queues handed to it before;
// takes no memory and waits for nothing. A queue is handed over once at a time.
void dispatch(StreamQueue& queue);

} // namespace cudacpu::detail

// Streams hold no thread, and no thread of the stand-in runs their work in turn: the thread that
// makes a stream's queue ready advances it itself. That is the host thread that queues work on an
// idle stream (or resumes one), or the thread that completes what the queue's next operation follows
// (a worker that ran the last block or piece of an operation, a thread that ran an event's record).
// Advancing starts the next operation and returns: a launch's blocks and a copy's pieces go to the
// workers, an event record or a wait completes at once.
#pragma once

namespace cudacpu::detail {

class StreamQueue;

// Advances `queue` on the calling thread, and every queue that advancing makes ready, one after
// another rather than nested; a call made while the thread advances queues adds `queue` to those it
// advances next. Takes no memory and waits for nothing; the caller holds no lock that an operation's
// start or an event's record takes. A queue is handed over once at a time.
void advanceReady(StreamQueue& queue);

} // namespace cudacpu::detail

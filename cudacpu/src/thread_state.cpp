/*
 * Keeps a pointer to each thread's ThreadState in one pthread key, made on first use;
 * ScopedThreadState installs a state and restores the previous one when destroyed, so scopes nest.
 */
#include "thread_state.h"

#include <pthread.h>

namespace cudacpu::detail {
namespace {

struct StateKey {
    pthread_key_t key{};
    bool made = ::pthread_key_create(&key, nullptr) == 0;
};

const StateKey& stateKey()
{
    static const StateKey k;
    return k;
}

} // namespace

ThreadState* threadState()
{
    const StateKey& k = stateKey();
    return k.made ? static_cast<ThreadState*>(::pthread_getspecific(k.key)) : nullptr;
}

ScopedThreadState::ScopedThreadState(ThreadState& state)
    : m_previous(threadState())
{
    const StateKey& k = stateKey();
    // Only a set that succeeded is undone; if the key could not be made, threadState() stays null.
    m_set = k.made && ::pthread_setspecific(k.key, &state) == 0;
}

ScopedThreadState::~ScopedThreadState()
{
    if (m_set)
        ::pthread_setspecific(stateKey().key, m_previous);
}

} // namespace cudacpu::detail

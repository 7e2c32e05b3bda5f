// Loads a module and starts threads that each touch its thread-local block, until a block begins 16
// bytes into a page, where the sanitizer runtime would guess its bounds wrong; then exits with those
// threads still running, so that the leak check at exit reads every thread's block, and finds what
// each block holds reachable.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: thread_locals_at_exit MODULE\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<void* (*)()>(dlsym(module, "touchThreadLocalBlock"));
    if (!touch) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }

    constexpr int kMostThreads = 1024;
    std::mutex mutex;
    std::condition_variable changed;
    uintptr_t lastBlock = 0;
    int touched = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kMostThreads && lastBlock % 4096 != 16; ++i) {
        threads.emplace_back([&] {
            void* block = touch();
            std::unique_lock<std::mutex> lock(mutex);
            lastBlock = reinterpret_cast<uintptr_t>(block);
            ++touched;
            changed.notify_all();
            changed.wait(lock, [] { return false; });
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return touched == i + 1; });
    }
    // The threads never end: the program leaves by std::exit, which destroys no joinable std::thread.
    if (lastBlock % 4096 != 16) {
        std::fprintf(stderr, "no thread-local block of %d threads began 16 bytes into a page\n", kMostThreads);
        std::exit(1);
    }
    std::printf("%d threads, the last block at %#llx\n", touched, static_cast<unsigned long long>(lastBlock));
    std::fflush(stdout);
    std::exit(0);
}

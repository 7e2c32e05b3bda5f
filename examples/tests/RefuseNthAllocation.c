// Preloaded into an example program by ProgramRefusalSweepTest.cpp: refuses the N-th allocation of
// the process (QIS_REFUSED_ALLOCATION=N; none when unset or 0), counted on every thread from the
// program's start (the C library's start of main, before the program's own initialisers), and writes
// the number of allocations counted to the file QIS_ALLOCATION_COUNT_FILE (when set) as the process
// ends. The allocations of a thread inside dlopen, and those of the initialisers of the shared
// libraries the loader runs before the program starts, are neither counted nor refused: a refusal
// there is the loader's or another library's initialiser's affair, which ends the process outside the
// program's reach (a library's initialiser that throws std::bad_alloc ends it with SIGABRT). Left uninstrumented: a sanitized library loads only into a
// sanitized program, and the sanitizers own the allocation functions.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

static atomic_long g_made;
// Set once the C library starts the program: allocations before are the loader's.
static atomic_int g_started;
// The allocation refused: -1 until the environment is read.
static atomic_long g_refused = -1;
static __thread int t_insideDlopen;

static int refuseThis(void)
{
    if (t_insideDlopen || !atomic_load(&g_started)) {
        return 0;
    }
    long refused = atomic_load(&g_refused);
    if (refused < 0) {
        const char* text = getenv("QIS_REFUSED_ALLOCATION");
        refused = text ? atol(text) : 0;
        atomic_store(&g_refused, refused);
    }
    if (atomic_fetch_add(&g_made, 1) + 1 != refused) {
        return 0;
    }
    errno = ENOMEM;
    return 1;
}

void* malloc(size_t size)
{
    return refuseThis() ? NULL : __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    return refuseThis() ? NULL : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    return refuseThis() ? NULL : __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size)
{
    return refuseThis() ? NULL : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return refuseThis() ? NULL : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    if (refuseThis()) {
        return ENOMEM;
    }
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == NULL) {
        return ENOMEM;
    }
    *block = allocated;
    return 0;
}

void* dlopen(const char* file, int mode)
{
    typedef void* (*Dlopen)(const char*, int);
    ++t_insideDlopen;
    Dlopen next = (Dlopen)dlsym(RTLD_NEXT, "dlopen");
    void* handle = next(file, mode);
    --t_insideDlopen;
    return handle;
}

typedef int (*MainFunction)(int, char**, char**);
typedef int (*StartMain)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

// Called by the program's entry point once the loader has run the shared libraries' initialisers;
// it runs the program's own initialisers and then main.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd)
{
    const StartMain next = (StartMain)dlsym(RTLD_NEXT, "__libc_start_main");
    atomic_store(&g_started, 1);
    return next(main, argc, argv, init, fini, rtldFini, stackEnd);
}

// The count in decimal, without the allocation functions.
__attribute__((destructor)) static void writeCount(void)
{
    const char* path = getenv("QIS_ALLOCATION_COUNT_FILE");
    if (path == NULL) {
        return;
    }
    char text[24];
    size_t at = sizeof text;
    long made = atomic_load(&g_made);
    text[--at] = '\n';
    do {
        text[--at] = (char)('0' + made % 10);
        made /= 10;
    } while (made > 0);
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
        ssize_t written = write(file, text + at, sizeof text - at);
        (void)written;
        close(file);
    }
}

// Preloaded (LD_PRELOAD) into a test program, this library makes every folder act as one on a file
// system without unnamed files: open, openat and their 64-bit names fail with EOPNOTSUPP when asked
// for an unnamed file (O_TMPFILE), as the kernel answers there, and pass every other call on.
// glibc's checked variants (__open_2 and the like) take no mode, which O_TMPFILE needs: glibc ends
// the program on such a call itself, so they are left alone.
// When REFUSE_UNNAMED_FILES_RECORD names a file, the first refusal in a process creates it, so
// that a run can tell that the library was in effect and refused something.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*Open)(const char*, int, ...);
typedef int (*OpenAt)(int, const char*, int, ...);

// Whether the call is refused; errno is then EOPNOTSUPP.
static int refused(int flags)
{
    static int recorded;
    if ((flags & O_TMPFILE) != O_TMPFILE) {
        return 0;
    }
    const char* record = getenv("REFUSE_UNNAMED_FILES_RECORD");
    if (record != NULL && !__atomic_exchange_n(&recorded, 1, __ATOMIC_RELAXED)) {
        const int file = ((Open)dlsym(RTLD_NEXT, "open"))(record, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            close(file);
        }
    }
    errno = EOPNOTSUPP;
    return 1;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = __OPEN_NEEDS_MODE(flags) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return refused(flags) ? -1 : ((Open)dlsym(RTLD_NEXT, "open"))(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = __OPEN_NEEDS_MODE(flags) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return refused(flags) ? -1 : ((Open)dlsym(RTLD_NEXT, "open64"))(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = __OPEN_NEEDS_MODE(flags) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return refused(flags) ? -1 : ((OpenAt)dlsym(RTLD_NEXT, "openat"))(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = __OPEN_NEEDS_MODE(flags) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return refused(flags) ? -1 : ((OpenAt)dlsym(RTLD_NEXT, "openat64"))(folder, path, flags, mode);
}

// Linked into a sweep that refuses allocations, it keeps the loader's work out of the count: the
// program's own dlopen calls (the SDK's, statically linked, among them) come here, and the
// allocations of the loader and of the initialisers of the libraries it loads are neither counted
// nor refused. A refusal there is the loader's or another library's affair, which the load sweeps
// (LoadRefusalSweepTest.cpp) try on their own.
#include "AllocationRefusal.h"

#include <dlfcn.h>

extern "C" void* dlopen(const char* file, int mode)
{
    const RoadTest::UncountedAllocations uncounted;
    using Dlopen = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode);
}

// Must not compile under the stand-in: a QIS_SHARED outside a function would be bound once, on no
// block (cudacpu.SharedAtNamespaceScopeDoesNotCompile builds it and expects the compiler's refusal).
#include "gpu_portable.h"

QIS_SHARED(float, atNamespaceScope, [4]);

// The runtime API and device language of the CPU stand-in, for .cu files built by the host compiler.
#pragma once

// Code that must tell the stand-in from the real runtime tests this.
#define CUDACPU_STANDIN 1

#include "cudacpu/device_functions.h"
#include "cudacpu/launch.h"
#include "cudacpu/runtime_api.h"
#include "cudacpu/runtime_types.h"
#include "cudacpu/texture_fetch.h"
#include "cudacpu/vector_types.h"

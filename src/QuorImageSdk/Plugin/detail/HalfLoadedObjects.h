#pragma once

namespace QuorImageSdk::Plugin {

// A module that a failed dlopen left in the process. When the loader fails after it relocated a
// library (an allocation refused while it records the library's address ranges, say), it cannot
// take back a library marked never to be unloaded: the module stays mapped with its initialisers
// never run, and the next dlopen of it "succeeds" without running them. A failed load is judged by
// its own module alone: the loader is asked whether it still holds the file that this load named, so
// that the libraries other threads of the process load or unload meanwhile play no part. A dependency
// that such a failure leaves without its module is initialised by the next load that needs it, and is
// not looked for. None of these calls allocates; the name noted is the host's own copy of the path.

// After a dlopen of path that failed: when the loader still holds path, notes it for the rest of the
// process (the loader never unloads it). Only the first such module is noted.
void noteModuleLeftByFailedLoad(const char* path) noexcept;

// The path of the first module a failed dlopen left half-loaded, or null when none did.
const char* halfLoadedModule() noexcept;

} // namespace QuorImageSdk::Plugin

#pragma once

#include <sys/types.h>

#include <optional>

namespace QuorImageSdk::Plugin {

// A module that a failed dlopen left in the process. When the loader fails after it relocated a
// library (an allocation refused while it records the library's address ranges, say), it cannot
// take back a library marked never to be unloaded: the module stays mapped with its initialisers
// never run, and the next dlopen of it "succeeds" without running them. A failed load is judged by
// its own module alone: the loader is asked whether it held the file that this load named before the
// load and whether it holds it after, so that the libraries other threads of the process load or
// unload meanwhile play no part. A dependency
// that such a failure leaves without its module is initialised by the next load that needs it, and is
// not looked for. None of these calls allocates; the name noted is the host's own copy of the path.

// The file a path led to when it was examined.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Whether the loader holds a module of the file at path, asked before a dlopen of path: under that
// name, or under any other name of the same file (identity, when known: a module a load whole
// earlier left in the process, reached through another spelling of its folder). A load that fails
// leaves half-loaded only a module that was not held before it.
bool loaderHoldsModule(const char* path, const std::optional<FileIdentity>& identity) noexcept;

// After a dlopen of path that failed: when the loader did not hold the module before (heldBefore) and
// holds path now, notes it for the rest of the process (the loader never unloads it). Only the first
// such module is noted.
void noteModuleLeftByFailedLoad(const char* path, bool heldBefore) noexcept;

// The path of the first module a failed dlopen left half-loaded, or null when none did.
const char* halfLoadedModule() noexcept;

} // namespace QuorImageSdk::Plugin

// The example programs' answer to a file size limit (ulimit -f): a write that would pass it fails
// with EFBIG and is reported as the failed write it is, with a line naming the file ("File too
// large"), instead of ending the program by SIGXFSZ without a word. The outputs stay whole or
// absent, as for any failed write.
#pragma once

#include <csignal>

namespace Examples {

// Called first thing in main, before any file is written; the disposition is the process's own.
inline void reportFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace Examples

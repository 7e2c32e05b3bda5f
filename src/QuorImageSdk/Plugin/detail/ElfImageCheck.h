#pragma once

#include <string>

namespace QuorImageSdk::Plugin {

// Why the regular file open for reading on descriptor must not be handed to the loader; empty when
// it is a complete ELF shared object for this machine: its ELF header names this machine's class,
// byte order and machine and a shared object, its program header table lies inside the file, and so
// does the file content of every loadable segment. The loader maps those segments from the file, and
// touching a page past the end of a file that was cut short kills the process with SIGBUS.
std::string elfImageProblem(int descriptor);

} // namespace QuorImageSdk::Plugin

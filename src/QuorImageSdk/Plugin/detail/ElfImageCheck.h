#pragma once

#include <string>

namespace QuorImageSdk::Plugin {

// Why the regular file open for reading on descriptor must not be handed to the loader; empty when
// it is a complete ELF shared object for this machine: its ELF header names this machine's class,
// byte order and machine and a shared object, its program header table lies inside the file, and so
// does the file content of every loadable segment. The loader maps those segments from the file, and
// touching a page past the end of a file that was cut short kills the process with SIGBUS.
//
// What this covers: a file cut short, a file that is not a shared object, and one built for another
// machine. What it does not: damage inside a complete file (a changed program header, dynamic
// section or relocation, as a failing disk may leave). That is code the host runs, and it can still
// bring the host down as any damaged library can; the loader's own reading of those structures is
// not repeated here.
std::string elfImageProblem(int descriptor);

// The identity that the link editor gave the ELF file open on descriptor (the description of its
// GNU build-ID note, read from its note segments), in hexadecimal; empty when the file carries
// none or its notes cannot be read. Two files with one build ID are copies of one build.
std::string elfBuildId(int descriptor);

} // namespace QuorImageSdk::Plugin

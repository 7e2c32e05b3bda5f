// The standard output of the example programs, which reports a write that failed (a full disk,
// /dev/full, a closed descriptor) instead of letting it pass for success.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace Examples {

// Made first thing in main: a standard descriptor (0 to 2) that the program was started without is
// given a placeholder at once, /dev/null opened for neither reading nor writing (O_PATH), so that no
// file the program opens takes its number: a picture or a clip file opened as descriptor 2 would
// take the program's messages. The placeholder still acts as a closed descriptor: reading or
// writing it fails (EBADF), as does naming it as an output.
//
// While it lives, std::cout writes through it to descriptor 1: buffered, and at once on std::flush
// and under std::unitbuf. The first write that fails keeps its reason, and what follows it is
// dropped (std::cout is then bad).
class StandardOutput final : private std::streambuf {
public:
    explicit StandardOutput(const char* program);
    // Gives std::cout its own buffer back.
    ~StandardOutput() override;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Writes what is pending and closes a copy of descriptor 1 (where a file system may report a
    // write that failed late). Returns `status` when every byte reached standard output; else prints
    // "<program>: cannot write standard output: <reason>" on standard error and returns 1.
    int finish(int status);

private:
    int overflow(int c) override;
    int sync() override;
    // Writes the buffered bytes; false once a write has failed.
    bool drain();

    const char* m_program;
    std::streambuf* m_previous = nullptr;
    std::array<char, 4096> m_buffer{};
    int m_error = 0;
};

} // namespace Examples

// Holds the stand-in's static shared memory of each of the project's kernels to nvcc's: the kernels
// of the modules linked into this program, against the `.nv.shared.<kernel>` sections of the device
// code in the nvcc build's objects given as arguments (a GPU kernel's static shared memory). Prints
// each kernel with its two figures; exits 1 if one differs or is missing on either side.
//   static_shared_check OBJECT...
#include <cudacpu/testing.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint16_t kCudaMachine = 190; // e_machine of device code

template <class T>
T readAt(std::string_view data, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= data.size())
        std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

std::string demangled(const std::string& symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

// Adds the static shared memory of each kernel of the 64-bit device ELF image at `image`.
void readDeviceImage(std::string_view image, std::map<std::string, std::size_t>& kernels)
{
    const auto sectionsAt = readAt<std::uint64_t>(image, 0x28);
    const auto entrySize = readAt<std::uint16_t>(image, 0x3A);
    const auto count = readAt<std::uint16_t>(image, 0x3C);
    const auto namesIndex = readAt<std::uint16_t>(image, 0x3E);
    if (entrySize < 64 || sectionsAt + std::uint64_t{entrySize} * count > image.size())
        return;
    const auto header = [&](unsigned i) { return sectionsAt + std::uint64_t{entrySize} * i; };
    const auto namesAt = readAt<std::uint64_t>(image, header(namesIndex) + 24);
    constexpr std::string_view kPrefix = ".nv.shared.";
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t nameAt = namesAt + readAt<std::uint32_t>(image, header(i));
        if (nameAt >= image.size())
            continue;
        const std::string_view name(image.data() + nameAt, strnlen(image.data() + nameAt, image.size() - nameAt));
        if (!name.starts_with(kPrefix))
            continue;
        // A template's name carries its return type, which the stand-in's names leave out.
        std::string kernel = demangled(std::string(name.substr(kPrefix.size())));
        if (kernel.starts_with("void "))
            kernel.erase(0, 5);
        // Kernels of one name in several objects (static, or in unnamed namespaces) share one layout
        // in the stand-in, where a variable has the room of the largest: so does their row here.
        std::size_t& bytes = kernels[kernel];
        bytes = std::max<std::size_t>(bytes, readAt<std::uint64_t>(image, header(i) + 32));
    }
}

// The device images that nvcc embeds in a host object, uncompressed.
void readObject(const std::string& path, std::map<std::string, std::size_t>& kernels)
{
    std::ifstream file(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    constexpr std::string_view kMagic = "\177ELF";
    for (std::size_t at = data.find(kMagic, 1); at != std::string::npos; at = data.find(kMagic, at + 4)) {
        const std::string_view image = std::string_view(data).substr(at);
        if (readAt<std::uint8_t>(image, 4) == 2 && readAt<std::uint16_t>(image, 0x12) == kCudaMachine)
            readDeviceImage(image, kernels);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::size_t> nvcc;
    for (int i = 1; i < argc; ++i)
        readObject(argv[i], nvcc);
    const std::map<std::string, std::size_t> standIn = cudacpu::testing::staticSharedLayouts();
    std::map<std::string, std::pair<long long, long long>> rows; // -1: not there
    for (const auto& [kernel, bytes] : nvcc) {
        if (bytes != 0)
            rows[kernel] = {static_cast<long long>(bytes), -1};
    }
    for (const auto& [kernel, bytes] : standIn) {
        auto& row = rows.try_emplace(kernel, std::pair<long long, long long>{-1, -1}).first->second;
        row.second = static_cast<long long>(bytes);
    }
    int differ = 0;
    std::printf("%8s %8s  kernel\n", "nvcc", "stand-in");
    for (const auto& [kernel, row] : rows) {
        const bool same = row.first == row.second;
        differ += same ? 0 : 1;
        std::printf("%8lld %8lld  %s%s\n", row.first, row.second, kernel.c_str(), same ? "" : "  <- differs");
    }
    if (nvcc.empty()) {
        std::fprintf(stderr, "static_shared_check: no device code in the objects given\n");
        return 1;
    }
    if (differ != 0) {
        std::fprintf(stderr, "static_shared_check: %d kernels' static shared memory differs (-1: none there)\n",
                     differ);
        return 1;
    }
    return 0;
}

#include "static_shared.h"

#include "cudacpu/testing.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cudacpu/detail/exec_state.h"

namespace cudacpu::detail {
namespace {

// The parts of the two tags around the function's mangled name (its encoding).
constexpr std::string_view kKernelTagPrefix = "16CudacpuKernelTagIXadL_Z";
constexpr std::string_view kKernelTagSuffix = "EEE";
constexpr std::string_view kSharedTagPrefix = "16CudacpuSharedTagIZ";

// Records in the order they were registered. Appending takes no lock, so that it cannot fail or
// wait while a module loads; the list is read under g_mutex.
template <class Record>
struct RecordList {
    std::atomic<Record*> first{nullptr};
    std::atomic<std::atomic<Record*>*> end{&first}; // the link the next record goes in

    void append(Record& record) noexcept
    {
        std::atomic<Record*>* const last = end.exchange(&record.next, std::memory_order_acq_rel);
        last->store(&record, std::memory_order_release);
    }
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (Record* r = first.load(std::memory_order_acquire); r != nullptr;
             r = r->next.load(std::memory_order_acquire))
            visit(*r);
    }
};

// Constant-initialised, so that records may be registered while any module's static objects are
// initialised, and never destroyed: a module may launch until its end.
constinit RecordList<StaticSharedDeclaration> g_declarations;
constinit std::atomic<std::size_t> g_declarationCount{0};
constinit RecordList<StaticSharedKernel> g_kernels;
constinit std::mutex g_mutex;
constinit StaticSharedLayout* g_layouts = nullptr; // under g_mutex

// The encoding of the function around a declaration, from its tag: the prefix, the encoding, then
// "E", the local class's name with its length, a discriminator if any and "E". Empty if the tag has
// another form.
std::string_view functionOfDeclaration(std::string_view tag, std::string_view localName) noexcept
{
    if (!tag.starts_with(kSharedTagPrefix) || localName.empty())
        return {};
    char digits[24];
    const std::string_view length(digits, std::to_chars(digits, digits + sizeof digits, localName.size()).ptr);
    for (std::size_t at = tag.rfind(localName); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : tag.rfind(localName, at - 1)) {
        const std::string_view before = tag.substr(0, at);
        if (!before.ends_with(length) || before.size() <= length.size())
            continue;
        const std::size_t end = before.size() - length.size() - 1;
        if (before[end] == 'E' && end > kSharedTagPrefix.size())
            return tag.substr(kSharedTagPrefix.size(), end - kSharedTagPrefix.size());
    }
    return {};
}

std::string_view functionOfKernel(std::string_view tag) noexcept
{
    if (!tag.starts_with(kKernelTagPrefix) || !tag.ends_with(kKernelTagSuffix) ||
        tag.size() <= kKernelTagPrefix.size() + kKernelTagSuffix.size()) {
        return {};
    }
    return tag.substr(kKernelTagPrefix.size(), tag.size() - kKernelTagPrefix.size() - kKernelTagSuffix.size());
}

// Whether two declarations have one name: the same variable of kernels of one name, in different
// files.
bool sameName(const StaticSharedDeclaration& a, const StaticSharedDeclaration& b) noexcept
{
    return std::strcmp(a.tag->name(), b.tag->name()) == 0;
}

// Places `declaration` in `layout`, under g_mutex: in the room of a namesake placed before if it
// fits there, otherwise in a room of its own at the end, as large and as aligned as the largest of
// its namesakes still to place. Rooms, once given, never move: blocks may be using them.
void place(StaticSharedDeclaration& declaration, StaticSharedLayout& layout) noexcept
{
    const StaticSharedDeclaration* room = nullptr;
    g_declarations.forEach([&](const StaticSharedDeclaration& placed) {
        if (room == nullptr && placed.layout.load(std::memory_order_relaxed) == &layout &&
            placed.room >= declaration.size &&
            placed.offset.load(std::memory_order_relaxed) % declaration.alignment == 0 &&
            sameName(placed, declaration)) {
            room = &placed;
        }
    });
    std::size_t offset = 0;
    if (room != nullptr) {
        offset = room->offset.load(std::memory_order_relaxed);
        declaration.room = room->room;
    } else {
        std::size_t size = declaration.size, alignment = declaration.alignment;
        g_declarations.forEach([&](const StaticSharedDeclaration& other) {
            if (other.layout.load(std::memory_order_relaxed) == nullptr && other.function == layout.function &&
                sameName(other, declaration)) {
                size = std::max(size, other.size);
                alignment = std::max(alignment, other.alignment);
            }
        });
        offset = (layout.bytes + alignment - 1) / alignment * alignment;
        layout.bytes = offset + size;
        declaration.room = size;
    }
    declaration.offset.store(offset, std::memory_order_relaxed);
    declaration.layout.store(&layout, std::memory_order_release);
}

// The layout of `kernel`, with every declaration registered so far for its name placed, under
// g_mutex; null for a kernel whose tag has another form.
StaticSharedLayout* layoutOf(StaticSharedKernel& kernel) noexcept
{
    if (kernel.layout == nullptr) {
        const std::string_view function = functionOfKernel(kernel.tag->name());
        if (function.empty())
            return nullptr;
        for (StaticSharedLayout* layout = g_layouts; layout != nullptr && kernel.layout == nullptr;
             layout = layout->next) {
            if (layout->function == function)
                kernel.layout = layout;
        }
        if (kernel.layout == nullptr) {
            kernel.own.function = function;
            kernel.own.next = g_layouts;
            g_layouts = kernel.layout = &kernel.own;
        }
    }
    StaticSharedLayout& layout = *kernel.layout;
    const std::size_t registered = g_declarationCount.load(std::memory_order_acquire);
    if (layout.placedUpTo != registered) {
        g_declarations.forEach([&](StaticSharedDeclaration& declaration) {
            if (declaration.function == layout.function &&
                declaration.layout.load(std::memory_order_relaxed) == nullptr) {
                place(declaration, layout);
            }
        });
        layout.placedUpTo = registered;
    }
    return &layout;
}

// What a GPU thread reports of the declaration, readable if the name demangles.
std::string readable(const char* tag)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(tag, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(tag);
}

} // namespace

bool registerStaticShared(StaticSharedDeclaration& declaration) noexcept
{
    declaration.function = functionOfDeclaration(declaration.tag->name(), declaration.localName);
    g_declarations.append(declaration);
    g_declarationCount.fetch_add(1, std::memory_order_release);
    return true;
}

bool registerKernelStaticShared(StaticSharedKernel& kernel, const void* address) noexcept
{
    kernel.address = address;
    g_kernels.append(kernel);
    return true;
}

KernelStaticShared kernelStaticSharedOf(StaticSharedKernel* kernel, const void* address) noexcept
{
    std::lock_guard lock(g_mutex);
    if (kernel == nullptr) {
        g_kernels.forEach([&](StaticSharedKernel& registered) {
            if (kernel == nullptr && registered.address == address)
                kernel = &registered;
        });
    }
    const StaticSharedLayout* const layout = kernel != nullptr ? layoutOf(*kernel) : nullptr;
    if (layout == nullptr)
        return {};
    return {layout, layout->bytes};
}

void staticSharedOutOfPlace(StaticSharedDeclaration& declaration)
{
    // Once for each declaration: every thread of every block that reaches it fails the same way.
    if (!declaration.faultTold.exchange(true)) {
        const StaticSharedLayout* const running = t_exec.staticLayout;
        const std::string_view function = functionOfDeclaration(declaration.tag->name(), declaration.localName);
        const std::string name = readable(declaration.tag->name());
        if (running != nullptr && !function.empty() && function == running->function) {
            std::fprintf(stderr,
                         "cudacpu: the shared variable %s lies outside the static shared memory that the launch of its "
                         "block reserved: the launch came before the module that declares it had loaded; a later "
                         "launch holds it\n",
                         name.c_str());
        } else {
            std::fprintf(
                stderr,
                "cudacpu: the shared variable %s is not declared in the body of the kernel running it; declare "
                "it there, and launch the kernel through qis::gpu::launch\n",
                name.c_str());
        }
    }
    throw std::logic_error("a shared variable outside its block's reservation");
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

std::map<std::string, std::size_t> staticSharedLayouts()
{
    using namespace cudacpu::detail;
    std::lock_guard lock(g_mutex);
    g_kernels.forEach([](StaticSharedKernel& kernel) { layoutOf(kernel); });
    std::map<std::string, std::size_t> layouts;
    for (const StaticSharedLayout* layout = g_layouts; layout != nullptr; layout = layout->next) {
        const StaticSharedDeclaration* first = nullptr;
        g_declarations.forEach([&](const StaticSharedDeclaration& declaration) {
            if (first == nullptr && declaration.layout.load(std::memory_order_relaxed) == layout)
                first = &declaration;
        });
        if (first == nullptr)
            continue;
        // "CudacpuSharedTag<function::localName>" names the function as a kernel's symbol does.
        const std::string declaration = readable(first->tag->name());
        const std::size_t open = std::string_view("CudacpuSharedTag<").size();
        const std::size_t local = declaration.rfind("::");
        if (declaration.starts_with("CudacpuSharedTag<") && local != std::string::npos && local > open)
            layouts[declaration.substr(open, local - open)] = layout->bytes;
        else
            layouts[std::string(layout->function)] = layout->bytes;
    }
    return layouts;
}

} // namespace cudacpu::testing

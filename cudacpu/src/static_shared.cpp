#include "static_shared.h"

#include "cudacpu/testing.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cudacpu::detail {

struct StaticSharedLayout {
    std::size_t bytes = 0;
    std::map<std::string, std::size_t, std::less<>> offsets; // by the declaration's tag
};

namespace {

// The parts of the two tags around the function's mangled name (its encoding).
constexpr std::string_view kKernelTagPrefix = "16CudacpuKernelTagIXadL_Z";
constexpr std::string_view kKernelTagSuffix = "EEE";
constexpr std::string_view kSharedTagPrefix = "16CudacpuSharedTagIZ";

struct Registry {
    std::map<std::string, StaticSharedLayout, std::less<>> layouts; // by the function's encoding
    std::map<const void*, const StaticSharedLayout*> kernels;
};

// Constant-initialised, so that declarations and kernels may be registered while any module's
// static objects are initialised. The registry is never destroyed: a module may launch until its
// end.
constinit std::mutex g_mutex;
constinit Registry* g_registry = nullptr;

Registry& registry()
{
    if (g_registry == nullptr)
        g_registry = new Registry;
    return *g_registry;
}

StaticSharedLayout& layoutOf(std::string_view function)
{
    auto& layouts = registry().layouts;
    auto it = layouts.find(function);
    if (it == layouts.end())
        it = layouts.emplace(std::string(function), StaticSharedLayout{}).first;
    return it->second;
}

// The encoding of the function around a declaration, from its tag: the prefix, the encoding, then
// "E", the local class's name with its length, a discriminator if any and "E". Empty if the tag has
// another form.
std::string_view functionOfDeclaration(std::string_view tag, std::string_view localName)
{
    if (!tag.starts_with(kSharedTagPrefix))
        return {};
    const std::string local = "E" + std::to_string(localName.size()) + std::string(localName);
    const std::size_t end = tag.rfind(local);
    if (end == std::string_view::npos || end < kSharedTagPrefix.size())
        return {};
    return tag.substr(kSharedTagPrefix.size(), end - kSharedTagPrefix.size());
}

std::string_view functionOfKernel(std::string_view tag)
{
    if (!tag.starts_with(kKernelTagPrefix) || !tag.ends_with(kKernelTagSuffix) ||
        tag.size() <= kKernelTagPrefix.size() + kKernelTagSuffix.size()) {
        return {};
    }
    return tag.substr(kKernelTagPrefix.size(), tag.size() - kKernelTagPrefix.size() - kKernelTagSuffix.size());
}

// What a GPU thread reports of the declaration, readable if the name demangles.
std::string readable(const char* tag)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(tag, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(tag);
}

} // namespace

StaticSharedPlace placeStaticShared(const char* declaration, const char* localName, std::size_t size,
                                    std::size_t alignment) noexcept
{
    const std::string_view function = functionOfDeclaration(declaration, localName);
    if (function.empty())
        return {};
    try {
        std::lock_guard lock(g_mutex);
        StaticSharedLayout& layout = layoutOf(function);
        auto it = layout.offsets.find(std::string_view(declaration));
        if (it == layout.offsets.end()) {
            const std::size_t offset = (layout.bytes + alignment - 1) / alignment * alignment;
            it = layout.offsets.emplace(declaration, offset).first;
            layout.bytes = offset + size;
        }
        return {&layout, it->second};
    } catch (const std::bad_alloc&) {
        // Left out of every layout: a block that reaches it fails.
        return {};
    }
}

const StaticSharedLayout* registerKernelStaticShared(const void* kernel, const char* kernelTag) noexcept
{
    const std::string_view function = functionOfKernel(kernelTag);
    if (function.empty())
        return nullptr;
    try {
        std::lock_guard lock(g_mutex);
        const StaticSharedLayout* layout = &layoutOf(function);
        registry().kernels[kernel] = layout;
        return layout;
    } catch (const std::bad_alloc&) {
        // The kernel runs without its layout: a block that reaches one of its declarations fails.
        return nullptr;
    }
}

KernelStaticShared kernelStaticSharedOf(const void* kernel) noexcept
{
    std::lock_guard lock(g_mutex);
    if (g_registry == nullptr)
        return {};
    const auto it = g_registry->kernels.find(kernel);
    if (it == g_registry->kernels.end())
        return {};
    return {it->second, it->second->bytes};
}

void staticSharedOutsideItsKernel(const char* declaration)
{
    // Once: every thread of every block that reaches it fails the same way.
    static constinit std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr,
                     "cudacpu: the shared variable %s is not declared in the body of the kernel running it; declare it "
                     "there, and launch the kernel through qis::gpu::launch\n",
                     readable(declaration).c_str());
    throw std::logic_error("a shared variable outside its kernel");
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

std::map<std::string, std::size_t> staticSharedLayouts()
{
    std::lock_guard lock(detail::g_mutex);
    std::map<std::string, std::size_t> layouts;
    if (detail::g_registry == nullptr)
        return layouts;
    for (const auto& [function, layout] : detail::g_registry->layouts) {
        if (layout.offsets.empty())
            continue;
        // "CudacpuSharedTag<function::localName>" names the function as a kernel's symbol does.
        const std::string declaration = detail::readable(layout.offsets.begin()->first.c_str());
        const std::size_t open = std::string_view("CudacpuSharedTag<").size();
        const std::size_t local = declaration.rfind("::");
        if (declaration.starts_with("CudacpuSharedTag<") && local != std::string::npos && local > open)
            layouts[declaration.substr(open, local - open)] = layout.bytes;
        else
            layouts[function] = layout.bytes;
    }
    return layouts;
}

} // namespace cudacpu::testing

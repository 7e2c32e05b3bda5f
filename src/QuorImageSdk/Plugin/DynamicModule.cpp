#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

#include "QuorImageSdk/Plugin/detail/ElfImageCheck.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <utility>

namespace QuorImageSdk::Plugin {

namespace {

// The loader's pending error text, or the empty text.
const char* loaderError() noexcept
{
    const char* text = dlerror();
    return text ? text : "";
}

// Whether the loader may be given the file at path. Opening a FIFO or a device would block or read
// endlessly, so only regular files (after following links) are. A path without a slash is the
// loader's to look up in its own folders, and a path that cannot be examined is left to the
// loader, which reports why it cannot open it.
bool isLoadablePath(const std::string& path) noexcept
{
    struct stat status {};
    return path.find('/') == std::string::npos || stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// Why the file at path must not be handed to the loader; empty when it may be. The loader looks a
// path without a slash up in its own folders, which the host does not repeat, and a file that cannot
// be opened is left to the loader, which reports why. The loader is given the path, not the checked
// descriptor: it keeps the name it was given for the module's whole life and hands that module back
// for a later name that matches it, so a reused /proc/self/fd/N would name another module.
std::string imageProblem(const std::string& path)
{
    if (path.find('/') == std::string::npos) {
        return {};
    }
    struct Descriptor {
        int number;
        ~Descriptor()
        {
            if (number >= 0) {
                close(number);
            }
        }
    };
    // No blocking even when a FIFO took the place of the regular file since it was examined.
    const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.number < 0) {
        return {};
    }
    return elfImageProblem(file.number);
}

Result loadFailure(const std::string& path, const char* reason)
{
    std::ostringstream message;
    message << "Error while loading plugin (" << path << "): " << reason;
    return Result(ResultCodeInvalidState, message.str().c_str());
}

} // namespace

struct DynamicModule::Impl {
    void* handle = nullptr;
    std::string path;
};

DynamicModule::DynamicModule(std::string path)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->path = std::move(path);
}

DynamicModule::~DynamicModule()
{
    unload();
}

Result DynamicModule::load()
{
    if (m_impl->handle) {
        return Result::success();
    }
    if (!isLoadablePath(m_impl->path)) {
        return loadFailure(m_impl->path, "not a regular file");
    }
    if (const std::string problem = imageProblem(m_impl->path); !problem.empty()) {
        return loadFailure(m_impl->path, problem.c_str());
    }
    dlerror();
    m_impl->handle = dlopen(m_impl->path.c_str(), RTLD_LAZY);
    if (!m_impl->handle) {
        return loadFailure(m_impl->path, loaderError());
    }
    return Result::success();
}

void* DynamicModule::getSymbol(const char* name) const
{
    // A null handle would make the loader search the whole process.
    if (!m_impl->handle) {
        std::ostringstream message;
        message << "Plugin '" << m_impl->path << "' is not loaded.";
        throw Result(ResultCodeInvalidState, message.str().c_str());
    }
    dlerror();
    void* address = dlsym(m_impl->handle, name);
    if (!address) {
        std::ostringstream message;
        message << "Error registering dynamic plugin '" << m_impl->path << "'. Symbol '" << name
                << "' was not found. Error: " << loaderError() << ".";
        throw Result(ResultCodeInvalidFormat, message.str().c_str());
    }
    return address;
}

void DynamicModule::unload() noexcept
{
    if (m_impl->handle) {
        dlclose(std::exchange(m_impl->handle, nullptr));
    }
}

bool DynamicModule::isLoaded() const noexcept
{
    return m_impl->handle != nullptr;
}

const std::string& DynamicModule::getPath() const noexcept
{
    return m_impl->path;
}

std::string getPluginFolderPath()
{
    throw Result(ResultCodeNotImplemented, "getPluginFolderPath not yet implemented on Unixes.");
}

} // namespace QuorImageSdk::Plugin

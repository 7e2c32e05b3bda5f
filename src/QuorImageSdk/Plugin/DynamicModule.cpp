#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

#include "QuorImageSdk/Plugin/detail/ElfImageCheck.h"
#include "QuorImageSdk/Plugin/detail/HalfLoadedObjects.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>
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

// A copy of the loader's pending error text; none when memory is short.
std::optional<std::string> copyOfLoaderError() noexcept
{
    try {
        return std::string(loaderError());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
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

// What the host learns of the file at path before the loader maps it.
struct ImageExamination {
    // Why it must not be handed to the loader; empty when it may be.
    std::string problem;
    std::string buildId;
    std::optional<FileIdentity> identity;
};

// Examines the file at path. The loader looks a path without a slash up in its own folders, which
// the host does not repeat, and a file that cannot be opened is left to the loader, which reports
// why. The loader is given the path, not the checked descriptor: it keeps the name it was given for
// the module's whole life and hands that module back for a later name that matches it, so a reused
// /proc/self/fd/N would name another module.
ImageExamination examineImage(const std::string& path)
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
    ImageExamination examination{elfImageProblem(file.number), {}, {}};
    if (examination.problem.empty()) {
        examination.buildId = elfBuildId(file.number);
        if (struct stat status{}; fstat(file.number, &status) == 0) {
            examination.identity = FileIdentity{status.st_dev, status.st_ino};
        }
    }
    return examination;
}

} // namespace

struct DynamicModule::Impl {
    void* handle = nullptr;
    std::string path;
    bool examined = false;
    std::string buildId;
    std::optional<FileIdentity> identity;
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

Result DynamicModule::examine()
{
    m_impl->examined = false;
    m_impl->buildId.clear();
    m_impl->identity.reset();
    if (!isLoadablePath(m_impl->path)) {
        return moduleLoadFailure(m_impl->path, "not a regular file");
    }
    ImageExamination examination = examineImage(m_impl->path);
    if (!examination.problem.empty()) {
        return moduleLoadFailure(m_impl->path, examination.problem);
    }
    m_impl->examined = true;
    m_impl->buildId = std::move(examination.buildId);
    m_impl->identity = examination.identity;
    return Result::success();
}

Result DynamicModule::load()
{
    if (m_impl->handle) {
        return Result::success();
    }
    if (!m_impl->examined) {
        if (Result examination = examine(); !examination.isSuccess()) {
            return examination;
        }
    }
    // Once a failed load has left its module half-loaded, a later load may "succeed" on a module whose
    // initialisers never ran: every later load is refused.
    if (const char* halfLoaded = halfLoadedModule()) {
        return moduleLoadFailure(m_impl->path, std::string("an earlier load failed part-way and left '") + halfLoaded +
                                                   "' in the process with its initialisers never run; no plugin can "
                                                   "be loaded safely in this process any more");
    }
    // A module the loader held before this load (one a load whole earlier left, say) is not one that
    // this load could leave half-loaded.
    const bool heldBefore = loaderHoldsModule(m_impl->path.c_str(), m_impl->identity);
    dlerror();
    m_impl->handle = dlopen(m_impl->path.c_str(), RTLD_LAZY);
    if (!m_impl->handle) {
        // The error text is copied first: the loader's next call, which asks what the failure left,
        // frees it.
        const std::optional<std::string> error = copyOfLoaderError();
        noteModuleLeftByFailedLoad(m_impl->path.c_str(), heldBefore);
        return error ? moduleLoadFailure(m_impl->path, *error) : Result::outOfMemory();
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

void* DynamicModule::findSymbol(const char* name) const noexcept
{
    if (!m_impl->handle) {
        return nullptr;
    }
    dlerror();
    return dlsym(m_impl->handle, name);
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

const std::string& DynamicModule::getBuildId() const noexcept
{
    return m_impl->buildId;
}

bool DynamicModule::isSameFileAs(const DynamicModule& other) const noexcept
{
    return m_impl->identity && m_impl->identity == other.m_impl->identity;
}

Result moduleLoadFailure(const std::string& path, const std::string& reason)
{
    std::ostringstream message;
    message << "Error while loading plugin (" << path << "): " << reason;
    return Result(ResultCodeInvalidState, message.str().c_str());
}

std::string getPluginFolderPath()
{
    throw Result(ResultCodeNotImplemented, "getPluginFolderPath not yet implemented on Unixes.");
}

} // namespace QuorImageSdk::Plugin

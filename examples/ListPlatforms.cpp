// Brings the SDK up with a plug-in folder (the argument, else the build's plug-in folder), prints
// the compute platforms with their devices and the registered transforms, and shuts the SDK down.
// Exits with 1 and a line when no module could be loaded from the folder or memory runs short.
// Loading a module runs its code: give only a folder you trust.

#include "FileSizeLimit.h"
#include "HelpOption.h"
#include "OneLine.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "StandardOutput.h"
#include "road/MemoryShortage.h"
#include "road/TransformIds.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace QuorImageSdk;

namespace {

// Writes the SDK's log lines to the standard error stream, each kept one line (OneLine.h: the loader
// quotes the paths of the module files it tries), and keeps the line that the first module
// the loader refused logged of itself before ("Not enough memory to register the CUDA platform",
// which a module logs without the SDK's prefix), which says why the loader's "Platform incompatible."
// came.
class ConsoleLogger final : public ILogger {
public:
    void destroy() override {}
    void log(int32_t level, const char* text, const char*, int32_t) override
    {
        const char* name = level == 1 ? "error" : level == 2 ? "warning" : "info";
        std::cerr << name << ": ";
        Examples::writeOneLine(std::cerr, text);
        std::cerr << '\n';
        const std::string_view line(text);
        try {
            if (line.find("[QUOR Image SDK]") == std::string_view::npos) {
                m_moduleLine = line;
            } else if (line.find("Couldn't load '") != std::string_view::npos ||
                       line.find("Successfully loaded plugin '") != std::string_view::npos) {
                // The line a module logged belongs to the module the loader has just named.
                if (!m_firstRefused && line.find("Couldn't load '") != std::string_view::npos) {
                    m_firstRefused = true;
                    m_firstRefusedModuleLine = m_moduleLine;
                }
                m_moduleLine.clear();
            }
        } catch (const std::bad_alloc&) {
            m_firstRefusedModuleLine.clear(); // the failure is then said as the loader gave it
        }
    }
    // The loader's first failure, with what the module said of itself before it: "Couldn't load 'F'
    // dynamic plugin: Not enough memory to register the CUDA platform (Platform incompatible.)".
    std::string withModuleLine(const std::string& firstFailure) const
    {
        constexpr std::string_view kReason = "' dynamic plugin: ";
        const size_t at = firstFailure.find(kReason);
        if (m_firstRefusedModuleLine.empty() || at == std::string::npos) {
            return firstFailure;
        }
        const size_t reason = at + kReason.size();
        return firstFailure.substr(0, reason) + m_firstRefusedModuleLine + " (" + firstFailure.substr(reason) + ")";
    }

private:
    std::string m_moduleLine;
    std::string m_firstRefusedModuleLine;
    bool m_firstRefused = false;
};

std::string platformName(const Types::UUID& platform)
{
    if (platform == Platform::cpuPlatformId()) {
        return "CPU";
    }
    if (platform == Platform::cudaPlatformId()) {
        return "CUDA";
    }
    if (platform == Platform::openClPlatformId()) {
        return "OpenCL";
    }
    if (platform == Platform::metalPlatformId()) {
        return "Metal";
    }
    return "unknown platform";
}

// A device's name without the spaces that end it: a longer name is cut to 15 characters, which may
// end inside it ("cudacpu device 0" is cut to "cudacpu device ").
std::string_view deviceName(const Platform::DeviceInfo& info)
{
    std::string_view name(info.name, ::strnlen(info.name, sizeof info.name));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// What a device's compute units are on its platform: the machine's hardware threads for the SDK's CPU
// platform, the multiprocessors for CUDA (on the stand-in, the CPUs the process may run on).
std::string computeUnits(const Types::UUID& platform, uint64_t count)
{
    const char* unit = platform == Platform::cpuPlatformId()    ? " hardware thread"
                       : platform == Platform::cudaPlatformId() ? " multiprocessor"
                                                                : " compute unit";
    return std::to_string(count) + unit + (count == 1 ? "" : "s");
}

// A stream that a line is built in before it is written whole, so that a shortage of memory leaves no
// line cut short: it throws what its insertions meet (a stream would only mark itself bad and keep
// what it had).
std::ostringstream lineBuilder()
{
    std::ostringstream line;
    line.exceptions(std::ios::badbit);
    return line;
}

void printPlatforms(Platform::IComputeDeviceManager& manager)
{
    std::cout << "Compute platforms: " << manager.getPlatformCount() << '\n';
    for (size_t p = 0; p < manager.getPlatformCount(); ++p) {
        const Types::UUID platform = manager.getPlatformId(p);
        const size_t devices = manager.getDeviceCount(platform);
        std::ostringstream line = lineBuilder();
        line << "  " << platformName(platform) << " (" << platform << "): " << devices << " device(s)\n";
        std::cout << line.str();
        for (size_t d = 0; d < devices; ++d) {
            Platform::DeviceInfo info{};
            Result result = manager.getDeviceInfo(platform, d, info);
            std::ostringstream device = lineBuilder();
            device << "    device " << d << ": ";
            if (!result.isSuccess()) {
                device << result << '\n';
            } else {
                device << deviceName(info) << ", " << computeUnits(platform, info.computeUnits);
                if (info.memoryBytes) {
                    device << ", " << info.memoryBytes / (1024 * 1024) << " MiB";
                }
                device << '\n';
            }
            std::cout << device.str();
        }
    }
}

void printTransforms(const Transform::ITransformRegistry& registry)
{
    std::cout << "Registered transform factories: " << registry.getTransformCount() << '\n';
    for (size_t t = 0; t < registry.getTransformCount(); ++t) {
        const Types::UUID id = registry.getTransformId(t);
        std::ostringstream line = lineBuilder();
        line << "  " << id;
        for (const Road::NamedTransform& transform : Road::kNamedTransforms) {
            if (id == Types::UUID(transform.id)) {
                line << "  " << transform.name;
            }
        }
        line << '\n';
        std::cout << line.str();
    }
}

constexpr const char* kUsage =
    "usage: list_platforms [--] [PLUGIN_FOLDER]\n"
    "  Brings the SDK up with the plug-in modules of PLUGIN_FOLDER and lists the compute platforms with their\n"
    "  devices and the registered transform factories. PLUGIN_FOLDER is by default the build's own:\n"
    "  " QIS_PLUGIN_FOLDER "\n"
    "  Loading a module runs its code: give only a folder you trust.\n"
    "  --help, -h prints this usage and does nothing else, wherever it stands before a --.\n"
    "  -- ends the options: a PLUGIN_FOLDER after it may start with '-'.\n"
    "  Exit status: 0 when a module was loaded, 1 when none could be (standard error says why), memory ran short and\n"
    "  when standard output could not be written, 2 for a wrong command line.\n";

// The line that says what is wrong with the command line, empty when nothing is; else `folder` is
// the PLUGIN_FOLDER given, if any.
std::string commandLineProblem(int argc, char** argv, const char*& folder)
{
    std::vector<const char*> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == Examples::kEndOfOptions) {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + std::string(arg) + "'";
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() > 1) {
        return "one argument too many: '" + std::string(positional[1]) + "'";
    }
    if (!positional.empty()) {
        if (*positional[0] == '\0') {
            return "PLUGIN_FOLDER is an empty path";
        }
        folder = positional[0];
    }
    return {};
}

// Lists what the SDK brought up with the folder offers; the exit status.
int listPlatforms(const char* folder)
{
    // Keeps the listing and the log lines on the standard error stream in order.
    std::cout << std::unitbuf;
    ConsoleLogger logger;
    bool shortage = false;
    std::optional<Result> refused; // a bring-up that failed, said once the SDK is down
    std::string firstFailure;      // and the first module's failure, as the log says it
    try {
        // The loader names each module file it cannot open; a folder that is not there is said once,
        // as the error it is: standard output gets the folder's name only when there is a folder.
        std::error_code missing;
        if (std::filesystem::is_directory(folder, missing)) {
            std::cout << "Plug-in folder: ";
            Examples::writeOneLine(std::cout, folder);
            std::cout << '\n';
        } else {
            const std::string reason = (missing ? missing : std::make_error_code(std::errc::not_a_directory)).message();
            std::cerr << "list_platforms: plug-in folder ";
            Examples::writeOneLine(std::cerr, std::string(folder) + ": " + reason);
            std::cerr << '\n';
        }
        const Result loading = initialize(nullptr, 0, SharedPtr<ILogger>(&logger), folder);
        if (loading.isSuccess()) {
            printPlatforms(getComputeDeviceManager());
            printTransforms(getHost());
        } else {
            refused = loading;
            firstFailure = getHost().firstLoadingFailure();
        }
    } catch (const std::bad_alloc&) {
        shortage = true;
    }
    // A bring-up that failed may have left the SDK's own CPU platform up: every initialize is balanced,
    // so that nothing of the SDK outlives the logger it holds.
    uninitialize();
    // Last, after the lines the SDK logs as it comes down.
    if (shortage) {
        std::cerr << "list_platforms: not enough memory\n";
        return 1;
    }
    if (refused && Road::isMemoryShortage(*refused)) {
        std::cerr << "list_platforms: SDK bring-up failed: " << refused->getCodeName() << ": ";
        Examples::writeOneLine(std::cerr, refused->getMessage());
        std::cerr << '\n';
        return 1;
    }
    if (refused) {
        // No module was loaded; the log says why each was refused.
        std::ostringstream reason = lineBuilder();
        reason << *refused << " First failure: " << logger.withModuleLine(firstFailure);
        std::cerr << "list_platforms: no plug-in module was loaded (";
        Examples::writeOneLine(std::cerr, reason.str());
        std::cerr << ")\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The program takes one folder and no option: --help asks for the usage wherever it stands
    // before a `--`; anything else that looks like an option there, a second argument or an empty
    // folder name is refused rather than taken for a folder.
    Examples::reportFileSizeLimit();
    Examples::StandardOutput output("list_platforms");
    try {
        if (Examples::asksForHelp(argc, argv)) {
            std::cout << kUsage;
            return output.finish(0);
        }
        const char* folder = QIS_PLUGIN_FOLDER;
        const std::string problem = commandLineProblem(argc, argv, folder);
        if (!problem.empty()) {
            std::cerr << "list_platforms: ";
            Examples::writeOneLine(std::cerr, problem);
            std::cerr << '\n' << kUsage;
            return output.finish(2);
        }
        return output.finish(listPlatforms(folder));
    } catch (const std::bad_alloc&) {
        std::cerr << "list_platforms: not enough memory\n";
        return output.finish(1);
    }
}

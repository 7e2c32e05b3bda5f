// The main of a fuzz target outside a libFuzzer build: runs every input once through the target's
// LLVMFuzzerTestOneInput. Each argument is a file or a folder, whose regular files run in name
// order so that a replay is repeatable. A crash, a sanitizer report or a trap in the target ends
// the program abnormally; an input that cannot be read, or no input at all, fails it too, so that
// a missing corpus never passes for a clean replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The argument itself, or the regular files of the folder it names in name order.
std::vector<fs::path> inputsOf(const fs::path& argument)
{
    if (!fs::is_directory(argument)) {
        return {argument};
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs one file through the target; false when the file cannot be read.
bool replay(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        return false;
    }
    // An exactly sized copy that is never null, as libFuzzer hands it over, so that any read past
    // the input is caught.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[contents.size()]);
    std::copy(contents.begin(), contents.end(), data.get());
    std::cout << "replaying " << file.string() << " (" << contents.size() << " bytes)" << std::endl;
    LLVMFuzzerTestOneInput(data.get(), contents.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <corpus folder or input file>...\n";
        return 2;
    }
    std::vector<fs::path> inputs;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::vector<fs::path> found = inputsOf(argv[i]);
            inputs.insert(inputs.end(), found.begin(), found.end());
        }
    } catch (const fs::filesystem_error& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    if (inputs.empty()) {
        std::cerr << "no inputs to replay\n";
        return 1;
    }
    for (const fs::path& input : inputs) {
        if (!replay(input)) {
            std::cerr << "cannot read " << input.string() << "\n";
            return 1;
        }
    }
    std::cout << "replayed " << inputs.size() << " inputs\n";
    return 0;
}

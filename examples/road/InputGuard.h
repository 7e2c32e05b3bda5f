// Refuses an output path that leads to one of the files a run reads: replacing that file with the
// run's result would destroy the input (a picture written over the clip's frame, say), and a FIFO
// would wait for good for a reader that is the run itself.
#pragma once

#include <filesystem>
#include <span>

namespace Road {

// Throws std::runtime_error("cannot write OUTPUT: it is the same file as INPUT, which this run
// reads") when the file that `output` leads to, following its links, is one of `inputs` (the same
// device and inode), whatever its kind: a regular file, a FIFO, a device. An output that does not
// exist yet, a device or a pipe that is no input (written in place, not replaced), and an input
// that cannot be examined are no conflict: writing or reading them reports its own error.
void refuseOutputOverInput(const std::filesystem::path& output, std::span<const std::filesystem::path> inputs);

// Throws std::runtime_error("cannot write SECOND: it is the same file as FIRST, which this run also
// writes") when two of `outputs` lead to one file (the same device and inode, following links; a
// hard link too), whatever its kind: the later bytes would take the place of the earlier ones. Two
// that do not exist yet conflict where they end at one missing name (a link that leads nowhere to
// another of them, two links to one missing file), which both replacements would create; an output
// that cannot be examined is no conflict.
void refuseSharedOutputs(std::span<const std::filesystem::path> outputs);

} // namespace Road

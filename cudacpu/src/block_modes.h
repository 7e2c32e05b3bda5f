// How blocks run: whether the test hook makes every block start on tracked fibers, and how many
// blocks ran as a plain loop and how many turned into fibers.
#pragma once

#include <cstdint>

namespace cudacpu::detail {

bool fibersForced();
void countBlocks(std::uint64_t loops, std::uint64_t fibers);
void resetBlockModes();

} // namespace cudacpu::detail

// Stacks for the fibers that run a block's threads: mapped once with a guard page below, kept in
// a per-OS-thread pool and reused, so starting a fiber costs no system call.
#pragma once

#include <cstddef>
#include <vector>

#include <boost/context/stack_context.hpp>

namespace cudacpu::detail {

class StackPool {
 public:
  StackPool() = default;
  StackPool(const StackPool&) = delete;
  StackPool& operator=(const StackPool&) = delete;
  ~StackPool();

  boost::context::stack_context take();
  void give(boost::context::stack_context& sc);
  static std::size_t stackSize();

 private:
  std::vector<boost::context::stack_context> free_;
  std::size_t created_ = 0;
};

}  // namespace cudacpu::detail

#include "fiber_context.h"

#include <cstdint>

#if !defined(__x86_64__)
#include <boost/context/detail/fcontext.hpp>
#endif

namespace cudacpu::detail {

#if defined(__x86_64__)

extern "C" void cudacpu_start_fiber();

// Pushes the callee-saved registers, parks the stack pointer in *saveSp, and pops the registers
// of the other fiber from its stack; `ret` then continues where that fiber switched away.
// A new fiber starts in cudacpu_start_fiber with its entry in r12 and its argument in r13.
asm(R"(
  .text
  .globl cudacpu_switch_fiber
  .hidden cudacpu_switch_fiber
  .type cudacpu_switch_fiber, @function
cudacpu_switch_fiber:
  .cfi_startproc
  pushq %rbp
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset rbp, 0
  pushq %rbx
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset rbx, 0
  pushq %r12
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset r12, 0
  pushq %r13
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset r13, 0
  pushq %r14
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset r14, 0
  pushq %r15
  .cfi_adjust_cfa_offset 8
  .cfi_rel_offset r15, 0
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  popq %r15
  .cfi_adjust_cfa_offset -8
  .cfi_restore r15
  popq %r14
  .cfi_adjust_cfa_offset -8
  .cfi_restore r14
  popq %r13
  .cfi_adjust_cfa_offset -8
  .cfi_restore r13
  popq %r12
  .cfi_adjust_cfa_offset -8
  .cfi_restore r12
  popq %rbx
  .cfi_adjust_cfa_offset -8
  .cfi_restore rbx
  popq %rbp
  .cfi_adjust_cfa_offset -8
  .cfi_restore rbp
  ret
  .cfi_endproc
  .size cudacpu_switch_fiber, .-cudacpu_switch_fiber

  .globl cudacpu_start_fiber
  .hidden cudacpu_start_fiber
  .type cudacpu_start_fiber, @function
cudacpu_start_fiber:
  .cfi_startproc
  .cfi_undefined rip
  movq %r13, %rdi
  callq *%r12
  ud2
  .cfi_endproc
  .size cudacpu_start_fiber, .-cudacpu_start_fiber
)");

FiberContext makeFiberContext(char* top, std::size_t, void (*entry)(void*), void* arg)
{
    // On the first switch the pops take six register slots and `ret` jumps to the start routine,
    // which must see a 16-byte aligned stack to call the entry.
    auto* frame = reinterpret_cast<void**>((reinterpret_cast<std::uintptr_t>(top) & ~std::uintptr_t{15}) - 16);
    *--frame = reinterpret_cast<void*>(&cudacpu_start_fiber);
    *--frame = nullptr;                        // rbp
    *--frame = nullptr;                        // rbx
    *--frame = reinterpret_cast<void*>(entry); // r12
    *--frame = arg;                            // r13
    *--frame = nullptr;                        // r14
    *--frame = nullptr;                        // r15
    return FiberContext{frame};
}

#else

namespace {

namespace fc = boost::context::detail;

// What a switch hands to the fiber it continues: where to keep the context it came from.
struct Hop {
    FiberContext* from;
    FiberContext* to;
};

void startFiber(fc::transfer_t t)
{
    auto* hop = static_cast<Hop*>(t.data);
    hop->from->sp = t.fctx;
    hop->to->entry(hop->to->arg);
}

} // namespace

FiberContext makeFiberContext(char* top, std::size_t size, void (*entry)(void*), void* arg)
{
    return FiberContext{fc::make_fcontext(top, size, &startFiber), entry, arg};
}

void switchFiber(FiberContext& from, FiberContext& to)
{
    Hop hop{&from, &to};
    fc::transfer_t t = fc::jump_fcontext(to.sp, &hop);
    static_cast<Hop*>(t.data)->from->sp = t.fctx;
}

#endif

} // namespace cudacpu::detail

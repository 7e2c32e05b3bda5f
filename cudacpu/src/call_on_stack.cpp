#include "call_on_stack.h"

namespace cudacpu::detail {

// The caller's stack pointer is kept in the frame pointer register, which the call preserves, and
// the canonical frame address is defined from it while the other stack is in use.
#if defined(__x86_64__)
asm(R"(
  .text
  .globl cudacpu_call_on_stack
  .hidden cudacpu_call_on_stack
  .type cudacpu_call_on_stack, @function
cudacpu_call_on_stack:
  .cfi_startproc
  pushq %rbp
  .cfi_def_cfa_offset 16
  .cfi_offset rbp, -16
  movq %rsp, %rbp
  .cfi_def_cfa_register rbp
  movq %rsi, %rsp
  callq *%rdx
  movq %rbp, %rsp
  popq %rbp
  .cfi_def_cfa rsp, 8
  ret
  .cfi_endproc
  .size cudacpu_call_on_stack, .-cudacpu_call_on_stack
)");
#elif defined(__aarch64__)
asm(R"(
  .text
  .globl cudacpu_call_on_stack
  .hidden cudacpu_call_on_stack
  .type cudacpu_call_on_stack, %function
cudacpu_call_on_stack:
  .cfi_startproc
  stp x29, x30, [sp, #-16]!
  .cfi_def_cfa_offset 16
  .cfi_offset x29, -16
  .cfi_offset x30, -8
  mov x29, sp
  .cfi_def_cfa_register x29
  mov sp, x1
  blr x2
  mov sp, x29
  .cfi_def_cfa_register sp
  ldp x29, x30, [sp], #16
  .cfi_def_cfa_offset 0
  .cfi_restore x29
  .cfi_restore x30
  ret
  .cfi_endproc
  .size cudacpu_call_on_stack, .-cudacpu_call_on_stack
)");
#endif

} // namespace cudacpu::detail

#if !defined(__x86_64__) && !defined(__aarch64__)
// Elsewhere through Boost.Context: a context made on the other stack runs the call and jumps back.
#include <boost/context/detail/fcontext.hpp>

namespace {

namespace fc = boost::context::detail;

struct Call {
    void* arg;
    void (*fn)(void* arg);
};

void runCall(fc::transfer_t from)
{
    const Call& call = *static_cast<const Call*>(from.data);
    call.fn(call.arg);
    fc::jump_fcontext(from.fctx, nullptr);
}

} // namespace

namespace cudacpu::detail {

void cudacpu_call_on_stack(void* arg, void* top, void (*fn)(void* arg))
{
    Call call{arg, fn};
    // The size is the room make_fcontext may take for its own first frame.
    constexpr std::size_t kFrameRoom = 4096;
    fc::jump_fcontext(fc::make_fcontext(top, kFrameRoom, &runCall), &call);
}

} // namespace cudacpu::detail
#endif

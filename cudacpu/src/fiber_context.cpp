#include "fiber_context.h"

#include <cstdint>

#if !defined(__x86_64__)
#include <boost/context/detail/fcontext.hpp>
#endif

namespace cudacpu::detail {

#if defined(__x86_64__)

extern "C" void cudacpu_start_fiber();
extern "C" void cudacpu_resume_throwing();

// The switch stores the stack pointer as it will be once the call has returned, the return address
// and the callee-saved registers into the leaving context, and loads those of the other; an
// indirect jump then continues it. Nothing is pushed, so the canonical frame address is rsp + 8
// until the stack pointer changes hands.
//
// The park calls the plan on the park stack (keeping the fiber's stack pointer there, which the
// unwind information describes), then saves into plan.from and continues plan.to as the switch
// does.
//
// A new fiber starts in cudacpu_start_fiber with its entry in r12 and its argument in r13; a fiber
// made to throw continues in cudacpu_resume_throwing, entered as if called from where it parked.
asm(R"(
  .text
  .globl cudacpu_switch_fiber
  .hidden cudacpu_switch_fiber
  .type cudacpu_switch_fiber, @function
cudacpu_switch_fiber:
  .cfi_startproc
  movq (%rsp), %rax
  leaq 8(%rsp), %rcx
  movq %rcx, 0(%rdi)
  movq %rax, 8(%rdi)
  movq %rbx, 16(%rdi)
  movq %rbp, 24(%rdi)
  movq %r12, 32(%rdi)
  movq %r13, 40(%rdi)
  movq %r14, 48(%rdi)
  movq %r15, 56(%rdi)
  movq %rsi, %rdx
.Lcudacpu_continue:
  movq 0(%rdx), %rsp
  movq 16(%rdx), %rbx
  movq 24(%rdx), %rbp
  movq 32(%rdx), %r12
  movq 40(%rdx), %r13
  movq 48(%rdx), %r14
  movq 56(%rdx), %r15
  jmpq *8(%rdx)
  .cfi_endproc
  .size cudacpu_switch_fiber, .-cudacpu_switch_fiber

  .globl cudacpu_park_fiber
  .hidden cudacpu_park_fiber
  .type cudacpu_park_fiber, @function
cudacpu_park_fiber:
  .cfi_startproc
  movq %rsp, %rax
  .cfi_def_cfa rax, 8
  movq %rsi, %rsp
  pushq %rax
  subq $8, %rsp
  .cfi_escape 0x0f, 5, 0x77, 8, 0x06, 0x23, 8
  callq *%rdx
  addq $8, %rsp
  .cfi_escape 0x0f, 5, 0x77, 0, 0x06, 0x23, 8
  popq %rcx
  .cfi_def_cfa rcx, 8
  movq (%rcx), %rsi
  addq $8, %rcx
  movq %rcx, 0(%rax)
  movq %rsi, 8(%rax)
  movq %rbx, 16(%rax)
  movq %rbp, 24(%rax)
  movq %r12, 32(%rax)
  movq %r13, 40(%rax)
  movq %r14, 48(%rax)
  movq %r15, 56(%rax)
  jmp .Lcudacpu_continue
  .cfi_endproc
  .size cudacpu_park_fiber, .-cudacpu_park_fiber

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

  .globl cudacpu_resume_throwing
  .hidden cudacpu_resume_throwing
  .type cudacpu_resume_throwing, @function
cudacpu_resume_throwing:
  .cfi_startproc
  subq $8, %rsp
  .cfi_adjust_cfa_offset 8
  callq cudacpu_fiber_resume_throw
  ud2
  .cfi_endproc
  .size cudacpu_resume_throwing, .-cudacpu_resume_throwing
)");

FiberContext makeFiberContext(char* top, std::size_t, void (*entry)(void*), void* arg)
{
    // The start routine sees the stack as a function's caller does: 16-byte aligned.
    FiberContext c;
    c.sp = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(top) & ~std::uintptr_t{15}) - 16);
    c.pc = reinterpret_cast<void*>(&cudacpu_start_fiber);
    c.registers[2] = reinterpret_cast<void*>(entry); // r12
    c.registers[3] = arg;                            // r13
    return c;
}

void throwWhenContinued(FiberContext& c)
{
    // Below a parked fiber's stack pointer is the slot its parking call's return address took.
    auto* sp = static_cast<void**>(c.sp);
    *--sp = c.pc;
    c.sp = sp;
    c.pc = reinterpret_cast<void*>(&cudacpu_resume_throwing);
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
    FiberContext c;
    c.sp = fc::make_fcontext(top, size, &startFiber);
    c.entry = entry;
    c.arg = arg;
    return c;
}

void switchFiber(FiberContext& from, FiberContext& to)
{
    Hop hop{&from, &to};
    fc::transfer_t t = fc::jump_fcontext(to.sp, &hop);
    static_cast<Hop*>(t.data)->from->sp = t.fctx;
}

#endif

} // namespace cudacpu::detail

#include "sync_state.h"

namespace cudacpu::detail {

#if defined(__x86_64__)

// The usual arrival at __syncthreads(), in the order the scheduler's planSync() would do it:
// count the caller in at the barrier, save its context as cudacpu_switch_fiber does, take the next
// runner from the run queue, make it current (its thread and index) and continue it. Everything
// that can fail or needs more than this goes to cudacpu_sync_slowly() before anything changes.
// The caller's stack gets nothing but the return address of its call.
asm(R"(
  .text
  .globl cudacpu_sync_threads
  .hidden cudacpu_sync_threads
  .type cudacpu_sync_threads, @function
cudacpu_sync_threads:
  .cfi_startproc
  testq %rdi, %rdi
  je 2f
  movl 56(%rdi), %eax
  leal 1(%rax), %ecx
  cmpl 60(%rdi), %ecx
  jae 3f
  movl 48(%rdi), %edx
  cmpl 52(%rdi), %edx
  jae 3f
  cmpb $0, 72(%rdi)
  jne 3f
  movl 64(%rdi), %r8d
  movq 24(%rdi), %r9
  movl %r8d, (%r9,%rax,4)
  movl %ecx, 56(%rdi)
  shlq $6, %r8
  addq 0(%rdi), %r8
  movq (%rsp), %r9
  leaq 8(%rsp), %r10
  movq %r10, 0(%r8)
  movq %r9, 8(%r8)
  movq %rbx, 16(%r8)
  movq %rbp, 24(%r8)
  movq %r12, 32(%r8)
  movq %r13, 40(%r8)
  movq %r14, 48(%r8)
  movq %r15, 56(%r8)
  movq 16(%rdi), %r9
  movl (%r9,%rdx,4), %r10d
  addl $1, %edx
  cmpl 52(%rdi), %edx
  jne 1f
  xorl %edx, %edx
  movl %edx, 52(%rdi)
1:
  movl %edx, 48(%rdi)
  movl %r10d, 64(%rdi)
  movq %r10, %r11
  shlq $4, %r11
  addq 8(%rdi), %r11
  movl 0(%r11), %eax
  movl %eax, 68(%rdi)
  movq 32(%rdi), %r9
  movq 4(%r11), %rax
  movq %rax, 0(%r9)
  movl 12(%r11), %eax
  movl %eax, 8(%r9)
  shlq $6, %r10
  addq 0(%rdi), %r10
  movq 0(%r10), %rsp
  movq 16(%r10), %rbx
  movq 24(%r10), %rbp
  movq 32(%r10), %r12
  movq 40(%r10), %r13
  movq 48(%r10), %r14
  movq 56(%r10), %r15
  jmpq *8(%r10)
2:
  ret
3:
  jmp cudacpu_sync_slowly
  .cfi_endproc
  .size cudacpu_sync_threads, .-cudacpu_sync_threads
)");

#endif

} // namespace cudacpu::detail

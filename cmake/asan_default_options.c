/* Linked into every program of an AddressSanitizer build: the options the program starts with, before
 * those of ASAN_OPTIONS.
 *
 * intercept_tls_get_addr=0: clang 14's runtime follows the thread-local blocks of loaded modules
 * through __tls_get_addr and guesses each block's bounds from the 16 bytes before it when the block
 * begins 16 bytes into a page, as the C library's own allocations once did. Those blocks now come from
 * the sanitizer's malloc, and one that lands there gets bounds made of the allocator's header: the
 * leak check at exit then reads far outside any mapping and ends the program with "Tracer caught
 * signal 11", or not, as the layout of the heap falls. Without the interception the leak check still
 * reaches what those blocks hold: the blocks are allocations of the dynamic linker, which it counts as
 * reachable. */
__attribute__((visibility("default"))) const char* __asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}

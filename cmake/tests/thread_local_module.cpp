// A module whose only thread-local variable is one block that holds an allocation.
struct Block {
    char bytes[96];
    char* held;
};

thread_local Block t_block{};

extern "C" __attribute__((visibility("default"))) void* touchThreadLocalBlock()
{
    if (!t_block.held) {
        t_block.held = new char[77];
    }
    return &t_block;
}

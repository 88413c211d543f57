// Compiled functions written one after another into blocks that are never
// moved. define_methods keeps one for each compiling thread.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// A dump stays where it was written until the store goes, and thousands of
// dumps take a few hundred blocks of the writing thread's heap, not a block
// each that the loading thread must free.
class DumpStore
{
public:
    // Starts a dump: what is appended from here on is written().
    void begin() { start_ = used_; }
    void append(const char *bytes, size_t size)
    {
        if (size == 0)
            return;
        if (size > capacity_ - used_)
            moveToNewBlock(size);
        std::memcpy(block_ + used_, bytes, size);
        used_ += size;
    }
    std::string_view written() const { return {block_ + start_, used_ - start_}; }

private:
    // Less than the size malloc maps on its own, which a free would unmap.
    static constexpr size_t BlockSize = 64 * 1024;

    // The dump begun so far goes into a new block with room for `more`.
    void moveToNewBlock(size_t more)
    {
        const size_t begun = used_ - start_;
        const size_t size = std::max(BlockSize, 2 * (begun + more));
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        char *fresh = blocks_.back().get();
        if (begun != 0)
            std::memcpy(fresh, block_ + start_, begun);
        block_ = fresh;
        capacity_ = size;
        start_ = 0;
        used_ = begun;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    char *block_ = nullptr;
    size_t capacity_ = 0, used_ = 0, start_ = 0;
};

#pragma once

#include "OrletCore/platform/PageMemory.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace OrletCore {

// A column of plain values kept in blocks of one mebibyte of pages taken from the system. It grows
// without copying what it holds, a block is resident only as far as it is written, and the blocks
// already copied elsewhere can be given back one by one: moving a large column somewhere else
// never holds two whole copies.
template <typename T>
class BlockColumn {
    static_assert(std::is_trivially_copyable_v<T>, "a block column holds plain values");
    static constexpr std::size_t blockBytes = std::size_t{1} << 20;
    static constexpr std::size_t perBlock = blockBytes / sizeof(T);
    static_assert(blockBytes % sizeof(T) == 0, "values fill a block exactly");

public:
    BlockColumn() = default;
    BlockColumn(const BlockColumn&) = delete;
    BlockColumn& operator=(const BlockColumn&) = delete;
    ~BlockColumn()
    {
        for (std::size_t b = 0; b < blocks_.size(); ++b) releaseBlock(b);
    }

    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return block(i)[i % perBlock]; }
    const T& operator[](std::size_t i) const { return block(i)[i % perBlock]; }

    void push_back(T value)
    {
        if (next_ == end_) addBlock();
        *next_++ = value;
        ++size_;
    }

    void append(const T* values, std::size_t count)
    {
        while (count > 0) {
            if (next_ == end_) addBlock();
            const std::size_t room = std::min(count, static_cast<std::size_t>(end_ - next_));
            std::memcpy(next_, values, room * sizeof(T));
            next_ += room;
            size_ += room;
            values += room;
            count -= room;
        }
    }

    // Calls `take(values, count)` for the values from `first` on, `count` of them, in runs that
    // each lie within one block.
    template <typename Take>
    void forEachRun(std::size_t first, std::size_t count, Take&& take) const
    {
        while (count > 0) {
            const std::size_t run = std::min(count, perBlock - first % perBlock);
            take(&(*this)[first], run);
            first += run;
            count -= run;
        }
    }

    // The block that holds value `i`, and the number of blocks.
    static std::size_t blockOf(std::size_t i) { return i / perBlock; }
    std::size_t blockCount() const { return blocks_.size(); }
    // Gives a block back; its values may no longer be read.
    void releaseBlock(std::size_t b)
    {
        if (b + 1 == blocks_.size()) next_ = end_ = nullptr; // nothing is written there again
        platform::unmapPages(reinterpret_cast<std::byte*>(std::exchange(blocks_[b], nullptr)), blockBytes);
    }
    // Hands every block still held to `spare`, to be moved under memory filled later; the column's
    // values may no longer be read, nor the column grown.
    void spareAll(platform::SparePages& spare)
    {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t written = std::min(size_ - std::min(size_, b * perBlock), perBlock) * sizeof(T);
            spare.add(reinterpret_cast<std::byte*>(std::exchange(blocks_[b], nullptr)), blockBytes, written);
        }
        next_ = end_ = nullptr;
    }

private:
    T* block(std::size_t i) const { return blocks_[i / perBlock]; }
    [[gnu::noinline]] void addBlock()
    {
        blocks_.push_back(reinterpret_cast<T*>(platform::mapPages(blockBytes)));
        next_ = blocks_.back();
        end_ = next_ + perBlock;
    }

    std::vector<T*> blocks_; // null once given back
    std::size_t size_ = 0;
    T* next_ = nullptr; // where the next value goes, in the last block
    T* end_ = nullptr;
};

} // namespace OrletCore

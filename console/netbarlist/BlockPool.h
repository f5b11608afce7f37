#pragma once
// Memory blocks of one size for objects built and freed by the thousand on the main thread (the
// lists' rows). A freed block stays in the pool for the next object instead of going back to the
// heap: the heap hands freed pages back to the system, and under Wine each fresh page a new
// object touches costs more than building the object.
#include <cstddef>
#include <memory>
#include <vector>

class BlockPool {
public:
    // Blocks of at least blockSize bytes, taken from the heap blocksPerChunk at a time.
    BlockPool(size_t blockSize, size_t blocksPerChunk);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Take();
    // block came from Take of this pool.
    void Give(void* block);

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    void AddChunk();

    size_t m_blockSize;
    size_t m_blocksPerChunk;
    FreeBlock* m_free = nullptr;
    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
};

#include "BlockPool.h"

#include <algorithm>

namespace {

size_t RoundedUp(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

}  // namespace

BlockPool::BlockPool(size_t blockSize, size_t blocksPerChunk)
    : m_blockSize(RoundedUp(std::max(blockSize, sizeof(FreeBlock)), alignof(std::max_align_t))),
      m_blocksPerChunk(std::max<size_t>(blocksPerChunk, 1))
{
}

void BlockPool::AddChunk()
{
    m_chunks.emplace_back(new unsigned char[m_blockSize * m_blocksPerChunk]);
    unsigned char* chunk = m_chunks.back().get();
    for (size_t i = m_blocksPerChunk; i-- > 0;) {
        Give(chunk + i * m_blockSize);
    }
}

void* BlockPool::Take()
{
    if (!m_free) {
        AddChunk();
    }
    FreeBlock* block = m_free;
    m_free = block->next;
    return block;
}

void BlockPool::Give(void* block)
{
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
}

// The rows' memory pool: blocks that do not overlap, and freed blocks used again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "BlockPool.h"

namespace {

// 40 is no multiple of 16, so where max_align_t needs 16 the alignment check means something.
constexpr size_t kBlockSize = 40;
constexpr size_t kPerChunk = 3;

}  // namespace

TEST(BlockPool, BlocksOfSeveralChunksAreAlignedAndDoNotOverlap)
{
    BlockPool pool(kBlockSize, kPerChunk);
    std::vector<unsigned char*> blocks;
    // Ten blocks at three per chunk need at least four chunks.
    for (int i = 0; i < 10; ++i) {
        blocks.push_back(static_cast<unsigned char*>(pool.Take()));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t));
        std::memset(blocks.back(), i, kBlockSize);
    }
    // Checked only after every block is filled, so a later write into an earlier block shows up.
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t byte = 0; byte < kBlockSize; ++byte) {
            ASSERT_EQ(i, blocks[i][byte]) << "block " << i << " byte " << byte;
        }
    }
}

TEST(BlockPool, FreedBlocksAreTakenAgainBeforeTheHeapIsAskedForMore)
{
    BlockPool pool(kBlockSize, kPerChunk);
    std::set<void*> first;
    // Six blocks use up two whole chunks, leaving no unused block that could be handed out in
    // place of a freed one.
    for (size_t i = 0; i < 2 * kPerChunk; ++i) {
        first.insert(pool.Take());
    }
    for (void* block : first) {
        pool.Give(block);
    }
    std::set<void*> again;
    for (size_t i = 0; i < 2 * kPerChunk; ++i) {
        again.insert(pool.Take());
    }
    EXPECT_EQ(first, again);
}

/*
 * Tests a pointer list whose removals are deferred, and the block pool that its headers and nodes
 * come from. Marking, clearing or destroying a list leaves its nodes in place until a purge
 * returns them, together with the headers of emptied lists. The pool tests use small pools of
 * their own to show how registered iterators move on when the block under them is released, which
 * a purge depends on while it walks the headers. The list tests use shared pools, so their fixture
 * compares in-use counts with a baseline.
 */
#include "audio/SoundPtrList.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace SoundPtrListCases {

using namespace Glim;

void* V(intptr_t value) { return reinterpret_cast<void*>(value); }

// Collects what ForEach visits, in list order. Marked nodes are skipped, so the result can be
// shorter than the chain of nodes behind it.
std::vector<void*> Walk(const SoundPtrList& list)
{
    std::vector<void*> values;
    list.ForEach([&](void* value) { values.push_back(value); });
    return values;
}

class SoundPtrListTest : public ::testing::Test {
protected:
    // Every test leaves the pools as it found them.
    void SetUp() override
    {
        // Purging first clears what was left marked earlier, so a later purge can't push the
        // counts below the baseline.
        SoundEngine::UpdateClockAndPurge();
        headersBefore = SoundListPool::HeaderPool().InUse();
        nodesBefore = SoundListPool::NodePool().InUse();
    }
    void TearDown() override
    {
        // The test's own lists are already destroyed here, which marked their entries; this purge
        // must bring both pools back to the baseline.
        SoundEngine::UpdateClockAndPurge();
        EXPECT_EQ(SoundListPool::HeaderPool().InUse(), headersBefore);
        EXPECT_EQ(SoundListPool::NodePool().InUse(), nodesBefore);
        EXPECT_EQ(SoundPtrList::PendingRemovals(), 0u);
    }

    uint32_t headersBefore = 0;
    uint32_t nodesBefore = 0;
};

TEST_F(SoundPtrListTest, MarkedEntriesStayUntilThePurge)
{
    SoundPtrList list;
    EXPECT_EQ(list.GetHeader(), nullptr);
    EXPECT_TRUE(Walk(list).empty());
    SoundEngine::ClearList(list);
    EXPECT_EQ(list.GetHeader(), nullptr) << "clearing a null list does nothing";

    SoundPtrList::Node* only = list.Append(V(1));
    SoundPtrList::Header* header = list.GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->owner, &list);
    list.MarkRemoved(only);
    list.MarkRemoved(only);
    EXPECT_EQ(SoundPtrList::PendingRemovals(), 1u) << "a node is marked once";
    EXPECT_TRUE(Walk(list).empty());
    EXPECT_EQ(list.GetHeader(), header) << "the header stays until the purge";

    // Appending to an all-removed list reuses its header, after the marked node.
    list.Append(V(2));
    list.Append(V(3));
    EXPECT_EQ(list.GetHeader(), header);
    EXPECT_EQ(header->first, only);
    EXPECT_EQ(Walk(list), (std::vector<void*> { V(2), V(3) }));

    list.RemoveValue(V(2));
    list.RemoveValue(V(3));
    EXPECT_EQ(SoundPtrList::PendingRemovals(), 3u);
    SoundEngine::UpdateClockAndPurge();
    EXPECT_EQ(list.GetHeader(), nullptr) << "an emptied list is returned and its handle nulled";
    EXPECT_EQ(SoundPtrList::PendingRemovals(), 0u);
}

TEST_F(SoundPtrListTest, PurgeKeepsLiveEntriesAndTheirOrder)
{
    SoundPtrList list;
    std::vector<SoundPtrList::Node*> nodes;
    for (intptr_t i = 0; i < 6; ++i)
        nodes.push_back(list.Append(V(i)));
    // Marks the head, an inner node and the tail, the three positions an unlink has to handle: 0 1
    // 2 3 4 5 becomes 1 2 4. The last pointer must move back to node 4, or the next Append would
    // link behind a returned node.
    list.MarkRemoved(nodes[0]);
    list.MarkRemoved(nodes[3]);
    list.MarkRemoved(nodes[5]);
    SoundPtrList::PurgeAll();
    EXPECT_EQ(Walk(list), (std::vector<void*> { V(1), V(2), V(4) }));
    EXPECT_EQ(list.GetHeader()->last, nodes[4]);
    EXPECT_EQ(list.Append(V(9))->value, V(9));
    EXPECT_EQ(Walk(list), (std::vector<void*> { V(1), V(2), V(4), V(9) }));
    EXPECT_EQ(SoundPtrList::ToInt(SoundPtrList::FromInt(-130)), -130);
    SoundEngine::ClearList(list);
}

TEST_F(SoundPtrListTest, DetachedHandlesLeaveTheirHeadersToThePurge)
{
    SoundPtrList::Header* header = nullptr;
    {
        SoundPtrList list;
        list.Append(V(5));
        header = list.GetHeader();
    }
    // The header can still be read although its list is gone: the destructor cleared the owner and
    // marked the entry, and the header stays in the pool until the purge.
    EXPECT_EQ(header->owner, nullptr);
    EXPECT_EQ(header->first->removed, 1);
    EXPECT_EQ(SoundListPool::HeaderPool().InUse(), headersBefore + 1);
    SoundEngine::UpdateClockAndPurge();
    EXPECT_EQ(SoundListPool::HeaderPool().InUse(), headersBefore);
}

TEST(SoundListPoolTest, EmptiedBlocksAreReleasedAndIteratorsMoveOn)
{
    SoundListPool pool(24, 4);
    std::vector<void*> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(pool.Alloc());
    // With four objects to a block, 12 allocations fill exactly three blocks: objects 8 to 11,
    // then 4 to 7, then 0 to 3 in walking order.
    ASSERT_EQ(pool.BlockCount(), 3u);
    // New blocks go in front: the first block holds the newest objects.
    SoundListPool::Block* first = pool.FirstBlock();
    EXPECT_EQ(SoundListPool::BlockOf(objects[11]), first);

    SoundListPool::Iterator iterator;
    ASSERT_TRUE(SoundListPool::IterBegin(iterator, pool));
    EXPECT_EQ(SoundListPool::IterCurrent(iterator), objects[8]);
    SoundListPool::IterNext(iterator);
    EXPECT_EQ(SoundListPool::IterCurrent(iterator), objects[9]);

    // Empty the block the iterator stands in.
    for (int i = 8; i < 12; ++i)
        pool.Free(objects[i]);
    // Freeing object 11 emptied the front block, so the iterator was moved to object 4 at once.
    // The pending flag makes the next IterNext stay there and use up the flag; otherwise a loop
    // that frees its current object and then steps would skip object 4.
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(iterator.pending, 1);
    EXPECT_EQ(SoundListPool::IterCurrent(iterator), objects[4]);
    SoundListPool::IterNext(iterator);
    EXPECT_EQ(SoundListPool::IterCurrent(iterator), objects[4]) << "a pending iterator already stands on its next object";
    std::vector<void*> seen;
    for (; SoundListPool::IterCurrent(iterator); SoundListPool::IterNext(iterator))
        seen.push_back(SoundListPool::IterCurrent(iterator));
    // The rest of the middle block, then the oldest block.
    EXPECT_EQ(seen, (std::vector<void*> { objects[4], objects[5], objects[6], objects[7], objects[0], objects[1], objects[2], objects[3] }));
    SoundListPool::IterEnd(iterator);
    EXPECT_EQ(pool.IteratorCount(), 0);

    // The freed slot is reused from the hint block; a full pool grows again.
    pool.Free(objects[5]);
    // Eight objects fill both blocks again, so the first of the four allocations below adds a
    // block and the other three fit into it.
    EXPECT_EQ(pool.Alloc(), objects[5]);
    for (int i = 0; i < 4; ++i)
        pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 3u);
}

TEST(SoundListPoolTest, AFifthIteratorIsRefused)
{
    SoundListPool pool(8, 4);
    void* object = pool.Alloc();
    SoundListPool::Iterator iterators[5];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(SoundListPool::IterBegin(iterators[i], pool));
    // A pool tracks at most four iterators. The refused one reads as null, so a loop over it ends
    // at once.
    EXPECT_FALSE(SoundListPool::IterBegin(iterators[4], pool));
    EXPECT_EQ(SoundListPool::IterCurrent(iterators[4]), nullptr);
    EXPECT_EQ(pool.IteratorCount(), 4);
    // Unregistering moves the last into the free place; the others still follow a release.
    SoundListPool::IterEnd(iterators[1]);
    ASSERT_TRUE(SoundListPool::IterBegin(iterators[4], pool));
    // This frees the sole object, so the sole block goes and no block follows: each registered
    // iterator ends up on null with its pending flag set. Iterator 1 is left out below because it
    // was unregistered.
    pool.Free(object);
    for (int i : { 0, 2, 3, 4 }) {
        EXPECT_EQ(SoundListPool::IterCurrent(iterators[i]), nullptr) << i;
        EXPECT_EQ(iterators[i].pending, 1) << i;
    }
    for (int i : { 0, 2, 3, 4 })
        SoundListPool::IterEnd(iterators[i]);
}

// Random appends, marks, clears, value removals, detaches and purges against
// a plain model; lists enough to fill three blocks of headers.
TEST_F(SoundPtrListTest, RandomisedAgainstAModel)
{
    constexpr int kLists = 300;
    // The node pointer picks out one exact entry, which the value can't do because the 20 possible
    // values repeat within a list.
    struct Entry {
        SoundPtrList::Node* node;
        void* value;
    };
    std::vector<std::unique_ptr<SoundPtrList>> lists;
    std::vector<std::vector<Entry>> model(kLists);
    for (int i = 0; i < kLists; ++i)
        lists.push_back(std::make_unique<SoundPtrList>());
    std::mt19937 random(20261212);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto check = [&](const char* after) {
        for (int i = 0; i < kLists; ++i) {
            std::vector<void*> expected;
            for (const Entry& e : model[i])
                expected.push_back(e.value);
            ASSERT_EQ(Walk(*lists[i]), expected) << "list " << i << " after " << after;
        }
    };
    for (int step = 0; step < 20000; ++step) {
        const int i = pick(kLists);
        const int op = pick(100);
        // Out of 100 draws, 50 append, 25 mark one entry, 7 clear, 8 remove a value, 6 replace the
        // list, 1 purges and 3 do nothing, so marked nodes pile up for about 100 steps between
        // purges.
        if (op < 50) {
            void* value = V(1 + pick(20));
            model[i].push_back({ lists[i]->Append(value), value });
        } else if (op < 75) {
            if (!model[i].empty()) {
                const int at = pick(static_cast<int>(model[i].size()));
                lists[i]->MarkRemoved(model[i][at].node);
                model[i].erase(model[i].begin() + at);
            }
        } else if (op < 82) {
            SoundEngine::ClearList(*lists[i]);
            model[i].clear();
        } else if (op < 90) {
            void* value = V(1 + pick(20));
            // Drops every entry with this value, not just the first, as erase_if does in the
            // model.
            lists[i]->RemoveValue(value);
            std::erase_if(model[i], [&](const Entry& e) { return e.value == value; });
        } else if (op < 96) {
            lists[i] = std::make_unique<SoundPtrList>();
            model[i].clear();
        } else if (op < 97) {
            SoundEngine::UpdateClockAndPurge();
            uint32_t live = 0;
            uint32_t withEntries = 0;
            for (int k = 0; k < kLists; ++k) {
                live += static_cast<uint32_t>(model[k].size());
                withEntries += model[k].empty() ? 0 : 1;
                // After a purge a list has a header exactly when it has live entries; with that,
                // the pool counts below also prove that replaced lists left nothing behind.
                ASSERT_EQ(lists[k]->GetHeader() == nullptr, model[k].empty()) << k;
            }
            ASSERT_EQ(SoundListPool::NodePool().InUse(), nodesBefore + live);
            ASSERT_EQ(SoundListPool::HeaderPool().InUse(), headersBefore + withEntries);
            check("purge");
        }
        if (step % 500 == 0)
            check("steps");
    }
    check("the end");
    lists.clear();
}

// A purge that empties whole blocks of headers releases them while its own
// iterator walks the pool, and misses no list.
TEST_F(SoundPtrListTest, PurgeReleasesEmptiedHeaderBlocks)
{
    const uint32_t blocksBefore = SoundListPool::HeaderPool().BlockCount();
    std::vector<std::unique_ptr<SoundPtrList>> lists;
    for (int i = 0; i < 3 * 128; ++i) {
        lists.push_back(std::make_unique<SoundPtrList>());
        lists.back()->Append(V(i + 1));
    }
    // Some headers may fill free slots in blocks that already exist, so the growth is given as a
    // lower bound. Later, the one surviving header can hold back at most one block.
    ASSERT_GE(SoundListPool::HeaderPool().BlockCount(), blocksBefore + 2);
    // Empty every list but one in the middle of the last lists made.
    for (int i = 0; i < 3 * 128; ++i)
        if (i != 300)
            SoundEngine::ClearList(*lists[i]);
    SoundEngine::UpdateClockAndPurge();
    for (int i = 0; i < 3 * 128; ++i)
        ASSERT_EQ(lists[i]->GetHeader() == nullptr, i != 300) << i;
    EXPECT_LE(SoundListPool::HeaderPool().BlockCount(), blocksBefore + 1);
    EXPECT_EQ(Walk(*lists[300]), (std::vector<void*> { V(301) }));
    lists.clear();
}

} // namespace

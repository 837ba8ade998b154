/*
 * Keeps lists whose entries are marked removed first and freed later, on top of a block pool that
 * hands out fixed-size slots. Append takes a header and nodes from the two pools; MarkRemoved
 * flags the node, its header and the header's block; PurgeAll follows those flags back down,
 * unlinks the nodes and returns the memory. The hidden word before each object lets Free and
 * BlockOf find its block without a search. Pool methods take no lock themselves, so Append and
 * UpdateClockAndPurge hold the list lock around them.
 */
#include "audio/SoundPtrList.h"

#include "platform/system/Trace.h"

#include <memory>
#include <new>

namespace Glim {

namespace {

constexpr size_t kWord = sizeof(void*);

void*& HiddenWord(std::byte* slot) { return *reinterpret_cast<void**>(slot); }
std::byte* SlotAt(const SoundListPool::Block* block, uint32_t index) { return block->slots + index * block->stride; }

constinit std::mutex g_listLock;
uint32_t g_pendingRemovals = 0;

} // namespace

SoundListPool::SoundListPool(size_t objectSize, uint32_t objectsPerBlock)
    : m_objectSize(objectSize)
    , m_objectsPerBlock(objectsPerBlock)
{
}

SoundListPool::~SoundListPool() { FreeAll(); }

SoundListPool::Block* SoundListPool::NewBlock()
{
    auto block = std::make_unique<Block>();
    // Room for the object and its hidden word, rounded up to whole words so that every slot stays
    // aligned. With 8-byte words a 20-byte object gives (20 + 8 + 7) / 8 * 8 = 32.
    block->stride = (m_objectSize + kWord + kWord - 1) / kWord * kWord;
    block->slotCount = m_objectsPerBlock;
    block->memorySize = block->stride * m_objectsPerBlock;
    block->slots = static_cast<std::byte*>(::operator new(block->memorySize));
    // Chain every slot into the free list in address order.
    for (uint32_t i = 0; i < block->slotCount; ++i)
        HiddenWord(SlotAt(block.get(), i)) = i + 1 < block->slotCount ? SlotAt(block.get(), i + 1) : nullptr;
    block->firstFree = block->slots;
    return block.release();
}

void* SoundListPool::Alloc()
{
    // The hint is the block that last gave out or took back a slot; while it has room, the walk
    // over full blocks is spared.
    Block* block = m_hint && m_hint->firstFree ? m_hint : nullptr;
    if (!block) {
        for (block = m_first; block && !block->firstFree; block = block->next) {
        }
        if (!block) {
            block = NewBlock();
            block->next = m_first;
            if (m_first)
                m_first->previous = block;
            m_first = block;
        }
        m_hint = block;
    }
    auto* slot = static_cast<std::byte*>(block->firstFree);
    block->firstFree = HiddenWord(slot);
    ++block->inUse;
    // The block's own address marks the slot as used; a free slot holds null or another slot's
    // address, so Settle can tell the two apart.
    HiddenWord(slot) = block;
    return slot + kWord;
}

// Takes only a pointer that Alloc returned, since the word in front of it is read unchecked; null
// is not allowed. No destructor runs, and the last object to leave a block takes the block with
// it.
void SoundListPool::Free(void* object)
{
    std::byte* slot = static_cast<std::byte*>(object) - kWord;
    Block* block = static_cast<Block*>(HiddenWord(slot));
    HiddenWord(slot) = block->firstFree;
    block->firstFree = slot;
    --block->inUse;
    if (block->inUse > 0) {
        m_hint = block;
        return;
    }
    // Must come before the unlinking and the delete below, because moving an iterator on reads
    // this block's next pointer.
    for (int i = 0; i < m_iteratorCount; ++i)
        if (m_iterators[i]->block == block)
            IterSkipBlock(*m_iterators[i]);
    if (block->previous)
        block->previous->next = block->next;
    else
        m_first = block->next;
    if (block->next)
        block->next->previous = block->previous;
    ::operator delete(block->slots);
    delete block;
    m_hint = nullptr;
}

void SoundListPool::FreeAll()
{
    while (m_first) {
        Block* block = m_first;
        m_first = block->next;
        ::operator delete(block->slots);
        delete block;
    }
    m_hint = nullptr;
    for (int i = 0; i < m_iteratorCount; ++i)
        m_iterators[i]->block = nullptr;
}

uint32_t SoundListPool::BlockCount() const
{
    uint32_t count = 0;
    for (Block* block = m_first; block; block = block->next)
        ++count;
    return count;
}

uint32_t SoundListPool::InUse() const
{
    uint32_t count = 0;
    for (Block* block = m_first; block; block = block->next)
        count += block->inUse;
    return count;
}

SoundListPool::Block* SoundListPool::BlockOf(const void* object)
{
    return static_cast<Block*>(HiddenWord(const_cast<std::byte*>(static_cast<const std::byte*>(object)) - kWord));
}

void SoundListPool::Settle(Iterator& iterator, Block* block, uint32_t slot, bool garbageFilter)
{
    for (; block; block = block->next, slot = 0) {
        if (garbageFilter && iterator.garbageOnly && !block->garbage)
            continue;
        for (; slot < block->slotCount; ++slot) {
            if (HiddenWord(SlotAt(block, slot)) == block) {
                iterator.block = block;
                iterator.slot = slot;
                return;
            }
        }
    }
    iterator.block = nullptr;
    iterator.slot = 0;
}

void SoundListPool::Unregister(Iterator& iterator)
{
    for (int i = 0; i < m_iteratorCount; ++i) {
        if (m_iterators[i] == &iterator) {
            m_iterators[i] = m_iterators[m_iteratorCount - 1];
            m_iterators[--m_iteratorCount] = nullptr;
            break;
        }
    }
    iterator.pool = nullptr;
}

bool SoundListPool::IterBegin(Iterator& iterator, SoundListPool& pool)
{
    // Leaving the old pool also clears iterator.pool, so after a refusal below IterEnd has nothing
    // to unregister.
    if (iterator.pool)
        iterator.pool->Unregister(iterator);
    iterator.pending = 0;
    iterator.block = nullptr;
    iterator.slot = 0;
    if (pool.m_iteratorCount >= kMaxIterators)
        return false;
    pool.m_iterators[pool.m_iteratorCount++] = &iterator;
    iterator.pool = &pool;
    Settle(iterator, pool.m_first, 0, true);
    return true;
}

void SoundListPool::IterNext(Iterator& iterator)
{
    // IterSkipBlock has already moved on to an object not yet visited; stepping again would miss
    // it.
    if (iterator.pending) {
        iterator.pending = 0;
        return;
    }
    if (iterator.block)
        Settle(iterator, iterator.block, iterator.slot + 1, true);
}

void SoundListPool::IterSkipBlock(Iterator& iterator)
{
    // The garbage filter is off here, so a garbage-only iterator can land on a header with nothing
    // removed; Purge returns at once for it.
    if (iterator.block)
        Settle(iterator, iterator.block->next, 0, false);
    iterator.pending = 1;
}

void SoundListPool::IterEnd(Iterator& iterator)
{
    if (iterator.pool)
        iterator.pool->Unregister(iterator);
    iterator.block = nullptr;
}

void* SoundListPool::IterCurrent(const Iterator& iterator)
{
    return iterator.block ? SlotAt(iterator.block, iterator.slot) + kWord : nullptr;
}

SoundListPool& SoundListPool::HeaderPool()
{
    static SoundListPool pool(sizeof(SoundPtrList::Header), 128);
    return pool;
}

SoundListPool& SoundListPool::NodePool()
{
    static SoundListPool pool(sizeof(SoundPtrList::Node), 1024);
    return pool;
}

// --- Lists. ---

SoundPtrList::SoundPtrList()
{
    // Builds the pools before any handle is complete, so that they are
    // destroyed after every handle with static storage.
    (void)SoundListPool::HeaderPool();
    (void)SoundListPool::NodePool();
}

SoundPtrList::~SoundPtrList()
{
    if (!m_pHeader)
        return;
    SoundEngine::ClearList(*this);
    // The header outlives its handle until the purge; a null owner keeps Purge from writing into
    // the destroyed handle.
    m_pHeader->owner = nullptr;
    m_pHeader = nullptr;
}

SoundPtrList::Node* SoundPtrList::Append(void* value)
{
    std::lock_guard lock(g_listLock);
    if (!m_pHeader) {
        m_pHeader = new (SoundListPool::HeaderPool().Alloc()) Header();
        m_pHeader->owner = this;
    }
    Node* node = new (SoundListPool::NodePool().Alloc()) Node();
    node->value = value;
    if (m_pHeader->last)
        m_pHeader->last->next = node;
    else
        m_pHeader->first = node;
    m_pHeader->last = node;
    return node;
}

void SoundPtrList::MarkRemoved(Node* node)
{
    // The early return for a node already marked keeps g_pendingRemovals at one count per node.
    if (!node || !m_pHeader || node->removed)
        return;
    SoundListPool::BlockOf(m_pHeader)->garbage = 1;
    ++g_pendingRemovals;
    node->removed = 1;
    m_pHeader->removed = 1;
}

void SoundPtrList::RemoveValue(void* value)
{
    for (Node* node = First(); node; node = node->next)
        if (!node->removed && node->value == value)
            MarkRemoved(node);
}

void SoundPtrList::Purge(Header* header)
{
    if (!header || !header->removed)
        return;
    SoundListPool& nodes = SoundListPool::NodePool();
    Node* kept = nullptr;
    for (Node* node = header->first; node;) {
        // Read before Free, which may release the whole block this node lies in.
        Node* next = node->next;
        if (node->removed) {
            if (kept)
                kept->next = next;
            else
                header->first = next;
            nodes.Free(node);
        } else {
            kept = node;
        }
        node = next;
    }
    // For A, B, C with B and C removed, A's next becomes C, then null, and last goes back to A.
    // With no node left, kept is null and the header is freed too.
    header->last = kept;
    header->removed = 0;
    if (header->first)
        return;
    if (header->owner)
        header->owner->m_pHeader = nullptr;
    SoundListPool::HeaderPool().Free(header);
}

void SoundPtrList::PurgeAll()
{
    SoundListPool& headers = SoundListPool::HeaderPool();
    SoundListPool::Iterator iterator;
    iterator.garbageOnly = 1;
    if (!SoundListPool::IterBegin(iterator, headers)) {
        // Every place in the pool's table is taken: a purge now could miss a
        // released block. Nothing is lost by waiting for the next one.
        Platform::WriteDebugOutput("SoundPtrList::PurgeAll: no free iterator place; purge skipped\n");
        return;
    }
    while (void* header = SoundListPool::IterCurrent(iterator)) {
        // Steps on before the purge, which may free this header and even its block; the iterator
        // must stand elsewhere by then.
        SoundListPool::IterNext(iterator);
        Purge(static_cast<Header*>(header));
    }
    // Cleared only after the walk, because the iterator still chooses its blocks by these flags.
    for (SoundListPool::Block* block = headers.FirstBlock(); block; block = block->next)
        block->garbage = 0;
    g_pendingRemovals = 0;
    // The pool's table holds the address of this local iterator, so it must be taken out before
    // the function returns.
    SoundListPool::IterEnd(iterator);
}

std::mutex& SoundPtrList::ListLock() { return g_listLock; }

uint32_t SoundPtrList::PendingRemovals() { return g_pendingRemovals; }

namespace SoundEngine {

// Marked nodes stay linked, so the walk can go on through them; the header also stays until the
// purge.
void ClearList(SoundPtrList& list)
{
    for (SoundPtrList::Node* node = list.First(); node; node = node->next)
        if (!node->removed)
            list.MarkRemoved(node);
}

void UpdateClockAndPurge()
{
    // PurgeAll expects this lock to be held and does not take it. The mutex is not recursive, so
    // the caller must not hold it already.
    std::lock_guard lock(SoundPtrList::ListLock());
    SoundPtrList::PurgeAll();
}

} // namespace SoundEngine

} // namespace Glim

#pragma once

// The sound engine's one container: a singly linked list of untyped values
// whose entries are never unlinked at once but marked removed, then unlinked
// and freed by a later purge. Headers and nodes come from two fixed-block
// pools.
//
// Threads: lists change on the main thread under the engine lock, and the
// engine tick walks them under it; Append and the purge also take the list
// lock (innermost of the audio locks). Marking, clearing and walking take no
// lock: a walker never meets a freed node until the purge.
//
// Lifetime: the pools are function-local statics that every handle touches
// while it is built, so a handle with static storage (the engine's handle
// arrays) is detached at exit before the pools release their blocks.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Glim {

// A pool of fixed-size objects in blocks. Every slot holds one hidden word in
// front of its object: the block's address while the slot is in use, else
// the next free slot of the block.
class SoundListPool {
public:
    struct Block {
        std::byte* slots = nullptr;
        void* firstFree = nullptr;
        size_t stride = 0;
        uint32_t slotCount = 0;
        size_t memorySize = 0;
        uint32_t inUse = 0;
        // Some list header in this block has a removed node (header pool).
        uint8_t garbage = 0;
        Block* next = nullptr;
        Block* previous = nullptr;
    };

    // Walks the objects in use, block by block and slot by slot; survives the
    // release of the block it stands in (it is moved on and marked pending).
    struct Iterator {
        SoundListPool* pool = nullptr;
        Block* block = nullptr;
        uint32_t slot = 0;
        uint8_t pending = 0;
        uint8_t garbageOnly = 0;
    };

    static constexpr int kMaxIterators = 4;

    SoundListPool(size_t objectSize, uint32_t objectsPerBlock);
    ~SoundListPool(); // FreeAll
    SoundListPool(const SoundListPool&) = delete;
    SoundListPool& operator=(const SoundListPool&) = delete;

    void* Alloc();
    void Free(void* object);
    // Releases every block; objects still in use are gone with them.
    void FreeAll();

    // Registers the iterator with the pool (leaving any pool it was with) and
    // stands it on the first object in use (in a garbage block with the
    // garbage-only flag). False, standing at the end, when the pool already
    // has four iterators.
    static bool IterBegin(Iterator& iterator, SoundListPool& pool);
    static void IterNext(Iterator& iterator);
    static void IterSkipBlock(Iterator& iterator);
    static void IterEnd(Iterator& iterator); // unregisters
    // The object the iterator stands on, null at the end.
    static void* IterCurrent(const Iterator& iterator);

    // The block holding an object in use.
    static Block* BlockOf(const void* object);

    Block* FirstBlock() const { return m_first; }
    uint32_t BlockCount() const;
    uint32_t InUse() const;
    int IteratorCount() const { return m_iteratorCount; }

    // The two pools of the sound lists.
    static SoundListPool& HeaderPool();
    static SoundListPool& NodePool();

private:
    static void Settle(Iterator& iterator, Block* block, uint32_t slot, bool garbageFilter);
    void Unregister(Iterator& iterator);
    Block* NewBlock();

    size_t m_objectSize;
    uint32_t m_objectsPerBlock;
    Block* m_first = nullptr;
    Block* m_hint = nullptr;
    Iterator* m_iterators[kMaxIterators] = {};
    uint8_t m_iteratorCount = 0;
};

// A handle to a list; null until the list's first entry. Not copyable: the
// header points back to its handle.
class SoundPtrList {
public:
    struct Node {
        Node* next = nullptr;
        void* value = nullptr;
        uint8_t removed = 0;
    };
    struct Header {
        Node* first = nullptr;
        Node* last = nullptr;
        SoundPtrList* owner = nullptr; // null once detached
        uint8_t removed = 0;
    };

    SoundPtrList();
    // Detaches: clears the list and leaves the header to the purge.
    ~SoundPtrList();
    SoundPtrList(const SoundPtrList&) = delete;
    SoundPtrList& operator=(const SoundPtrList&) = delete;

    // Appends under the list lock; the node lets the caller mark exactly
    // this entry removed later.
    Node* Append(void* value);
    // Marks one live node of this list removed (at most once).
    void MarkRemoved(Node* node);
    // Marks removed every live node holding the value.
    void RemoveValue(void* value);

    Header* GetHeader() const { return m_pHeader; }
    Node* First() const { return m_pHeader ? m_pHeader->first : nullptr; }
    // Calls fn(value) for every live entry in order.
    template <class Fn>
    void ForEach(Fn&& fn) const
    {
        for (Node* node = First(); node; node = node->next)
            if (!node->removed)
                fn(node->value);
    }

    // Integers stored in a value's place (sound ids on the listed list).
    static void* FromInt(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
    static int32_t ToInt(void* value) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(value)); }

    // Unlinks and frees the removed nodes of one list; an emptied list's
    // header goes back to its pool and its handle (if any) becomes null.
    static void Purge(Header* header);
    // Purges every list whose header lies in a garbage block. Call with the
    // list lock held.
    static void PurgeAll();

    static std::mutex& ListLock();
    // Nodes marked removed since the last purge.
    static uint32_t PendingRemovals();

private:
    Header* m_pHeader = nullptr;
};

namespace SoundEngine {

// Marks every live node of the list removed.
void ClearList(SoundPtrList& list);
// Takes the list lock and purges every list (once, after the engine's
// shutdown).
void UpdateClockAndPurge();

} // namespace SoundEngine

} // namespace Glim

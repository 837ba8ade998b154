// Counting replacements of the global operator new and delete, linked into
// every benchmark: Bench::AllocationCount() and the table's allocation columns
// read the count. Weak, so that a benchmark defining its own replacement
// still links (its count then stays at zero).

#include <cstdlib>
#include <new>

#include "../BenchSupport.h"

__attribute__((weak)) void* operator new(std::size_t size) {
    ++Bench::Detail::tAllocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

__attribute__((weak)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

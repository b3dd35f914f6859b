#include "memory_reserve.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace torvik::app {

namespace {

// Far more than a failed run takes from the moment memory runs out (the
// exception, the unwinding, the standard streams' buffers and the removal
// of the output take a few KiB), and large enough that the C library maps
// it apart from its heap (glibc does from 128 KiB on): held, it changes
// nothing of where the run's own allocations come from or when they fail.
constexpr std::size_t RESERVE_SIZE = 256 * 1024;

// Reached through a global, which the compiler cannot prove unused, so the
// allocation is never left out.
void* reserve = nullptr;

/// Called by operator new when the system refuses an allocation: gives the
/// reserve back and fails the allocation. From then on operator new throws
/// without asking again; the reserve is given only once.
void give_back_reserve()
{
    std::free(reserve);
    reserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

}  // namespace

bool hold_memory_reserve()
{
    if (reserve == nullptr) {
        reserve = std::malloc(RESERVE_SIZE);
        if (reserve == nullptr) {
            return false;
        }
    }
    std::set_new_handler(give_back_reserve);
    return true;
}

}  // namespace torvik::app

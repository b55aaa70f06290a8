/*
 * Grows channel vectors into fresh blocks that, on Linux, are advised for huge pages before any
 * sample is written.
 */
#include "LargeBuffers.h"

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

void adviseHugePages([[maybe_unused]] void *data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t page = 4096;
    // Only whole 4096-byte pages inside the block are advised: begin rounds up, end rounds down.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

} // namespace

void LargeBuffers::reserve(std::vector<double> &v, std::size_t n)
{
    if (v.capacity() >= n)
        return;
    std::vector<double> bigger;
    bigger.reserve(n);
    // The block is advised while still untouched, before the old samples are copied in.
    adviseHugePages(bigger.data(), n * sizeof(double));
    bigger.assign(v.begin(), v.end());
    v.swap(bigger);
}

void LargeBuffers::grow(std::vector<double> &v, std::size_t n)
{
    if (n <= v.size())
        return;
    if (v.capacity() < n)
        reserve(v, std::max(n, 2 * v.capacity()));
    v.resize(n, 0.0);
}

void LargeBuffers::zeroed(std::vector<double> &v, std::size_t n)
{
    if (v.capacity() < n) {
        std::vector<double>().swap(v);
        reserve(v, n);
    }
    v.assign(n, 0.0);
}

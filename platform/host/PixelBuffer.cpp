/*
 * Hands out zeroed pixel memory and keeps one picture in it. PixelMemory picks the source by size:
 * a heap block, a fresh anonymous mapping, or a mapping aligned to kHugePage. release() must be
 * given the same size so that it takes the matching path back. PixelBuffer owns one such block and
 * records its capacity, which a rearranged buffer can use only part of. It tracks two flags:
 * m_allZero, which lets copies and resizes skip touching memory that was never written, and
 * m_unseen, which tells the screen to look at the pixels again.
 */
#include "host/PixelBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quarrow {

// A zero size gives null, and release() skips null.
BYTE* PixelMemory::allocate(size_t size)
{
    if (size == 0) return nullptr;
    // Worked example: 3 MiB with 4 KiB pages gives length 3 MiB and span 5 MiB. Any mapping that
    // large holds a 2 MiB boundary with length bytes after it. Head and tail are then cut away.
    if (size >= kHugePage) {
        static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t length = (size + page - 1) / page * page;
        const size_t span = length + kHugePage;
        void* pages = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        // What lies outside the aligned block goes back at once.
        const uintptr_t start = reinterpret_cast<uintptr_t>(pages);
        // Rounds up to the next multiple of kHugePage, which is a power of two.
        const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        if (aligned > start) munmap(pages, aligned - start);
        const uintptr_t end = aligned + length;
        if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
        // Only advice: without huge pages the block is ordinary pages.
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<BYTE*>(aligned);
    }
    if (size >= kMappedSize) {
        void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        return static_cast<BYTE*>(pages);
    }
    // calloc, not malloc, because small blocks must be zero like the mapped ones.
    void* bytes = std::calloc(size, 1);
    if (!bytes) throw std::bad_alloc();
    return static_cast<BYTE*>(bytes);
}

void PixelMemory::release(BYTE* data, size_t size)
{
    if (!data) return;
    // Both mapped paths begin at kMappedSize or more, since kHugePage is larger, so this one test
    // sends every mapped block back with munmap.
    if (size >= kMappedSize) {
        munmap(data, size);
    } else {
        std::free(data);
    }
}

PixelBuffer::PixelBuffer(int width, int height, int bitsPerPixel, bool bottomUp)
{
    reset(width, height, bitsPerPixel, bottomUp);
}

// The copy's capacity is only the pixel size. An all-zero source needs no copy, because the fresh
// block is zero already and stays untouched.
PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : m_width(other.m_width), m_height(other.m_height), m_bpp(other.m_bpp), m_bottomUp(other.m_bottomUp),
      m_stride(other.m_stride), m_data(PixelMemory::allocate(other.m_size)), m_size(other.m_size), m_capacity(other.m_size),
      m_allZero(other.m_allZero)
{
    if (m_size && !m_allZero) std::memcpy(m_data, other.m_data, m_size);
}

// The moved-from buffer is left empty but keeps its bit depth and orientation. It counts as all
// zero and as changed.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)), m_height(std::exchange(other.m_height, 0)), m_bpp(other.m_bpp),
      m_bottomUp(other.m_bottomUp), m_stride(std::exchange(other.m_stride, 0)),
      m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_allZero(std::exchange(other.m_allZero, true))
{
    other.m_unseen = true;
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other)
{
    // The copy is made before anything of this buffer is given up.
    if (this != &other) *this = PixelBuffer(other);
    return *this;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        // The old block is released with its capacity, not its size, because after a rearrange the
        // two can differ.
        PixelMemory::release(m_data, m_capacity);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_bpp = other.m_bpp;
        m_bottomUp = other.m_bottomUp;
        m_stride = std::exchange(other.m_stride, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_allZero = std::exchange(other.m_allZero, true);
        m_unseen = true;
        other.m_unseen = true;
    }
    return *this;
}

// Releases with the capacity, for the same reason as in move assignment.
PixelBuffer::~PixelBuffer() { PixelMemory::release(m_data, m_capacity); }

void PixelBuffer::reset(int width, int height, int bitsPerPixel, bool bottomUp)
{
    // get(), set() and fill() read 3 or 4 bytes per pixel, and only these two depths are handled.
    assert(bitsPerPixel == 32 || bitsPerPixel == 24);
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_bpp = bitsPerPixel;
    m_bottomUp = bottomUp;
    m_stride = strideFor(m_width, m_bpp);
    const size_t size = static_cast<size_t>(m_stride) * m_height;
    // The new block is taken before the old one is released.
    BYTE* data = PixelMemory::allocate(size);
    PixelMemory::release(m_data, m_capacity);
    m_data = data;
    m_size = size;
    m_capacity = size;
    m_allZero = true;
    m_unseen = true;
}

void PixelBuffer::resizeKeeping(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height) return;
    m_unseen = true;
    const int stride = strideFor(width, m_bpp);
    const size_t size = static_cast<size_t>(stride) * height;
    // A bottom-up buffer keeps its top row at the end of memory, so an in-place move would not
    // keep the top-left part. Example: capacity 400x300x4 = 480000 bytes, new size 320x300x4 =
    // 384000; that is at least 240000, so the buffer is rearranged in place.
    if (!m_bottomUp && size > 0 && size <= m_capacity && size >= m_capacity / 2) {
        rearrange(width, height, stride, size);
        return;
    }
    // Otherwise a fresh buffer is made. row() maps rows for either orientation, so only the
    // overlapping w by h pixels are copied.
    PixelBuffer next(width, height, m_bpp, m_bottomUp);
    if (!m_allZero) {
        const int w = std::min(width, m_width);
        const int h = std::min(height, m_height);
        const size_t bytes = static_cast<size_t>(w) * (m_bpp / 8);
        for (int y = 0; y < h; ++y) std::memcpy(next.row(y), row(y), bytes);
    }
    *this = std::move(next);
}

void PixelBuffer::rearrange(int width, int height, int stride, size_t size)
{
    // A buffer that was never written on is zero throughout its memory.
    if (!m_allZero) {
        // Example at 32 bits: width 100 to 80 makes the stride go from 400 to 320, and kept = 320.
        // Row 1 moves from offset 400 to offset 320. Row 0 never moves.
        const int h = std::min(height, m_height);
        const size_t kept = static_cast<size_t>(std::min(width, m_width)) * (m_bpp / 8);
        // Rows move towards the start when they get shorter (top row first)
        // and towards the end when they get longer (bottom row first), so
        // no row is overwritten before it has moved.
        if (stride < m_stride) {
            for (int y = 1; y < h; ++y) std::memmove(m_data + size_t(y) * stride, m_data + size_t(y) * m_stride, kept);
        } else if (stride > m_stride) {
            for (int y = h - 1; y > 0; --y) std::memmove(m_data + size_t(y) * stride, m_data + size_t(y) * m_stride, kept);
        }
        // What the old size did not cover is zero, as in a new buffer.
        for (int y = 0; y < h; ++y) std::memset(m_data + size_t(y) * stride + kept, 0, size_t(stride) - kept);
        // Rows below the old height may still hold pixels from an earlier, larger size. They are
        // cleared here.
        if (height > h) std::memset(m_data + size_t(h) * stride, 0, size_t(height - h) * stride);
    }
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_size = size;
}

// Fills the whole buffer.
void PixelBuffer::fill(Bgra pixel) { fill(RECT{0, 0, m_width, m_height}, pixel); }

void PixelBuffer::fill(const RECT& area, Bgra pixel)
{
    // An empty or inverted area fills nothing.
    if (area.right <= area.left || area.bottom <= area.top) return;
    assert(area.left >= 0 && area.top >= 0 && area.right <= m_width && area.bottom <= m_height);
    // One row of the area's pixels, copied into each of its rows (a dialog's
    // background erase fills whole windows).
    const int bytes = m_bpp / 8;
    std::vector<BYTE> line(static_cast<size_t>(area.right - area.left) * bytes);
    for (size_t i = 0; i < line.size(); i += bytes) std::memcpy(&line[i], &pixel, bytes); // blue, green, red (, alpha)
    for (int y = area.top; y < area.bottom; ++y) std::memcpy(row(y) + area.left * bytes, line.data(), line.size());
}

} // namespace quarrow

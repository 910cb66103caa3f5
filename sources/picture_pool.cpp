/*
 * Keeps every allocation of one picture within the DecodeLimits bounds and frees it all in
 * release. Small blocks and row arrays are zero-filled blocks counted against memoryBytes. Image
 * arrays are only recorded when requested; realizeArrays then places each one in memory or in an
 * unlinked temporary file counted against backingBytes. Any failure leaves its reason in failure_
 * for the caller to report.
 */
#include "sources/picture_pool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sources {

PicturePool::PicturePool(const DecodeLimits& limits) : limits_(limits) {}

PicturePool::~PicturePool() { release(); }

void* PicturePool::allocate(uint64_t bytes, PoolFailure why) {
    // The first test keeps the sum from overflowing: with bytes and memoryUsed_ each within the
    // limit, their sum fits in 64 bits.
    if (bytes > limits_.memoryBytes || memoryUsed_ + bytes > limits_.memoryBytes) {
        failure_ = why;
        return nullptr;
    }
    // A zero-byte request still gets a one-byte block, so a null return means failure; it counts
    // as zero bytes.
    void* p = std::calloc(1, bytes ? size_t(bytes) : 1);
    if (!p) {
        failure_ = why;
        return nullptr;
    }
    blocks_.push_back(p);
    memoryUsed_ += bytes;
    return p;
}

void* PicturePool::allocSmall(size_t bytes) { return allocate(bytes, PoolFailure::smallBlock); }

uint8_t** PicturePool::allocRows(uint32_t samplesPerRow, uint32_t rowCount) {
    // One block: the pointers, then the rows. Sizes in 64 bits so nothing wraps.
    uint64_t pointers = uint64_t(rowCount) * sizeof(uint8_t*);
    // With 8-byte pointers, 3 rows of 256 samples need 24 + 768 = 792 bytes, and row r starts at
    // base + 24 + 256r.
    uint64_t total = pointers + uint64_t(samplesPerRow) * rowCount;
    auto* base = static_cast<uint8_t*>(allocate(total, PoolFailure::rowArray));
    if (!base) return nullptr;
    auto** rows = reinterpret_cast<uint8_t**>(base);
    for (uint32_t r = 0; r < rowCount; ++r) rows[r] = base + pointers + uint64_t(r) * samplesPerRow;
    return rows;
}

ImageArray* PicturePool::requestImageArray(uint32_t samplesPerRow, uint32_t rowCount, uint32_t unitHeight) {
    auto a = std::make_unique<ImageArray>();
    a->samplesPerRow = samplesPerRow;
    a->rowCount = rowCount;
    // Nothing is allocated yet; the unique_ptr keeps the returned address fixed while arrays_
    // grows, until release.
    a->unitHeight = unitHeight ? unitHeight : 1;
    arrays_.push_back(std::move(a));
    return arrays_.back().get();
}

// A large picture's rows are written once each, in order: faulting them in 4 KB pages costs
// a good part of a decoding, so large arrays ask for large pages (only advice; no change if refused).
static void adviseLargePages(uint8_t* memory, uint64_t bytes) {
    constexpr uintptr_t kLarge = 2u << 20;
    if (bytes < 2 * kLarge) return;
    // Start is rounded up and end down to 2 MB boundaries, so only whole aligned pages inside the
    // block are advised: a 4 MB block at 0x1001000 gets 0x1200000 to 0x1400000.
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + kLarge - 1) & ~(kLarge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(kLarge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

static int createTempFile(const std::string& dir) {
    std::string pattern = (dir.empty() ? std::string("/tmp") : dir) + "/glimtXXXXXX";
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, terminated copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) return -1;
    // Gone from the directory at once: nothing is left behind whatever ends the program.
    unlink(path.data());
    return fd;
}

bool PicturePool::realizeArrays() {
    for (auto& a : arrays_) {
        if (a->realized) continue;
        uint64_t bytes = uint64_t(a->samplesPerRow) * a->rowCount;
        if (bytes <= limits_.memoryBytes && memoryUsed_ + bytes <= limits_.memoryBytes) {
            a->memory = static_cast<uint8_t*>(std::calloc(1, bytes ? size_t(bytes) : 1));
            if (a->memory) {
                adviseLargePages(a->memory, bytes);
                memoryUsed_ += bytes;
                a->realized = true;
                continue;
            }
        }
        // Arrays are placed in request order, so earlier ones get the memory first. An array that
        // does not fit, or whose calloc fails, goes to a file; its one row buffer is not counted
        // in memoryUsed_.
        if (bytes > limits_.backingBytes || backingUsed_ + bytes > limits_.backingBytes) {
            failure_ = PoolFailure::backingStore;
            // Arrays placed before the failure stay realized, and a later call skips them.
            return false;
        }
        a->fd = createTempFile(limits_.tempDirectory);
        if (a->fd < 0) {
            failure_ = PoolFailure::tempFile;
            return false;
        }
        a->rowBuffer.reset(new (std::nothrow) uint8_t[a->samplesPerRow ? a->samplesPerRow : 1]());
        if (!a->rowBuffer) {
            failure_ = PoolFailure::rowArray;
            return false;
        }
        backingUsed_ += bytes;
        a->realized = true;
    }
    return true;
}

// Loops over short transfers at an explicit offset, so the file position is never used. EINTR
// retries, and a zero-byte result fails instead of spinning.
static bool writeAll(int fd, const uint8_t* src, size_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t w = pwrite(fd, src, n, off_t(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        src += w;
        n -= size_t(w);
        offset += uint64_t(w);
    }
    return true;
}

static bool readAll(int fd, uint8_t* dst, size_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t r = pread(fd, dst, n, off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        dst += r;
        n -= size_t(r);
        offset += uint64_t(r);
    }
    return true;
}

uint8_t* PicturePool::accessArrayRow(ImageArray* a, uint32_t row, bool writable) {
    if (!a || !a->realized || row >= a->rowCount) {
        failure_ = PoolFailure::badAccess;
        return nullptr;
    }
    uint64_t stride = a->samplesPerRow;
    if (a->memory) return a->memory + uint64_t(row) * stride;

    // Moving to another row writes the old one back only if it was asked for writably; changes
    // made through a read-only pointer are lost at that point.
    if (a->bufferedRow != int64_t(row)) {
        if (a->bufferedRow >= 0 && a->bufferedDirty) {
            uint64_t off = uint64_t(a->bufferedRow) * stride;
            if (!writeAll(a->fd, a->rowBuffer.get(), size_t(stride), off)) {
                failure_ = PoolFailure::tempFile;
                return nullptr;
            }
            if (off + stride > a->fileSize) a->fileSize = off + stride;
        }
        uint64_t off = uint64_t(row) * stride;
        if (off + stride <= a->fileSize) {
            if (!readAll(a->fd, a->rowBuffer.get(), size_t(stride), off)) {
                failure_ = PoolFailure::tempFile;
                return nullptr;
            }
        } else {
            // Never written: the file holds no such row yet, and an array starts zero-filled.
            std::memset(a->rowBuffer.get(), 0, size_t(stride));
        }
        a->bufferedRow = row;
        a->bufferedDirty = false;
    }
    // The returned buffer holds this row only until another row of the same array is accessed.
    if (writable) a->bufferedDirty = true;
    return a->rowBuffer.get();
}

int PicturePool::openTempFiles() const {
    int n = 0;
    for (auto& a : arrays_)
        if (a->fd >= 0) ++n;
    return n;
}

void PicturePool::release() {
    for (void* p : blocks_) std::free(p);
    blocks_.clear();
    for (auto& a : arrays_) {
        std::free(a->memory);
        if (a->fd >= 0) close(a->fd);
    }
    arrays_.clear();
    // The counters restart at zero for the next picture; failure_ and the limits are kept.
    memoryUsed_ = 0;
    backingUsed_ = 0;
}

}  // namespace sources

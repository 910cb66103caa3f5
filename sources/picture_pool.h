// The picture pool: everything one picture allocates, freed at once by release(). Small blocks
// and row arrays live in memory; whole-image arrays live in memory while the in-memory total stays
// within the memory limit, beyond it in a backing-store temporary file accessed one row at a time.
// The file is unlinked as soon as it is created, so no path can leave it behind (a crash or a
// signal included); closing it at release, or at exit, gives the space back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/limits.h"

namespace sources {

struct ImageArray {
    uint32_t samplesPerRow = 0;
    uint32_t rowCount = 0;
    uint32_t unitHeight = 1;
    bool realized = false;
    // In memory: the whole array. In backing store: one row buffer and the file.
    uint8_t* memory = nullptr;
    int fd = -1;
    uint64_t fileSize = 0;  // bytes written so far; rows past it read as zeros
    std::unique_ptr<uint8_t[]> rowBuffer;
    int64_t bufferedRow = -1;
    bool bufferedDirty = false;
};

// What a pool operation can fail with; the services turn it into "Insufficient memory (case %d)".
enum class PoolFailure : int {
    smallBlock = 1,    // a small block over the memory limit
    rowArray = 2,      // a row array over the memory limit
    backingStore = 3,  // image arrays over the backing-store bound
    tempFile = 4,      // the temporary file could not be created, written or read
    badAccess = 5,     // a row outside its array, or an array not realized
};

class PicturePool {
public:
    explicit PicturePool(const DecodeLimits& limits = DecodeLimits::fromEnvironment());
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    const DecodeLimits& limits() const { return limits_; }
    void setLimits(const DecodeLimits& l) { limits_ = l; }

    // Each returns nullptr and sets failure() when it cannot be met. Memory comes zero-filled.
    void* allocSmall(size_t bytes);
    uint8_t** allocRows(uint32_t samplesPerRow, uint32_t rowCount);
    ImageArray* requestImageArray(uint32_t samplesPerRow, uint32_t rowCount, uint32_t unitHeight);
    bool realizeArrays();
    uint8_t* accessArrayRow(ImageArray* array, uint32_t row, bool writable);
    void release();

    PoolFailure failure() const { return failure_; }
    uint64_t memoryInUse() const { return memoryUsed_; }
    uint64_t backingInUse() const { return backingUsed_; }
    int openTempFiles() const;

private:
    void* allocate(uint64_t bytes, PoolFailure why);

    DecodeLimits limits_;
    std::vector<void*> blocks_;
    std::vector<std::unique_ptr<ImageArray>> arrays_;
    uint64_t memoryUsed_ = 0;
    uint64_t backingUsed_ = 0;
    PoolFailure failure_ = PoolFailure::smallBlock;
};

}  // namespace sources

// The narrow stream the readers see: one byte at a time, a block, and one byte of push-back.
// The program's stream is a DOS file (DosInput); tests and the fuzz harnesses read memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {
struct DosFile;
}

namespace sources {

class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual int getc() = 0;                           // next byte, or -1 at end of file
    virtual int ungetc(int byte) = 0;                 // the byte, or -1 when it cannot be pushed back
    virtual size_t read(uint8_t* dst, size_t n) = 0;  // bytes read; fewer only at end of file
    // Passes over n bytes; false when the input ended first. A file seeks, so a header read need
    // not read the large segments it does not look at.
    virtual bool skip(size_t n) {
        uint8_t scratch[512];
        while (n > 0) {
            const size_t k = read(scratch, n < sizeof scratch ? n : sizeof scratch);
            if (k == 0) return false;
            n -= k;
        }
        return true;
    }
};

// Reads a block of memory that the caller keeps alive.
class MemoryInput final : public ByteInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int getc() override {
        if (pushedBack_) {
            pushedBack_ = false;
            ++pos_;
            return pushed_;
        }
        return pos_ < size_ ? data_[pos_++] : -1;
    }
    int ungetc(int byte) override {
        // Like the C library: one byte back, and only a real byte.
        if (byte < 0 || pos_ == 0 || pushedBack_) return -1;
        --pos_;
        pushed_ = uint8_t(byte);
        pushedBack_ = true;
        return byte;
    }
    size_t read(uint8_t* dst, size_t n) override {
        size_t k = 0;
        if (pushedBack_ && n > 0) {
            dst[k++] = pushed_;
            ++pos_;
            pushedBack_ = false;
        }
        size_t avail = size_ - pos_;
        size_t take = n - k < avail ? n - k : avail;
        if (take) std::memcpy(dst + k, data_ + pos_, take);
        pos_ += take;
        return k + take;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t pushed_ = 0;
    bool pushedBack_ = false;
};

// A DOS-layer stream opened by the caller, who also closes it.
class DosInput final : public ByteInput {
public:
    explicit DosInput(pc::DosFile* f) : f_(f) {}
    int getc() override;
    int ungetc(int byte) override;
    size_t read(uint8_t* dst, size_t n) override;
    bool skip(size_t n) override;

private:
    pc::DosFile* f_;
};

}  // namespace sources

// A small little-endian reader and writer for the programs' binary files. glimt.cfg and its kin
// are read and written field by field through these, never as packed structs, so the layout on
// disk does not depend on the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Where bytes come from: a DOS stream in the programs, a buffer in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int get() = 0;  // next byte, or -1 at the end
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool put(const uint8_t* data, size_t count) = 0;  // false when the bytes were not taken
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    int get() override { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

class MemorySink : public ByteSink {
public:
    bool put(const uint8_t* data, size_t count) override {
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }
    std::vector<uint8_t> bytes;
};

class LeReader {
public:
    explicit LeReader(ByteSource& src) : src_(src) {}

    bool byte(uint8_t& out) {
        int c = src_.get();
        if (c < 0) return false;
        out = uint8_t(c);
        return true;
    }
    bool word(int16_t& out) {
        int lo = src_.get();
        if (lo < 0) return false;
        int hi = src_.get();
        if (hi < 0) return false;
        out = int16_t(uint16_t(lo | (hi << 8)));
        return true;
    }
    // Reads through the next line feed. At most `keep` characters are kept; the rest of the line
    // is consumed so that a long line cannot spill into the next field. False when the data ends
    // before a line feed (what was read is still in `out`).
    bool line(std::string& out, size_t keep) {
        out.clear();
        for (;;) {
            int c = src_.get();
            if (c < 0) return false;
            if (c == '\n') return true;
            if (out.size() < keep) out.push_back(char(c));
        }
    }

private:
    ByteSource& src_;
};

class LeWriter {
public:
    explicit LeWriter(ByteSink& sink) : sink_(sink) {}

    void byte(uint8_t v) { put(&v, 1); }
    void word(int16_t v) {
        uint8_t b[2] = {uint8_t(uint16_t(v)), uint8_t(uint16_t(v) >> 8)};
        put(b, 2);
    }
    void text(std::string_view s) { put(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    // False when any write was refused.
    bool ok() const { return ok_; }

private:
    void put(const uint8_t* p, size_t n) {
        if (ok_ && n > 0) ok_ = sink_.put(p, n);
    }
    ByteSink& sink_;
    bool ok_ = true;
};

}  // namespace settings

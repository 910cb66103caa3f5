// An input whose read reaches the program's exit (a signal or the run limit acting at a poll) when
// it would pass a given byte, as the DOS stream can; skips go through the same reads. The exit is
// asked for once, as a signal acts once: a reader that swallows it reads on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "sources/byte_input.h"

namespace testinput {

class ExitingInput final : public sources::ByteInput {
public:
    ExitingInput(const std::vector<uint8_t>& bytes, size_t exitAt) : bytes_(bytes), exitAt_(exitAt) {}
    int getc() override {
        uint8_t b;
        return read(&b, 1) == 1 ? b : -1;
    }
    int ungetc(int byte) override {
        if (pos_ == 0) return -1;
        --pos_;
        return byte;
    }
    size_t read(uint8_t* dst, size_t n) override {
        if (!exited_ && pos_ + n > exitAt_) {
            exited_ = true;
            pc::exitProgram(2);
        }
        n = std::min(n, bytes_.size() - pos_);
        std::copy_n(bytes_.begin() + long(pos_), n, dst);
        pos_ += n;
        return n;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t exitAt_;
    size_t pos_ = 0;
    bool exited_ = false;
};

}  // namespace testinput

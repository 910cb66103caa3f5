// The kept rows as the screen writer sees them: an image array of the picture pool behind the
// writer's KeptRowStore, so the JPEG conversion and the writer keep and read the same rows.
#pragma once

#include <cstdint>

#include "display/screen_writer.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"

namespace sources {

class PoolRowStore final : public display::KeptRowStore {
public:
    void attach(DecodeSession* s, ImageArray* a) {
        s_ = s;
        a_ = a;
    }
    uint32_t rowCount() const override { return a_ ? a_->rowCount : 0; }
    uint32_t rowBytes() const override { return a_ ? a_->samplesPerRow : 0; }
    uint8_t* accessRow(uint32_t row, bool writable) override {
        if (!a_ || !s_ || row >= a_->rowCount) return nullptr;
        return s_->services->accessArrayRow(*s_, a_, row, writable);
    }

private:
    DecodeSession* s_ = nullptr;
    ImageArray* a_ = nullptr;
};

}  // namespace sources

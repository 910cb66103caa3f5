// Bytes typed into a terminal, decoded into BIOS key words: UTF-8 characters, control keys, and
// the escape sequences of xterm, tmux/screen, rxvt and the Linux console for the function,
// cursor and editing keys. A lone Esc cannot be told from the start of a sequence by its byte, so
// it counts as the Esc key when nothing follows within a short time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

struct TermKey {
    enum Kind { key, interrupt };
    Kind kind = key;
    uint16_t code = 0;
    bool operator==(const TermKey&) const = default;
};

class KeyDecoder {
public:
    static constexpr uint32_t kEscTimeoutMs = 50;

    // Adds bytes read at `nowMs` and returns the keys now complete.
    std::vector<TermKey> feed(const char* data, size_t size, uint32_t nowMs);
    // Keys that became complete by the passing of time (a lone Esc).
    std::vector<TermKey> expire(uint32_t nowMs);
    // True while bytes wait for more (an Esc or an unfinished sequence or character).
    bool pending() const { return !buffer_.empty(); }
    // When expire() could next give something; meaningful while pending().
    uint32_t deadline() const { return lastByteMs_ + kEscTimeoutMs; }

private:
    // Decodes from the front of the buffer; `final` treats what is there as all there is.
    void decode(std::vector<TermKey>& out, bool final);
    static constexpr size_t kMaxSequence = 64;
    std::string buffer_;
    uint32_t lastByteMs_ = 0;
    bool discarding_ = false;
};

}  // namespace frontend

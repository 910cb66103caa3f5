#include "frontends/terminal/key_decoder.h"

#include "frontends/window/text_codec.h"
#include "platform/keyboard.h"

namespace frontend {

namespace {

constexpr uint16_t scanWord(uint8_t scan, uint8_t ch = 0) { return uint16_t(scan << 8 | ch); }

// The number in "ESC [ n ~" sequences (vt220 style, as xterm, tmux and the Linux console send).
uint16_t tildeKey(int n) {
    switch (n) {
        case 1:
        case 7: return pc::key::home;  // 7: rxvt
        case 2: return pc::key::ins;
        case 3: return pc::key::del;
        case 4:
        case 8: return pc::key::end;  // 8: rxvt
        case 5: return pc::key::pgUp;
        case 6: return pc::key::pgDn;
        case 11: return pc::key::f1;
        case 12: return pc::key::f2;
        case 13: return pc::key::f3;
        case 14: return pc::key::f4;
        case 15: return pc::key::f5;
        case 17: return pc::key::f6;
        case 18: return pc::key::f7;
        case 19: return pc::key::f8;
        case 20: return pc::key::f9;
        case 21: return pc::key::f10;
        case 23: return pc::key::f11;
        case 24: return pc::key::f12;
        default: return 0;
    }
}

// The final letter of "ESC [ x", "ESC [ 1 ; m x" and "ESC O x".
uint16_t letterKey(char c) {
    switch (c) {
        case 'A': return pc::key::up;
        case 'B': return pc::key::down;
        case 'C': return pc::key::right;
        case 'D': return pc::key::left;
        case 'H': return pc::key::home;
        case 'F': return pc::key::end;
        case 'P': return pc::key::f1;
        case 'Q': return pc::key::f2;
        case 'R': return pc::key::f3;
        case 'S': return pc::key::f4;
        default: return 0;
    }
}

// The keypad in application mode ("ESC O p" .. "ESC O y" and the operators), for terminals that
// were left in it.
uint16_t keypadKey(char c) {
    static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (c >= 'p' && c <= 'y') return scanWord(kDigitScan[c - 'p'], uint8_t('0' + (c - 'p')));
    switch (c) {
        case 'k': return scanWord(0x4E, '+');
        case 'm': return scanWord(0x4A, '-');
        case 'j': return scanWord(0x37, '*');
        case 'o': return scanWord(0x35, '/');
        case 'n': return scanWord(0x53, '.');
        case 'M': return pc::key::enter;
        default: return 0;
    }
}

uint16_t controlKey(uint8_t b) {
    switch (b) {
        case 0x0D:
        case 0x0A: return pc::key::enter;
        case 0x09: return pc::key::tab;
        case 0x08:
        case 0x7F: return pc::key::backspace;
        case 0x00: return scanWord(0x03);  // Ctrl+@ / Ctrl+Space
        default: return b <= 0x1A ? pc::biosWordForChar(b) : 0;
    }
}

}  // namespace

std::vector<TermKey> KeyDecoder::feed(const char* data, size_t size, uint32_t nowMs) {
    if (size) lastByteMs_ = nowMs;
    size_t i = 0;
    // The rest of an overlong sequence: its parameter bytes and its final byte are dropped.
    while (discarding_ && i < size) {
        uint8_t b = uint8_t(data[i]);
        if (b < 0x20 || b > 0x7E) {
            discarding_ = false;
            break;
        }
        ++i;
        if (b >= 0x40) discarding_ = false;
    }
    buffer_.append(data + i, size - i);
    // No key sequence is this long: what waits is noise, dropped up to its end.
    if (buffer_.size() > kMaxSequence && buffer_[0] == '\x1b') {
        bool inSequence = buffer_.size() > 1 && (buffer_[1] == '[' || buffer_[1] == 'O');
        size_t j = 2;
        while (inSequence && j < buffer_.size() && uint8_t(buffer_[j]) >= 0x20 && uint8_t(buffer_[j]) < 0x40) ++j;
        if (inSequence && j >= buffer_.size()) {
            buffer_.clear();
            discarding_ = true;
        }
    }
    std::vector<TermKey> out;
    decode(out, false);
    return out;
}

std::vector<TermKey> KeyDecoder::expire(uint32_t nowMs) {
    std::vector<TermKey> out;
    if (!buffer_.empty() && nowMs - lastByteMs_ >= kEscTimeoutMs) decode(out, true);
    return out;
}

void KeyDecoder::decode(std::vector<TermKey>& out, bool final) {
    size_t i = 0;
    auto emit = [&out](uint16_t w) {
        if (w) out.push_back({TermKey::key, w});
    };
    while (i < buffer_.size()) {
        const uint8_t b = uint8_t(buffer_[i]);
        const size_t left = buffer_.size() - i;
        if (b == 0x03) {  // Ctrl+C: the terminal's ISIG is off, so it arrives as a byte
            out.push_back({TermKey::interrupt});
            ++i;
            continue;
        }
        if (b == 0x1B) {
            if (left == 1) {
                if (!final) break;
                emit(pc::key::esc);
                ++i;
                continue;
            }
            const char kind = buffer_[i + 1];
            // Nothing followed the introducer within the timeout: it was typed as a key of its own
            // (Alt+Shift+O, or Esc and then "["), not the start of a sequence.
            const bool bareIntroducer = final && left == 2;
            if ((kind == '[' || kind == 'O') && !bareIntroducer) {
                // "ESC [ [ A" .. "ESC [ [ E": the Linux console's F1..F5.
                if (kind == '[' && left >= 3 && buffer_[i + 2] == '[') {
                    if (left < 4) {
                        if (!final) break;
                        i = buffer_.size();
                        continue;
                    }
                    char c = buffer_[i + 3];
                    if (c >= 'A' && c <= 'E') emit(scanWord(uint8_t(0x3B + (c - 'A'))));
                    i += 4;
                    continue;
                }
                // Parameters and intermediates, then one final byte in 40h..7Eh.
                size_t j = i + 2;
                while (j < buffer_.size() && uint8_t(buffer_[j]) >= 0x20 && uint8_t(buffer_[j]) < 0x40) ++j;
                if (j >= buffer_.size()) {
                    if (!final) break;
                    i = buffer_.size();  // an unfinished sequence at the end is dropped
                    continue;
                }
                const char fin = buffer_[j];
                const std::string params = buffer_.substr(i + 2, j - i - 2);
                if (kind == 'O') {
                    uint16_t w = letterKey(fin);
                    emit(w ? w : keypadKey(fin));
                } else if (fin == '~') {
                    emit(tildeKey(std::atoi(params.c_str())));  // modifiers after ";" are ignored
                } else if (params.empty() || params.rfind("1;", 0) == 0) {
                    emit(letterKey(fin));
                }
                i = j + 1;
                continue;
            }
            // Esc followed by another key: Alt held with it (the terminal's meta-sends-escape), or
            // Esc typed just before the key; a letter gives the Alt key, anything else both keys.
            uint8_t c = uint8_t(kind);
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                emit(scanWord(uint8_t(pc::biosWordForChar(uint8_t(c | 0x20)) >> 8)));
                i += 2;
                continue;
            }
            emit(pc::key::esc);
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            emit(controlKey(b));
            ++i;
            continue;
        }
        if (b < 0x80) {
            emit(pc::biosWordForChar(b));
            ++i;
            continue;
        }
        // A UTF-8 character: wait for all of its bytes.
        size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (left < len && !final) break;
        len = std::min(len, left);
        std::vector<uint32_t> cps = decodeUtf8(std::string_view(buffer_).substr(i, len));
        size_t used = cps.size() == 1 ? len : 1;  // malformed: drop one byte and go on
        if (cps.size() == 1) {
            int c = cp437FromUnicode(cps[0]);
            if (c >= 0x80) emit(uint16_t(c));
        }
        i += used;
    }
    buffer_.erase(0, i);
}

}  // namespace frontend

// The PC speaker through SDL audio: each tone is a square wave queued on the audio device, so
// sounding it never blocks the program. The device is opened at the first tone; without audio
// the tones are silent and nothing else changes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace frontend {

// Samples of a square wave (signed 16-bit mono) of `frequencyHz` lasting `durationMs`. Frequencies
// above half the sample rate cannot be played and give silence of the same length.
std::vector<int16_t> squareWave(uint32_t frequencyHz, uint32_t durationMs, int sampleRate, int16_t amplitude);

class Speaker {
public:
    Speaker() = default;
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
    void play(uint32_t frequencyHz, uint32_t durationMs);

private:
    bool open();
    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 0;
    bool failed_ = false;
};

}  // namespace frontend

#include "frontends/window/speaker.h"

#include <unistd.h>

#include <algorithm>

namespace frontend {

namespace {
// Tones queue up behind each other; a program that beeps in a loop must not build up minutes of
// sound, so anything beyond this much waiting audio is dropped.
constexpr uint32_t kMaxQueuedMs = 2000;
// Longer than any tone a program means; a bogus length cannot make a huge buffer.
constexpr uint32_t kMaxToneMs = 10000;
}  // namespace

std::vector<int16_t> squareWave(uint32_t frequencyHz, uint32_t durationMs, int sampleRate, int16_t amplitude) {
    if (sampleRate <= 0) return {};
    durationMs = std::min(durationMs, kMaxToneMs);
    size_t n = size_t(uint64_t(durationMs) * uint64_t(sampleRate) / 1000);
    std::vector<int16_t> out(n, 0);
    if (frequencyHz == 0 || uint64_t(frequencyHz) * 2 > uint64_t(sampleRate)) return out;
    // The sign flips every half period; whole-number arithmetic keeps long tones free of drift.
    for (size_t i = 0; i < n; ++i) {
        uint64_t halfPeriods = uint64_t(i) * frequencyHz * 2 / uint64_t(sampleRate);
        out[i] = (halfPeriods & 1) ? int16_t(-amplitude) : amplitude;
    }
    return out;
}

Speaker::~Speaker() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool Speaker::open() {
    if (device_) return true;
    if (failed_) return false;
    // Without a sound server or a sound card, SDL's ALSA driver fills standard error with the
    // library's complaints; such a machine simply has a silent speaker.
    if (!SDL_GetHint(SDL_HINT_AUDIODRIVER) && access("/dev/snd", F_OK) != 0)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed_ = true;
        return false;
    }
    sampleRate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Speaker::play(uint32_t frequencyHz, uint32_t durationMs) {
    if (durationMs == 0 || !open()) return;
    uint32_t queuedMs = uint32_t(uint64_t(SDL_GetQueuedAudioSize(device_)) * 1000 / (uint64_t(sampleRate_) * 2));
    if (queuedMs > kMaxQueuedMs) return;
    std::vector<int16_t> wave = squareWave(frequencyHz, durationMs, sampleRate_, 6000);
    SDL_QueueAudio(device_, wave.data(), uint32_t(wave.size() * sizeof(int16_t)));
}

}  // namespace frontend

// Picture sizes read during a directory scan: silent for broken files (no tone, no message, no
// wait), and large segments before the frame header passed over
// by seeking rather than reading.
#include "sources/byte_input.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

// A baseline JPEG of a gradient (libjpeg's default quality) with `appBytes` of APP1 data before
// the frame header.
std::vector<uint8_t> jpegWithApp1(int w, int h, size_t appBytes) { return writeJpeg(gradient(w, h), 75, appBytes); }

// Counts what the decoder reads and what it passes over.
class CountingInput final : public sources::ByteInput {
public:
    explicit CountingInput(const std::vector<uint8_t>& b) : in_(b.data(), b.size()) {}
    int getc() override {
        int c = in_.getc();
        if (c >= 0) ++readBytes;
        return c;
    }
    int ungetc(int byte) override {
        int r = in_.ungetc(byte);
        if (r >= 0) --readBytes;
        return r;
    }
    size_t read(uint8_t* dst, size_t n) override {
        size_t k = in_.read(dst, n);
        readBytes += k;
        return k;
    }
    bool skip(size_t n) override {
        skippedBytes += n;
        return in_.skip(n);
    }
    size_t readBytes = 0, skippedBytes = 0;

private:
    sources::MemoryInput in_;
};

TEST(HeaderRead, LargeSegmentsBeforeTheFrameAreSkippedNotRead) {
    const std::vector<uint8_t> file = jpegWithApp1(120, 80, 200000);
    sources::PicturePool pool;
    sources::DecodeServices services;
    sources::initDecodeServices(services, pool);
    sources::DecodeOps ops;
    sources::DecodeSession s;
    s.ops = &ops;
    s.services = &services;
    sources::setDecodingDefaults(s);
    CountingInput input(file);
    s.input = &input;
    sources::setJpegInputBufferSize(sources::kJpegListBufferBytes);
    sources::sourceKindOf(s);
    ops.openImage(s);
    sources::setJpegInputBufferSize(sources::kJpegViewBufferBytes);
    services.releaseAll(s);
    EXPECT_EQ(s.width, 120u);
    EXPECT_EQ(s.height, 80u);
    EXPECT_GE(input.skippedBytes, 190000u);
    EXPECT_LT(input.readBytes, 4096u);
}

// A front-end that records tones and answers every wait with Esc, counting the waits.
class Recorder : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (!programWaits) return;
        ++waits;
        m.bda().pushKey(kEsc);
    }
    void tone(pc::Machine&, uint32_t hz, uint32_t) override { tones.push_back(hz); }
    void finish(pc::Machine&, int) override {}
    std::vector<uint32_t> tones;
    int waits = 0;
};

class Scan : public OnMachine {
protected:
    void boot() {
        writeConfig({k640x480x8, k640x480x24}, [](settings::ViewerSettings& v) {
            v.set(settings::beep, true);
            v.set(settings::showErrors, true);
            v.set(settings::fileInfo, true);
            v.set(settings::showDrives, false);
            v.set(settings::dirTree, false);
            v.masks = {"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""};
            v.sortKey = filelist::byName;
            v.set(settings::ascending, true);
        });
        startMachine({}, frontend_);
    }
    const filelist::FileEntry* entry(const char* name) {
        for (int i = 0; i < filelist::state.entryCount; ++i)
            if (std::string(filelist::state.list[i].name) == name) return &filelist::state.list[i];
        return nullptr;
    }

    Recorder frontend_;
};

TEST_F(Scan, BrokenFilesMakeNoSoundAndWaitForNoKey) {
    // Each fails in a different place: the signature, the screen descriptor, the frame header,
    // the file header, the maxval.
    put("CUT.GIF", {'G', 'I', 'F', '8', '9', 'a', 10});
    put("BAD.GIF", {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0, 0, 0, 0x2C});
    put("BAD.JPG", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00});
    put("EMPTY.JPG", {});
    put("BAD.BMP", {'B', 'M', 1, 2, 3});
    put("BAD.TGA", {0, 0, 99});
    put("BAD.PPM", {'P', '6', '\n', '9', ' ', '9', '\n', '0', '\n'});
    put("GOOD.GIF", tools::writeGifFromRgb(gradient(33, 21)));
    put("CAMERA.JPG", jpegWithApp1(64, 48, 120000));
    boot();
    settings::state.slideMode = 1;  // as after +initshow: the scan must leave it so
    const auto before = settings::state.vs;

    filelist::scanDirectory();

    EXPECT_TRUE(frontend_.tones.empty()) << frontend_.tones.size() << " tones, the first " << frontend_.tones[0];
    EXPECT_EQ(frontend_.waits, 0);
    ASSERT_EQ(filelist::state.entryCount, 9);
    for (const char* n : {"CUT.GIF", "BAD.GIF", "BAD.JPG", "EMPTY.JPG", "BAD.BMP", "BAD.TGA", "BAD.PPM"}) {
        ASSERT_NE(entry(n), nullptr) << n;
        EXPECT_EQ(entry(n)->pictureWidth, 1) << n;
        EXPECT_EQ(entry(n)->pictureHeight, 1) << n;
    }
    EXPECT_EQ(entry("GOOD.GIF")->pictureWidth, 33);
    EXPECT_EQ(entry("GOOD.GIF")->pictureHeight, 21);
    EXPECT_EQ(entry("CAMERA.JPG")->pictureWidth, 64);
    EXPECT_EQ(entry("CAMERA.JPG")->pictureHeight, 48);
    EXPECT_EQ(entry("EMPTY.JPG")->fileSize, 1);
    // Everything the scan silenced is back.
    const auto& after = settings::state.vs;
    EXPECT_EQ(after.listFlags, before.listFlags);
    EXPECT_EQ(after.viewFlags, before.viewFlags);
    EXPECT_EQ(after.readBufferKB, before.readBufferKB);
    EXPECT_EQ(settings::state.slideMode, 1);
    settings::state.slideMode = 0;
    filelist::scanDirectory();
    EXPECT_EQ(settings::state.slideMode, 0);
}

// Through the built program: a mask after +initshow scans the directory of broken files.
TEST_F(Viewing, ScanOfBrokenFilesIsSilentEndToEnd) {
    writeConfig({k640x480x8}, [](settings::ViewerSettings& v) {
        v.set(settings::beep, true);
        v.set(settings::showErrors, true);
        v.set(settings::fileInfo, true);
    });
    for (int i = 0; i < 20; ++i) put("B" + std::to_string(i) + ".GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0});
    Outcome r = run("", {"+initshow", "*.gif", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;  // 3 would mean the program waited for a key
    EXPECT_EQ(tones(), "");
}

}  // namespace
}  // namespace viewing_test

// glimt.cfg at the byte level: the writer's exact layout, the two readers, and damaged data.
#include <gtest/gtest.h>

#include <vector>

#include "settings/config_file.h"

using display::VideoMode;
using namespace settings;

namespace {

// A small catalogue: three built-in rows, two free rows, the closing row.
std::vector<VideoMode> smallCatalogue() {
    return {
        {19, 320, 200, display::depth8, 0x0013, 0, 320},
        {8, 640, 480, display::depth8, 0x005F, 0, 640},
        {8, 640, 480, display::depth15, 0x0062, 0, 1280},
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0, 0, 0},
    };
}

std::vector<uint8_t> save(const std::vector<VideoMode>& catalogue) {
    MemorySink sink;
    LeWriter out(sink);
    writeConfiguration(out, catalogue);
    EXPECT_TRUE(out.ok());
    return sink.bytes;
}

void loadViewer(const std::vector<uint8_t>& bytes) {
    MemorySource src(bytes);
    LeReader in(src);
    ASSERT_TRUE(readVersion(in));
    readViewerBody(in);
}

void loadSetup(const std::vector<uint8_t>& bytes, std::vector<VideoMode>& catalogue) {
    MemorySource src(bytes);
    LeReader in(src);
    ASSERT_TRUE(readVersion(in));
    readSetupBody(in, catalogue);
}

void word(std::vector<uint8_t>& v, int w) {
    v.push_back(uint8_t(w & 0xFF));
    v.push_back(uint8_t((w >> 8) & 0xFF));
}
void text(std::vector<uint8_t>& v, const char* s) {
    for (; *s; ++s) v.push_back(uint8_t(*s));
}

class ConfigFormat : public ::testing::Test {
protected:
    void SetUp() override { resetState(); }
};

TEST_F(ConfigFormat, ExampleFileIsByteForByte) {
    auto catalogue = smallCatalogue();
    setSetupDefaults(false);
    state.vs.textMode = 3;
    state.vs.textColumns = 80;
    state.vs.textRows = 25;
    state.vs.maxFiles = 500;
    state.vs.startPath = "d:\\gifs";
    state.selectedRows = {0,  1,  2,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    std::vector<uint8_t> want;
    word(want, 30);  // version
    want.push_back('k');
    for (int w : {-1, 0, 0x027A, 3, 80, 25, 3, 500, 0x00BE, 1, 8, 2, 0x0006, 14}) word(want, w);
    word(want, 0);  // spare
    text(want, "*.gif\n*.jpg\n*.p?m\n*.tga\n*.bmp\n\n");
    text(want, "d:\\gifs\n");
    for (int row = 0; row < 3; ++row) {
        const VideoMode& m = catalogue[row];
        word(want, row);
        for (int w : {m.card, m.width, m.height, m.depth, m.modeAX, m.modeBX, m.bytesPerLine}) word(want, w);
    }
    word(want, -1);  // end marker

    std::vector<uint8_t> got = save(catalogue);
    EXPECT_EQ(got.size(), 122u);
    EXPECT_EQ(got, want);

    // The viewer reads it back: words, masks, path, the three modes in slots 0 to 2.
    resetState();
    state.vs.clearMasks();
    loadViewer(got);
    EXPECT_EQ(state.vs.viewFlags, 0x027A);
    EXPECT_EQ(state.vs.maxFiles, 500);
    EXPECT_EQ(state.vs.descriptionWidth, 14);
    EXPECT_EQ(state.vs.masks[4], "*.bmp");
    EXPECT_EQ(state.vs.masks[5], "");
    EXPECT_EQ(state.vs.startPath, "d:\\gifs");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state.vs.modeList[i], catalogue[i]) << i;
    EXPECT_EQ(state.vs.modeList[3].card, -1);
    EXPECT_EQ(state.workingSlots[2], 2);
    EXPECT_EQ(state.workingSlots[3], -1);
    EXPECT_EQ(state.hasHiColourModes, 1);
}

// Eight masks and no masks at all both survive a save and a load, in both readers: the closing
// empty line is consumed and the start path comes from the line after it.
TEST_F(ConfigFormat, MaskListsRoundTripInBothReaders) {
    const std::array<std::string, 8> eight{"*.gif", "*.jpg",  "*.p?m",        "*.tga",
                                           "*.bmp", "a?.jpg", "123456789.ab", "*.x"};
    const std::array<std::string, 8> none{};
    for (const auto& masks : {eight, none}) {
        for (bool setup : {false, true}) {
            SCOPED_TRACE(std::string(setup ? "setup" : "viewer") + (masks[0].empty() ? ", no masks" : ", eight"));
            auto catalogue = smallCatalogue();
            resetState();
            setSetupDefaults(false);
            state.vs.masks = masks;
            state.vs.startPath = "c:\\pics";
            state.selectedRows[0] = 1;
            auto bytes = save(catalogue);

            resetState();
            state.vs.masks.fill("stale");
            if (setup)
                loadSetup(bytes, catalogue);
            else
                loadViewer(bytes);
            EXPECT_EQ(state.vs.masks, masks);
            EXPECT_EQ(state.vs.startPath, "c:\\pics");
            if (setup)
                EXPECT_EQ(state.selectedRows[0], 1);
            else
                EXPECT_EQ(state.vs.modeList[0], catalogue[1]);
        }
    }
}

TEST_F(ConfigFormat, VersionCheck) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {{0x1E, 0x00, 'k'}, true},
        {{0x1E, 0x00, 'K'}, false},  // right version, wrong letter
        {{0x1D, 0x00, 'k'}, false},
        {{0x00, 0x1E, 'k'}, false},  // big-endian version
        {{0x1E, 0x00}, false},       // ends before the letter
        {{}, false},
    };
    for (const Case& c : cases) {
        MemorySource src(c.bytes);
        LeReader in(src);
        EXPECT_EQ(readVersion(in), c.ok) << testing::PrintToString(c.bytes);
    }
}

// Builds a viewer file with `records` 640x480 modes whose heights count up from 1.
std::vector<uint8_t> fileWithRecords(int records, int depth) {
    std::vector<uint8_t> v;
    word(v, 30);
    v.push_back('k');
    for (int w : {-1, 0, 0x7E, 3, 80, 25, 3, 500, 0xBE, 1, 8, 2, 6, 14, 0}) word(v, w);
    text(v, "*.gif\n\n\n");
    for (int k = 1; k <= records; ++k) {
        word(v, 7);
        for (int w : {15, 640, k, depth, 0x4F02, 0x101, 640}) word(v, w);
    }
    word(v, -1);
    return v;
}

TEST_F(ConfigFormat, TwentySixthRecordReplacesTheLastSlot) {
    loadViewer(fileWithRecords(26, display::depth8));
    EXPECT_EQ(state.vs.modeList[23].height, 24);
    EXPECT_EQ(state.vs.modeList[24].height, 26);
    EXPECT_EQ(state.workingSlots[24], 24);
}

TEST_F(ConfigFormat, HiColourModesAreNoticed) {
    struct Case {
        int depth;
        int16_t hasHi;
    } cases[] = {{display::depth4, 0},
                 {display::depth8, 0},
                 {display::depth15, 1},
                 {display::depth16, 1},
                 {display::depth24, 1}};
    for (const Case& c : cases) {
        resetState();
        loadViewer(fileWithRecords(1, c.depth));
        EXPECT_EQ(state.hasHiColourModes, c.hasHi) << "depth " << c.depth;
    }
}

TEST_F(ConfigFormat, SetupReaderRestoresCustomModesAndTakesBuiltInRowsFromTheCatalogue) {
    auto catalogue = smallCatalogue();
    const VideoMode custom{8, 720, 540, display::depth8, 0x0070, 0, 720};
    catalogue[3] = custom;
    resetState();
    setSetupDefaults(false);
    state.selectedRows[0] = 2;
    state.selectedRows[1] = 3;
    auto bytes = save(catalogue);
    // Tamper with the built-in record (row 2): its width word becomes 999.
    const size_t firstRecord = bytes.size() - 2 - 2 * 16;
    bytes[firstRecord + 4] = 0xE7;
    bytes[firstRecord + 5] = 0x03;

    auto fresh = smallCatalogue();
    resetState();
    loadSetup(bytes, fresh);
    EXPECT_EQ(fresh[3], custom);
    EXPECT_EQ(fresh[2], smallCatalogue()[2]);
    EXPECT_EQ(state.selectedRows[0], 2);
    EXPECT_EQ(state.selectedRows[1], 3);
    EXPECT_EQ(state.selectedRows[2], -1);
}

// Every prefix of a good file loads without reading past its end, and what was cut off keeps
// the values held before; the file's own values arrive exactly when their bytes are complete.
TEST_F(ConfigFormat, CutOffFilesLoadWhatIsThere) {
    auto full = fileWithRecords(2, display::depth16);
    for (size_t n = 3; n <= full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        resetState();
        state.vs.maxFiles = 777;  // "before loading" marker; a complete word 8 replaces it
        state.vs.masks.fill("old");
        loadViewer(cut);
        const bool hasMaxFiles = n >= 3 + 8 * 2;
        EXPECT_EQ(state.vs.maxFiles, hasMaxFiles ? 500 : 777) << n;
        // The header ends at 33, the first mask line at 39; a cut-off line is not a mask.
        EXPECT_EQ(state.vs.masks[0], n < 33 ? "old" : n < 39 ? "" : "*.gif") << n;
        int filled = 0;
        while (filled < 25 && state.workingSlots[filled] >= 0) ++filled;
        // Records start at 41 (after the empty line and the empty start path), 16 bytes each.
        EXPECT_EQ(filled, n < 57 ? 0 : n < 73 ? 1 : 2) << n;
    }
}

TEST_F(ConfigFormat, OutOfRangeValuesAndUnsoundRecordsAreDropped) {
    std::vector<uint8_t> v;
    word(v, 30);
    v.push_back('k');
    // lockedHeight 0, sortKey 9, textColumns 0, maxFiles -5, lockedShrink 0, readBufferKB 64,
    // descriptionWidth 200: all out of range.
    for (int w : {0, 9, 0x7E, 3, 0, 25, 3, -5, 0xBE, 0, 64, 2, 6, 200, 0}) word(v, w);
    text(v, "*.gif\n\n\n");
    word(v, 0);
    for (int w : {15, 640, 480, 9, 0x4F02, 0x101, 640}) word(v, w);  // depth 9
    word(v, 0);
    for (int w : {42, 640, 480, 1, 0x4F02, 0x101, 640}) word(v, w);  // no such card
    word(v, 0);
    for (int w : {15, 640, 480, 1, 0x4F02, 0x101, 640}) word(v, w);  // sound
    word(v, -1);

    loadViewer(v);
    const ViewerSettings defaults;
    EXPECT_EQ(state.vs.lockedHeight, -1);
    EXPECT_EQ(state.vs.sortKey, defaults.sortKey);
    EXPECT_EQ(state.vs.textColumns, defaults.textColumns);
    EXPECT_EQ(state.vs.maxFiles, defaults.maxFiles);
    EXPECT_EQ(state.vs.lockedShrink, defaults.lockedShrink);
    EXPECT_EQ(state.vs.readBufferKB, defaults.readBufferKB);
    EXPECT_EQ(state.vs.descriptionWidth, defaults.descriptionWidth);
    EXPECT_EQ(state.vs.modeList[0].card, 15);
    EXPECT_EQ(state.vs.modeList[1].card, -1);
}

TEST_F(ConfigFormat, SetupReaderIgnoresRowsOutsideTheCatalogue) {
    std::vector<uint8_t> v;
    word(v, 30);
    v.push_back('k');
    for (int w : {-1, 0, 0x27A, 3, 80, 25, 3, 500, 0xBE, 4, 8, 2, 6, 14, 0}) word(v, w);
    text(v, "\n\n");
    for (int row : {5, 300, -7, 1}) {  // 5 is the closing row
        word(v, row);
        for (int w : {8, 640, 480, 1, 0x5F, 0, 640}) word(v, w);
    }
    word(v, -1);
    auto catalogue = smallCatalogue();
    loadSetup(v, catalogue);
    EXPECT_EQ(state.selectedRows[0], 1);
    EXPECT_EQ(state.selectedRows[1], -1);
    EXPECT_EQ(state.currentShrink, 4);
    EXPECT_EQ(catalogue, smallCatalogue());
}

}  // namespace

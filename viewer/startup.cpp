// The viewer's life from start to exit: start-up, the setup offer, the text screen and closeDown.
#include <cstring>
#include <new>
#include <vector>

#include "display/card_driver.h"
#include "display/display_state.h"
#include "display/screen_writer.h"
#include "filelist/file_list.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/config_file.h"
#include "settings/dos_print.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "sources/decode_session.h"
#include "viewer/file_screen.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace viewer {

State state;

namespace {

// The screen writer's line buffer is the one Lbuffer: sized for the widest line of the mode list
// in use (at least 2400 bytes), again whenever a configuration has been loaded.
bool sizeLbuffer() {
    try {
        display::sizeLineBuffer(settings::state.vs.modeList);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

[[noreturn]] void failLbuffer() {
    closeDown();
    settings::dosPrintf("Could not alloc Lbuffer memory\n");
    pc::exitProgram(kExitFailure);
}

[[noreturn]] void closeDownAndExit(int code) {
    closeDown();
    pc::exitProgram(code);
}

void printBanner() {
    settings::dosPrintf("Glimt version %4s, %s\n", kVersion, kVersionDate);
    settings::dosPrintf("JPEG code version: ");
    settings::dosPrintf("%s\r\n%s\r\n", kJpegVersion, kJpegNotice);
}

}  // namespace

void resetState() {
    state = State{};
    fileScreen = {};
    resetPictureViewing();
}

void resetProgram() {
    settings::resetState();
    display::resetState();
    sources::resetState();
    filelist::resetState();
    // The list reads picture sizes through picture viewing, which lies above it.
    filelist::state.hooks.readPictureSize = readPictureSize;
    resetState();
}

void openPicture(const char* name) {
    if (state.seams.viewFile)
        state.seams.viewFile(name);
    else
        viewFile(name);
}

void setupTextScreen() {
    auto& vs = settings::state.vs;
    display::screenState.currentModeIndex = -1;
    pc::Regs r;
    r.ax = uint16_t(uint8_t(vs.textMode));  // AH = 00h: set mode
    pc::int10(r);
    if (vs.has(settings::fiftyLines)) {
        pc::Regs font;
        font.ax = 0x1112;  // the ROM 8x8 font: 43 or 50 lines
        font.bx = 0;
        pc::int10(font);
    }
    // The BIOS keeps the rows minus one; the viewer takes that value as its row count, so the
    // bottom screen row stays outside the console window and the list (21 rows on 25).
    vs.textRows = int16_t(pc::peekb(0x40, 0x84));
    pc::syncConsoleWithBios();
    pc::textWindow(1, 1, pc::peekw(0x40, 0x4A), vs.textRows);

    ListLayout& l = state.layout;
    l.rowsPerColumn = int16_t(vs.textRows - 3);
    l.usableWidth = int16_t(vs.textColumns - 2);
    int width = (vs.has(settings::fileInfo) ? 12 : 0) + (vs.has(settings::descriptions) ? vs.descriptionWidth : 13) +
                (vs.has(settings::showFileSize) ? 7 : 0);
    if (width > l.usableWidth) width = l.usableWidth - 1;
    if (width < 1) width = 1;  // a screen too narrow for one entry still lists one per row
    l.entryWidth = int16_t(width);
    l.entriesPerScreen = int16_t((l.usableWidth / l.entryWidth) * l.rowsPerColumn);
}

int drawTitleLine() {
    auto& vs = settings::state.vs;
    pc::textWindow(1, 1, vs.textColumns, vs.textRows);
    pc::setCursorShape(pc::CursorShape::hidden);
    computeListLayout();
    pc::clrscr();
    pc::gotoxy(1, 1);
    pc::textcolor(pc::white);
    pc::DateTime t = pc::now();
    pc::cprintf("Select a file      (%2d-%2d-%4d)           (F1 = help)             GLIMT %4s", t.day, t.month, t.year,
                kVersion);
    return 1;
}

void closeDown() {
    auto& vs = settings::state.vs;
    std::vector<uint8_t>().swap(display::screenWriter.Lbuffer);
    if (!vs.has(settings::noText)) {
        setupTextScreen();
        pc::setCursorShape(pc::CursorShape::normal);
        display::restoreTextMode();
        pc::syncConsoleWithBios();
        if (!vs.has(settings::noList)) printBanner();
    }
    filelist::freeList();
}

void signal_catcher(int signal) {
    closeDown();
    settings::dosPrintf("Severe exit from signal_catcher\n");
    abandonPicture();
    pc::exitProgram(signal);
}

int programMain(int argc, char** argv) {
    // No graphics mode yet, the decoder's start-up values, no name or title override.
    resetProgram();
    // The screen writer's line buffer.
    if (!sizeLbuffer()) failLbuffer();
    // 4-5.
    display::saveTextMode();
    settings::state.vs.clearMasks();
    // 6: the drives DOS accepts.
    filelist::scanDrives();
    // 7: where we are.
    {
        int drive = pc::currentDrive();
        char dir[80] = {};
        std::string path = std::string(1, char('A' + drive)) + ":\\";
        if (pc::getCurrentDirectory(0, dir, sizeof dir) == 0) path += dir;
        if (path.size() > 3) path += "\\";
        settings::state.currentPath = path;
        settings::state.startDirectory = path;
    }
    // 8: where the program lives.
    {
        std::string invocation = argc > 0 && argv[0] ? argv[0] : "";
        size_t cut = invocation.find_last_of('\\');
        settings::state.programDirectory = cut == std::string::npos ? "" : invocation.substr(0, cut + 1);
    }
    // 9.
    state.configFound = settings::loadConfiguration(nullptr);
    if (!sizeLbuffer()) failLbuffer();

    // 10: the command line.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '@')
            processResponseFile(argv[i] + 1);
        else
            i = parseArgument(argc, argv, i);
    }

    // 11: slide marks set on the command line do not reach the file screen.
    if (filelist::state.list)
        for (int i = 0; i < filelist::state.capacity; ++i) filelist::state.list[i].slideNumber = 0;

    // 12: the setup offer.
    if (state.configFound == 0) {
        settings::dosPrintf("Glimt configuration file has not been found\n");
        settings::dosPrintf("If you have a Paradise video card please hit ESC now.\n and then run cardprep\n");
        settings::dosPrintf("To run the video setup program, hit any other key.\n");
        if (settings::readKey() == settings::kKeyEsc) closeDownAndExit(kExitFailure);
        pc::runCommand((settings::state.programDirectory + "cardprep -quiet").c_str());
        state.configFound = settings::loadConfiguration(nullptr);
    }
    // 13.
    if (state.configFound == 0) {
        closeDown();
        settings::dosPrintf("\nYou must run cardprep before you can use glimt\n");
        pc::exitProgram(kExitFailure);
    }
    // 14: a configuration loaded by an option or after the setup program may hold wider modes.
    if (!sizeLbuffer()) failLbuffer();
    settings::state.slideMode = 0;
    fileSelectionScreen();
    closeDown();
    return kExitNormal;
}

}  // namespace viewer

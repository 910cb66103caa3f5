// The setup program's life: start-up (the command line, the BIOS's text screen, the configuration
// or detection), the key loop over the three-panel screen, and leaving with the save question.
// In quiet mode the key loop is skipped and a changed configuration is saved without asking.
#include <string>

#include "display/card_driver.h"
#include "display/display_state.h"
#include "display/mode_catalogue.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/config_file.h"
#include "settings/dos_print.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "setup/setup.h"

namespace setup {

Session session;

namespace {

// The configuration named on the command line ("" for none).
std::string configName;

std::string currentDirectoryPath() {
    int drive = pc::currentDrive();
    char dir[80] = {};
    std::string path = std::string(1, char('A' + drive)) + ":\\";
    if (pc::getCurrentDirectory(0, dir, sizeof dir) == 0) path += dir;
    if (path.size() > 3) path += "\\";
    return path;
}

bool yes(uint16_t key) { return key == 'Y' || key == 'y'; }

void copySelectedFromLoader() {
    detection.selectedModes.fill(-1);
    for (int i = 0; i < kSelectedSlots; ++i)
        detection.selectedModes[size_t(i)] = settings::state.selectedRows[size_t(i)];
}

void copySelectedToSaver() {
    for (int i = 0; i < kSelectedSlots; ++i)
        settings::state.selectedRows[size_t(i)] = detection.selectedModes[size_t(i)];
}

}  // namespace

void resetProgram() {
    settings::resetState();
    display::resetState();
    session = Session{};
    detection = Detection{};
    configName.clear();
}

void startUp(int argc, char** argv) {
    // 1: the command line, and the text mode to come back to.
    if (argc > 1 && argv[1]) {
        if (argv[1][0] == '-')
            detection.quiet = true;
        else
            configName = argv[1];
    }
    settings::state.quiet = detection.quiet;
    const bool fiftyLines = display::saveTextMode() == 1;

    // 2: where we are, where the program lives, and the BIOS's text screen.
    settings::state.startDirectory = currentDirectoryPath();
    settings::state.currentPath = settings::state.startDirectory;
    {
        std::string invocation = argc > 0 && argv[0] ? argv[0] : "";
        size_t cut = invocation.find_last_of('\\');
        settings::state.programDirectory = cut == std::string::npos ? "" : invocation.substr(0, cut + 1);
    }
    settings::ViewerSettings& vs = settings::state.vs;
    vs.maxFiles = 500;
    vs.textColumns = int16_t(pc::peekw(0x40, 0x4A));
    vs.textRows = int16_t(pc::peekb(0x40, 0x84) + 1);
    vs.textMode = int16_t(pc::peekb(0x40, 0x49));
    session.extraRows = int16_t(vs.textRows >= 28 ? vs.textRows - 25 : 0);
    detection.selectedModes.fill(-1);

    // 3: the configuration, or detection and the automatic choice.
    int16_t loaded = settings::loadSetupConfiguration(configName.c_str(), display::modeCatalogue, fiftyLines);
    if (loaded == settings::kConfigNone) {
        if (!detection.quiet) {
            settings::dosPrintf("If you have a 1M Paradise (or compatable) card then you will want to\n");
            settings::dosPrintf(" avoid the autodetection test\n");
            settings::dosPrintf("\nDo you wish to avoid the test (Y / N)\n");
            detection.avoidDetection = yes(settings::readKey());
        }
        autoSelectModes();
        session.changed = true;
        session.currentCard = detection.detectedCard;
    } else {
        copySelectedFromLoader();
        // The card of the first selected mode; with no mode at all, plain VGA.
        int16_t first = detection.selectedModes[0];
        session.currentCard = first >= 0 ? settings::state.highlightedCard : int16_t(display::plainVga);
    }

    // 4-5.
    session.modeCursor = 0;
    session.selectedCursor = 0;
    display::restoreTextMode();
    pc::syncConsoleWithBios();
    session.focusPanel = kPanelCards;
    session.boxShown = true;  // the first screen starts from a cleared one
}

void keyLoop() {
    for (;;) {
        drawScreen();
        if (!handleKey(settings::readKey())) return;
    }
}

void leave() {
    settings::ViewerSettings& vs = settings::state.vs;
    pc::Regs r;
    r.ax = uint16_t(uint8_t(vs.textMode));  // AH = 00h: set mode
    display::videoBios(r);
    pc::syncConsoleWithBios();
    pc::textattr(0x07);
    pc::clrscr();
    pc::setCursorShape(pc::CursorShape::normal);

    if (session.changed) {
        bool save = detection.quiet;
        if (!save) {
            settings::dosPrintf("The video information has changed.\n\r");
            settings::dosPrintf("Do you want to save it (Y or N)?\n\r");
            save = yes(settings::readKey());
        }
        if (save) {
            copySelectedToSaver();
            settings::saveConfiguration(display::modeCatalogue);
        }
    }

    // Back to the start-up text mode. When the screen is already in it, setting it again would
    // only wipe the answer and any message just printed.
    const bool sameMode = uint8_t(vs.textMode) == display::cardDriver.savedTextMode &&
                          pc::peekb(0x40, 0x49) == display::cardDriver.savedTextMode &&
                          display::cardDriver.savedFiftyLine == 0;
    if (!sameMode) {
        display::restoreTextMode();
        pc::syncConsoleWithBios();
    }
}

int programMain(int argc, char** argv) {
    resetProgram();
    startUp(argc, argv);
    if (!detection.quiet) keyLoop();
    leave();
    return 0;
}

}  // namespace setup

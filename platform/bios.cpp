// The standard VGA BIOS functions. Every hardware change goes out through the port bus or the
// A000h window, in the order a BIOS would write it; the text buffer and the BIOS data area are
// memory and are written as such.
#include "platform/bios.h"

#include <algorithm>
#include <cstring>

#include "platform/bda.h"
#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "platform/vga_state.h"

namespace pc {

namespace {

// BIOS data area fields beyond those BiosDataArea names.
constexpr uint16_t kPageSize = 0x4C, kPageOffset = 0x4E, kCursorPositions = 0x50, kCursorShape = 0x60,
                   kActivePage = 0x62, kCrtcPort = 0x63, kCharHeight = 0x85, kVideoControl = 0x87;

}  // namespace

VideoBios::VideoBios(Machine& m) : m_(m) {}

void VideoBios::int10(Regs& r) {
    // The chip-set model sees every call first; only calls it reports as unhandled reach the
    // standard VGA functions.
    if (m_.chipset().int10(r)) return;
    standardInt10(r);
}

bool VideoBios::standardMode(uint8_t number, ModeGeometry& g) {
    switch (number) {
        // Fields follow ModeGeometry's order: width, height, depth, bytes per line, planar, then
        // for text the columns, rows, cell width and cell height; 160 bytes per line is 80
        // character and attribute pairs.
        case 0x03: g = {720, 400, 0, 160, false, 80, 25, 9, 16}; return true;
        case 0x0D: g = {320, 200, 4, 40, true}; return true;
        case 0x10: g = {640, 350, 4, 80, true}; return true;
        case 0x12: g = {640, 480, 4, 80, true}; return true;
        case 0x13: g = {320, 200, 8, 320, false}; return true;
        default: return false;
    }
}

const std::vector<uint8_t>& VideoBios::rom() {
    if (rom_.empty()) {
        std::vector<uint8_t> image(kRomBytes, 0);
        m_.chipset().fillRom(image);
        // The model may change the vector's length, so it is put back to 32 KB before the fonts go
        // in; because they are copied last, the fonts overwrite anything the model left at their
        // offsets.
        image.resize(kRomBytes);
        const RomFonts& fonts = romFonts();
        std::memcpy(&image[kFont8x14Offset], fonts.font8x14, sizeof fonts.font8x14);
        std::memcpy(&image[kFont8x8Offset], fonts.font8x8, sizeof fonts.font8x8);
        std::memcpy(&image[kFont8x16Offset], fonts.font8x16, sizeof fonts.font8x16);
        rom_ = std::move(image);
    }
    return rom_;
}

bool VideoBios::textMode() { return m_.vga().geometry().depthBits == 0; }

void VideoBios::setModeGeometry(uint16_t number, const ModeGeometry& g, bool clear) {
    VgaCore& vga = m_.vga();
    PortBus& bus = m_.ports();
    BiosDataArea& bda = m_.bda();
    vga.setMode(g, clear);

    uint8_t dac[256][3] = {};
    // Modes of 8 bits and more get the 256-entry VGA palette; the others load only the first 64
    // DAC entries with EGA colours, in the 200-line form for 16-colour 200-line modes such as 0Dh.
    int entries = 64;
    if (g.depthBits >= 8) {
        defaultVgaDac(dac);
        entries = 256;
    } else {
        defaultEgaDac(dac, g.depthBits == 4 && g.height == 200);
    }
    // Pixel mask FFh lets every DAC index through; after index 0 is written to 3C8h, each triple
    // of 3C9h writes fills the next entry.
    bus.out(0x3C6, 0xFF);
    bus.out(0x3C8, 0x00);
    for (int i = 0; i < entries; ++i)
        for (int c = 0; c < 3; ++c) bus.out(0x3C9, dac[i][c]);

    int columns, rows, charHeight;
    uint32_t pageSize;
    if (g.depthBits == 0) {
        const RomFonts& fonts = romFonts();
        // A zero cell height means 16; the font is the smallest ROM set at least as tall, so the
        // 14-line cell of a 350-line text mode gets the 8x14 font.
        charHeight = g.cellHeight ? g.cellHeight : 16;
        if (charHeight <= 8)
            loadTextFont(&fonts.font8x8[0][0], 8, false);
        else if (charHeight <= 14)
            loadTextFont(&fonts.font8x14[0][0], 14, false);
        else
            loadTextFont(&fonts.font8x16[0][0], 16, false);
        columns = g.columns ? g.columns : 80;
        rows = g.rows ? g.rows : 25;
        // Page size rounds up to a 256-byte boundary: 80 x 25 x 2 = 4000 bytes becomes 4096.
        pageSize = (uint32_t(columns * rows * 2) + 0xFF) & ~0xFFu;
    } else {
        // Graphics modes take a character height from their line count: 640x480 gives 16 and 30
        // rows, 640x350 gives 14 and 25, and 320x200 gives 8 and 25 rows of 40 columns.
        charHeight = g.height >= 400 ? 16 : g.height >= 350 ? 14 : 8;
        columns = g.width / 8;
        rows = std::max(1, g.height / charHeight);
        // One screen of bytes, capped at FFFFh: 80 x 480 = 38400 for mode 12h and 320 x 200 =
        // 64000 for 13h, while 800 x 600 at one byte per pixel is cut to FFFFh.
        pageSize = std::min<uint32_t>(0xFFFF, g.bytesPerLine * g.height);
    }
    bda.pokeb(BiosDataArea::kVideoMode, uint8_t(number));
    bda.pokew(BiosDataArea::kColumns, uint16_t(columns));
    bda.pokew(kPageSize, uint16_t(pageSize));
    bda.pokew(kPageOffset, 0);
    for (int p = 0; p < 8; ++p) bda.pokew(uint16_t(kCursorPositions + 2 * p), 0);
    // 0607h is the underline cursor on rows 6 and 7; graphics modes store zero.
    bda.pokew(kCursorShape, g.depthBits == 0 ? 0x0607 : 0x0000);
    bda.pokeb(kActivePage, 0);
    bda.pokew(kCrtcPort, 0x3D4);
    bda.pokeb(BiosDataArea::kRowsMinusOne, uint8_t(rows - 1));
    bda.pokew(kCharHeight, uint16_t(charHeight));
    // Bit 7 records that AL bit 7 asked to keep memory, and AH=0Fh hands it back in AL; the other
    // bits are kept.
    bda.pokeb(kVideoControl, uint8_t((bda.peekb(kVideoControl) & 0x7F) | (clear ? 0 : 0x80)));
}

// Loads 256 glyphs into plane 2 (32 bytes per character) through the window, the way every VGA
// BIOS does: plane 2 alone, sequential addressing, A000h mapped; then back to text addressing.
// With `recalculate` the CRTC follows the new cell height and the rows become lines / height.
void VideoBios::loadTextFont(const uint8_t* glyphs, int height, bool recalculate) {
    PortBus& bus = m_.ports();
    VgaCore& vga = m_.vga();
    // Each word has the register index in its low byte and the value in its high byte: map mask
    // 04h selects plane 2, memory mode 07h turns odd/even off, read map 2, write mode 0, and GR
    // 06h 04h maps 64 KB at A000h.
    bus.outWord(0x3C4, 0x0402);
    bus.outWord(0x3C4, 0x0704);
    bus.outWord(0x3CE, 0x0204);
    bus.outWord(0x3CE, 0x0005);
    bus.outWord(0x3CE, 0x0406);
    std::vector<uint8_t> block(256 * 32, 0);
    // Each glyph fills `height` bytes of its 32-byte slot; the rest of the slot stays zero.
    for (int c = 0; c < 256; ++c) std::memcpy(&block[size_t(c) * 32], glyphs + c * height, size_t(height));
    vga.windowWriteBlock(0, block.data(), block.size());
    // Back to text addressing: planes 0 and 1, odd/even on, read map 0, and GR 06h 0Eh mapping
    // B800h with chained odd/even.
    bus.outWord(0x3C4, 0x0302);
    bus.outWord(0x3C4, 0x0204);
    bus.outWord(0x3CE, 0x0004);
    bus.outWord(0x3CE, 0x1005);
    bus.outWord(0x3CE, 0x0E06);
    // Without recalculation only the glyphs change; the CRTC, the clocking and the data area keep
    // their values.
    if (!recalculate) return;

    uint16_t crtc = (vga.misc() & 1) ? 0x3D4 : 0x3B4;
    auto crtcWrite = [&](uint8_t index, uint8_t value) { bus.outWord(crtc, uint16_t(value << 8 | index)); };
    // CR 09h is read back so its top three bits survive; the low five become height - 1, which is
    // 13 for the 8x14 font.
    bus.out(crtc, 0x09);
    uint8_t maxScan = bus.in(uint16_t(crtc + 1));
    crtcWrite(0x09, uint8_t((maxScan & 0xE0) | (height - 1)));
    // Cursor start and end sit near the cell's bottom: height 16 gives 13 and 14, 14 gives 11 and
    // 12, and 8 gives 6 and 7; CR 14h puts the underline on the last line.
    crtcWrite(0x0A, uint8_t(height >= 14 ? height - 3 : height - 2));
    crtcWrite(0x0B, uint8_t(height >= 14 ? height - 2 : height - 1));
    crtcWrite(0x14, uint8_t(height - 1));
    // 8-dot cells with the 8x8 font, 9-dot cells with the 8x16 one.
    bool eightDots = height <= 8;
    // The dot clock changes under a sequencer reset: SR 00h 01h holds it, Misc bits 3-2 and SR 01h
    // bit 0 select the clock and 8- or 9-dot cells, SR 00h 03h releases it, and attribute 13h pans
    // by 8 for 9-dot cells.
    bus.out(0x3C4, 0x01);
    uint8_t clocking = bus.in(0x3C5);
    bus.outWord(0x3C4, 0x0100);
    bus.out(0x3C2, uint8_t((vga.misc() & ~0x0C) | (eightDots ? 0x00 : 0x04)));
    bus.outWord(0x3C4, uint16_t((eightDots ? (clocking | 1) : (clocking & ~1)) << 8 | 0x01));
    bus.outWord(0x3C4, 0x0300);
    writeAttribute(0x13, eightDots ? 0x00 : 0x08);

    // Rows are read from the core's geometry after the writes above, and the page size follows
    // them: 80 columns by 50 rows is 8000 bytes, rounded to 8192.
    const ModeGeometry& g = vga.geometry();
    int rows = g.rows;
    BiosDataArea& bda = m_.bda();
    bda.pokeb(BiosDataArea::kRowsMinusOne, uint8_t(rows - 1));
    bda.pokew(kCharHeight, uint16_t(height));
    bda.pokew(kPageSize, uint16_t((uint32_t(g.columns * rows * 2) + 0xFF) & ~0xFFu));
    bda.pokew(kCursorShape, 0x0607);
}

void VideoBios::writeAttribute(uint8_t index, uint8_t value) {
    PortBus& bus = m_.ports();
    // Reading input status 1 puts the attribute controller's flip-flop at the index; the final 20h
    // turns the palette source back on so the screen is not left blank.
    uint16_t status = (m_.vga().misc() & 1) ? 0x3DA : 0x3BA;
    bus.in(status);
    bus.out(0x3C0, index);
    bus.out(0x3C0, value);
    bus.out(0x3C0, 0x20);
}

uint8_t VideoBios::readAttribute(uint8_t index) {
    PortBus& bus = m_.ports();
    uint16_t status = (m_.vga().misc() & 1) ? 0x3DA : 0x3BA;
    bus.in(status);
    // With index bit 5 set the display stays on during the read; the second status read leaves the
    // flip-flop at the index for the next access.
    bus.out(0x3C0, uint8_t(index | 0x20));
    uint8_t v = bus.in(0x3C1);
    bus.in(status);
    return v;
}

void VideoBios::setCursorShape(uint8_t start, uint8_t end) {
    BiosDataArea& bda = m_.bda();
    bda.pokew(kCursorShape, uint16_t(start << 8 | end));
    // Bits 5-6 of the start are flag bits and pass through unchanged; the rows use the low five
    // bits.
    uint8_t flags = start & 0x60, s = start & 0x1F, e = end & 0x1F;
    int height = bda.peekw(kCharHeight);
    // Programs written for 8-line cells ask for rows 0-7; the cursor is scaled to taller cells,
    // the underline rows (6, 7) staying just above the cell's bottom.
    if (textMode() && !(bda.peekb(kVideoControl) & 1) && flags == 0 && height > 8 && s <= 7 && e <= 7) {
        // Rows 6 and 7 move to height - 3 and height - 2, and the others scale by height / 8: with
        // 16-line cells 0607h becomes 13-14 and row 4 becomes 8.
        auto scale = [&](int row) { return row >= 6 ? height - 9 + row : row * height / 8; };
        s = uint8_t(scale(s));
        e = uint8_t(scale(e));
    }
    uint16_t crtc = (m_.vga().misc() & 1) ? 0x3D4 : 0x3B4;
    m_.ports().outWord(crtc, uint16_t((flags | s) << 8 | 0x0A));
    m_.ports().outWord(crtc, uint16_t(e << 8 | 0x0B));
}

void VideoBios::setCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
    BiosDataArea& bda = m_.bda();
    // Page numbers wrap to 0-7; the position is stored for any page, but only the active page
    // moves the hardware cursor.
    page &= 7;
    bda.pokew(uint16_t(kCursorPositions + 2 * page), uint16_t(row << 8 | column));
    if (page != bda.peekb(kActivePage)) return;
    // Position in characters from the page start: offset 4096, row 2, column 5 and 80 columns give
    // 2048 + 160 + 5 = 2213 (08A5h), so CR 0Eh gets 08h and CR 0Fh gets A5h.
    uint32_t pos = bda.peekw(kPageOffset) / 2u + uint32_t(row) * bda.peekw(BiosDataArea::kColumns) + column;
    uint16_t crtc = (m_.vga().misc() & 1) ? 0x3D4 : 0x3B4;
    m_.ports().outWord(crtc, uint16_t(((pos >> 8) & 0xFF) << 8 | 0x0E));
    m_.ports().outWord(crtc, uint16_t((pos & 0xFF) << 8 | 0x0F));
}

void VideoBios::scroll(const Regs& r, bool up) {
    if (!textMode()) return;
    BiosDataArea& bda = m_.bda();
    int columns = bda.peekw(BiosDataArea::kColumns), rows = bda.peekb(BiosDataArea::kRowsMinusOne) + 1;
    // The window is clipped to the screen's bottom and right; an empty window changes nothing.
    int top = r.ch(), left = r.cl(), bottom = std::min<int>(r.dh(), rows - 1),
        right = std::min<int>(r.dl(), columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // AL = 0 or a count past the window's height blanks the whole window.
    int n = (r.al() == 0 || r.al() > height) ? height : r.al();
    std::vector<uint8_t>& text = m_.vga().textMemory();
    uint32_t base = bda.peekw(kPageOffset);
    auto cell = [&](int row, int col) -> uint8_t* {
        // Cells are addressed from the active page's start and wrap inside 32 KB on an even byte.
        return &text[(base + uint32_t(row * columns + col) * 2) & 0x7FFE];
    };
    // Scrolling up fills from the top row down and scrolling down from the bottom up, so each
    // source row is read before it is overwritten; rows whose source lies outside the window
    // become spaces in attribute BH. Scrolling rows 0-24 up by 2 copies rows 2-24 into 0-22, then
    // blanks 23 and 24.
    for (int i = 0; i < height; ++i) {
        int dst = up ? top + i : bottom - i;
        int src = up ? dst + n : dst - n;
        bool blank = up ? src > bottom : src < top;
        for (int c = left; c <= right; ++c) {
            uint8_t* d = cell(dst, c);
            if (blank) {
                d[0] = ' ';
                d[1] = r.bh();
            } else {
                const uint8_t* s = cell(src, c);
                d[0] = s[0];
                d[1] = s[1];
            }
        }
    }
}

// AH=09h/0Ah write at the cursor without moving it; attribute -1 keeps the cell's.
void VideoBios::writeCell(uint8_t page, uint8_t row, uint8_t column, uint8_t ch, int attribute) {
    BiosDataArea& bda = m_.bda();
    uint32_t offset =
        uint32_t(page & 7) * bda.peekw(kPageSize) + (uint32_t(row) * bda.peekw(BiosDataArea::kColumns) + column) * 2;
    std::vector<uint8_t>& text = m_.vga().textMemory();
    text[offset & 0x7FFE] = ch;
    if (attribute >= 0) text[(offset & 0x7FFE) + 1] = uint8_t(attribute);
}

void VideoBios::teletype(uint8_t ch) {
    BiosDataArea& bda = m_.bda();
    uint8_t page = bda.peekb(kActivePage);
    uint16_t pos = bda.peekw(uint16_t(kCursorPositions + 2 * page));
    int row = pos >> 8, col = pos & 0xFF;
    int columns = bda.peekw(BiosDataArea::kColumns), rows = bda.peekb(BiosDataArea::kRowsMinusOne) + 1;
    switch (ch) {
        case 0x07:  // the bell is the speaker's business, not the screen's
            return;
        case 0x08:
            // Backspace moves left without erasing and stops at column 0.
            if (col > 0) --col;
            break;
        case 0x0D: col = 0; break;
        case 0x0A: ++row; break;
        default:
            // Printable characters keep the cell's attribute and wrap to the next row after the
            // last column.
            writeCell(page, uint8_t(row), uint8_t(col), ch, -1);
            if (++col >= columns) {
                col = 0;
                ++row;
            }
    }
    if (row >= rows) {
        // Scroll the whole page up one line with the attribute of the cell at the cursor.
        std::vector<uint8_t>& text = m_.vga().textMemory();
        // The fill attribute comes from the last row at the cursor's new column; AX = 0601h
        // scrolls up one line, and DX bounds the window at the last row and column.
        uint32_t at = (bda.peekw(kPageOffset) + uint32_t((rows - 1) * columns + col) * 2) & 0x7FFE;
        Regs s;
        s.ax = 0x0601;
        s.bx = uint16_t(text[at + 1] << 8);
        s.dx = uint16_t((rows - 1) << 8 | (columns - 1));
        scroll(s, true);
        row = rows - 1;
    }
    setCursorPosition(page, uint8_t(row), uint8_t(col));
}

void VideoBios::attributeFunction(Regs& r) {
    PortBus& bus = m_.ports();
    switch (r.al()) {
        case 0x00:
            // BL up to 14h covers the 16 palette registers and registers 10h-14h.
            if (r.bl() <= 0x14) writeAttribute(r.bl(), r.bh());
            break;
        case 0x01: writeAttribute(0x11, r.bh()); break;
        case 0x02:
            // AL=02h takes a 17-byte table of 16 palette registers followed by the overscan
            // colour; without a table nothing changes.
            if (!r.esPtr) break;
            for (uint8_t i = 0; i < 16; ++i) writeAttribute(i, r.esPtr[i]);
            writeAttribute(0x11, r.esPtr[16]);
            break;
        case 0x03: {
            // BL=0: bit 7 of an attribute brightens the background; BL=1: it blinks.
            if (r.bl() > 1) break;
            uint8_t mode = readAttribute(0x10);
            // Attribute mode control bit 3 chooses blinking over bright backgrounds.
            writeAttribute(0x10, uint8_t(r.bl() ? (mode | 0x08) : (mode & ~0x08)));
            break;
        }
        case 0x07:
            if (r.bl() <= 0x14) r.setBh(readAttribute(r.bl()));
            break;
        case 0x08: r.setBh(readAttribute(0x11)); break;
        case 0x09:
            if (!r.esPtr) break;
            for (uint8_t i = 0; i < 16; ++i) r.esPtr[i] = readAttribute(i);
            r.esPtr[16] = readAttribute(0x11);
            break;
        case 0x10:
            // One DAC entry: index BL, then red from DH, green from CH and blue from CL.
            bus.out(0x3C8, r.bl());
            bus.out(0x3C9, r.dh());
            bus.out(0x3C9, r.ch());
            bus.out(0x3C9, r.cl());
            break;
        case 0x12:
            if (!r.esPtr) break;
            bus.out(0x3C8, r.bl());
            for (uint32_t i = 0; i < uint32_t(r.cx) * 3; ++i) bus.out(0x3C9, r.esPtr[i]);
            break;
        case 0x15:
            bus.out(0x3C7, r.bl());
            r.setDh(bus.in(0x3C9));
            r.setCh(bus.in(0x3C9));
            r.setCl(bus.in(0x3C9));
            break;
        case 0x17:
            if (!r.esPtr) break;
            bus.out(0x3C7, r.bl());
            for (uint32_t i = 0; i < uint32_t(r.cx) * 3; ++i) r.esPtr[i] = bus.in(0x3C9);
            break;
        default: break;
    }
}

void VideoBios::fontFunction(Regs& r) {
    const RomFonts& fonts = romFonts();
    switch (r.al()) {
        // 01h, 02h and 04h only load glyphs; 11h, 12h and 14h also set the cell height, rows and
        // data area. Outside text mode all of them do nothing.
        case 0x01:
            if (textMode()) loadTextFont(&fonts.font8x14[0][0], 14, false);
            break;
        case 0x11:
            if (textMode()) loadTextFont(&fonts.font8x14[0][0], 14, true);
            break;
        case 0x02:
            if (textMode()) loadTextFont(&fonts.font8x8[0][0], 8, false);
            break;
        case 0x04:
            if (textMode()) loadTextFont(&fonts.font8x16[0][0], 16, false);
            break;
        case 0x12:
            if (textMode()) loadTextFont(&fonts.font8x8[0][0], 8, true);
            break;
        case 0x14:
            if (textMode()) loadTextFont(&fonts.font8x16[0][0], 16, true);
            break;
        case 0x30: {
            BiosDataArea& bda = m_.bda();
            int offset = -1;
            switch (r.bh()) {
                case 0x00:  // upper half of the 8x8 set
                    offset = kFont8x8Offset + 128 * 8;
                    break;
                case 0x01:  // the font of the current character height
                    offset = bda.peekw(kCharHeight) >= 16   ? kFont8x16Offset
                             : bda.peekw(kCharHeight) >= 14 ? kFont8x14Offset
                                                            : kFont8x8Offset;
                    break;
                case 0x02: offset = kFont8x14Offset; break;
                case 0x03: offset = kFont8x8Offset; break;
                case 0x04: offset = kFont8x8Offset + 128 * 8; break;
                case 0x06: offset = kFont8x16Offset; break;
                default:  // no alternate 9-dot tables in this BIOS
                    break;
            }
            // An unknown BH leaves BP and the pointer unchanged but still reports the height and
            // rows.
            if (offset >= 0) {
                r.bp = uint16_t(offset);
                r.esPtr = const_cast<uint8_t*>(rom().data()) + offset;
            }
            r.cx = bda.peekw(kCharHeight);
            r.setDl(bda.peekb(BiosDataArea::kRowsMinusOne));
            break;
        }
        default: break;
    }
}

void VideoBios::standardInt10(Regs& r) {
    BiosDataArea& bda = m_.bda();
    switch (r.ah()) {
        case 0x00: {
            ModeGeometry g;
            // AL bit 7 is stripped for the lookup and means keep memory; unknown numbers change
            // nothing.
            if (!standardMode(r.al() & 0x7F, g)) break;
            // After AH=12h BL=30h AL=1, text mode sets use 350 lines and 14-line cells, which
            // selects the 8x14 font.
            if (g.depthBits == 0 && textLines_ == 350) {
                g.height = 350;
                g.cellHeight = 14;
            }
            setModeGeometry(r.al() & 0x7F, g, !(r.al() & 0x80));
            break;
        }
        case 0x01: setCursorShape(r.ch(), r.cl()); break;
        case 0x02: setCursorPosition(r.bh(), r.dh(), r.dl()); break;
        case 0x03:
            r.cx = bda.peekw(kCursorShape);
            r.dx = bda.peekw(uint16_t(kCursorPositions + 2 * (r.bh() & 7)));
            break;
        case 0x05: {
            if (!textMode() || r.al() > 7) break;
            // The page start becomes page x page size; CR 0Ch/0Dh count in words, so page 1 with
            // 4096-byte pages gives 0800h. The page's stored cursor is then put back on screen.
            uint16_t offset = uint16_t(r.al() * bda.peekw(kPageSize));
            bda.pokeb(kActivePage, r.al());
            bda.pokew(kPageOffset, offset);
            uint16_t crtc = (m_.vga().misc() & 1) ? 0x3D4 : 0x3B4;
            m_.ports().outWord(crtc, uint16_t(((offset / 2) >> 8) << 8 | 0x0C));
            m_.ports().outWord(crtc, uint16_t(((offset / 2) & 0xFF) << 8 | 0x0D));
            uint16_t pos = bda.peekw(uint16_t(kCursorPositions + 2 * r.al()));
            setCursorPosition(r.al(), uint8_t(pos >> 8), uint8_t(pos));
            break;
        }
        case 0x06: scroll(r, true); break;
        case 0x07: scroll(r, false); break;
        case 0x08: {
            if (!textMode()) break;
            uint16_t pos = bda.peekw(uint16_t(kCursorPositions + 2 * (r.bh() & 7)));
            uint32_t offset = uint32_t(r.bh() & 7) * bda.peekw(kPageSize) +
                              (uint32_t(pos >> 8) * bda.peekw(BiosDataArea::kColumns) + (pos & 0xFF)) * 2;
            const std::vector<uint8_t>& text = m_.vga().textMemory();
            r.ax = uint16_t(text[(offset & 0x7FFE) + 1] << 8 | text[offset & 0x7FFE]);
            break;
        }
        case 0x09:
        case 0x0A: {
            if (!textMode()) break;
            uint16_t pos = bda.peekw(uint16_t(kCursorPositions + 2 * (r.bh() & 7)));
            int columns = bda.peekw(BiosDataArea::kColumns);
            // Counting in characters from the cursor, the copies run on into the following rows;
            // the cursor stays put and at most 4000h cells are written.
            uint32_t first = uint32_t(pos >> 8) * uint32_t(columns) + (pos & 0xFF);
            for (uint32_t i = 0; i < r.cx && i < 0x4000; ++i) {
                uint32_t at = first + i;
                writeCell(r.bh(), uint8_t(at / uint32_t(columns)), uint8_t(at % uint32_t(columns)), r.al(),
                          r.ah() == 0x09 ? r.bl() : -1);
            }
            break;
        }
        case 0x0E:
            if (textMode()) teletype(r.al());
            break;
        case 0x0F:
            // AL returns the mode with bit 7 set when the last mode set kept memory; AH gets the
            // columns and BH the active page.
            r.setAl(uint8_t(bda.peekb(BiosDataArea::kVideoMode) | (bda.peekb(kVideoControl) & 0x80)));
            r.setAh(uint8_t(bda.peekw(BiosDataArea::kColumns)));
            r.setBh(bda.peekb(kActivePage));
            break;
        case 0x10: attributeFunction(r); break;
        case 0x11: fontFunction(r); break;
        case 0x12:
            if (r.bl() == 0x10) {  // adapter information: colour, 256 KB, switch settings
                r.bx = 0x0003;
                r.cx = 0x0009;
            } else if (r.bl() == 0x30 && (r.al() == 1 || r.al() == 2)) {
                // Scan lines for the next text mode set: 350 or 400 (the 200-line form is not offered).
                textLines_ = r.al() == 1 ? 350 : 400;
                // Returning AL = 12h tells the caller the function is supported, as AL = 1Ah does
                // for AX=1A00h below.
                r.setAl(0x12);
            }
            break;
        case 0x1A:
            if (r.al() == 0x00) {
                r.setAl(0x1A);
                r.bx = 0x0008;  // VGA with a colour monitor, no second display
            }
            break;
        default: break;
    }
}

}  // namespace pc

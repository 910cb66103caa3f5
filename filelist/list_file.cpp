// glimt.vu records: 13-byte name, depth, shrink, the five colour values as signed bytes, then four
// little-endian words of the view at the time of saving. S and D write the whole file anew as
// glimt.vuu (the survivors, and for S the new record) and only then replace glimt.vu with it, in
// one rename, so a failure or a kill before that point leaves every record where it was.
#include "filelist/list_file.h"

#include <strings.h>

#include <cstring>

#include "display/video_mode.h"
#include "platform/dos.h"
#include "settings/settings.h"

namespace filelist {

namespace {

std::string listPath(const char* file) { return settings::state.currentPath + file; }

void putWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t getWord(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool sameName(const uint8_t* record, const char* name) {
    char stored[14] = {};
    std::memcpy(stored, record, 13);  // a name without its terminator is cut at 13 bytes
    // A longer picture name is stored cut to 12 characters, so it is looked up in that form too.
    char wanted[13] = {};
    std::strncpy(wanted, name, 12);
    return strcasecmp(stored, wanted) == 0;
}

// A record S could have written: a terminated name, a pixel depth the modes have, a shrink
// divisor of 1 to 7, contrast and brightness within -64..64. Anything else is a torn or foreign
// record (an append cut short by a full disk shifts every later one), never to be applied.
bool recordIntact(const uint8_t* in) {
    if (!std::memchr(in, 0, 13)) return false;
    auto byte = [&](size_t at) { return int8_t(in[at]); };
    if (byte(13) < display::depth4 || byte(13) > display::depth24) return false;
    if (byte(14) < 1 || byte(14) > 7) return false;
    for (size_t at : {size_t(18), size_t(19)})
        if (byte(at) < -64 || byte(at) > 64) return false;
    return true;
}

}  // namespace

void setRecordName(ListFileRecord& r, const std::string& name) {
    std::memset(r.name, 0, sizeof r.name);
    std::strncpy(r.name, name.c_str(), 12);
}

void encodeListRecord(const ListFileRecord& r, uint8_t out[kListRecordBytes]) {
    std::memset(out, 0, kListRecordBytes);
    std::memcpy(out, r.name, 12);  // byte 12 stays the terminator
    out[13] = uint8_t(r.depth);
    out[14] = uint8_t(r.shrink);
    out[15] = uint8_t(r.offset1);
    out[16] = uint8_t(r.offset2);
    out[17] = uint8_t(r.offset3);
    out[18] = uint8_t(r.contrast);
    out[19] = uint8_t(r.brightness);
    putWord(out + 20, r.firstColumn);
    putWord(out + 22, r.firstRow);
    putWord(out + 24, r.screenWidth);
    putWord(out + 26, r.screenHeight);
}

ListFileRecord decodeListRecord(const uint8_t in[kListRecordBytes]) {
    ListFileRecord r;
    std::memcpy(r.name, in, 12);
    r.name[12] = 0;
    r.depth = int8_t(in[13]);
    r.shrink = int8_t(in[14]);
    r.offset1 = int8_t(in[15]);
    r.offset2 = int8_t(in[16]);
    r.offset3 = int8_t(in[17]);
    r.contrast = int8_t(in[18]);
    r.brightness = int8_t(in[19]);
    r.firstColumn = getWord(in + 20);
    r.firstRow = getWord(in + 22);
    r.screenWidth = getWord(in + 24);
    r.screenHeight = getWord(in + 26);
    return r;
}

int readListRecord(pc::DosFile* file, const char* name, SavedColours& colours) {
    if (!file || !name) return 0;
    uint8_t buf[kListRecordBytes];
    bool found = false;
    ListFileRecord candidate;
    // A short read is the incomplete record at the end: ignored.
    while (pc::fileRead(buf, 1, kListRecordBytes, file) == kListRecordBytes) {
        if (!sameName(buf, name) || !recordIntact(buf)) continue;
        candidate = decodeListRecord(buf);
        found = true;
    }
    if (!found) return 0;
    colours.offset1 = candidate.offset1;
    colours.offset2 = candidate.offset2;
    colours.offset3 = candidate.offset3;
    colours.contrast = candidate.contrast;
    colours.brightness = candidate.brightness;
    return 1;
}

void appendListRecord(const ListFileRecord& record) {
    pc::DosFile* f = pc::fileOpen(listPath(kListFileName).c_str(), "abn");
    if (!f) return;
    uint8_t buf[kListRecordBytes];
    encodeListRecord(record, buf);
    pc::fileWrite(buf, 1, kListRecordBytes, f);
    pc::fileClose(f);
}

namespace {

// Writes glimt.vu anew: the complete records of other names are copied to glimt.vuu, then
// `added` when there is one, and glimt.vuu takes glimt.vu's place in one rename. Until that
// rename glimt.vu is untouched, so a failure or a kill at any point leaves the old file or the
// new one, never a mixture.
bool rewriteList(const char* name, const ListFileRecord* added) {
    const std::string listFile = listPath(kListFileName), tempFile = listPath(kListTempName);
    // Another viewer in this folder must not read the old file between our reading it and our
    // rename, or its rename would drop our record (and ours its record).
    pc::DirectoryLock lock(settings::state.currentPath.c_str());
    if (!lock.held()) return false;
    // A glimt.vuu already there is a leftover of a save cut short, or something put there: it
    // goes (a link goes itself), and the copy is made only as a new file, never through a link.
    pc::removeFile(tempFile.c_str());
    pc::DosFile* out = pc::fileOpen(tempFile.c_str(), "wbxn");
    if (!out) return false;  // glimt.vu must not be touched when its replacement cannot be made
    bool written = true;
    uint8_t buf[kListRecordBytes];
    // A link in glimt.vu's place is replaced, not read: what it points at is no list of this
    // folder, and copying it here would publish it.
    if (pc::DosFile* in = pc::fileOpen(listFile.c_str(), "rbn")) {
        while (pc::fileRead(buf, 1, kListRecordBytes, in) == kListRecordBytes) {
            if (sameName(buf, name)) continue;
            if (pc::fileWrite(buf, 1, kListRecordBytes, out) != kListRecordBytes) written = false;
        }
        if (pc::fileError(in)) written = false;  // a read that failed half-way is no end of file
        pc::fileClose(in);
    }
    if (added) {
        encodeListRecord(*added, buf);
        if (pc::fileWrite(buf, 1, kListRecordBytes, out) != kListRecordBytes) written = false;
    }
    if (pc::fileClose(out) != 0) written = false;
    if (!written) {
        // A short copy (disk full) would lose records: keep the old file and drop the copy.
        pc::removeFile(tempFile.c_str());
        return false;
    }
    if (pc::replaceFile(tempFile.c_str(), listFile.c_str()) == 0) return true;
    pc::removeFile(tempFile.c_str());
    return false;
}

}  // namespace

bool removeListRecords(const char* name) { return rewriteList(name, nullptr); }

bool saveListRecord(const ListFileRecord& record) { return rewriteList(record.name, &record); }

}  // namespace filelist

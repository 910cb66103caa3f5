// Buffered streams over host files, with DOS's text mode: reading turns CR LF into one line end
// and stops at Ctrl-Z, writing turns "\n" into CR LF. One buffer serves reading and writing;
// switching direction puts the host file back at the stream's position first. The end of the
// file is sticky: once a read has met it, reads return nothing without asking the host again
// until a seek or a push-back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos_names.h"
#include "platform/dos_state.h"
#include "platform/machine.h"

namespace pc {

struct DosFile {
    int fd = -1;
    bool text = false, canRead = false, canWrite = false;
    size_t bufSize = 512;  // the run-time library's default stream buffer
    std::vector<uint8_t> buf;
    size_t pos = 0, len = 0;  // read-ahead: buf[pos..len)
    size_t wlen = 0;          // pending writes: buf[0..wlen)
    int pushback = -1;
    bool started = false, eof = false, err = false;
};

namespace {

constexpr size_t kMaxOpenFiles = 64;
constexpr size_t kMaxBuffer = 1u << 20;
constexpr uint8_t kCtrlZ = 0x1A;

Dos::State& st() { return Machine::current().dos().state(); }

DosFile* live(DosFile* f) {
    if (!f || !Machine::hasCurrent()) return nullptr;
    return st().files.count(f) ? f : nullptr;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool flushWrites(DosFile& f) {
    if (f.wlen == 0) return true;
    bool ok = writeAll(f.fd, f.buf.data(), f.wlen);
    f.wlen = 0;
    if (!ok) f.err = true;
    return ok;
}

// Drops the read-ahead and moves the host file back to where the program is.
void dropReadAhead(DosFile& f) {
    off_t back = off_t(f.len - f.pos) + (f.pushback >= 0 ? 1 : 0);
    if (back > 0) lseek(f.fd, -back, SEEK_CUR);
    f.pos = f.len = 0;
    f.pushback = -1;
}

void start(DosFile& f) {
    if (f.started) return;
    f.started = true;
    f.buf.resize(f.bufSize);
}

// Next raw byte, or -1 at the end or on an error.
int rawGet(DosFile& f) {
    if (f.pos < f.len) return f.buf[f.pos++];
    // The end, once reached, stays until a seek or a push-back: a reader that goes on past it
    // (a cut-short picture) must not cost a host read per byte.
    if (f.eof) return -1;
    if (!flushWrites(f)) return -1;
    for (;;) {
        ssize_t n = ::read(f.fd, f.buf.data(), f.bufSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) f.err = true;
        if (n <= 0) {
            if (n == 0) f.eof = true;
            f.pos = f.len = 0;
            return -1;
        }
        f.pos = 0;
        f.len = size_t(n);
        return f.buf[f.pos++];
    }
}

int getByte(DosFile& f) {
    if (!f.canRead) {
        f.err = true;
        return -1;
    }
    start(f);
    if (f.pushback >= 0) {
        int c = f.pushback;
        f.pushback = -1;
        return c;
    }
    int c = rawGet(f);
    if (!f.text || c < 0) return c;
    if (c == kCtrlZ) {  // end of a text file; the byte stays, so the next read ends there too
        f.pos--;
        f.eof = true;
        return -1;
    }
    if (c == '\r') {
        int next = rawGet(f);
        if (next == '\n') return '\n';
        if (next >= 0)
            f.pos--;  // rawGet has just filled or advanced, so the byte is still there
        else
            f.eof = false;  // the lone CR is data; the end comes with the next read
    }
    return c;
}

bool putByte(DosFile& f, uint8_t c) {
    if (f.wlen == f.bufSize && !flushWrites(f)) return false;
    f.buf[f.wlen++] = c;
    return true;
}

bool prepareWrite(DosFile& f) {
    if (!f.canWrite) {
        f.err = true;
        return false;
    }
    start(f);
    if (f.len > 0 || f.pushback >= 0) dropReadAhead(f);
    return true;
}

struct Mode {
    bool ok = false, read = false, write = false, text = true, exclusive = false;
    int flags = 0;
};

Mode parseMode(const char* mode) {
    Mode m;
    if (!mode || !*mode) return m;
    bool plus = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+')
            plus = true;
        else if (*p == 'b')
            m.text = false;
        else if (*p == 't')
            m.text = true;
        else if (*p == 'x' && mode[0] == 'w')
            m.exclusive = true;
        else if (*p == 'n')
            m.flags |= O_NOFOLLOW;
        else
            return m;
    }
    switch (mode[0]) {
        case 'r':
            m.flags |= plus ? O_RDWR : O_RDONLY;
            m.read = true;
            m.write = plus;
            break;
        case 'w':
            m.flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            m.write = true;
            m.read = plus;
            break;
        case 'a':
            m.flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            m.write = true;
            m.read = plus;
            break;
        default: return m;
    }
    m.ok = true;
    return m;
}

}  // namespace

int closeStream(Dos::State& s, DosFile* f) {
    bool ok = flushWrites(*f);
    if (::close(f->fd) != 0) ok = false;
    s.files.erase(f);
    delete f;
    if (!ok) return s.fail(doserr::accessDenied);
    return 0;
}

DosFile* fileOpen(const char* path, const char* mode) {
    Dos::State& s = st();
    Mode m = parseMode(mode);
    if (!m.ok || !path) {
        s.fail(doserr::invalidAccess);
        return nullptr;
    }
    if (s.files.size() >= kMaxOpenFiles) {
        s.fail(doserr::tooManyOpenFiles);
        return nullptr;
    }
    DosResolved r = s.resolve(path);
    if (r.error) {
        s.fail(r.error);
        return nullptr;
    }
    if (r.directory || (!r.exists && (mode[0] == 'r' || r.lastGiven.empty()))) {
        s.fail(r.directory ? doserr::accessDenied : doserr::fileNotFound);
        return nullptr;
    }
    if (r.exists && m.write && hostReadOnly(r.host)) {  // DOS opens a read-only file for reading only
        s.fail(doserr::accessDenied);
        return nullptr;
    }
    if (r.exists && m.exclusive) {
        s.fail(doserr::fileExists);
        return nullptr;
    }
    int flags = m.flags;
    if (r.exists)
        flags &= ~O_CREAT;
    else
        flags |= O_EXCL;  // the name was free a moment ago; never follow something new there
    // Non-blocking open, then a check that it is a plain file: a pipe must never block us.
    int fd = ::open(r.host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // EEXIST: something (a dangling link, another program's file) took the name meanwhile;
        // ELOOP: a link where "n" asked for none.
        s.fail(errno == EEXIST   ? (m.exclusive ? doserr::fileExists : doserr::accessDenied)
               : errno == ENOENT ? doserr::fileNotFound
                                 : doserr::accessDenied);
        return nullptr;
    }
    struct stat sb {};
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        s.fail(doserr::accessDenied);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!r.exists) s.forgetTables();
    auto* f = new DosFile;
    f->fd = fd;
    f->text = m.text;
    f->canRead = m.read;
    f->canWrite = m.write;
    s.files.insert(f);
    return f;
}

int fileClose(DosFile* f) {
    if (!live(f)) return -1;
    return closeStream(st(), f);
}

size_t fileRead(void* dst, size_t size, size_t count, DosFile* f) {
    if (!live(f) || !dst || size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) return 0;
    size_t want = size * count, got = 0;
    auto* out = static_cast<uint8_t*>(dst);
    if (f->text || f->pushback >= 0 || !f->canRead) {
        while (got < want) {
            int c = getByte(*f);
            if (c < 0) break;
            out[got++] = uint8_t(c);
            if (!f->text && f->pushback < 0) break;  // the rest goes the fast way below
        }
    }
    if (!f->text && f->canRead) {
        start(*f);
        if (!flushWrites(*f)) return got / size;
        while (got < want) {
            if (f->pos < f->len) {
                size_t n = std::min(want - got, f->len - f->pos);
                std::memcpy(out + got, f->buf.data() + f->pos, n);
                f->pos += n;
                got += n;
                continue;
            }
            f->pos = f->len = 0;
            if (f->eof) break;  // sticky, as in rawGet
            // Large reads go straight into the caller's memory; small ones refill the buffer.
            bool direct = want - got >= f->bufSize;
            ssize_t n = ::read(f->fd, direct ? out + got : f->buf.data(), direct ? want - got : f->bufSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) f->err = true;
            if (n == 0) f->eof = true;
            if (n <= 0) break;
            if (direct)
                got += size_t(n);
            else
                f->len = size_t(n);
        }
    }
    return got / size;
}

size_t fileWrite(const void* src, size_t size, size_t count, DosFile* f) {
    if (!live(f) || !src || size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size || !prepareWrite(*f)) return 0;
    size_t want = size * count, done = 0;
    auto* in = static_cast<const uint8_t*>(src);
    if (!f->text && want >= f->bufSize) {
        if (!flushWrites(*f) || !writeAll(f->fd, in, want)) {
            f->err = true;
            return 0;
        }
        return count;
    }
    for (; done < want; ++done) {
        if (f->text && in[done] == '\n' && !putByte(*f, '\r')) break;
        if (!putByte(*f, in[done])) break;
    }
    return done / size;
}

int fileGetc(DosFile* f) { return live(f) ? getByte(*f) : -1; }

int fileUngetc(int byte, DosFile* f) {
    if (!live(f) || byte < 0 || f->pushback >= 0) return -1;
    start(*f);
    f->pushback = byte & 0xFF;
    f->eof = false;
    return f->pushback;
}

char* fileGets(char* dst, int n, DosFile* f) {
    if (!live(f) || !dst || n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = getByte(*f);
        if (c < 0) break;
        dst[i++] = char(c);
        if (c == '\n') break;
    }
    dst[i] = 0;
    if (i == 0 && n > 1) return nullptr;
    return dst;
}

int filePuts(const char* s, DosFile* f) {
    if (!s) return -1;
    size_t n = std::strlen(s);
    if (n == 0) return live(f) ? 0 : -1;
    return fileWrite(s, 1, n, f) == n ? int(std::min<size_t>(n, INT32_MAX)) : -1;
}

long fileTell(DosFile* f) {
    if (!live(f)) return -1;
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0) return -1;
    if (f->wlen) return long(at + off_t(f->wlen));
    off_t back = off_t(f->len - f->pos) + (f->pushback >= 0 ? 1 : 0);
    return long(std::max<off_t>(0, at - back));
}

int fileSeek(DosFile* f, long offset, int whence) {
    if (!live(f)) return -1;
    long base = 0;
    if (whence == SEEK_CUR) {
        base = fileTell(f);
        if (base < 0) return -1;
    } else if (whence != SEEK_SET && whence != SEEK_END) {
        return -1;
    }
    if (!flushWrites(*f)) return -1;
    f->pos = f->len = 0;
    f->pushback = -1;
    off_t r = whence == SEEK_END ? lseek(f->fd, offset, SEEK_END)
                                 : (base + offset < 0 ? -1 : lseek(f->fd, base + offset, SEEK_SET));
    if (r < 0) return -1;
    f->eof = false;
    return 0;
}

bool fileEof(DosFile* f) { return live(f) ? f->eof : true; }
bool fileError(DosFile* f) { return live(f) ? f->err : true; }

int fileSetBuffer(DosFile* f, size_t size) {
    if (!live(f) || f->started || size > kMaxBuffer) return -1;
    f->bufSize = size == 0 ? 1 : size;  // no buffer: every byte goes to the host at once
    return 0;
}

}  // namespace pc

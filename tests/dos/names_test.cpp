// 8.3 validity, aliases and wildcard matching as plain functions.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/dos_names.h"

using namespace pc::dosname;

TEST(DosNames, ValidityOf83Names) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"PIC.JPG", true},
        {"pic.jpg", true},
        {"NOTES.TXT", true},
        {"README", true},
        {"ABCDEFGH.XYZ", true},
        {"A~1.GIF", true},
        {"A$B&C.GIF", true},
        {"ABCDEFGHI", false},
        {"A.JPEG", false},
        {"A B.GIF", false},
        {"A;B.GIF", false},
        {"A\"B.GIF", false},
        {".hidden", false},
        {"A.B.C", false},
        {"ABC.", false},
        {"", false},
        {".", false},
        {"..", false},
        {"caf\xc3\xa9.jpg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValid83(c.name), c.valid) << c.name;
    EXPECT_TRUE(isValidMask("*.P?M"));
    EXPECT_FALSE(isValid83("*.P?M"));
}

TEST(DosNames, AliasesOfTheSampleDirectory) {
    std::vector<std::string> host = {
        "IMG_20240101_120000.jpeg", "pic.jpg", "PIC.JPG", "a b.gif", ".hidden.bmp", "notes.txt", "Holiday Photos"};
    std::vector<std::string> dos = assignNames(host);
    std::vector<std::string> want = {"IMG_20~1.JPE", "PIC~1.JPG", "PIC.JPG", "AB~1.GIF",
                                     "HIDDEN~1.BMP", "NOTES.TXT", "HOLIDA~1"};
    EXPECT_EQ(dos, want);
    // The order the host lists them in does not matter: the same contents, the same names.
    std::vector<std::string> reversed(host.rbegin(), host.rend());
    std::vector<std::string> dos2 = assignNames(reversed);
    EXPECT_EQ(std::vector<std::string>(dos2.rbegin(), dos2.rend()), want);
}

TEST(DosNames, AliasesNeverCollideAndCarryNoBlanks) {
    // A real "AB~1.GIF" keeps its name, so the blank name moves on to the next number; long
    // runs of one base shorten it to make room for the number.
    std::vector<std::string> host = {"AB~1.GIF", "a b.gif",     "a  b.gif", "a;b.gif",
                                     "a\"b.gif", "$(rm x).gif", "`id`.gif", "caf\xc3\xa9 au lait.jpeg"};
    for (int i = 0; i < 12; ++i) host.push_back("long name " + std::to_string(i) + ".png");
    std::vector<std::string> dos = assignNames(host);
    EXPECT_EQ(dos[0], "AB~1.GIF");
    EXPECT_EQ(dos[1], "AB~3.GIF");  // "a  b.gif" sorts first and takes AB~2
    EXPECT_EQ(dos[2], "AB~2.GIF");
    EXPECT_EQ(dos[7], "CAF_AU~1.JPE");
    std::set<std::string> seen;
    for (size_t i = 0; i < dos.size(); ++i) {
        EXPECT_TRUE(isValid83(dos[i])) << host[i] << " -> " << dos[i];
        EXPECT_EQ(dos[i].find(' '), std::string::npos);
        EXPECT_TRUE(seen.insert(dos[i]).second) << "duplicate " << dos[i];
    }
    EXPECT_TRUE(seen.count("LONGNA~9.PNG"));
    EXPECT_TRUE(seen.count("LONGN~10.PNG"));
}

TEST(DosNames, WildcardsFollowDosRules) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "PIC.JPG", true},     {"*.*", "README", true},         {"*.*", "..", true},
        {"*", "README", true},        {"*", "PIC.JPG", false},         {"*.jpg", "PIC.JPG", true},
        {"*.jpg", "PIC.JPE", false},  {"*.p?m", "X.PPM", true},        {"*.p?m", "X.PGM", true},
        {"*.p?m", "X.PNG", false},    {"*.p?m", "X.PM", false},        {"P?C.*", "PIC.JPG", true},
        {"PI?.JPG", "PI.JPG", true},   // "?" also matches the padding, as in DOS
        {"P*X.JPG", "PIC.JPG", true},  // characters after "*" are ignored
        {"pic.jpg", "PIC.JPG", true}, {"PIC.JPG", "PIC~1.JPG", false}, {"", "PIC.JPG", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.mask << " " << c.name;
}

TEST(DosNames, PackedDateAndTime) {
    std::tm tm{};
    tm.tm_year = 94, tm.tm_mon = 1, tm.tm_mday = 15, tm.tm_hour = 13, tm.tm_min = 45, tm.tm_sec = 31;
    tm.tm_isdst = -1;
    std::time_t t = mktime(&tm);
    EXPECT_EQ(packedDate(t), (14 << 9) | (2 << 5) | 15);
    EXPECT_EQ(packedTime(t), (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(packedDate(0), (0 << 9) | (1 << 5) | 1);  // 1970 shows as DOS's first day
}

// readKey and readLine over the BIOS keyboard buffer.
#include "platform/keyboard.h"

#include <cstring>

#include "machine_fixture.h"
#include "settings/keyboard.h"

namespace {

// Keys wait in keys_ and move into the BIOS buffer as the program waits for input, so more keys
// can be queued than the buffer holds.
class Keyboard : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        boot();
    }
    void type(const std::string& text) {
        for (char c : text) keys_.queue.push_back(pc::biosWordForChar(uint8_t(c)));
    }
    void press(uint16_t biosWord) { keys_.queue.push_back(biosWord); }
};

TEST_F(Keyboard, ReadKeyGivesCharactersAndScanCodes) {
    type("a");
    press(pc::key::f7);
    press(pc::key::del);
    // A plain key comes back as its character, and an extended key as its whole word with a zero
    // low byte: F7 gives 0x4100 and Del gives 0x5300.
    EXPECT_EQ(settings::readKey(), 'a');
    EXPECT_EQ(settings::readKey(), 0x4100);
    EXPECT_EQ(settings::readKey(), 0x5300);
}

// With a limit of 13, at most 12 characters are kept. Enter returns the length plus one, so twelve
// characters give 13 and an empty line gives 1. Esc returns 0 but leaves the typed text in the
// buffer.
TEST_F(Keyboard, ReadLine) {
    struct Case {
        const char* what;
        std::string typed;
        uint16_t last;  // the key that ends the line
        int result;
        const char* text;
    } cases[] = {
        {"twelve characters", "ABCDEFGHIJKL", pc::key::enter, 13, "ABCDEFGHIJKL"},
        {"fifteen characters keep twelve", "ABCDEFGHIJKLMNO", pc::key::enter, 13, "ABCDEFGHIJKL"},
        {"Esc", "ABC", pc::key::esc, 0, "ABC"},
        {"Esc at once", "", pc::key::esc, 0, ""},
        {"backspace after three", "abc\b", pc::key::enter, 3, "ab"},
        {"backspace at the start", "\bx", pc::key::enter, 2, "x"},
        {"empty line", "", pc::key::enter, 1, ""},
    };
    for (const Case& c : cases) {
        type(c.typed);
        press(c.last);
        char buffer[14];
        // Filling the buffer with '#' shows that the result is terminated where the text ends.
        std::memset(buffer, '#', sizeof buffer);
        int16_t r = settings::readLine(buffer, 13);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_STREQ(buffer, c.text) << c.what;
        // Every queued key must be consumed, including characters typed past the limit.
        EXPECT_FALSE(machine_->bda().keyWaiting() || !keys_.queue.empty()) << c.what;
    }
}

TEST_F(Keyboard, DelEndsTheLineAtOnce) {
    type("ab");
    press(pc::key::del);
    type("x");
    char buffer[14] = {};
    // Del ends the line at once with -1 and leaves the keys after it unread.
    EXPECT_EQ(settings::readLine(buffer, 13), -1);
    EXPECT_TRUE(machine_->bda().keyWaiting() || !keys_.queue.empty());  // the x is still there
}

}  // namespace

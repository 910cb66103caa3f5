// Today's JPEG files behind the modern switch: with it off every refusal stays as it always was;
// with it on progressive and arithmetic-coded files decode in every output path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/jpeg/jpeg_fixture.h"

using namespace jpegtest;

namespace {

// Sets GLIMT_MODERN for one test (the decoder tests run without a virtual PC, so the switch is
// read from the host's environment) and restores it.
class ModernSwitch {
public:
    explicit ModernSwitch(const char* value) {
        if (const char* old = std::getenv("GLIMT_MODERN")) old_ = old, had_ = true;
        if (value)
            setenv("GLIMT_MODERN", value, 1);
        else
            unsetenv("GLIMT_MODERN");
    }
    ~ModernSwitch() {
        if (had_)
            setenv("GLIMT_MODERN", old_.c_str(), 1);
        else
            unsetenv("GLIMT_MODERN");
    }

private:
    std::string old_;
    bool had_ = false;
};

EncodeOptions progressive() {
    EncodeOptions o;
    o.sampling = s420();
    o.progressive = true;
    return o;
}
EncodeOptions arithmetic(bool progressiveToo) {
    EncodeOptions o;
    o.sampling = s420();
    o.arithmetic = true;
    o.progressive = progressiveToo;
    return o;
}

}  // namespace

TEST(RefusalsOff, TodaysFilesAreRefusedAsAlways) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* failure;
    } cases[] = {
        {"progressive", encodeJpeg(16, 16, progressive()), "Unsupported SOF marker type 0xc2"},
        {"arithmetic sequential", encodeJpeg(16, 16, arithmetic(false)), "Arithmetic coding not supported"},
        {"arithmetic progressive", encodeJpeg(16, 16, arithmetic(true)), "Unsupported SOF marker type 0xca"},
        {"png", png, "Not a JPEG file"},
    };
    for (const char* setting : {static_cast<const char*>(nullptr), "off", "yes"}) {
        ModernSwitch sw(setting);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with GLIMT_MODERN " + (setting ? setting : "unset"));
            Harness h;
            Result r = h.run(c.file);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "start"), 0) << "refused before the picture starts";
        }
    }
}

// Both readers of BLASTER (the program's driver and the machine's card) look
// at the text once, however long it is, and read every text the way the
// field-by-field reading always did: each letter, wherever it stands, sets
// its field from the number after it.
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "pc/dsp.h"
#include "pc/testing.h"
#include "sound/sb.h"
#include "sound_fixture.h"

namespace {

// The reading as it was written first: every letter reads its number again.
struct Fields {
    long base;
    long irq, dma, type;
    bool operator==(const Fields&) const = default;
};
Fields read_every_letter(const char* text, Fields f) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case 'A': case 'a': f.base = std::strtol(p + 1, nullptr, 16); break;
        case 'I': case 'i': f.irq = std::atol(p + 1); break;
        case 'D': case 'd': f.dma = std::atol(p + 1); break;
        case 'T': case 't': f.type = std::atol(p + 1); break;
        default: break;
        }
    }
    return f;
}

// Texts that the letters, numbers and blanks of a BLASTER can make, with the
// corners of strtol: signs, "0x", blanks before a number, numbers past 32 and
// 64 bits, letters inside numbers.
std::vector<std::string> texts() {
    std::vector<std::string> out = {
        "", "A220 I5 D1 T4", "a240 i10 d3 t6", "A2A0 I5 D2", "A0x220", "A-220", "A +220", "A\t\n 330",
        "I99999999999999999999 D-99999999999999999999", "Add", "AdAd", "T", "A", "D 0x1", "Ix5",
        "A7FFFFFFFFFFFFFFFF", "AFFFFFFFFFFFFFFFFFFFF", "H5 P330 E620", "A220\x01I5",
    };
    std::mt19937 random(2024);
    const std::string alphabet = "AaIiDdTtxX0123456789abcdef +-\t";
    for (int i = 0; i < 2000; ++i) {
        std::string t;
        const int n = int(random() % 24);
        for (int k = 0; k < n; ++k) t += alphabet[random() % alphabet.size()];
        out.push_back(t);
    }
    return out;
}

using BlasterText = SoundTest;

TEST_F(BlasterText, EveryTextReadsAsTheLetterByLetterReading) {
    boot();
    pbdig.card_type = 77;  // a field without its letter keeps what it was
    for (const std::string& t : texts()) {
        SCOPED_TRACE(t);
        const Fields want = read_every_letter(t.c_str(), {0x220, 2, 7, pbdig.card_type});
        pc::dos_setenv("BLASTER", t.c_str());
        blaster_parse();
        EXPECT_EQ(pbdig.base_port, uint32_t(want.base));
        EXPECT_EQ(pbdig.irq, uint32_t(want.irq));
        EXPECT_EQ(pbdig.dma_channel, uint32_t(want.dma));
        EXPECT_EQ(pbdig.card_type, uint32_t(want.type));

        const Fields card = read_every_letter(t.c_str(), {0x220, 2, 7, 0});
        const pc::CardSettings c = pc::parse_blaster(t.c_str());
        EXPECT_EQ(c.base, card.base >= 0 && card.base <= 0xFFFF ? card.base : 0);
        EXPECT_EQ(c.irq, int(card.irq));
        EXPECT_EQ(c.dma, int(card.dma));
        EXPECT_EQ(c.type, int(card.type));
    }
}

TEST_F(BlasterText, A100KiloByteTextIsReadAtOnce) {
    boot();
    // Hexadecimal digits that are letters of fields: the letter-by-letter
    // reading read the rest of the text again at each of them.
    for (const char* unit : {"A", "aDdA", "A0 "}) {
        std::string t;
        while (t.size() < 100000) t += unit;
        t += " I5 D1";
        const auto start = std::chrono::steady_clock::now();
        pc::dos_setenv("BLASTER", t.c_str());
        blaster_parse();
        const pc::CardSettings c = pc::parse_blaster(t.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 0.5) << unit;
        EXPECT_EQ(pbdig.irq, 5u);
        EXPECT_EQ(pbdig.dma_channel, 1u);
        EXPECT_EQ(c.irq, 5);
        EXPECT_EQ(c.dma, 1);
    }
}

}  // namespace

// The Hall Of Fame: counting the games, the congratulation and name entry,
// the table with its browse loop, and the printer listing.  Every screen is
// drawn with the 6 x 8 text font on a grid of 53 columns and 25 rows.

#include "scores/hof.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "assets/vgazip.h"
#include "pc/dos.h"
#include "scores/hisc.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "svcs/tick.h"
#include "vgaprn/text.h"
#include "world/random.h"

namespace {

// Runs the high-score screens through one entry point, hall_of_fame, which calls itself for inner
// screens. `depth` counts that nesting: the outermost call saves the whole screen, loads the table
// from the file and puts the screen back at the end. After a game the count goes up, a score good
// enough for the table gets a rank and a name entry, and the result is saved. The table screen
// opens the browse loop, which draws the page again through the same entry point; scroll_offset
// and the column switches carry the state between those calls.
constexpr uint32_t kScoreCap = 99999999;
constexpr int kRows = 18;        // table rows on the screen
// HISC_COUNT - kRows, 100 - 18, so the last page shows ranks 83 to 100. It must change with either
// number.
constexpr int kLastOffset = 82;  // scroll offset that shows the last record
constexpr uint16_t kNameFlags = 0x00FF;

const char* const kFallbackNames[12] = {
    "No name given!",         "Anonymous",           "Anonymous - Hahah!",     "My Very Own High Score",
    "Woo hoo!",               "This game is FUN!",   "Register good shareware", "Isn't that SPEEECIAL?",
    "Don't have a cow man.",  "Caffeine is my friend", "Milo V. Tarrant",      "ZAM + QNO",
};

int16_t depth = 0;
int16_t scroll_offset = 0;
// Place of the new score, counted from 1; after_game sets it just before name_entry reads it.
uint16_t rank = 0;
bool time_column = false;
bool identity_column = false;
bool operator_read = false;
long operator_mode = 0;

uint8_t* saved_screen = nullptr;  // the whole screen, saved by the outermost call

// Reads ZAM at the first call and keeps the number until hof_reset_state. Unset, or text that does
// not start with a number, gives 0, and the keys that test this then end the browsing.
long operator_keys() {
    if (!operator_read) {
        operator_read = true;
        const char* v = dos_getenv("ZAM");
        operator_mode = v ? std::atol(v) : 0;
    }
    return operator_mode;
}

// Clears the timer gate and the speaker data bit of port 0x61 and writes the other bits back as
// read, since they control other hardware.
void speaker_off() { outportb(0x61, uint8_t(inportb(0x61) & ~0x03)); }

// Text at a grid cell in a colour.
void text_at(int16_t column, int16_t row, int16_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void text_at(int16_t column, int16_t row, int16_t colour, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Cursor and colour stay set after the call, and table() relies on it: the rank is printed
    // right behind the last score.
    vgaprn_gotoxy(column, row);
    vgaprn_fg = colour;
    vgaprn_puts(line);
}

void rule_at(int16_t row) {
    text_at(1, row, 7, "%s", "=====================================================");
}

std::tm local_of(uint32_t seconds) {
    // Times are local calendar seconds already, as DOS keeps them.
    const std::time_t t = std::time_t(seconds);
    std::tm out{};
    // A time that gmtime cannot convert leaves the zeroed fields, which print as 01/00/00.
    if (const std::tm* broken = std::gmtime(&t)) out = *broken;
    return out;
}

// A joystick button just released pushes back Enter (button 1) or Esc
// (button 2) and counts as input.
bool joystick_key() {
    if (!joy_enabled) return false;
    joy_read();
    // A set bit is a button that is up, so a bit set now and clear before is a release: going from
    // 0x20 to 0x30 leaves 0x10, button 1.
    const uint8_t released = uint8_t(joy_buttons & ~joy_prev_buttons);
    if (released & 0x10) {
        kbd_unget(KEY_ENTER);
        return true;
    }
    if (released & 0x20) {
        kbd_unget(KEY_ESC);
        return true;
    }
    return false;
}

// Two readings, so that the previous and the current button states both date
// from now: a button let go before a screen came up (fire held as the game
// ended) is not taken for an answer on it.
void joystick_settle() {
    if (!joy_enabled) return;
    joy_read();
    joy_read();
}

// The waiting screens take the mouse as input too, while name_poll asks the keyboard. A joystick
// button has already pushed its key back when 1 is returned, so the reader that follows finds it.
int16_t wait_poll() { return joystick_key() ? 1 : mouse_input(); }
int16_t name_poll() { return joystick_key() ? 1 : kbd_hit(); }

int16_t wait_key() {
    vgaprn_blink(0, 4, 2, wait_poll);
    return kbd_getkey();
}

void quarters_screen() {
    uint8_t* under = vgazip(0, 0, 320, 200);
    vgaprn_push();
    vgaprn_cls(0);
    const uint32_t games = hisc_games_played;
    text_at(10, 8, 12, "%s", "*** HEY!!!  Guess what??? ***");
    // A quarter a game makes four games a dollar. after_game shows this screen at multiples of 40,
    // so the first one says $10.00.
    text_at(10, 12, 15, "You have now saved $%lu.00 in", static_cast<unsigned long>(games / 4));
    text_at(10, 13, 15, "%s", "quarters by playing this game!");
    text_at(10, 20, 11, "%s", "Press any key...");
    tick_wait(18);
    mouse_show();
    mouse_moveto(160, 100);
    kbd_flush();
    joystick_settle();
    mouse_click_key(KEY_ENTER);
    wait_key();
    mouse_hide();
    vgaprn_pop();
    vgazip_restore(under);
}

bool name_in_top(const char* name) {
    for (int i = 0; i < 18; ++i)
        if (std::strcmp(hisc_table[i].name, name) == 0) return true;
    return false;
}

const char* fallback_name() {
    int idx = random(12);
    // Bounded, because all twelve names can stand in the first 18 places at once. After 24 more
    // draws a repeated name is accepted.
    for (int repeats = 0; name_in_top(kFallbackNames[idx]) && repeats < 24; ++repeats) idx = random(12);
    return kFallbackNames[idx];
}

void name_entry() {
    kbd_release();
    kbd_poll(4);
    vgaprn_push();
    vgaprn_cls(0);
    rule_at(1);
    text_at(10, 2, 12, "%s%s", "Congratulations", "!!!");
    rule_at(3);
    text_at(4, 5, 11, "Your score of %lu ranks #%u among the top %u!\n\n\n",
            static_cast<unsigned long>(hisc_last_score), unsigned(rank), unsigned(HISC_COUNT));
    if (rank == 1) {
        const int r = random(6);
        if (r == 0) {
            text_at(4, 7, 10, "%s", "Can you beat that score again?");
        } else if (r == 1) {
            text_at(4, 7, 10, "%s", "New top scorer on the charts!");
        } else if (hisc_table[0].name[0]) {
            // Index 0 is still the old leader here: the new record is not entered until the name
            // has been read.
            text_at(4, 7, 10, "'%s' is beaten!", hisc_table[0].name);
        } else {
            text_at(4, 7, 10, "%s", "The old top scorer falls at last!");
        }
    }
    rule_at(9);
    // A line for each full dollar: 8 games show $2.00, 9 show nothing.
    if (hisc_games_played % 4 == 0) {
        rule_at(23);
        text_at(1, 24, 14, "Total of %lu games played which equals $%lu.00 saved.",
                static_cast<unsigned long>(hisc_games_played), static_cast<unsigned long>(hisc_games_played / 4));
    }
    text_at(8, 12, 10, "%s", "Please enter your name:");
    vgaprn_gotoxy(8, 14);
    vgaprn_bg = 8;
    kbd_flush();
    joystick_settle();
    char name[33] = "";
    // Esc discards the typed text, which then gets a fallback name below, as an empty or blank
    // entry does.
    if (vgaprn_getline(name, 30, kNameFlags, nullptr, nullptr, name_poll) == KEY_ESC) name[0] = 0;
    name[30] = 0;
    const char* start = name;
    while (*start == ' ') ++start;
    if (!*start) start = fallback_name();

    // The record starts uninitialised, so each field, the empty texts included, must be filled
    // before hisc_enter gets it.
    HiscRecord r;
    hisc_put_text(r.name, start, sizeof r.name);
    hisc_put_text(r.extra, "", sizeof r.extra);
    r.score = hisc_last_score;
    r.wave = hisc_last_wave;
    hisc_put_text(r.user, hisc_user_id(), sizeof r.user);
    hisc_put_text(r.reserved, "", sizeof r.reserved);
    r.time = static_cast<uint32_t>(dos_time());
    hisc_enter(r);
    vgaprn_cls(0);
    vgaprn_pop();
    // The entry sits in the last place until this save sorts it in.
    hisc_save();
}

void after_game() {
    kbd_release();
    // Counted first, so that the test for 40 and the dollar line in name_entry see the new total.
    hisc_count_game();
    if (hisc_games_played % 40 == 0) quarters_screen();
    scroll_offset = 0;
    // The last record is the lowest, so it is the one to beat; an equal score does not get in.
    if (hisc_last_score > hisc_table[HISC_COUNT - 1].score) {
        int i = 0;
        while (i < HISC_COUNT && hisc_table[i].score >= hisc_last_score) ++i;
        // A new score ranks below its equals: 300 against 500, 300, 300, 100 stops at index 3 and
        // gets rank 4. The test above makes sure that a lower score exists, so the rank stays
        // within 1 to 100.
        rank = uint16_t(i + 1);
        hall_of_fame('<');
    }
    // For a game outside the table this is the save that writes the new count.
    hisc_save();
}

// The name column: 30 characters of name, or 25 and the wave; the user
// identity over its start when that column is on.
void name_column(const HiscRecord& r, char* out, size_t size) {
    if (hisc_wave_column) {
        // 25 characters, a slash and four digits fill the same 30 cells as the plain name.
        std::snprintf(out, size, "%-25.25s/%4u", r.name, unsigned(r.wave));
    } else {
        std::snprintf(out, size, "%-30.30s", r.name);
    }
    if (identity_column) {
        // The identity and a dash overwrite the start of the padded text, and the rest stays: "ab"
        // over "Charlie" gives "ab-rlie". The text has at least 30 characters, so a dash at index
        // 25 or less falls inside it.
        size_t k = std::strlen(r.user);
        if (k > 25) k = 25;
        std::memcpy(out, r.user, k);
        out[k] = '-';
    }
}

// Draws the page that starts at scroll_offset. At depth 1 it also clears the screen and runs the
// browse loop, at depth 2; a redraw from there arrives at depth 3, draws over the old page and
// returns. Without the depth test each redraw would start another browse loop.
void table() {
    kbd_release();
    vgaprn_push();
    if (depth == 1) vgaprn_cls(0);
    vgaprn_opaque = 1;
    vgaprn_bg = 0;
    rule_at(1);
    rule_at(3);
    const char* title = hisc_title ? hisc_title : "*** Hall Of Fame ***";
    // Centred on column 27: the 20 characters of the default title start at column 17.
    text_at(int16_t(27 - int16_t(std::strlen(title)) / 2), 2, 12, "%s", title);
    for (int i = 0; i < kRows; ++i) {
        const int d = scroll_offset + i;
        if (d > HISC_COUNT - 1) break;
        const HiscRecord& r = hisc_table[d];
        char number[8];
        std::snprintf(number, sizeof number, "%2u.", unsigned(d + 1));
        // The number has three cells: " 1." keeps its dot and "100." loses it, so the scores stay
        // in line.
        number[3] = 0;
        text_at(1, int16_t(4 + i), 10, "%s", number);
        vgaprn_fg = 14;
        vgaprn_printf("%8lu ", static_cast<unsigned long>(r.score));
        char name[40];
        name_column(r, name, sizeof name);
        vgaprn_fg = 11;
        vgaprn_puts(name);
        const std::tm t = local_of(r.time);
        if (time_column) {
            text_at(45, int16_t(4 + i), 14, "%02u:%02u:%02u", unsigned(t.tm_hour), unsigned(t.tm_min),
                    unsigned(t.tm_sec));
        } else {
            text_at(45, int16_t(4 + i), 14, "%02u/%02u/%02u", unsigned(t.tm_mon + 1), unsigned(t.tm_mday),
                    unsigned((t.tm_year + 1900) % 100));
        }
        // The answer is dropped; the call gives the keyboard code, on whose hook the sound pump
        // sits, a turn during the drawing.
        if (d % 5 == 0) kbd_hit();
    }
    rule_at(22);
    if (hisc_last_score > 0) {
        text_at(1, 23, 13, "Last Score: %8lu", static_cast<unsigned long>(hisc_last_score));
        // Searched from the bottom, so the lowest of equal scores is named, which is where
        // after_game ranks a new one.
        for (int i = HISC_COUNT - 1; i >= 0; --i) {
            if (hisc_table[i].score == hisc_last_score) {
                vgaprn_printf(" [Ranked #%u]", unsigned(i + 1));
                break;
            }
        }
    }
    text_at(40, 23, 8, "[Avg:%8lu]", static_cast<unsigned long>(hisc_avg));
    rule_at(24);
    text_at(1, 25, 12, "%s", "Scroll up/down or press any key to continue...");
    if (depth == 1) {
        hall_of_fame('F');
        vgaprn_cls(0);
    }
    vgaprn_pop();
}

void redraw() {
    mouse_hide();
    hall_of_fame('(');
    mouse_show();
}

// Handles keys until one comes that neither scrolls, switches a column nor prints. A scroll key at
// the end of its range does not redraw and does not leave.
void browse() {
    mouse_show();
    mouse_moveto(160, 100);
    kbd_flush();
    joystick_settle();
    mouse_click_key(KEY_ENTER);
    for (bool done = false; !done;) {
        const int16_t key = wait_key();
        const int16_t before = scroll_offset;
        switch (key) {
        case KEY_UP:
            if (scroll_offset > 0) {
                --scroll_offset;
                redraw();
            }
            break;
        case KEY_DOWN:
            // The record below the page must exist: 81 + 18 = 99 still scrolls, 82 + 18 = 100 does
            // not.
            if (scroll_offset + kRows <= HISC_COUNT - 1) {
                ++scroll_offset;
                redraw();
            }
            break;
        case KEY_PGUP:
            // A page is 17 of the 18 rows, so one row stays in view: offset 20 goes to 3, and 10
            // stops at 0.
            scroll_offset = int16_t(scroll_offset - 17 < 0 ? 0 : scroll_offset - 17);
            if (scroll_offset != before) redraw();
            break;
        case KEY_PGDN:
            scroll_offset = int16_t(scroll_offset + 17 > kLastOffset ? kLastOffset : scroll_offset + 17);
            if (scroll_offset != before) redraw();
            break;
        case KEY_HOME:
            if (scroll_offset != 0) {
                scroll_offset = 0;
                redraw();
            }
            break;
        case KEY_END:
            scroll_offset = kLastOffset;
            if (scroll_offset != before) redraw();
            break;
        case 'T': case 't':
            time_column = !time_column;
            redraw();
            break;
        case 'W': case 'w':
            hisc_wave_column = !hisc_wave_column;
            redraw();
            break;
        case 'I': case 'i':
            if (operator_keys()) {
                identity_column = !identity_column;
                redraw();
            } else {
                done = true;
            }
            break;
        case 5:  // Ctrl-E
            if (operator_keys()) hall_of_fame('Q');
            else done = true;
            break;
        case 12:  // Ctrl-L
            if (operator_keys()) hall_of_fame('P');
            else done = true;
            break;
        case 20:  // Ctrl-T
            if (!operator_keys()) done = true;
            break;
        case 18:  // Ctrl-R
            // The load can change the table under the page on the screen; browsing ends here
            // without a redraw.
            hisc_load();
            done = true;
            break;
        case 23:  // Ctrl-W
            hisc_save();
            done = true;
            break;
        default:
            done = true;
            break;
        }
    }
    mouse_hide();
}

void listing(bool extended) {
    if (extended) prn_write("\x0F\x1B\x30", 3);
    // From the browse loop this runs as a nested call, for which hall_of_fame does not load the
    // table, so the listing reads the file itself.
    hisc_load();
    if (extended) prn_puts("[Extra] ");
    prn_printf("High score listing from file:  %s\n\r\n\r", hisc_filename ? hisc_filename : "kestrion.dat");
    const std::tm today = local_of(static_cast<uint32_t>(dos_time()));
    prn_printf("Printout dated:  %02u/%02u/%02u\n\r", unsigned(today.tm_mon + 1), unsigned(today.tm_mday),
               unsigned((today.tm_year + 1900) % 100));
    prn_puts("\n\rNo.   Score         Name/Description         Wave       Date/Time     ");
    if (extended) prn_puts("  Extra Information");
    prn_puts("\n\r==== ======= ============================== ====== ===================");
    if (extended) prn_puts(" ==========================");
    for (int i = 0; i < HISC_COUNT; ++i) {
        const HiscRecord& r = hisc_table[i];
        const std::tm t = local_of(r.time);
        prn_printf("\n\r%2u: %8lu %-30.30s  %4u  %02u/%02u/%02u - %02u:%02u:%02u", unsigned(i + 1),
                   static_cast<unsigned long>(r.score), r.name, unsigned(r.wave), unsigned(t.tm_mon + 1),
                   unsigned(t.tm_mday), unsigned((t.tm_year + 1900) % 100), unsigned(t.tm_hour),
                   unsigned(t.tm_min), unsigned(t.tm_sec));
        if (extended) prn_printf(" %s", r.extra);
    }
    prn_puts("\n\r\n\r**** End Of High Score List.\n\r");
}

}  // namespace

void hall_of_fame(int16_t command) {
    // An unknown command returns before depth or the saved screen is touched.
    switch (command) {
    case '2': case '(': case '<': case 'F': case 'P': case 'Q': break;
    default: return;
    }
    kbd_poll(4);
    speaker_off();
    // Inner calls must not save, as that would replace the pointer with a picture of one of these
    // screens.
    if (depth == 0) saved_screen = vgazip(0, 0, 320, 200);
    ++depth;
    // Eight digits are the width of the score columns, so a larger score is cut before it is
    // ranked, shown or stored.
    if (hisc_last_score > kScoreCap) hisc_last_score = kScoreCap;
    if (!hisc_ready) hisc_init();
    // Must follow hisc_init, since the table is null before it. Inner calls keep the table in
    // memory, so the rank found by after_game still fits in name_entry.
    if (depth == 1) hisc_load();

    switch (command) {
    case '2': after_game(); break;
    case '<': name_entry(); break;
    case '(': table(); break;
    case 'F': browse(); break;
    case 'P': listing(false); break;
    case 'Q': listing(true); break;
    default: break;
    }

    if (--depth == 0) {
        vgazip_restore(saved_screen);
        saved_screen = nullptr;
    }
}

int16_t hof_scroll_offset() { return scroll_offset; }

// Must not run inside hall_of_fame: the closing decrement would take depth to -1 and skip the
// restore.
void hof_reset_state() {
    depth = 0;
    scroll_offset = 0;
    rank = 0;
    time_column = false;
    identity_column = false;
    operator_read = false;
    operator_mode = 0;
    saved_screen = nullptr;
}

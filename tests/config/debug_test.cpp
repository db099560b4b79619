// The debug console: its window, wrap, scroll, tabs, line ends, state stack
// and the bytes that reach each of its destinations.
#include <cstring>

#include <fcntl.h>

#include "config/debug.h"
#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "pc/uart.h"
#include "svcs/kbd.h"
#include "pc/testing.h"

using namespace files_test;

namespace {

// Starts the debug console from a value of _DEBUG, drives it through its dbg_ calls and checks
// what arrives: cells on a screen, bytes in a log, printer or serial file, or the console's own
// state. A test may call console() several times, because it resets the state before it starts the
// console again. Screen tests read single cells back through ch() and attr(), while file tests
// compare the whole output byte for byte. DebugSerial adds a machine with chosen serial ports,
// which is started before the console.
class Debug : public InTempDir {
protected:
    // Starts the console as "_DEBUG" = value says (null: unset).
    void console(const char* value) {
        if (value) {
            pc::dos_setenv("_DEBUG", value);
        } else {
            pc::dos_setenv("_DEBUG", nullptr);
        }
        dbg_reset_state();
        dbg_init();
    }
    // Columns and rows count from 1. A row is 80 cells of 2 bytes, character first and attribute
    // second, so (80, 25) is byte 24 * 160 + 158 = 3998. Needs a console that has cells, since the
    // pointer is not checked.
    uint8_t ch(int col, int row) const { return dbg_cells()[(row - 1) * 160 + (col - 1) * 2]; }
    uint8_t attr(int col, int row) const { return dbg_cells()[(row - 1) * 160 + (col - 1) * 2 + 1]; }
    std::string row_text(int row) const {
        std::string s;
        for (int c = 1; c <= 80; ++c) s += static_cast<char>(ch(c, row));
        return s;
    }
    std::pair<int, int> cursor() const { return {dbg_console().col, dbg_console().row}; }
};

// Returns a copy of the 80 x 25 x 2 bytes, so that a test can compare the page before and after.
std::vector<uint8_t> page(uint16_t seg) {
    const uint8_t* p = video_memory(seg);
    return std::vector<uint8_t>(p, p + 4000);
}

TEST_F(Debug, SilentWithoutTheVariable) {
    std::vector<uint8_t> mono = page(0xB000), colour = page(0xB800);
    console(nullptr);
    EXPECT_EQ(dbg_printf("hello %d\n", 5), 0);
    dbg_banner();
    dbg_home();
    EXPECT_FALSE(dbg_console().enabled);
    EXPECT_EQ(page(0xB000), mono);
    EXPECT_EQ(page(0xB800), colour);
    // An empty folder shows that no log file was made either.
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Debug, ScreenTypesWriteTheirOwnCells) {
    struct Case {
        const char* value;
        int type;
        uint16_t seg;  // 0: the memory screen
    } cases[] = {{"1", 1, 0xB000}, {"2", 2, 0xB800}, {"6", 6, 0}, {"9", 1, 0xB000}, {"0", 1, 0xB000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        start_machine(pc::Config{});
        // Copied after the machine starts and before the console does, so a difference found later
        // comes from the console.
        std::vector<uint8_t> mono = page(0xB000), colour = page(0xB800);
        console(c.value);
        EXPECT_EQ(dbg_console().type, c.type);
        dbg_printf("Hi");
        uint8_t* cells = dbg_cells();
        ASSERT_NE(cells, nullptr);
        if (c.seg) {
            EXPECT_EQ(cells, video_memory(c.seg));
        } else {
            EXPECT_NE(cells, video_memory(0xB000));
            EXPECT_NE(cells, video_memory(0xB800));
        }
        const uint8_t expect[] = {'H', 7, 'i', 7, 219, 7, ' ', 7};  // the cursor block after the text
        EXPECT_EQ(std::memcmp(cells, expect, sizeof expect), 0);
        EXPECT_EQ(ch(80, 25), ' ');
        if (c.seg != 0xB000) {
            EXPECT_EQ(page(0xB000), mono);
        }
        if (c.seg != 0xB800) {
            EXPECT_EQ(page(0xB800), colour);
        }
    }
}

TEST_F(Debug, SetTypeMovesTheConsoleAndItsCursor) {
    console("1");
    dbg_printf("m");
    // Byte 2 is the character of column 2, where the cursor block stands after one letter.
    EXPECT_EQ(video_memory(0xB000)[2], 219);
    dbg_settype(1, 2);
    EXPECT_EQ(dbg_console().segment, 0xB800);
    EXPECT_EQ(video_memory(0xB000)[2], ' ');  // the cursor left the old page
    EXPECT_EQ(video_memory(0xB800)[2], 219);
    dbg_settype(1, 6);
    uint8_t* memory = dbg_cells();
    dbg_settype(1, 1);
    dbg_settype(1, 6);
    EXPECT_EQ(dbg_cells(), memory);  // the memory screen is made once
    // A first argument of 0 turns output off whatever the type, so the next print returns 0.
    dbg_settype(0, 6);
    EXPECT_EQ(dbg_printf("quiet"), 0);
}

TEST_F(Debug, LogFileIsADosTextFile) {
    console("5");
    dbg_printf("a\nb");
    dbg_home();
    dbg_clear();
    // Starting and clearing each log a form feed, homing logs 0x0b, and \n becomes CR LF. The
    // literal is split after \x0c because the letter a is a hex digit and would otherwise join the
    // escape.
    EXPECT_EQ(read_bytes("debug.out"), bytes_of("\x0c" "a\r\nb\x0b\x0c"));

    // The text after the comma names the log; without it the log is debug.out.
    console("5,trace.txt");
    dbg_printf("x");
    EXPECT_EQ(read_bytes("trace.txt"), bytes_of("\x0cx"));
}

TEST_F(Debug, BannerReportsPathAndFreeMemory) {
    console("5");
    dbg_setpath("C:\\GAMES\\KESTRION.EXE");
    dbg_banner();
    char expect[128];
    // The free memory is asked for again here, so the test relies on the figure being the same as
    // when the banner printed it.
    std::snprintf(expect, sizeof expect, "\x0c" "C:\\GAMES\\KESTRION.EXE\r\n\r\n(%lu)\r\n",
                  static_cast<unsigned long>(farcoreleft()));
    EXPECT_EQ(read_bytes("debug.out"), bytes_of(expect));
}

TEST_F(Debug, MessagesAreCutAt255Characters) {
    console("5");
    std::string longer(300, 'm');
    EXPECT_EQ(dbg_printf("%s", longer.c_str()), 255);
    // One byte more than the message: the form feed written at the start.
    EXPECT_EQ(read_bytes("debug.out").size(), 1u + 255u);
}

TEST_F(Debug, LogThatCannotBeCreatedIsSilent) {
    console("5,no-such-dir/log.txt");
    dbg_printf("lost\n");
    // The failed name does not fall back to debug.out, so the folder stays empty.
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Debug, WrapAndScroll) {
    console("6");
    // The 80th character moves the cursor on to row 2 at once, so 'y' lands in column 1 there and
    // leaves the cursor in column 2.
    for (int i = 0; i < 80; ++i) dbg_putc('x');
    dbg_putc('y');
    EXPECT_EQ(ch(80, 1), 'x');
    EXPECT_EQ(ch(1, 2), 'y');
    EXPECT_EQ(cursor(), std::make_pair(2, 2));

    // A character in the bottom-right cell scrolls the window.
    dbg_gotoxy(80, 25);
    dbg_putc('z');
    EXPECT_EQ(ch(80, 24), 'z');
    EXPECT_EQ(cursor(), std::make_pair(1, 25));
    EXPECT_EQ(ch(1, 1), 'y');  // row 2 moved up

    dbg_attr(0x1E);
    dbg_scroll();
    EXPECT_EQ(ch(80, 23), 'z');
    EXPECT_EQ(attr(40, 25), 0x1E);  // the new bottom row takes the attribute
}

TEST_F(Debug, KeepTopHoldsTheReportWhileTheRestScrolls) {
    console("6");
    // Marks row r with the letter 'A' + r - 1, so that a letter found later tells which row it
    // came from.
    for (int r = 1; r <= 25; ++r) {
        dbg_gotoxy(1, static_cast<int16_t>(r));
        dbg_putc('A' + r - 1);
    }
    dbg_keeptop(6);
    EXPECT_EQ(dbg_console().top, 7);
    dbg_gotoxy(1, 25);
    dbg_putc('\n');
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(ch(1, r), 'A' + r - 1) << r;
    // Each of these rows now holds the letter of the row below: row 7 shows 'H', which was written
    // on row 8.
    for (int r = 7; r <= 24; ++r) EXPECT_EQ(ch(1, r), 'A' + r) << r;
    EXPECT_EQ(ch(1, 25), 219);  // the cursor sits on the blank new row
    dbg_home();
    EXPECT_EQ(cursor(), std::make_pair(1, 7));
}

TEST_F(Debug, ScrollStaysInsideTheWindowColumns) {
    console("6");
    // Marks every row twice, in column 5 outside the coming window and in column 15 inside it.
    for (int r = 1; r <= 25; ++r) {
        dbg_gotoxy(5, static_cast<int16_t>(r));
        dbg_putc('a' + r - 1);
        dbg_gotoxy(15, static_cast<int16_t>(r));
        dbg_putc('a' + r - 1);
    }
    dbg_window(10, 5, 20, 10);
    dbg_scroll();
    EXPECT_EQ(ch(5, 5), 'e');    // left of the window: untouched
    EXPECT_EQ(ch(15, 5), 'f');   // inside: moved up
    EXPECT_EQ(ch(15, 10), ' ');  // the new bottom row
    EXPECT_EQ(ch(15, 11), 'k');  // below the window: untouched
}

TEST_F(Debug, TabStops) {
    // Stops lie 1, 5, 9 and so on columns right of the window's left edge, and a tab on a stop
    // goes to the next. From column 78 it takes four steps: 79, 80, then over the edge to columns
    // 1 and 2 of row 2.
    struct Case {
        int left, start, end_col, end_row;
    } cases[] = {
        {1, 1, 2, 1}, {1, 2, 6, 1}, {1, 5, 6, 1}, {1, 6, 10, 1}, {1, 78, 2, 2}, {11, 11, 12, 1}, {11, 12, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " from " << c.start);
        console("6");
        dbg_window(static_cast<int16_t>(c.left), 1, 80, 25);
        dbg_gotoxy(static_cast<int16_t>(c.start), 1);
        dbg_putc('\t');
        EXPECT_EQ(cursor(), std::make_pair(c.end_col, c.end_row));
        EXPECT_EQ(ch(c.start, 1), ' ');
    }
}

TEST_F(Debug, LineEnds) {
    console("6");
    dbg_printf("ab\r\n");  // CR LF after text: a newline and a blank line
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
    dbg_putc('\r');  // at the left edge: nothing
    EXPECT_EQ(cursor(), std::make_pair(1, 3));
    // CR after text opens a new row instead of returning over the old one, so "cd" stays on row 3.
    dbg_printf("cd\re");
    EXPECT_EQ(ch(1, 4), 'e');
    dbg_window(5, 1, 80, 25);
    dbg_gotoxy(30, 10);
    dbg_putc('\n');
    EXPECT_EQ(cursor(), std::make_pair(5, 11));
    dbg_putc('\f');  // form feed clears the window and homes
    EXPECT_EQ(ch(1, 1), 'a');
    EXPECT_EQ(ch(5, 1), 219);
    EXPECT_EQ(ch(1, 4), 'e');  // left of the window: kept
    EXPECT_EQ(ch(6, 4), ' ');
    EXPECT_EQ(cursor(), std::make_pair(5, 1));
}

TEST_F(Debug, BellGoesToStandardOutputNotToTheScreen) {
    // Static, so that the lambda can reach it without a capture; cleared because it outlives one
    // run of the test.
    static std::string out;
    out.clear();
    pc::set_stdout_sink([](const char* d, size_t n) { out.append(d, n); });
    console("6");
    dbg_putc(7);
    EXPECT_NE(out.find('\x07'), std::string::npos);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    // Takes the sink away again, so that output of later tests does not collect in this string.
    pc::set_stdout_sink(nullptr);
}

TEST_F(Debug, WindowIsClamped) {
    // Left and top are brought into 1..80 and 1..25 first, then right and bottom are kept from
    // falling below them. In the first case right 10 becomes 50 and bottom 0 becomes 25.
    struct Case {
        int16_t l, t, r, b;
        int16_t el, et, er, eb;
    } cases[] = {
        {50, 30, 10, 0, 50, 25, 50, 25},
        {0, -3, 200, 90, 1, 1, 80, 25},
        {81, 26, 1, 1, 80, 25, 80, 25},
        {3, 4, 60, 20, 3, 4, 60, 20},
    };
    console("6");
    for (const Case& c : cases) {
        // Positions are screen positions, not bound by the window: this works even while the
        // window of the previous case is the single cell (50, 25).
        dbg_gotoxy(7, 8);
        dbg_window(c.l, c.t, c.r, c.b);
        const DbgConsole& s = dbg_console();
        EXPECT_EQ((std::vector<int>{s.left, s.top, s.right, s.bottom}), (std::vector<int>{c.el, c.et, c.er, c.eb}));
        EXPECT_EQ(cursor(), std::make_pair(7, 8));  // the cursor stays
    }
    dbg_fullwindow();
    EXPECT_EQ(dbg_console().right, 80);
    // A position off the screen is ignored as a whole, not clamped, so the cursor stays at (7, 8).
    dbg_gotoxy(81, 3);
    dbg_gotoxy(3, 0);
    EXPECT_EQ(cursor(), std::make_pair(7, 8));
}

TEST_F(Debug, Attributes) {
    console("6");
    // A foreground of 0 is replaced by 7 and the background kept, as in 0x10 to 0x17; other
    // foregrounds pass unchanged.
    struct Case {
        uint16_t set, expect;
    } cases[] = {{0x10, 0x17}, {0x1E, 0x1E}, {0x00, 0x07}, {0x41, 0x41}};
    for (const Case& c : cases) {
        dbg_attr(c.set);
        EXPECT_EQ(dbg_console().attr, c.expect);
    }
    dbg_attr(0x17);
    // Bright is bit 3 of the attribute: 0x17 with 0x08 gives 0x1F.
    dbg_bright(1);
    EXPECT_EQ(dbg_console().attr, 0x1F);
    dbg_bright(0);
    EXPECT_EQ(dbg_console().attr, 0x17);
    dbg_putc('q');
    EXPECT_EQ(attr(1, 1), 0x17);
}

TEST_F(Debug, StateStackHoldsThree) {
    console("6");
    // Each entry keeps window, attribute and cursor. Entry 2, for example, has left 2, attribute
    // 0x27 and cursor (12, 2).
    for (int i = 1; i <= 4; ++i) {
        dbg_window(static_cast<int16_t>(i), 1, 80, 25);
        dbg_attr(static_cast<uint16_t>(0x10 * i + 7));
        dbg_gotoxy(static_cast<int16_t>(10 + i), static_cast<int16_t>(i));
        dbg_push();  // the fourth does nothing
    }
    // A left edge that no entry holds, so the first pop has to bring back 3 by itself.
    dbg_window(40, 1, 80, 25);
    for (int i = 3; i >= 1; --i) {
        dbg_pop();
        EXPECT_EQ(dbg_console().left, i);
        EXPECT_EQ(dbg_console().attr, 0x10 * i + 7);
        EXPECT_EQ(cursor(), std::make_pair(10 + i, i));
        EXPECT_EQ(ch(10 + i, i), 219);  // the cursor is drawn where it was
    }
    dbg_pop();  // empty: nothing
    EXPECT_EQ(dbg_console().left, 1);
    EXPECT_EQ(ch(12, 2), ' ');  // and no cursor left behind anywhere else
    EXPECT_EQ(ch(13, 3), ' ');
}

TEST_F(Debug, PushScreenSavesTheMonochromePage) {
    console("1");
    dbg_printf("abc");
    // The copy includes the cursor block in column 4, so the restored page must show it again too.
    std::vector<uint8_t> before = page(0xB000);
    dbg_pushscreen();
    dbg_clear();
    dbg_printf("zzzz\nzz");
    dbg_popscreen();
    EXPECT_EQ(page(0xB000), before);
    EXPECT_EQ(cursor(), std::make_pair(4, 1));
    dbg_putc('d');
    EXPECT_EQ(ch(4, 1), 'd');
}

TEST_F(Debug, PauseDotsTheBlanksUntilAKeyAndPutsThemBack) {
    console("6");
    dbg_printf("p q");
    std::vector<uint8_t> before(dbg_cells(), dbg_cells() + 4000);
    // The key is queued beforehand, otherwise the pause would have nothing to end it.
    kbd_unget('k');
    EXPECT_EQ(dbg_pause(), 'k');
    EXPECT_EQ(std::vector<uint8_t>(dbg_cells(), dbg_cells() + 4000), before);
}

TEST_F(Debug, ShowFileReadsADosTextFile) {
    write_bytes("notes.txt", bytes_of("one\r\ntwo\x1aTHREE"));
    console("5");
    dbg_showfile("notes.txt");
    dbg_showfile("nope.txt");
    // 0x1a ends a DOS text file, so "THREE" is not shown. No line end is added after "two", which
    // is why the message for the absent file follows it directly.
    EXPECT_EQ(read_bytes("debug.out"), bytes_of("\x0cone\r\ntwocan't show file 'nope.txt'\r\n"));
}

TEST_F(Debug, PrinterGetsLineEndsAndTabsExpanded) {
    console("3");
    dbg_printf("a\tb\nc\r\rd");
    // The printer gets LF before CR, and no form feed at the start. The tab goes from column 2 to
    // 6 as four spaces, and the second CR adds nothing because the first already went to the left
    // edge.
    EXPECT_EQ(read_bytes("kestrion.prn"), bytes_of("a    b\n\rc\n\rd"));
}

class DebugSerial : public Debug {
protected:
    // Fits the ports given (0-based) and no others; what they transmit goes
    // to "com-a.out" and "com-b.out".
    void attach(int port_index_a, int port_index_b = -1) {
        pc::Config c;
        c.com_fitted[0] = false;
        // The paths outlive a machine, so those set by an earlier attach() in the same test are
        // dropped.
        for (std::string& p : host.serial_path) p.clear();
        c.com_fitted[port_index_a] = true;
        host.serial_path[port_index_a] = "com-a.out";
        // Made empty beforehand, so that a port which sends nothing compares equal to no bytes.
        write_bytes("com-a.out", {});
        if (port_index_b >= 0) {
            c.com_fitted[port_index_b] = true;
            host.serial_path[port_index_b] = "com-b.out";
            write_bytes("com-b.out", {});
        }
        start_machine(c);
    }
};

TEST_F(DebugSerial, AnsiTerminalOnCom1) {
    attach(0);
    console("4");
    EXPECT_EQ(dbg_console().type, 4);
    // The divisor is 115200 / rate, so 1 is the fastest rate. Line control 0x03 means 8 data bits,
    // no parity and 1 stop bit; modem control 0x03 raises DTR and RTS.
    EXPECT_EQ(pc::uart_divisor(0), 1);
    EXPECT_EQ(pc::uart_line_control(0), 0x03);
    EXPECT_EQ(pc::uart_modem_control(0), 0x03);
    // The newline sends two positions, column 1 of the old row and then the next row: 1;1 and 2;1.
    dbg_printf("hi\n");
    dbg_home();
    dbg_gotoxy(3, 4);
    dbg_printf("\r\t.");
    EXPECT_EQ(read_bytes("com-a.out"),
              bytes_of("\033[2J\033[0;37;40m\033[?7h"
                       "hi\033[1;1H\033[2;1H"
                       "\033[1;1H"
                       "\033[4;1H\033[5;1H\033[5;1H"
                       " ."));
}

TEST_F(DebugSerial, ScrollingSendsALineFeed) {
    attach(0);
    console("4");
    dbg_gotoxy(1, 25);
    dbg_printf("\n");
    // On the bottom row a bare line feed makes the terminal scroll, and the position is sent again
    // after it.
    EXPECT_EQ(read_bytes("com-a.out"), bytes_of("\033[2J\033[0;37;40m\033[?7h\033[25;1H\n\033[25;1H"));
}

TEST_F(DebugSerial, PortAndRateFromTheVariable) {
    attach(0, 1);
    // The fields are type, port counted from 1, and rate. Port 2 is index 1 at 0x2F8, and 115200 /
    // 9600 gives the divisor 12.
    console("4,2,9600");
    EXPECT_EQ(dbg_console().type, 4);
    EXPECT_EQ(dbg_console().port_base, 0x2F8);
    EXPECT_EQ(pc::uart_divisor(1), 12);
    dbg_printf("x");
    EXPECT_EQ(read_bytes("com-a.out"), std::vector<uint8_t>{});
    EXPECT_EQ(read_bytes("com-b.out"), bytes_of("\033[2J\033[0;37;40m\033[?7hx"));
}

TEST_F(DebugSerial, MissingPortFallsBackToTheMonochromePage) {
    // Ports 3 and 2 are not fitted, 0 and 9 are no valid numbers. None of them may end up on COM1
    // instead, so its file has to stay empty.
    for (const char* value : {"4,3", "4,2", "4,0", "4,9"}) {
        SCOPED_TRACE(value);
        attach(0);  // only COM1
        console(value);
        EXPECT_EQ(dbg_console().type, 1);
        dbg_printf("m");
        EXPECT_EQ(video_memory(0xB000)[0], 'm');
        EXPECT_EQ(read_bytes("com-a.out"), std::vector<uint8_t>{});
    }
}

TEST_F(DebugSerial, RatesWithoutADivisorAreTakenAsTheFastest) {
    // 0 would divide by zero; a rate above 115200 gives a divisor of 0,
    // which a UART takes as 65536 (a start-up that crawls for minutes).
    for (const char* value : {"4,1,0", "4,1,230400", "4,1,4000000000"}) {
        SCOPED_TRACE(value);
        attach(0);
        console(value);
        EXPECT_EQ(dbg_console().type, 4);
        EXPECT_EQ(pc::uart_divisor(0), 1);
    }
}

}  // namespace

// The lock of a saved file between copies of the program: taken on
// "NAME.lock" beside the file a link leads to, one holder at a time with a
// bounded wait for the others, and a lock file that stays.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../common/files_fixture.h"
#include "pc/dos.h"

using namespace files_test;

namespace {

class DosLock : public InTempDir {};

TEST_F(DosLock, OneHolderAtATimeBesideTheFileALinkLeadsTo) {
    ASSERT_EQ(mkdir("shared", 0755), 0);
    write_bytes("shared/kestrion.dat", bytes_of("table"));
    ASSERT_EQ(symlink("shared/kestrion.dat", "kestrion.dat"), 0);

    const int mine = dos_lock_saved("KESTRION.DAT", 0);
    ASSERT_GE(mine, 0);
    EXPECT_EQ(names_in(dir + "/shared"), (std::vector<std::string>{"kestrion.dat", "kestrion.dat.lock"}));
    // The same file by its link and by its own name is one lock.
    for (const char* name : {"kestrion.dat", "shared\\kestrion.dat"}) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(dos_lock_saved(name, 30), -1);
        EXPECT_EQ(errno, EAGAIN);
    }
    const int other = dos_lock_saved("other.dat", 0);  // another file's lock is free
    EXPECT_GE(other, 0);
    dos_unlock_saved(other);
    dos_unlock_saved(mine);
    const int again = dos_lock_saved("shared/kestrion.dat", 0);
    EXPECT_GE(again, 0);
    dos_unlock_saved(again);
    dos_unlock_saved(-1);
    EXPECT_EQ(read_bytes("shared/kestrion.dat"), bytes_of("table"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/shared/kestrion.dat.lock"));

    errno = 0;
    EXPECT_EQ(dos_lock_saved("nodir\\x.dat", 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dos_lock_saved("", 0), -1);
}

}  // namespace

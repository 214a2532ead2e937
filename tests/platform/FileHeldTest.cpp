// Whether another program holds a file: open by another process whatever its locks, or locked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/HijoQueRetiene.h"

namespace qv::test {
namespace {

using prueba::CarpetaTemporal;
using prueba::escribirArchivo;
using prueba::HijoQueRetiene;

// How a child process holds the file.
enum class Hold { Open, Flock, Fcntl, Ofd, Mapped, OpenedAndExited };

// Runs in the child: opens FILE and holds it HOW.
bool takeHold(const std::filesystem::path& file, Hold how) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    switch (how) {
        case Hold::Flock:
            return ::flock(fd, LOCK_SH) == 0;
        case Hold::Fcntl:
            return ::fcntl(fd, F_SETLK, &fl) == 0;
        case Hold::Ofd:
            return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
        case Hold::Mapped:
            // The mapping outlives the descriptor.
            return ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED &&
                   ::close(fd) == 0;
        case Hold::Open:
        case Hold::OpenedAndExited:
            return true;
    }
    return false;
}

TEST(FileHeld, ByAnotherProcessWhateverItsLocks) {
    struct Case {
        const char* name;
        Hold how;
        bool held;
        bool locked;
    };
    const Case cases[] = {
        {"open, no lock", Hold::Open, true, false},
        {"flock", Hold::Flock, true, true},
        {"fcntl lock", Hold::Fcntl, true, true},
        {"OFD lock", Hold::Ofd, true, true},
        {"mapped, descriptor closed", Hold::Mapped, true, false},
        {"opened and exited", Hold::OpenedAndExited, false, false},
    };
    CarpetaTemporal folder;
    const std::filesystem::path file = folder / "SOLUC.DBF";
    escribirArchivo(file, "tabla");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One that only opened the file has already ended when the constructor returns.
        HijoQueRetiene child([&] { return takeHold(file, c.how); }, c.how != Hold::OpenedAndExited);
        ASSERT_TRUE(child.reteniendo());
        EXPECT_EQ(isFileHeld(file), c.held);
        EXPECT_EQ(isFileLocked(file), c.locked);
    }
}

TEST(FileHeld, ManyFilesInOneLookByFileNotByName) {
    CarpetaTemporal folder;
    for (const char* name : {"SOLUC.DBF", "PROFT.DBF", "ASIGT.DBF"}) {
        escribirArchivo(folder / name, "tabla");
    }
    HijoQueRetiene child([&] { return takeHold(folder / "SOLUC.DBF", Hold::Open); });
    ASSERT_TRUE(child.reteniendo());
    // The other program keeps the file it opened under whatever name it has now.
    std::filesystem::rename(folder / "ASIGT.DBF", folder / "ASIGT.OLD");
    std::filesystem::rename(folder / "SOLUC.DBF", folder / "ASIGT.DBF");
    std::filesystem::create_hard_link(folder / "ASIGT.DBF", folder / "OTRO.DBF");
    const std::vector<std::filesystem::path> paths{folder / "PROFT.DBF", folder / "ASIGT.DBF",
                                                   folder / "SOLUC.DBF", folder / "ASIGT.OLD",
                                                   folder / "OTRO.DBF"};
    EXPECT_EQ(filesHeld(paths), (std::vector<bool>{false, true, false, false, true}));
    EXPECT_EQ(filesHeld({}), std::vector<bool>{});
}

TEST(FileHeld, NotByThisProcessNorWhenMissing) {
    CarpetaTemporal folder;
    const std::filesystem::path file = folder / "PROFT.DBF";
    escribirArchivo(file, "tabla");
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(isFileHeld(file));
    ::close(fd);
    {
        // Our own table objects hold their files with locks: still ours.
        LockedFile ours;
        int error = 0;
        ASSERT_EQ(ours.open(file, LockKind::Exclusive, error), LockedFile::Result::Locked);
        EXPECT_FALSE(isFileHeld(file));
    }
    EXPECT_FALSE(isFileHeld(folder / "NOEXISTE.DBF"));
}

}  // namespace
}  // namespace qv::test

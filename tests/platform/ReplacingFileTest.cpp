// The temporary of a replacing writer: what a killed writer leaves, what the next one clears
// away, and the mode the target ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/ReplacingFile.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/HijoQueRetiene.h"
#include "support/Instantanea.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::escribirArchivo;
using prueba::HijoQueRetiene;
using prueba::leerArchivo;
using Temporary = ReplacingFile::Temporary;

const char* const kEarlier = "<anterior/>";

// Whether FOLDER's file system makes files without a name: where it does not, the writer
// falls back to a named one and the unnamed cases would only repeat the named ones.
bool makesUnnamedFiles(const fs::path& folder) {
    FileDescriptor probe(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    return static_cast<bool>(probe);
}

// Every case for both kinds of temporary: the named one is the path of file systems without
// unnamed files, chosen here on one that has them.
class ReplacingFileTemporary : public ::testing::TestWithParam<Temporary> {
protected:
    void SetUp() override {
        if (GetParam() == Temporary::UnnamedWherePossible && !makesUnnamedFiles(m_folder.path())) {
            GTEST_SKIP() << "the file system of " << m_folder.path() << " has no unnamed files";
        }
    }
    fs::path target() const { return m_folder / "salida.xml"; }
    std::set<std::string> names() const { return prueba::nombresEn(m_folder.path()); }

    CarpetaTemporal m_folder;
};

// Runs in a child process: opens TARGET, writes a megabyte and keeps its temporary until the
// child dies (the writer is never destroyed, as in a process that is killed).
bool escribirSinTerminar(const fs::path& target, Temporary temporary) {
    auto* file = new ReplacingFile(target, temporary);
    return file->open() && file->write(std::string(1 << 20, 'x'));
}

// An unnamed temporary dies with its writer; a named one stays until the next writer of the
// same target opens, even one that goes on to give up.
TEST_P(ReplacingFileTemporary, AWriterKilledBeforeCommitLeavesOnlyTheEarlierFile) {
    const bool named = GetParam() == Temporary::Named;
    for (int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        escribirArchivo(target(), kEarlier);
        HijoQueRetiene writer([&] { return escribirSinTerminar(target(), GetParam()); });
        ASSERT_TRUE(writer.reteniendo());
        EXPECT_EQ(names().size(), named ? 2u : 1u) << "the temporary has a name or not";
        ASSERT_TRUE(writer.matar(signal));
        EXPECT_EQ(names().size(), named ? 2u : 1u);

        ReplacingFile next(target(), GetParam());
        ASSERT_TRUE(next.open());
        EXPECT_EQ(names().size(), named ? 2u : 1u) << "only the next writer's own temporary";
        next.write("<abandonado/>");
    }
    EXPECT_EQ(names(), std::set<std::string>{"salida.xml"});
    EXPECT_EQ(leerArchivo(target()), kEarlier);
}

// What a writer of salida.xml may remove: leftovers of its own target, never anything else.
TEST_P(ReplacingFileTemporary, OpeningRemovesOnlyTheTemporariesNoLiveWriterHolds) {
    escribirArchivo(target(), kEarlier);
    {
        HijoQueRetiene killed([&] { return escribirSinTerminar(target(), Temporary::Named); });
        ASSERT_TRUE(killed.reteniendo());
        ASSERT_TRUE(killed.matar(SIGKILL));
    }
    ASSERT_EQ(names().size(), 2u) << "the killed writer left its temporary";
    const std::set<std::string> kept = {
        "salida.xml",
        ".salida.xml.0123456789abcdef.tmp",  // held by a live writer, below
        ".salida.xml.tmp",
        ".salida.xml..tmp",
        ".salida.xml.12g4.tmp",
        ".salida.xml.0123456789abcdef0.tmp",
        ".salida.xml.1234.tmp.bak",
        ".salida.xml.ABCD.tmp",
        "salida.xml.1234.tmp",
        ".otra.xml.1234.tmp",
        ".salida.xml.5678.tmp",  // a folder
        ".salida.xml.9abc.tmp",  // a link to destino.txt
        "destino.txt",
    };
    for (const std::string& name : kept) {
        if (name != "salida.xml") {
            escribirArchivo(m_folder / name, "ajeno");
        }
    }
    fs::remove(m_folder / ".salida.xml.5678.tmp");
    fs::create_directory(m_folder / ".salida.xml.5678.tmp");
    fs::remove(m_folder / ".salida.xml.9abc.tmp");
    fs::create_symlink("destino.txt", m_folder / ".salida.xml.9abc.tmp");
    FileDescriptor held(::open((m_folder / ".salida.xml.0123456789abcdef.tmp").c_str(), O_RDWR));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    // Dead: nobody holds them. The decimal one is what earlier versions left.
    escribirArchivo(m_folder / ".salida.xml.1234567890.tmp", "perdido");
    escribirArchivo(m_folder / ".salida.xml.00ff00ff00ff00ff.tmp", "perdido");

    ReplacingFile file(target(), GetParam());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("<nuevo/>"));
    ASSERT_TRUE(file.commit());

    EXPECT_EQ(names(), kept);
    EXPECT_EQ(leerArchivo(target()), "<nuevo/>");
    EXPECT_EQ(leerArchivo(m_folder / "destino.txt"), "ajeno");
}

// As a file created anew: 0666 less the umask, whatever mode the earlier target had.
TEST_P(ReplacingFileTemporary, TheTargetGetsTheModeOfANewFile) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        escribirArchivo(target(), kEarlier);
        fs::permissions(target(), fs::perms::owner_read | fs::perms::owner_write);
        const mode_t before = ::umask(mask);
        ReplacingFile file(target(), GetParam());
        const bool written = file.open() && file.write("<nuevo/>") && file.commit();
        ::umask(before);
        ASSERT_TRUE(written) << file.errorNumber();
        struct stat info {};
        ASSERT_EQ(::stat(target().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    }
}

TEST_P(ReplacingFileTemporary, ACommitThatCannotRenameLeavesNothingBehind) {
    fs::create_directory(target());
    escribirArchivo(target() / "dentro.txt", "intacto");
    ReplacingFile file(target(), GetParam());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(std::string(200000, 'x')));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorNumber(), EISDIR);
    EXPECT_EQ(names(), std::set<std::string>{"salida.xml"});
    EXPECT_EQ(leerArchivo(target() / "dentro.txt"), "intacto");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacingFileTemporary,
                         ::testing::Values(Temporary::UnnamedWherePossible, Temporary::Named),
                         [](const auto& info) {
                             return info.param == Temporary::Named ? std::string("Named")
                                                                   : std::string("Unnamed");
                         });

}  // namespace
}  // namespace qv

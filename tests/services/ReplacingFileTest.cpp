// The temporary of a replacing writer: what a killed writer leaves, what the next one clears
// away, and the mode the target ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "TableTestSupport.h"
#include "platform/FileDescriptor.h"
#include "platform/ReplacingFile.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;
using Temporary = ReplacingFile::Temporary;

const char* const kEarlier = "<anterior/>";

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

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
    std::set<std::string> names() const { return namesIn(m_folder.path()); }

    TempFolder m_folder;
};

// A writer in a child process that opens TARGET, writes a megabyte and waits to be killed.
class KilledWriter {
public:
    KilledWriter(const fs::path& target, Temporary temporary) {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("pipe");
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
                ::signal(signal, SIG_DFL);  // a shell may have had the test ignore them
            }
            ReplacingFile file(target, temporary);
            const char answer = file.open() && file.write(std::string(1 << 20, 'x')) ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 'n';
        m_writing = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~KilledWriter() { kill(SIGKILL); }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    bool writing() const { return m_writing; }
    // True when the child ended by SIGNAL.
    bool kill(int signal) {
        if (m_child <= 0) {
            return false;
        }
        ::kill(m_child, signal);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == signal;
    }

private:
    pid_t m_child = -1;
    bool m_writing = false;
};

// An unnamed temporary dies with its writer; a named one stays until the next writer of the
// same target opens, even one that goes on to give up.
TEST_P(ReplacingFileTemporary, AWriterKilledBeforeCommitLeavesOnlyTheEarlierFile) {
    const bool named = GetParam() == Temporary::Named;
    for (int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        writeBytes(target(), kEarlier);
        KilledWriter writer(target(), GetParam());
        ASSERT_TRUE(writer.writing());
        EXPECT_EQ(names().size(), named ? 2u : 1u) << "the temporary has a name or not";
        ASSERT_TRUE(writer.kill(signal));
        EXPECT_EQ(names().size(), named ? 2u : 1u);

        ReplacingFile next(target(), GetParam());
        ASSERT_TRUE(next.open());
        EXPECT_EQ(names().size(), named ? 2u : 1u) << "only the next writer's own temporary";
        next.write("<abandonado/>");
    }
    EXPECT_EQ(names(), std::set<std::string>{"salida.xml"});
    EXPECT_EQ(readBytes(target()), kEarlier);
}

// What a writer of salida.xml may remove: leftovers of its own target, never anything else.
TEST_P(ReplacingFileTemporary, OpeningRemovesOnlyTheTemporariesNoLiveWriterHolds) {
    writeBytes(target(), kEarlier);
    {
        KilledWriter killed(target(), Temporary::Named);
        ASSERT_TRUE(killed.writing());
        ASSERT_TRUE(killed.kill(SIGKILL));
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
            writeBytes(m_folder / name, "ajeno");
        }
    }
    fs::remove(m_folder / ".salida.xml.5678.tmp");
    fs::create_directory(m_folder / ".salida.xml.5678.tmp");
    fs::remove(m_folder / ".salida.xml.9abc.tmp");
    fs::create_symlink("destino.txt", m_folder / ".salida.xml.9abc.tmp");
    FileDescriptor held(::open((m_folder / ".salida.xml.0123456789abcdef.tmp").c_str(), O_RDWR));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    // Dead: nobody holds them. The decimal one is what earlier versions left.
    writeBytes(m_folder / ".salida.xml.1234567890.tmp", "perdido");
    writeBytes(m_folder / ".salida.xml.00ff00ff00ff00ff.tmp", "perdido");

    ReplacingFile file(target(), GetParam());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("<nuevo/>"));
    ASSERT_TRUE(file.commit());

    EXPECT_EQ(names(), kept);
    EXPECT_EQ(readBytes(target()), "<nuevo/>");
    EXPECT_EQ(readBytes(m_folder / "destino.txt"), "ajeno");
}

// As a file created anew: 0666 less the umask, whatever mode the earlier target had.
TEST_P(ReplacingFileTemporary, TheTargetGetsTheModeOfANewFile) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        writeBytes(target(), kEarlier);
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
    writeBytes(target() / "dentro.txt", "intacto");
    ReplacingFile file(target(), GetParam());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(std::string(200000, 'x')));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorNumber(), EISDIR);
    EXPECT_EQ(names(), std::set<std::string>{"salida.xml"});
    EXPECT_EQ(readBytes(target() / "dentro.txt"), "intacto");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplacingFileTemporary,
                         ::testing::Values(Temporary::UnnamedWherePossible, Temporary::Named),
                         [](const auto& info) {
                             return info.param == Temporary::Named ? std::string("Named")
                                                                   : std::string("Unnamed");
                         });

}  // namespace
}  // namespace qv

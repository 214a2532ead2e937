#include "platform/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace qv {

namespace {

// A started child, killed and reaped when the object goes unless reaped before.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap(0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reaps the child if it has ended (OPTIONS 0 waits for it); true once reaped.
    bool reap(int options) {
        if (m_pid <= 0) {
            return true;
        }
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(m_pid, &status, options);
        } while (got < 0 && errno == EINTR);
        if (got == 0) {
            return false;
        }
        m_pid = -1;
        m_status = got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    int status() const { return m_status; }

private:
    pid_t m_pid;
    int m_status = -1;
};

enum class Read { data, nothingNow, end };

// Appends what the non-blocking FD has now.
Read readSome(int fd, std::string& out) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        return Read::data;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN) ? Read::nothingNow : Read::end;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    ProgramRun run;
    int ends[2];
    if (arguments.empty() || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return run;
    }
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return run;
    }
    run.started = true;
    Child child(pid);
    writing.close();

    // A server the child starts may keep the pipe open after the child is gone: the child's
    // end, not the pipe's, ends the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = true;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{reading.get(), POLLIN, 0};
        if (open && ::poll(&p, 1, 50) > 0) {
            open = readSome(reading.get(), run.output) != Read::end;
        } else if (!open) {
            ::usleep(20'000);
        }
        if (child.reap(WNOHANG)) {
            while (open && readSome(reading.get(), run.output) == Read::data) {
            }
            run.finished = true;
            run.exitStatus = child.status();
            return run;
        }
    }
    return run;
}

}  // namespace qv

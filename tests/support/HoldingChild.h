#pragma once

// Another program holding a file or folder: a forked child takes hold, says over a pipe whether
// it managed, and keeps hold until released.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace qv::test {

class HoldingChild {
public:
    // TAKE_HOLD runs in the child; what it opens stays open until the child exits. Without
    // WAIT_FOR_RELEASE the child exits as soon as it has reported, and is reaped before the
    // constructor returns.
    explicit HoldingChild(const std::function<bool()>& takeHold, bool waitForRelease = true) {
        int ready[2];
        // Close-on-exec, so that a program the test starts cannot keep the child waiting.
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        if (::pipe2(m_release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            throw std::runtime_error("pipe failed");
        }
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            closeRelease();
            closeReadEnd();
            throw std::runtime_error("fork failed");
        }
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_release[1]);
            bool ok = false;
            try {
                ok = takeHold();
            } catch (...) {
            }
            const char answer = ok ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            if (ok && waitForRelease) {
                char go;
                (void)!::read(m_release[0], &go, 1);  // end of file once the parent lets go
            }
            ::_exit(0);  // no destructors or atexit handlers of the test process
        }
        ::close(ready[1]);
        closeReadEnd();
        char answer = 'n';
        m_holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        if (!waitForRelease) {
            release();
        }
    }
    ~HoldingChild() { release(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    bool holding() const { return m_holding; }

    // Lets go and waits for the child to end, so its hold is gone on return.
    void release() {
        closeRelease();
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    void closeReadEnd() {
        if (m_release[0] >= 0) {
            ::close(m_release[0]);
            m_release[0] = -1;
        }
    }
    void closeRelease() {
        if (m_release[1] >= 0) {
            ::close(m_release[1]);
            m_release[1] = -1;
        }
    }

    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};

}  // namespace qv::test

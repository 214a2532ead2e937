#pragma once

#include <sys/types.h>

#include <functional>

#include "platform/FileDescriptor.h"

namespace qv::prueba {

// Another program holding a file or folder: a forked copy of this process takes hold, says over
// a pipe whether it managed, and keeps hold until released or killed.
class HijoQueRetiene {
public:
    // RETENER runs in the child; what it opens stays open until the child exits. Without
    // ESPERAR_SUELTA the child exits as soon as it has reported, and is reaped before the
    // constructor returns.
    explicit HijoQueRetiene(const std::function<bool()>& retener, bool esperarSuelta = true);
    ~HijoQueRetiene();
    HijoQueRetiene(const HijoQueRetiene&) = delete;
    HijoQueRetiene& operator=(const HijoQueRetiene&) = delete;

    // Whether the child took hold.
    bool reteniendo() const { return m_reteniendo; }

    // Lets go and waits for the child to end, so its hold is gone on return.
    void soltar();
    // Sends SIGNAL to the child and waits for its end; true when that signal ended it.
    bool matar(int senal);

private:
    pid_t m_pid = -1;
    FileDescriptor m_suelta;  // the parent's end: the child goes on until it closes
    bool m_reteniendo = false;
};

}  // namespace qv::prueba

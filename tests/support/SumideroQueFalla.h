#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ByteSink.h"
#include "platform/Error.h"

namespace qv::prueba {

// A sink that takes the first LIMITE bytes and then fails as a full disk would, without the
// process-wide file-size limit.
class SumideroQueFalla : public ByteSink {
public:
    explicit SumideroQueFalla(std::size_t limite) : m_limite(limite) {}

    void write(std::string_view bytes) override {
        if (m_bytes.size() + bytes.size() > m_limite) {
            m_bytes.append(bytes.substr(0, m_limite - m_bytes.size()));
            throw TableError("No se puede escribir en SUMIDERO: disco lleno", "SUMIDERO");
        }
        m_bytes.append(bytes);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::size_t m_limite;
    std::string m_bytes;
};

}  // namespace qv::prueba

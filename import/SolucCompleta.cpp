#include "import/SolucCompleta.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "dbase/DbfHeader.h"
#include "platform/Error.h"
#include "platform/LittleEndian.h"
#include "platform/Text.h"

namespace qv {

namespace {

std::string filas(std::uint64_t n) {
    return groupedDigits(n) + (n == 1 ? " fila" : " filas");
}

// Whole rows from the start of TAIL, up to the first that does not start with a flag.
std::uint64_t filasEnteras(std::string_view tail, std::size_t largo) {
    std::uint64_t n = 0;
    for (std::size_t at = 0; largo > 0 && at + largo <= tail.size(); at += largo) {
        if (tail[at] != dbf::kLiveFlag && tail[at] != dbf::kDeletedFlag) {
            break;
        }
        ++n;
    }
    return n;
}

}  // namespace

void comprobarSolucCompleta(const std::filesystem::path& soluc) {
    std::ifstream in(soluc, std::ios::binary);
    std::string cabecera(dbf::kMainHeaderLength, '\0');
    if (!in.read(cabecera.data(), static_cast<std::streamsize>(cabecera.size()))) {
        return;  // opening the table has already said what is wrong with it
    }
    const std::uint64_t cuenta = dbf::readU32(cabecera, dbf::kRecordCountOffset);
    const std::size_t largo = dbf::readU16(cabecera, dbf::kRecordLengthOffset);
    // Only what lies past the counted rows is read: SOLUC may be large.
    const std::uint64_t finContadas =
        dbf::readU16(cabecera, dbf::kHeaderLengthOffset) + cuenta * largo;
    if (!in.seekg(static_cast<std::streamoff>(finContadas))) {
        return;
    }
    const std::string resto{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::uint64_t sinContar = filasEnteras(resto, largo);
    if (sinContar == 0) {
        return;
    }
    throw TableError("La tabla " + soluc.string() + " está incompleta: su cabecera cuenta " +
                         filas(cuenta) + ", pero el archivo guarda " +
                         groupedDigits(cuenta + sinContar) +
                         ". Guarde de nuevo el horario en Velkorin y repita la importación.",
                     soluc.string());
}

}  // namespace qv

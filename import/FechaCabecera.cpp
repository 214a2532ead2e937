/*
 * Formats a local time for the document header. On Windows it uses the user locale's short date
 * and time formats; elsewhere it uses a fixed day/month/year layout, which is also the fallback
 * when Windows cannot format either part.
 */
#include "import/FechaCabecera.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qv {

std::string fechaCabeceraEspanola(const std::tm& local) {
    char texto[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900. The hour has no leading
    // zero, so 9 h 7 min 2 s gives "9:07:02".
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return texto;
}

#ifdef _WIN32
static std::string utf8De(const wchar_t* texto) {
    // With length -1 the count includes the terminating null, so a result of 1 or less means an
    // empty text or a failed conversion, and both give "".
    const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return {};
    }
    // The string holds n - 1 characters. The second call writes n bytes, its terminator landing on
    // the string's own trailing null.
    std::string salida(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texto, -1, salida.data(), n, nullptr, nullptr);
    return salida;
}

std::string fechaCabecera(const std::tm& local) {
    SYSTEMTIME momento{};
    momento.wYear = static_cast<WORD>(local.tm_year + 1900);
    momento.wMonth = static_cast<WORD>(local.tm_mon + 1);
    momento.wDay = static_cast<WORD>(local.tm_mday);
    momento.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    momento.wHour = static_cast<WORD>(local.tm_hour);
    momento.wMinute = static_cast<WORD>(local.tm_min);
    momento.wSecond = static_cast<WORD>(local.tm_sec);
    wchar_t fecha[128];
    wchar_t hora[128];
    // If either call fails, both parts fall back to the fixed layout, so date and time never mix
    // formats.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &momento, nullptr, fecha, 128) == 0 ||
        GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &momento, nullptr, hora, 128) == 0) {
        return fechaCabeceraEspanola(local);
    }
    return utf8De(fecha) + " " + utf8De(hora);
}
#else
std::string fechaCabecera(const std::tm& local) {
    return fechaCabeceraEspanola(local);
}
#endif

}  // namespace qv

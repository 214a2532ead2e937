#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "export/ApoyoPasos.h"
#include "export/ExportSteps.h"
#include "formats/ExchangeDocument.h"
#include "formats/WorkTables.h"
#include "platform/Text.h"

// Days, time slots and periods: one school day's slots become the hours of every day of the
// week, numbered by start time, and the school day's dates become the timetable's period.
namespace qv {

namespace {

constexpr int kPrimerDia = 1;
constexpr int kUltimoDia = 7;

// The chosen school day. Without one (no school-day record, or the only one has no item)
// nothing matches, not even the slots whose school-day item is empty.
struct Plantilla {
    bool elegida = false;
    std::string clave;  // ANSI, trimmed

    bool coincide(const std::string& claveJornada) const {
        return elegida && claveJornada == clave;
    }
};

// At least two digits: 5 gives "05".
std::string dosCifras(long long n) {
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
}

// floor() semantics so that "rounded down" holds for any minute count.
long long divAbajo(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Minutes after midnight as hh:mm.
std::string textoHora(int minutos) {
    long long horas = divAbajo(minutos, 60);
    long long resto = static_cast<long long>(minutos) - horas * 60;
    return dosCifras(horas) + ":" + dosCifras(resto);
}

Plantilla elegirJornadaPlantilla(Session& session, const std::vector<Registro>& jornadas,
                                 UserPort& port) {
    Plantilla plantilla;
    if (jornadas.size() <= 1) {
        if (!jornadas.empty() && jornadas.front().numDatos() > 0) {
            plantilla.elegida = true;
            plantilla.clave = jornadas.front().valor(0);
        }
    } else {
        // The dialog's answer counts whichever way it was closed.
        session.JornadaPlantilla.clear();
        plantilla.elegida = true;
        plantilla.clave = port.chooseHourTemplate(session.ArchivoXML);
    }
    session.JornadaPlantilla = plantilla.clave;
    return plantilla;
}

// Seven rows per slot of the chosen school day; HORA is the slot's place among all slots.
void repartirTramos(Session& session, TablasDeExportacion& nuevas, const Plantilla& plantilla,
                    TableWriter& tabla) {
    int contador = 1;
    for (const Registro& tramo : registrosDelDocumento(session, nuevas, "TRAMOS_HORARIOS")) {
        if (!tramo.leible()) {
            continue;
        }
        const std::string clave = tramo.valor(0);
        const std::string etiqueta = tramo.valor(1);
        const std::string desde = tramo.valor(2);
        const std::string hasta = tramo.valor(3);
        const std::string jornada = tramo.valor(4);
        if (plantilla.coincide(jornada)) {
            // Converted once, before any of the slot's rows is started.
            const int inicio = toInteger(desde);
            const int fin = toInteger(hasta);
            const std::string hora = std::to_string(contador);
            for (int dia = kPrimerDia; dia <= kUltimoDia; ++dia) {
                tabla.append();
                tabla.setString("DIHO", std::to_string(dia) + hora);
                tabla.setString("CODDIHO", clave);
                tabla.setString("DIA", std::to_string(dia));
                tabla.setString("TEXTODIA", "");
                tabla.setString("HORA", hora);
                tabla.setString("TEXTOHOR", etiqueta);
                tabla.setString("HORADESDE", textoHora(inicio));
                tabla.setString("HORAHASTA", textoHora(fin));
                tabla.setString("MINUTOS", std::to_string(static_cast<long long>(fin) - inicio));
                tabla.setInteger("ORDEN", inicio);
            }
        }
        ++contador;
    }
}

// DIASHORAST2's rows by start time (ORDEN), rows of equal start in the order they were written:
// the order its ORDEN index gives.
std::vector<std::size_t> porHoraDeInicio(const TableWriter& origen) {
    std::vector<std::pair<long long, std::size_t>> claves;
    for (std::size_t fila = 0; fila < origen.rowCount(); ++fila) {
        claves.emplace_back(std::stoll(origen.text(fila, "ORDEN")), fila);
    }
    std::sort(claves.begin(), claves.end());
    std::vector<std::size_t> orden;
    for (const auto& [inicio, fila] : claves) {
        orden.push_back(fila);
    }
    return orden;
}

// Hours by rank of start time: equal starts share an hour, and there are no gaps.
void numerarHoras(const TableWriter& origen, TableWriter& destino) {
    const std::vector<std::size_t> orden = porHoraDeInicio(origen);
    long long anterior = orden.empty() ? 0 : std::stoll(origen.text(orden.front(), "ORDEN"));
    int hora = 1;
    for (const std::size_t fila : orden) {
        const long long inicio = std::stoll(origen.text(fila, "ORDEN"));
        if (inicio > anterior) {
            ++hora;
            anterior = inicio;
        }
        const std::string dia = origen.text(fila, "DIA");
        destino.append();
        destino.setString("DIHO", dia + std::to_string(hora));
        destino.setString("CODDIHO", origen.text(fila, "CODDIHO"));
        destino.setString("DIA", dia);
        destino.setString("TEXTODIA", "");
        destino.setString("HORA", std::to_string(hora));
        for (const char* campo : {"TEXTOHOR", "HORADESDE", "HORAHASTA", "MINUTOS"}) {
            destino.setString(campo, origen.text(fila, campo));
        }
    }
}

// Every school-day record with the chosen key, whatever its number of items.
void traspasarPeriodos(const std::vector<Registro>& jornadas, const Plantilla& plantilla,
                       TableWriter& tabla) {
    for (const Registro& jornada : jornadas) {
        const std::string clave = jornada.valor(0);
        if (!plantilla.coincide(clave)) {
            continue;
        }
        tabla.append();
        tabla.setString("CJORNADA", clave);
        tabla.setString("JORNADA", jornada.valor(1));
        tabla.setString("FECINI", jornada.valor(2));
        tabla.setString("FECFIN", jornada.valor(3));
    }
}

}  // namespace

void TraspasarJornadasYTramos(Session& session, TablasDeExportacion& nuevas, UserPort& port) {
    // The old JORNADAS.DBF goes with the run's commit.
    TableWriter& diasHoras = nuevas.crear(tablas::DIASHORAST);
    TableWriter& tramos = nuevas.crear(tablas::DIASHORAST2);
    TableWriter& periodos = nuevas.crear(tablas::PERIODOS);
    const std::vector<Registro>& jornadas =
        registrosDelDocumento(session, nuevas, "JORNADAS_ESCOLARES");
    const Plantilla plantilla = elegirJornadaPlantilla(session, jornadas, port);
    repartirTramos(session, nuevas, plantilla, tramos);
    numerarHoras(tramos, diasHoras);
    traspasarPeriodos(jornadas, plantilla, periodos);
}

}  // namespace qv

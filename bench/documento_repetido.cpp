// quorvane-documento-repetido: writes a well-formed exchange document whose record groups are
// repeated, the kind that drives an export's ASIGT past what a dBase table can hold. For
// measuring by hand (see the README); not a test.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/DocumentoRepetido.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Uso: quorvane-documento-repetido SALIDA.xml school|district|region VECES\n";
        return 2;
    }
    const std::string tamano = argv[2];
    const qv::bench::Tamano t = tamano == "region"     ? qv::bench::tamanoRegion()
                                : tamano == "district" ? qv::bench::tamanoDistrito()
                                                       : qv::bench::tamanoEscuela();
    const int veces = std::atoi(argv[3]);
    if (veces < 1) {
        std::cerr << "VECES debe ser un número mayor que cero\n";
        return 2;
    }
    const std::string xml = qv::bench::documentoRepetido(t, veces);
    std::ofstream salida(argv[1], std::ios::binary);
    salida << xml;
    salida.close();
    if (!salida) {
        std::cerr << "No se puede escribir " << argv[1] << '\n';
        return 1;
    }
    std::cout << xml.size() << " bytes\n";
    return 0;
}

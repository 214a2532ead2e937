#!/usr/bin/env python3
"""Each folder includes only its own headers and those of the folders below it, and the core
includes no Qt. Prints every include that breaks the direction; exits 1 if there is one."""
import pathlib
import re
import sys

# What each folder may include besides itself. Mirrors the target_link_libraries of each folder.
DEBAJO = {
    'platform': [],
    'xml': ['platform'],
    'dbase': ['platform'],
    'run': ['xml', 'dbase', 'platform'],
    'formats': ['run', 'xml', 'dbase', 'platform'],
    'export': ['formats', 'run', 'xml', 'dbase', 'platform'],
    'import': ['formats', 'run', 'xml', 'dbase', 'platform'],
    'cli': ['export', 'import', 'formats', 'run', 'xml', 'dbase', 'platform'],
    'widgets': [],
    'help': ['platform'],
    'export/ui': ['widgets', 'help', 'formats', 'xml', 'platform'],
    'import/ui': ['import', 'widgets', 'help', 'dbase', 'platform'],
}
NUCLEO = {'platform', 'xml', 'dbase', 'run', 'formats', 'export', 'import', 'cli'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def carpeta_de(relativa):
    partes = relativa.parts
    if len(partes) > 2 and partes[1] == 'ui':
        return partes[0] + '/ui'
    return partes[0]


def carpeta_incluida(ruta):
    partes = ruta.split('/')
    if len(partes) > 2 and partes[1] == 'ui':
        return partes[0] + '/ui'
    return partes[0] if len(partes) > 1 else None


def main(raiz):
    raiz = pathlib.Path(raiz)
    faltas = []
    for archivo in sorted(raiz.rglob('*')):
        if archivo.suffix not in ('.h', '.cpp'):
            continue
        relativa = archivo.relative_to(raiz)
        carpeta = carpeta_de(relativa)
        if carpeta not in DEBAJO:
            continue
        permitidas = {carpeta, *DEBAJO[carpeta]}
        for comillas, incluido in INCLUDE.findall(archivo.read_text(encoding='utf-8')):
            if comillas == '<':
                if carpeta in NUCLEO and re.match(r'Q[A-Za-z]', incluido):
                    faltas.append(f'{relativa}: includes <{incluido}>, Qt in the core')
                continue
            destino = carpeta_incluida(incluido)
            if destino is not None and destino in DEBAJO and destino not in permitidas:
                faltas.append(f'{relativa}: includes "{incluido}" ({carpeta} may not use {destino})')
    for falta in faltas:
        print(falta)
    return 1 if faltas else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))

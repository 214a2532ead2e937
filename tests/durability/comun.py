"""What the durability tests share: running quorvane-cli, the two documents, their reference
table sets and import results, and the check that a work folder holds one whole set."""

import argparse
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The files an export leaves in the work folder.
TABLAS = (
    "ASIGNOMT.DBF", "ASIGNOMT2.DBF", "ASIGT.DBF", "AULAT.DBF", "CURSOST.DBF",
    "DIASHORAST.DBF", "DIASHORAST2.DBF", "DIASHORAST2.MDX", "GRUPOST.DBF", "PERIODOS.DBF",
    "PROFT.DBF",
)
SOLUC = "SOLUC.DBF"
MENSAJE_CERROJO = "otro traspaso"
PLANTILLA = "1"
SALIDA_OMITIDA = 77  # ctest's SKIP_RETURN_CODE for these tests
LIMITE_PROCESO = 120  # seconds; a run that takes longer is hung

SOLUC_CAMPOS = (("PROF", "C", 4), ("DIA", "N", 2), ("HORA", "N", 2), ("ASIG", "C", 4),
                ("CODGRUPO", "C", 4), ("TAREA", "C", 12), ("AULA", "C", 4))


def argumentos(descripcion):
    parser = argparse.ArgumentParser(description=descripcion)
    parser.add_argument("--bin", required=True, type=Path, help="folder of quorvane-cli")
    parser.add_argument("--source", required=True, type=Path, help="top of the source tree")
    args = parser.parse_args()
    args.bin = args.bin.resolve()
    args.source = args.source.resolve()
    return args


def avisar(texto):
    print(texto, flush=True)


def falta_entorno(motivo):
    """Ends a test that cannot run here (a tool, root, a loop device missing): skipped, or failed
    where the variable CI is set, since there everything must be at hand (scripts/setup.sh)."""
    if os.environ.get("CI") is not None:
        avisar(f"FAILED: {motivo}; CI must run this test")
        raise SystemExit(1)
    avisar(f"SKIPPED: {motivo}")
    raise SystemExit(SALIDA_OMITIDA)


# --- running the program -------------------------------------------------------------------

def orden_cli(bin_dir, *args):
    return [str(bin_dir / "quorvane-cli"), *map(str, args)]


def orden_exportar(bin_dir, documento):
    return orden_cli(bin_dir, "exportar", documento, "--plantilla", PLANTILLA)


def orden_importar(bin_dir, documento):
    return orden_cli(bin_dir, "importar", documento)


def entorno(prefijo):
    return dict(os.environ, WINEPREFIX=str(prefijo))


def entorno_rastreado(prefijo):
    """For a run under strace: LeakSanitizer cannot stop a traced process to look for leaks."""
    sanitizer = os.environ.get("ASAN_OPTIONS", "")
    return dict(entorno(prefijo), ASAN_OPTIONS=f"{sanitizer}:detect_leaks=0".lstrip(":"))


def carpeta_trabajo(prefijo):
    return Path(prefijo) / "drive_c" / "VTEMP"


def correr(orden, prefijo, rastreado=False):
    """Runs ORDEN with WINEPREFIX=PREFIJO; answers the finished process (text output)."""
    ambiente = entorno_rastreado(prefijo) if rastreado else entorno(prefijo)
    return subprocess.run(orden, env=ambiente, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=LIMITE_PROCESO)


def describir(proceso):
    salida = (proceso.stdout + proceso.stderr).strip().replace("\n", " | ")
    return f"status {proceso.returncode}: {salida[:300]}"


def exigir_exito(proceso, que):
    if proceso.returncode != 0:
        raise AssertionError(f"{que} failed, {describir(proceso)}")


# --- the two documents ---------------------------------------------------------------------

def _sumar(nombre_dato, cuanto):
    patron = re.compile(rb'(<dato nombre_dato="' + nombre_dato + rb'">)(\d+)(</dato>)')
    return patron, lambda m: m.group(1) + str(int(m.group(2)) + cuanto).encode() + m.group(3)


# Document B is the sample with other keys, dates and names, chosen so the short codes the
# export makes stay the same: one SOLUC then places lessons in both, and a table set (or an
# import result) built from a mix of both documents matches neither.
_CAMBIOS_B = (
    _sumar(rb"X_EMPLEADO", 500000),
    _sumar(rb"X_MATERIA", 10000),
    _sumar(rb"X_UNIDAD", 1000),
    _sumar(rb"X_TRAMO", 100),
    (re.compile(rb"15/09/2026"), lambda m: b"14/09/2026"),
    (re.compile(rb">Aula "), lambda m: b">Sala "),
    (re.compile(rb"(<dato nombre_dato=\"D_DEPARTAMENTO\">)"), lambda m: m.group(1) + b"Dpto. "),
    (re.compile(rb"(<dato nombre_dato=\"D_OFERTAMATRIG\">)"), lambda m: m.group(1) + b"Curso "),
    (re.compile(rb"(<dato nombre_dato=\"D_ACTIVIDAD\">)"), lambda m: m.group(1) + b"Tarea "),
)


def documento_b(texto_a):
    texto = texto_a
    for patron, cambio in _CAMBIOS_B:
        texto, veces = patron.subn(cambio, texto)
        if veces == 0:
            raise AssertionError(f"the sample document no longer has {patron.pattern!r}")
    return texto


def escribir_documentos(source, carpeta):
    """Writes A.xml (the sample) and B.xml (derived) into CARPETA; answers their paths."""
    texto_a = (Path(source) / "data" / "ejemplo.xml").read_bytes()
    a, b = Path(carpeta) / "A.xml", Path(carpeta) / "B.xml"
    a.write_bytes(texto_a)
    b.write_bytes(documento_b(texto_a))
    return {"A": a, "B": b}


# --- dBase tables --------------------------------------------------------------------------

def leer_dbf(archivo):
    """The rows of a dBase table as dicts of text (cp1252), deleted rows included."""
    datos = Path(archivo).read_bytes()
    filas, cabecera, largo = struct.unpack_from("<IHH", datos, 4)
    campos, at = [], 32
    while datos[at] != 0x0D:
        nombre = datos[at:at + 11].split(b"\0")[0].decode("ascii")
        campos.append((nombre, datos[at + 16]))
        at += 32
    resultado = []
    for i in range(filas):
        fila, desde = {}, cabecera + i * largo + 1
        for nombre, ancho in campos:
            fila[nombre] = datos[desde:desde + ancho].decode("cp1252")
            desde += ancho
        resultado.append(fila)
    return resultado


def escribir_soluc(archivo, lecciones):
    """SOLUC.DBF as the timetabling program writes it: dBase III, no language driver."""
    cabecera = 32 + 32 * len(SOLUC_CAMPOS) + 1
    largo = 1 + sum(ancho for _, _, ancho in SOLUC_CAMPOS)
    hoy = datetime.date.today()
    datos = bytearray(cabecera)
    datos[0:4] = bytes((0x03, hoy.year - 1900, hoy.month, hoy.day))
    struct.pack_into("<IHH", datos, 4, len(lecciones), cabecera, largo)
    for i, (nombre, tipo, ancho) in enumerate(SOLUC_CAMPOS):
        at = 32 + 32 * i
        datos[at:at + len(nombre)] = nombre.encode("ascii")
        datos[at + 11] = ord(tipo)
        datos[at + 16] = ancho
    datos[cabecera - 1] = 0x0D
    for leccion in lecciones:
        datos += b" "
        for (nombre, tipo, ancho), valor in zip(SOLUC_CAMPOS, leccion):
            texto = str(valor)
            datos += (texto.rjust(ancho) if tipo == "N" else texto.ljust(ancho)).encode("cp1252")
    datos += b"\x1a"
    Path(archivo).write_bytes(bytes(datos))


def lecciones_de(carpeta):
    """A timetable placing each subject assignment of an exported set once, teachers in turn:
    the import then looks something up in every table it reads."""
    profesores = [fila["ABREV"].strip() for fila in leer_dbf(Path(carpeta) / "PROFT.DBF")]
    aulas = [fila["ABREV"].strip() for fila in leer_dbf(Path(carpeta) / "AULAT.DBF")]
    lecciones = []
    for i, asignacion in enumerate(leer_dbf(Path(carpeta) / "ASIGT.DBF")):
        lecciones.append((profesores[i % len(profesores)], 1 + i % 5, 1 + (i // 5) % 6,
                          asignacion["CASIG"].strip(), asignacion["CGRUP"].strip(),
                          "", aulas[i % len(aulas)] if i % 3 else ""))
    return lecciones


# --- the state of a work folder ------------------------------------------------------------

def foto(carpeta):
    """The export's files in CARPETA (name -> bytes), whatever else it holds."""
    carpeta = Path(carpeta)
    return {n: (carpeta / n).read_bytes() for n in TABLAS if (carpeta / n).is_file()}


def poner_juego(carpeta, juego):
    """Makes CARPETA hold exactly the tables of JUEGO (beside anything else it holds)."""
    carpeta = Path(carpeta)
    carpeta.mkdir(parents=True, exist_ok=True)
    for nombre, datos in juego.items():
        (carpeta / nombre).write_bytes(datos)


def problemas_de_carpeta(carpeta, referencias, soluc=None):
    """What is wrong with CARPETA after a run: it must hold the whole of one reference set,
    byte for byte, no staging folder or other subfolder, no stray table files, and SOLUC.DBF
    unchanged when SOLUC (its bytes) is given. Answers a list of texts, empty when sound."""
    carpeta = Path(carpeta)
    problemas = []
    if not carpeta.is_dir():
        return [f"work folder {carpeta} is gone"]
    esperados = set(TABLAS) | ({SOLUC} if soluc is not None else set())
    subcarpetas = sorted(e.name for e in carpeta.iterdir() if e.is_dir())
    if subcarpetas:
        problemas.append(f"folders left: {', '.join(subcarpetas)}")
    sobrantes = sorted(e.name for e in carpeta.iterdir()
                       if e.is_file() and not e.name.startswith(".") and e.name not in esperados)
    if sobrantes:
        problemas.append(f"stray files: {', '.join(sobrantes)}")
    if soluc is not None and not _mismo_archivo(carpeta / SOLUC, soluc):
        problemas.append("SOLUC.DBF changed or gone")
    problemas += problemas_de_juego(foto(carpeta), referencias)
    return problemas


def _mismo_archivo(archivo, datos):
    return archivo.is_file() and archivo.read_bytes() == datos


def problemas_de_juego(juego, referencias):
    """Empty when JUEGO equals one of REFERENCIAS (label -> set); else what it is made of."""
    if any(juego == ref for ref in referencias.values()):
        return []
    partes = []
    for nombre in TABLAS:
        if nombre not in juego:
            partes.append(f"{nombre} missing")
            continue
        de = [e for e, ref in referencias.items() if ref[nombre] == juego[nombre]]
        if len(de) != len(referencias):
            vacio = " (empty)" if not juego[nombre] else ""
            partes.append(f"{nombre}={'+'.join(de) or 'neither'}{vacio}")
    return ["tables are no one set: " + ", ".join(partes)]


def juego_de(juego, referencias):
    """The label of the reference set JUEGO equals, or None."""
    return next((e for e, ref in referencias.items() if juego == ref), None)


# --- reference sets and import results ----------------------------------------------------

def enmascarar_fecha(xml):
    return re.sub(rb'(<SERVICIO\b[^>]*\bfecha=")[^"]*(")', rb"\1-\2", xml, count=1)


def resultado_de(documento):
    return Path(documento).with_name("ResultadoVelkor" + Path(documento).name)


def problemas_de_importacion(proceso, documento, importaciones, etiqueta=None):
    """What is wrong with a finished import of DOCUMENTO: it must succeed and its result (date
    masked) must be the clean import on set ETIQUETA, or on any of IMPORTACIONES' sets."""
    if proceso.returncode != 0:
        return [f"the import failed, {describir(proceso)}"]
    if not resultado_de(documento).is_file():
        return ["the import finished without writing its result"]
    resultado = enmascarar_fecha(resultado_de(documento).read_bytes())
    validos = [importaciones[etiqueta]] if etiqueta else list(importaciones.values())
    if resultado not in validos:
        return [f"the import's result is not the one of a clean import on "
                f"{etiqueta or ' or '.join(importaciones)}"]
    return []


class Referencias:
    """Clean exports of A and B into prefixes of their own, SOLUC made from A's tables, and
    the (date-masked) result of a clean import on each set."""

    def __init__(self, bin_dir, source, raiz):
        self.raiz = Path(raiz)
        self.raiz.mkdir(parents=True, exist_ok=True)
        self.documentos = escribir_documentos(source, self.raiz)
        self.juegos, self.importaciones = {}, {}
        for etiqueta, documento in self.documentos.items():
            prefijo = self.raiz / f"ref-{etiqueta}"
            exigir_exito(correr(orden_exportar(bin_dir, documento), prefijo),
                         f"clean export of {etiqueta}")
            self.juegos[etiqueta] = foto(carpeta_trabajo(prefijo))
            if set(self.juegos[etiqueta]) != set(TABLAS):
                raise AssertionError(f"a clean export of {etiqueta} left "
                                     f"{sorted(self.juegos[etiqueta])}")
        escribir_soluc(self.raiz / SOLUC, lecciones_de(carpeta_trabajo(self.raiz / "ref-A")))
        self.soluc = (self.raiz / SOLUC).read_bytes()
        for etiqueta, documento in self.documentos.items():
            prefijo = self.raiz / f"ref-{etiqueta}"
            (carpeta_trabajo(prefijo) / SOLUC).write_bytes(self.soluc)
            exigir_exito(correr(orden_importar(bin_dir, documento), prefijo),
                         f"clean import on {etiqueta}")
            self.importaciones[etiqueta] = enmascarar_fecha(resultado_de(documento).read_bytes())
            resultado_de(documento).unlink()
        self._exigir_diferentes()

    def _exigir_diferentes(self):
        iguales = [n for n in TABLAS if self.juegos["A"][n] == self.juegos["B"][n]]
        avisar(f"reference sets made; files alike in A and B: {', '.join(iguales) or 'none'}")
        if self.importaciones["A"] == self.importaciones["B"]:
            raise AssertionError("the imports on A and on B give the same result")

    def carpeta_con(self, prefijo, etiqueta):
        """Makes PREFIJO's work folder hold exactly the set ETIQUETA and SOLUC.DBF."""
        carpeta = carpeta_trabajo(prefijo)
        if carpeta.exists():
            shutil.rmtree(carpeta)
        poner_juego(carpeta, self.juegos[etiqueta])
        (carpeta / SOLUC).write_bytes(self.soluc)
        return carpeta


# --- bookkeeping ---------------------------------------------------------------------------

def esperar_lejos_de_medianoche(segundos):
    """Table headers carry today's date: a test that would cross midnight waits for it first."""
    ahora = datetime.datetime.now()
    manana = datetime.datetime.combine(ahora.date() + datetime.timedelta(days=1),
                                       datetime.time())
    falta = (manana - ahora).total_seconds()
    if falta < segundos:
        avisar(f"waiting {falta:.0f} s for midnight to pass")
        time.sleep(falta + 2)


def carpeta_temporal(nombre):
    return tempfile.TemporaryDirectory(prefix=f"qv-{nombre}-")


class Fallos:
    """Collects failed checks; ends the test with their list and status 1, or status 0."""

    def __init__(self):
        self.lista = []

    def anotar(self, caso, problemas):
        for problema in problemas:
            self.lista.append(f"{caso}: {problema}")

    def terminar(self, resumen):
        avisar(resumen)
        if self.lista:
            avisar(f"FAILED, {len(self.lista)} failed checks:")
            for fallo in self.lista:
                avisar("  " + fallo)
            sys.exit(1)
        avisar("passed")
        sys.exit(0)

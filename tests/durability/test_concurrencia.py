"""Runs released together on one work folder: exports of A, exports of B and imports.

Each run must finish, or end with status 1 saying another run ("otro traspaso") holds the
folder; after each round the folder holds one whole table set, and each finished import built
its result from one whole set."""

import os
import shutil
import subprocess
import time

import comun

RONDAS = 20
# Who runs in each round; the imports each have a copy of A of their own, so their results
# land in files of their own.
PARTICIPANTES = ("export A", "export B", "import", "export A", "export B", "import",
                 "export B", "import")


def ordenes(args, refs, ronda):
    """Each participant of round RONDA as (name, command, the document of an import or None)."""
    lista = []
    for i, papel in enumerate(PARTICIPANTES):
        nombre = f"{papel} #{i}"
        if papel == "import":
            documento = refs.raiz / f"importa-{ronda}-{i}.xml"
            shutil.copyfile(refs.documentos["A"], documento)
            lista.append((nombre, comun.orden_importar(args.bin, documento), documento))
        else:
            documento = refs.documentos[papel[-1]]
            lista.append((nombre, comun.orden_exportar(args.bin, documento), None))
    return lista


def retraso(ronda, i):
    """How long participant I of round RONDA waits once released, in seconds: starts spread
    over about one run's length, so that some runs land in the middle of another's commit."""
    return ((i * 7 + ronda * 3) % 10) * 0.002


def soltar_a_la_vez(participantes, prefijo, ronda):
    """Starts every participant blocked on one pipe, then lets them all go with one write.
    Answers the finished processes, in order."""
    lectura, escritura = os.pipe()
    procesos = []
    try:
        for i, (_, orden, _) in enumerate(participantes):
            # Each shell takes one line from the pipe, waits its turn, then becomes the run.
            procesos.append(subprocess.Popen(
                ["sh", "-c", 'read _ && sleep "$0" && exec "$@" </dev/null',
                 f"{retraso(ronda, i):.3f}", *orden],
                stdin=lectura, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                env=comun.entorno(prefijo)))
        time.sleep(0.2)  # let them reach the read, so the write releases them together
        os.write(escritura, b"\n" * len(procesos))
    finally:
        os.close(lectura)
        os.close(escritura)
    return [terminar(p) for p in procesos]


def terminar(proceso):
    salida, errores = proceso.communicate(timeout=comun.LIMITE_PROCESO)
    return subprocess.CompletedProcess(proceso.args, proceso.returncode, salida, errores)


def problemas_de_participante(refs, proceso, documento):
    """A run may finish, an import with the result of a clean import on A's or B's set, or it
    may be turned away by the run lock; nothing else."""
    if rechazado(proceso):
        return []
    if documento is not None:
        return comun.problemas_de_importacion(proceso, documento, refs.importaciones)
    if proceso.returncode != 0:
        return [f"the export failed, {comun.describir(proceso)}"]
    return []


def rechazado(proceso):
    """Whether the run was turned away because another run held the work folder."""
    return proceso.returncode == 1 and comun.MENSAJE_CERROJO in proceso.stdout + proceso.stderr


def main():
    args = comun.argumentos(__doc__)
    comun.esperar_lejos_de_medianoche(300)
    fallos = comun.Fallos()
    terminados = cerrados = 0
    with comun.carpeta_temporal("concurrencia") as raiz:
        refs = comun.Referencias(args.bin, args.source, raiz)
        prefijo = refs.raiz / "wine"
        for ronda in range(1, RONDAS + 1):
            carpeta = refs.carpeta_con(prefijo, "A")
            participantes = ordenes(args, refs, ronda)
            procesos = soltar_a_la_vez(participantes, prefijo, ronda)
            for (nombre, _, documento), proceso in zip(participantes, procesos):
                fallos.anotar(f"round {ronda}, {nombre}",
                              problemas_de_participante(refs, proceso, documento))
            terminados_ronda = sum(p.returncode == 0 for p in procesos)
            if terminados_ronda == 0:
                fallos.anotar(f"round {ronda}", ["no run finished"])
            terminados += terminados_ronda
            cerrados += sum(map(rechazado, procesos))
            fallos.anotar(f"after round {ronda}",
                          comun.problemas_de_carpeta(carpeta, refs.juegos, refs.soluc))
    fallos.terminar(f"{RONDAS} rounds of {len(PARTICIPANTES)} runs: {terminados} finished, "
                    f"{cerrados} turned away by the run lock")


if __name__ == "__main__":
    main()

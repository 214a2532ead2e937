"""A power cut during or after an export, on ext4 over a loop device.

The work folder holds document A's tables, made durable with sync; then B is exported. The
backing image is copied at a cut point: that copy is what had reached the device. Mounting the
copy replays the journal, as a reboot would; an import then runs on it and must recover whatever
an interrupted commit left: the folder must hold A's whole set or B's, and no staging folder.

The file system is mounted with commit=600 so its journal is not committed by timer; a case
that says "after another program's fsync" fsyncs an unrelated file on it first, which commits
the journal (as the timer or any other program would) but writes back no data of ours. The
machine-wide writeback settings are left alone, as other work shares this machine: dirty data
is written back only after dirty_expire_centisecs (30 s by default), and every copy is taken
well within a second of the step it follows.

Needs root and loop devices; without them it is skipped, unless CI is set, where it fails."""

import contextlib
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

import comun

TAMANO = 64 << 20
ESPERA_PARADO = "60s"  # how long strace holds the export at its stop point; we kill it sooner

# Where the export of B is held while the image is copied: the Nth call of a syscall family
# (strace counts each syscall of a family on its own).
PARADAS = (
    ("rename", "rename,renameat,renameat2", (1, 6, 11, 12, 13, 18, 23, 24, 30, 36)),
    ("fsync", "fsync,fdatasync", (1, 4, 8, 12, 16, 20)),
    # The commit forces the whole file system three times: set aside, marker, placed.
    ("syncfs", "syncfs", (1, 2, 3)),
    ("unlink", "unlink,unlinkat,rmdir", (1, 6, 12)),
)

# (case name, family to hold the export at or None, N, whether another program fsyncs first)
CASOS = (
    ("right after the export", None, 0, False),
    ("after the export and another program's fsync", None, 0, True),
    *((f"at {nombre} #{n}, after another program's fsync", familia, n, True)
      for nombre, familia, puntos in PARADAS for n in puntos),
)


class SinEntorno(Exception):
    """Root, loop devices or ext4 mounts are not available here."""


def orden(*args):
    proceso = subprocess.run(list(args), capture_output=True, text=True, timeout=60)
    if proceso.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: {proceso.stderr.strip()}")
    return proceso.stdout.strip()


@contextlib.contextmanager
def montada(imagen, punto, opciones="defaults"):
    """IMAGEN mounted at PUNTO through a loop device, unmounted and detached on the way out."""
    dispositivo = orden("losetup", "--find", "--show", str(imagen))
    try:
        punto.mkdir(exist_ok=True)
        orden("mount", "-t", "ext4", "-o", opciones, dispositivo, str(punto))
        try:
            yield punto
        finally:
            desmontar(punto)
    finally:
        orden("losetup", "--detach", dispositivo)


def desmontar(punto):
    for _ in range(50):
        if subprocess.run(["umount", str(punto)], capture_output=True).returncode == 0:
            return
        time.sleep(0.1)  # a killed run may still be closing its files
    orden("umount", str(punto))


def crear_imagen(imagen):
    with open(imagen, "wb") as archivo:
        archivo.truncate(TAMANO)
    orden("mkfs.ext4", "-q", "-F", str(imagen))


def comprobar_entorno(raiz):
    """Raises SinEntorno unless an ext4 image can be made and loop-mounted here."""
    if os.geteuid() != 0:
        raise SinEntorno("not root")
    for programa in ("losetup", "mount", "umount", "mkfs.ext4", "strace"):
        if shutil.which(programa) is None:
            raise SinEntorno(f"{programa} is not installed")
    imagen = raiz / "prueba.img"
    try:
        crear_imagen(imagen)
        with montada(imagen, raiz / "prueba", "commit=600"):
            pass
    except RuntimeError as error:
        raise SinEntorno(str(error)) from error
    finally:
        imagen.unlink(missing_ok=True)


def fsync_de_otro_programa(punto):
    with open(punto / "otro-programa.txt", "ab") as archivo:
        archivo.write(b"x")
        archivo.flush()
        os.fsync(archivo.fileno())


def exportar_parando(args, refs, prefijo, familia, n, traza):
    """Starts the export of B held by strace at the Nth call of FAMILIA. Answers the strace
    process once the export waits there, or None when the export ended first."""
    traza.unlink(missing_ok=True)  # an earlier case's trace would look like this one's
    proceso = subprocess.Popen(
        ["strace", "-f", "-qq", "-o", str(traza), "-e", f"trace={familia}",
         "-e", f"inject={familia}:delay_enter={ESPERA_PARADO}:when={n}",
         *comun.orden_exportar(args.bin, refs.documentos["B"])],
        env=comun.entorno_rastreado(prefijo), stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    llamada = re.compile(r"^\d+ +(?:%s)\(" % familia.replace(",", "|"), re.M)
    limite = time.monotonic() + comun.LIMITE_PROCESO
    antes = None
    while time.monotonic() < limite:
        if proceso.poll() is not None:
            return None
        texto = traza.read_text(errors="replace") if traza.exists() else ""
        # strace writes a call's line as it enters the call and ends the line when the call
        # returns: the Nth call is held when the trace ends unfinished and stays so.
        sujeto = len(llamada.findall(texto)) >= n and not texto.endswith("\n")
        if sujeto and texto == antes:
            return proceso
        antes = texto if sujeto else None
        time.sleep(0.05)
    proceso.kill()
    raise AssertionError(f"the export never reached call #{n} of {familia}")


def matar_parado(proceso):
    """Kills the held export (the child of strace) and strace."""
    hijos = Path(f"/proc/{proceso.pid}/task/{proceso.pid}/children").read_text().split()
    for hijo in hijos:
        with contextlib.suppress(ProcessLookupError):
            os.kill(int(hijo), 9)
    proceso.kill()
    proceso.wait(timeout=comun.LIMITE_PROCESO)


def cortar(args, refs, raiz, caso):
    """Runs one case on a fresh image; answers the copy of the image at the cut, or None when
    the export ended before its stop point."""
    _, familia, n, fsync_antes = caso
    imagen, copia = raiz / "disco.img", raiz / "corte.img"
    crear_imagen(imagen)
    with montada(imagen, raiz / "disco", "commit=600") as punto:
        prefijo = punto / "wine"
        comun.exigir_exito(comun.correr(comun.orden_exportar(args.bin, refs.documentos["A"]),
                                        prefijo), "export of A")
        (comun.carpeta_trabajo(prefijo) / comun.SOLUC).write_bytes(refs.soluc)
        os.sync()
        parado = None
        if familia is None:
            comun.exigir_exito(comun.correr(
                comun.orden_exportar(args.bin, refs.documentos["B"]), prefijo), "export of B")
        else:
            parado = exportar_parando(args, refs, prefijo, familia, n, raiz / "traza.txt")
            if parado is None:
                return None
        try:
            if fsync_antes:
                fsync_de_otro_programa(punto)
            shutil.copyfile(imagen, copia)
        finally:
            if parado is not None:
                matar_parado(parado)
    imagen.unlink()
    return copia


def recuperar(args, refs, raiz, copia):
    """Mounts the copy (replaying its journal), runs an import on it; answers what is wrong."""
    documento = refs.documentos["A"]
    comun.resultado_de(documento).unlink(missing_ok=True)
    with montada(copia, raiz / "tras-corte") as punto:
        prefijo = punto / "wine"
        proceso = comun.correr(comun.orden_importar(args.bin, documento), prefijo)
        problemas = comun.problemas_de_carpeta(comun.carpeta_trabajo(prefijo), refs.juegos,
                                               refs.soluc)
        juego = comun.juego_de(comun.foto(comun.carpeta_trabajo(prefijo)), refs.juegos)
    copia.unlink()
    return juego, problemas + comun.problemas_de_importacion(proceso, documento,
                                                             refs.importaciones, juego)


def main():
    args = comun.argumentos(__doc__)
    comun.esperar_lejos_de_medianoche(300)
    expira = Path("/proc/sys/vm/dirty_expire_centisecs").read_text().strip()
    comun.avisar(f"dirty data is written back after {int(expira) / 100:g} s")
    fallos = comun.Fallos()
    vistos, parados = [], 0
    with comun.carpeta_temporal("corte") as temporal:
        raiz = Path(temporal)
        try:
            comprobar_entorno(raiz)
        except SinEntorno as motivo:
            comun.falta_entorno(f"cannot cut the power here: {motivo}")
        refs = comun.Referencias(args.bin, args.source, raiz / "referencias")
        for caso in CASOS:
            copia = cortar(args, refs, raiz, caso)
            if copia is None:
                vistos.append(f"{caso[0]}: not reached")
                continue
            parados += caso[1] is not None
            juego, problemas = recuperar(args, refs, raiz, copia)
            vistos.append(f"{caso[0]}: {juego or 'no whole set'}")
            fallos.anotar(caso[0], problemas)
    if parados == 0:
        fallos.anotar("stop points", ["the export never reached one: no cut during a commit"])
    fallos.terminar("power cut at (the set found after the next run):\n  " + "\n  ".join(vistos))


if __name__ == "__main__":
    main()

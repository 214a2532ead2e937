"""An export killed at any step of its commit: the next run, an import or another export, must
find the work folder holding one whole table set, with no staging folder left.

Starting from document A's tables, the export of B is killed at the Nth call of each syscall
(strace injects SIGKILL on entry), for N = 1, 2, ... until the export finishes unkilled."""

import comun

FAMILIAS = (
    ("rename", ("rename", "renameat", "renameat2")),
    ("fsync", ("fsync", "fdatasync", "syncfs")),
    ("unlink", ("unlink", "unlinkat", "rmdir")),
)


def exportar_matando(args, refs, prefijo, llamada, n):
    """Runs the export of B killed at the Nth LLAMADA; answers True when it was killed."""
    # strace injects into traced calls only; the trace itself goes nowhere.
    orden = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={llamada}",
             "-e", f"inject={llamada}:signal=KILL:when={n}",
             *comun.orden_exportar(args.bin, refs.documentos["B"])]
    proceso = comun.correr(orden, prefijo, rastreado=True)
    if proceso.returncode in (-9, 128 + 9):
        return True
    comun.exigir_exito(proceso, f"export of B under strace ({llamada} #{n})")
    return False


def siguiente_importar(args, refs, prefijo):
    """The next run is an import: it must finish and build its result from one whole set."""
    documento = refs.documentos["A"]
    comun.resultado_de(documento).unlink(missing_ok=True)
    proceso = comun.correr(comun.orden_importar(args.bin, documento), prefijo)
    juego = comun.juego_de(comun.foto(comun.carpeta_trabajo(prefijo)), refs.juegos)
    return comun.problemas_de_importacion(proceso, documento, refs.importaciones, juego)


def siguiente_exportar_a(args, refs, prefijo):
    """The next run is an export of A: it must finish and leave A's set."""
    proceso = comun.correr(comun.orden_exportar(args.bin, refs.documentos["A"]), prefijo)
    if proceso.returncode != 0:
        return [f"next export of A failed, {comun.describir(proceso)}"]
    juego = comun.foto(comun.carpeta_trabajo(prefijo))
    if comun.juego_de(juego, refs.juegos) != "A":
        return ["the next export of A did not leave A's set"]
    return []


SIGUIENTES = (("import", siguiente_importar), ("export A", siguiente_exportar_a))


def probar_punto(args, refs, prefijo, llamada, n, fallos):
    """Every follow-up run at one kill point. Answers None once the export no longer dies,
    else whether a check failed."""
    fallo = False
    for nombre, siguiente in SIGUIENTES:
        carpeta = refs.carpeta_con(prefijo, "A")
        if not exportar_matando(args, refs, prefijo, llamada, n):
            fallos.anotar(f"{llamada} #{n} unkilled", comun.problemas_de_carpeta(
                carpeta, {"B": refs.juegos["B"]}, refs.soluc))
            return None
        problemas = siguiente(args, refs, prefijo)
        problemas += comun.problemas_de_carpeta(carpeta, refs.juegos, refs.soluc)
        fallos.anotar(f"killed at {llamada} #{n}, then {nombre}", problemas)
        fallo = fallo or bool(problemas)
    return fallo


def main():
    args = comun.argumentos(__doc__)
    comun.esperar_lejos_de_medianoche(300)
    fallos = comun.Fallos()
    cuentas = []
    with comun.carpeta_temporal("matar") as raiz:
        refs = comun.Referencias(args.bin, args.source, raiz)
        prefijo = refs.raiz / "wine"
        for familia, llamadas in FAMILIAS:
            puntos = con_fallo = 0
            for llamada in llamadas:
                n = 1
                while (fallo := probar_punto(args, refs, prefijo, llamada, n, fallos)) is not None:
                    puntos += 1
                    con_fallo += fallo
                    n += 1
            cuentas.append(f"{familia}: {con_fallo} of {puntos} failed")
            if familia == "rename" and puntos == 0:
                fallos.anotar("rename", ["the export was never killed: no kill point tried"])
    fallos.terminar("kill points exercised, each followed by an import and by an export of A: "
                    + "; ".join(cuentas))


if __name__ == "__main__":
    main()

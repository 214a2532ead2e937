"""A commit whose putting back fails too: two renames in a row fail (strace injects EIO into the
Nth and the next), for every N until the export no longer reaches them. Nothing may be lost: the
message names the table whose move failed first, every earlier file is either in the work folder
or in the staging folder the message names, and the next run (an import) leaves one whole set and
no staging folder."""

import re

import comun

INYECTADA = re.compile(r'^(?:\d+ +)?rename\("([^"]*)", "([^"]*)"\) += -1 EIO .*\(INJECTED\)', re.M)
CONSERVADOS = re.compile(r"se conservan en '([^']*)'")


def exportar_fallando(args, refs, prefijo, n, traza):
    orden = ["strace", "-f", "-qq", "-o", str(traza), "-e", "trace=rename",
             "-e", f"inject=rename:error=EIO:when={n}..{n + 1}",
             *comun.orden_exportar(args.bin, refs.documentos["B"])]
    return comun.correr(orden, prefijo, rastreado=True)


def problemas_tras_fallo(proceso, traza, carpeta, refs):
    """What is wrong right after the failed run, before any other run."""
    mensaje = proceso.stderr.strip()
    inyectadas = INYECTADA.findall(traza.read_text())
    if not inyectadas:
        return [f"failed without an injected rename: {comun.describir(proceso)}"]
    desde, hacia = inyectadas[0]
    tabla = comun.Path(hacia if ".provisional-" in desde and "anteriores" not in desde
                       else desde).stem.upper()
    problemas = []
    if not mensaje.startswith("No se puede ") or tabla not in mensaje.upper():
        problemas.append(f"the message does not name {tabla}, the first failed move: {mensaje}")
    # Every earlier file is somewhere: in the work folder or kept where the message says.
    hay = comun.foto(carpeta)
    conservada = CONSERVADOS.search(mensaje)
    if conservada:
        guardados = comun.foto(comun.Path(conservada.group(1)) / "anteriores")
        hay = {**guardados, **{n: d for n, d in hay.items() if d == refs.juegos["A"][n]}}
    elif any(e.name.startswith(".provisional-") for e in carpeta.iterdir()):
        problemas.append("a staging folder is left although the message keeps none")
    perdidos = [n for n, d in refs.juegos["A"].items() if hay.get(n) != d]
    if perdidos:
        problemas.append(f"earlier tables lost: {', '.join(perdidos)}")
    return problemas


def main():
    args = comun.argumentos(__doc__)
    comun.esperar_lejos_de_medianoche(300)
    fallos = comun.Fallos()
    puntos = conservados = 0
    with comun.carpeta_temporal("deshacer") as raiz:
        refs = comun.Referencias(args.bin, args.source, raiz)
        prefijo = refs.raiz / "wine"
        traza = refs.raiz / "traza.txt"
        n = 1
        while True:
            carpeta = refs.carpeta_con(prefijo, "A")
            proceso = exportar_fallando(args, refs, prefijo, n, traza)
            if proceso.returncode == 0:
                fallos.anotar(f"renames #{n} and #{n + 1} unfailed", comun.problemas_de_carpeta(
                    carpeta, {"B": refs.juegos["B"]}, refs.soluc))
                break
            puntos += 1
            caso = f"renames #{n} and #{n + 1} fail"
            if proceso.returncode != 1:
                fallos.anotar(caso, [f"ended {comun.describir(proceso)}"])
            fallos.anotar(caso, problemas_tras_fallo(proceso, traza, carpeta, refs))
            conservados += bool(CONSERVADOS.search(proceso.stderr))
            documento = refs.documentos["A"]
            siguiente = comun.correr(comun.orden_importar(args.bin, documento), prefijo)
            juego = comun.juego_de(comun.foto(carpeta), refs.juegos)
            problemas = comun.problemas_de_importacion(siguiente, documento, refs.importaciones,
                                                       juego)
            problemas += comun.problemas_de_carpeta(carpeta, refs.juegos, refs.soluc)
            fallos.anotar(caso + ", then an import", problemas)
            comun.resultado_de(documento).unlink(missing_ok=True)
            n += 1
        if puntos == 0:
            fallos.anotar("renames", ["the export never failed: no point tried"])
    fallos.terminar(f"{puntos} pairs of failing renames, {conservados} of them left the earlier "
                    "files in a kept staging folder; each followed by an import")


if __name__ == "__main__":
    main()

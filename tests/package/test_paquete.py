"""The Debian package quorvane, built with Debian's tools by scripts/paquete.sh: lintian, the
AppStream and desktop entry validators find nothing wrong; installed with apt-get, its commands
export and import the sample document, its Wine command links Velkorin's folder to it, its window
shows, its manual pages are found; purged, nothing of it is left.

It installs the package on this machine (root) and purges it at the end.

    python3 tests/package/test_paquete.py --source . --out build-deb   (under an X server)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "durability"))
import comun  # noqa: E402  (the work folder, SOLUC.DBF made from exported tables, CI's rule)

PAQUETE = "quorvane"
CARPETA_PROGRAMAS = Path("/usr/lib/quorvane")
ID = "org.quorvane.Quorvane"
TITULO = "Exportar e importar datos entre Velkorin y Ondivia"
HERRAMIENTAS = ("dpkg-buildpackage", "lintian", "appstreamcli", "desktop-file-validate",
                "apt-get", "xdotool", "import", "identify", "man")


def correr(orden, **opciones):
    opciones.setdefault("timeout", comun.LIMITE_PROCESO)
    return subprocess.run(orden, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          **opciones)


def exigir(condicion, texto):
    if not condicion:
        raise AssertionError(texto)


def instalado():
    estado = correr(["dpkg-query", "-W", "-f=${Status}", PAQUETE]).stdout
    return "install ok installed" in estado


def construir(source, salida):
    inicio = time.monotonic()
    proceso = subprocess.run(["bash", str(source / "scripts" / "paquete.sh")],
                             env=dict(os.environ, BUILD_DEB_DIR=str(salida)),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                             timeout=3600)
    comun.exigir_exito(proceso, "scripts/paquete.sh")
    deb = Path(proceso.stdout.strip().splitlines()[-1])
    exigir(deb.is_file(), f"scripts/paquete.sh made no {deb}")
    comun.avisar(f"Built {deb.name} in {time.monotonic() - inicio:.0f} s")
    return deb


def revisar_lintian(deb):
    proceso = correr(["lintian", "--fail-on", "error,warning", "--display-info", str(deb)],
                     timeout=600)
    comun.avisar("lintian: " + (proceso.stdout.strip() or "nothing to say"))
    comun.exigir_exito(proceso, "lintian")


def revisar_contenido(deb):
    """The files the program finds beside its real path are there, and /usr/bin links to it."""
    lista = correr(["dpkg-deb", "-c", str(deb)]).stdout
    for esperado in ("./usr/lib/quorvane/Quorvane", "./usr/lib/quorvane/quorvane-cli",
                     "./usr/lib/quorvane/quorvane-ventana.exe", "./usr/lib/quorvane/NIVELCAN.DBF",
                     "./usr/lib/quorvane/ONDIVIA.chm", "./usr/bin/quorvane-wine",
                     f"./usr/share/icons/hicolor/scalable/apps/{ID}.svg",
                     "./usr/share/man/es/man1/quorvane-cli.1.gz",
                     "./usr/share/man/man1/quorvane-cli.1.gz"):
        exigir(esperado in lista, f"the package lacks {esperado}")
    for enlace, destino in (("quorvane", "Quorvane"), ("quorvane-cli", "quorvane-cli")):
        exigir(f"./usr/bin/{enlace} -> ../lib/quorvane/{destino}" in lista,
               f"the package lacks the link /usr/bin/{enlace} to {destino}")


def validar_metadatos():
    comun.exigir_exito(correr(["desktop-file-validate", f"/usr/share/applications/{ID}.desktop"]),
                       "desktop-file-validate")
    comun.exigir_exito(correr(["appstreamcli", "validate", "--no-net",
                               f"/usr/share/metainfo/{ID}.metainfo.xml"]),
                       "appstreamcli validate")


def exportar_e_importar(source, raiz):
    ayuda = correr(["/usr/bin/quorvane-cli", "--help"])
    comun.exigir_exito(ayuda, "quorvane-cli --help")
    exigir("quorvane-cli exportar ARCHIVO.xml" in ayuda.stdout, "quorvane-cli --help shows no use")

    documento, prefijo = raiz / "ejemplo.xml", raiz / "prefijo"
    shutil.copyfile(source / "data" / "ejemplo.xml", documento)
    # The export needs NIVELCAN.DBF, which the program finds beside its real path.
    exportacion = comun.correr(["/usr/bin/quorvane-cli", "exportar", documento, "--plantilla",
                                comun.PLANTILLA], prefijo)
    comun.exigir_exito(exportacion, "the export")
    trabajo = comun.carpeta_trabajo(prefijo)
    faltan = [t for t in comun.TABLAS if not (trabajo / t).is_file()]
    exigir(not faltan, f"the export left no {faltan}")

    lecciones = comun.lecciones_de(trabajo)
    comun.escribir_soluc(trabajo / comun.SOLUC, lecciones)
    comun.exigir_exito(comun.correr(["/usr/bin/quorvane-cli", "importar", documento], prefijo),
                       "the import")
    resultado = comun.resultado_de(documento).read_text(encoding="latin-1")
    colocadas = resultado.count('seq="ACTIVIDAD_')
    exigir(colocadas == len(lecciones),
           f"the import wrote {colocadas} lessons of the {len(lecciones)} in SOLUC.DBF")


def instalar_en_wine(raiz):
    """quorvane-wine, installed, takes the programs from /usr/lib/quorvane by default."""
    velkorin = raiz / "prefijo" / "drive_c" / "Velkorin"
    velkorin.mkdir(parents=True)
    comun.exigir_exito(correr(["/usr/bin/quorvane-wine", "instalar", str(velkorin)]),
                       "quorvane-wine instalar")
    for nombre in ("Quorvane", "NIVELCAN.DBF", "ONDIVIA.chm"):
        enlace = velkorin / nombre
        exigir(enlace.is_symlink() and os.readlink(enlace) == str(CARPETA_PROGRAMAS / nombre),
               f"quorvane-wine made no link {enlace} to {CARPETA_PROGRAMAS / nombre}")
    comun.exigir_exito(correr(["/usr/bin/quorvane-wine", "desinstalar", str(velkorin)]),
                       "quorvane-wine desinstalar")
    exigir(not any(velkorin.iterdir()), "quorvane-wine desinstalar left links behind")


def ventanas(*criterio):
    return correr(["xdotool", "search", "--onlyvisible", *criterio]).stdout.split()


def mostrar_ventana(raiz, captura):
    """The menu entry's command starts the window; CAPTURA gets a picture of the screen."""
    ambiente = dict(os.environ, HOME=str(raiz / "casa"), WINEPREFIX=str(raiz / "prefijo"))
    programa = subprocess.Popen(["/usr/bin/quorvane"], env=ambiente, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        limite = time.monotonic() + 30
        encontradas = []
        while not encontradas and time.monotonic() < limite and programa.poll() is None:
            time.sleep(0.25)
            encontradas = ventanas("--class", "Quorvane")
        exigir(encontradas, f"no window of class Quorvane appeared (program status "
                            f"{programa.poll()})")
        ventana = encontradas[0]
        nombre = correr(["xdotool", "getwindowname", ventana]).stdout.strip()
        exigir(nombre == TITULO, f"the window is called {nombre!r}")
        time.sleep(1)  # the first paint
        comun.exigir_exito(correr(["import", "-window", "root", str(captura)]), "import")
        comun.avisar(f"Screenshot: {captura}")
        # A window drawn with its gradients and buttons has many colours; a blank one has one.
        colores = correr(["identify", "-format", "%k", f"{captura}"]).stdout.strip()
        exigir(colores.isdigit() and int(colores) > 50,
               f"the screen shows {colores} colours: the window was not painted")
    finally:
        programa.terminate()
        programa.wait(timeout=30)


def revisar_manual():
    for idioma, ruta in (("C", "/usr/share/man/man1/quorvane-cli.1.gz"),
                         ("es", "/usr/share/man/es/man1/quorvane-cli.1.gz")):
        donde = correr(["man", "-L", idioma, "-w", "quorvane-cli"]).stdout.strip()
        exigir(donde == ruta, f"man in locale {idioma} finds {donde!r}, not {ruta}")
    for ambiente in ({"LC_ALL": "C"}, {"LC_ALL": "C.UTF-8", "LANGUAGE": "es"}):
        pagina = correr(["man", "quorvane-cli"],
                        env=dict(os.environ, MANPAGER="cat", MANWIDTH="80", **ambiente))
        comun.exigir_exito(pagina, f"man quorvane-cli with {ambiente}")
        exigir("exporta e importa los datos de Velkorin" in pagina.stdout,
               f"man quorvane-cli with {ambiente} shows no page")


def purgar():
    comun.exigir_exito(correr(["apt-get", "purge", "-y", "-qq", PAQUETE],
                              env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                              timeout=600), "apt-get purge")


def revisar_restos(rutas):
    """After the purge no file of the package is left, nor a directory only it used."""
    restos = []
    for ruta in map(Path, rutas):
        if not (ruta.exists() or ruta.is_symlink()):
            continue
        if not ruta.is_dir() or ruta.is_symlink():
            restos.append(str(ruta))
        elif correr(["dpkg-query", "-S", str(ruta)]).returncode != 0:
            restos.append(f"{ruta}/")
    exigir(not CARPETA_PROGRAMAS.exists(), f"{CARPETA_PROGRAMAS} is still there")
    exigir(not restos, f"the purge left {restos}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=Path, help="top of the source tree")
    parser.add_argument("--out", required=True, type=Path, help="where the .deb is built")
    args = parser.parse_args()
    source, salida = args.source.resolve(), args.out.resolve()

    if os.geteuid() != 0:
        comun.falta_entorno("installing a package needs root")
    faltan = [h for h in HERRAMIENTAS if shutil.which(h) is None]
    if faltan:
        comun.falta_entorno(f"missing {', '.join(faltan)} (scripts/setup.sh installs them)")
    if not os.environ.get("DISPLAY"):
        comun.falta_entorno("no X server (DISPLAY)")
    exigir(not instalado(), f"{PAQUETE} is installed already; purge it before this test")

    deb = construir(source, salida)
    revisar_contenido(deb)
    revisar_lintian(deb)
    try:
        comun.exigir_exito(correr(["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                                   str(deb)],
                                  env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                                  timeout=1200), "apt-get install")
        rutas = correr(["dpkg-query", "-L", PAQUETE]).stdout.split("\n")
        rutas = [r for r in rutas if r.startswith("/") and r != "/."]
        validar_metadatos()
        with tempfile.TemporaryDirectory(prefix="paquete-") as temporal:
            raiz = Path(temporal)
            exportar_e_importar(source, raiz)
            instalar_en_wine(raiz)
            mostrar_ventana(raiz, salida / "quorvane-ventana.png")
        revisar_manual()
        purgar()
        revisar_restos(rutas)
    finally:
        if instalado():
            purgar()
    comun.avisar("The package builds, installs, works and purges cleanly.")


if __name__ == "__main__":
    main()

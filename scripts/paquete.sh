#!/usr/bin/env bash
# Builds the Debian package quorvane from this repository into BUILD_DEB_DIR (default:
# build-deb/ in the repository), installing its build dependencies with apt-get first. Run as
# root on a fresh Debian machine; it prints the path of the .deb it made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
salida=${BUILD_DEB_DIR:-$top/build-deb}

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! command -v dpkg-buildpackage >/dev/null || ! dpkg-checkbuilddeps "$top/debian/control" 2>/dev/null; then
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        dpkg-dev fakeroot
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get build-dep -y -qq "$top"
fi
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)

# dpkg-buildpackage writes beside the source folder and into it, so it builds a copy of the
# sources kept under the output folder, leaving the repository and its parent untouched.
fuente=$salida/quorvane
rm -rf "$fuente" && mkdir -p "$fuente"
tar -C "$top" --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$fuente" -xf -

# debhelper gives the build a HOME of its own; ccache keeps using the usual cache.
if command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$(ccache --get-config cache_dir)}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$salida}
fi
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
(cd "$fuente" && dpkg-buildpackage -us -uc -b)
echo "$salida/quorvane_${version}_$(dpkg --print-architecture).deb"

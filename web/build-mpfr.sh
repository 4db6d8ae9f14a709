#!/usr/bin/env bash
# MPFR for WebAssembly, built with emscripten from Debian's source packages
# of the MPFR and GMP installed on this machine (mpfr4, and gmp for its
# mini-gmp, a one-file GMP that MPFR supports as its integer layer), and
# kept outside the clone under a name made of the versions of both and of
# emcc, so that a later build finds it at once. Prints the prefix that holds
# include/mpfr.h and lib/libmpfr.a.
#
#   web/build-mpfr.sh            cache: $CELLAN_WASM_CACHE, else
#                                /var/cache/cellan-wasm when writable,
#                                else ${XDG_CACHE_HOME:-~/.cache}/cellan-wasm
#
# Fetching the sources needs deb-src entries for the machine's Debian
# suites; as root the script adds them (a file of its own in
# /etc/apt/sources.list.d) when apt has none.
set -euo pipefail
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ -n "${CELLAN_WASM_CACHE:-}" ]; then
  cache=$CELLAN_WASM_CACHE
elif mkdir -p /var/cache/cellan-wasm 2>/dev/null && [ -w /var/cache/cellan-wasm ]; then
  cache=/var/cache/cellan-wasm
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/cellan-wasm
fi
mpfr_version=$(dpkg-query -W -f '${source:Version}\n' libmpfr6 | head -1)
gmp_version=$(dpkg-query -W -f '${source:Version}\n' libgmp10 | head -1)
emcc_version=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
key="mpfr4_${mpfr_version}-gmp_${gmp_version//:/_}-emcc_${emcc_version}"
prefix="$cache/$key"
if [ -f "$prefix/lib/libmpfr.a" ] && [ -f "$prefix/include/mpfr.h" ]; then
  echo "$prefix"
  exit 0
fi

build() {
  if ! apt-cache showsrc mpfr4 2>/dev/null | grep -qxF "Version: $mpfr_version"; then
    [ "$(id -u)" = 0 ] || { echo "build-mpfr.sh: no deb-src entry for mpfr4 $mpfr_version; add one and run apt-get update" >&2; exit 1; }
    list=/etc/apt/sources.list.d/cellan-deb-src.sources
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: .*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list"
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/cellan-deb-src.list
    fi
    apt-get update
  fi
  cd "$work"
  apt-get source --download-only "mpfr4=$mpfr_version" "gmp=$gmp_version"
  tar xf mpfr4_*.orig.tar.*
  tar xf gmp_*.orig.tar.*
  mpfr_dir=$(find . -maxdepth 1 -type d -name 'mpfr-*' | head -1)
  gmp_dir=$(find . -maxdepth 1 -type d -name 'gmp-*' | head -1)
  # Debian's patches to MPFR (its debian/patches, applied in order).
  tar xf mpfr4_*.debian.tar.*
  if [ -f debian/patches/series ]; then
    while read -r patch; do
      case "$patch" in ''|'#'*) continue ;; esac
      patch -d "$mpfr_dir" -p1 < "debian/patches/$patch"
    done < debian/patches/series
  fi
  cd "$mpfr_dir"
  emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
    --with-mini-gmp="$work/${gmp_dir#./}/mini-gmp" --prefix="$work/prefix" CFLAGS="-O2"
  emmake make -C src -j "${CELLAN_JOBS:-4}"
  emmake make -C src install
  cp "$work/${gmp_dir#./}/mini-gmp/mini-gmp.h" "$work/prefix/include/"
  cp src/mpfr-mini-gmp.h "$work/prefix/include/"
  # mpfr.h of a build on mini-gmp needs what that build was compiled with:
  # the switch to mini-gmp's header, the limb size, and the few GMP types
  # that MPFR itself supplies over mini-gmp.
  limb_bits=$(grep '^DEFS' src/Makefile | tr ' ' '\n' | sed -n 's/^-DGMP_NUMB_BITS=//p')
  [ -n "$limb_bits" ]
  {
    printf '#ifndef MPFR_USE_MINI_GMP\n#define MPFR_USE_MINI_GMP 1\n#endif\n'
    printf '#ifndef GMP_NUMB_BITS\n#define GMP_NUMB_BITS %s\n#endif\n' "$limb_bits"
    printf '#include <mini-gmp.h>\n#include <mpfr-mini-gmp.h>\n'
    cat "$work/prefix/include/mpfr.h"
  } > "$work/mpfr.h"
  mv "$work/mpfr.h" "$work/prefix/include/mpfr.h"
}

mkdir -p "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")
# The build's output is shown only when it fails.
trap 'status=$?; [ $status = 0 ] || cat "$work.log" >&2; rm -rf "$work" "$work.log"' EXIT
build >"$work.log" 2>&1
mkdir -p "$(dirname "$prefix")"
rm -rf "$prefix"
mv "$work/prefix" "$prefix"
echo "$prefix"

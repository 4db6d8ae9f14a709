#!/usr/bin/env bash
# The cellan page and the node program, built with Debian's emscripten:
#
#   web/build.sh OUT
#
# writes OUT/index.html with its files (for any static host), OUT/cellan.html
# (the same page in one file, to open from disk) and OUT/cellan.js (the
# cellan program under node: node OUT/cellan.js takes the arguments and the
# standard input of cellan). MPFR for WebAssembly comes from
# web/build-mpfr.sh, built once and cached outside the clone; the wasm build
# itself goes to $CELLAN_WASM_BUILD (default build-wasm in the clone).
set -euo pipefail
out=${1:?usage: $0 OUT}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${CELLAN_WASM_BUILD:-$root/build-wasm}
jobs=${CELLAN_JOBS:-4}
# emcc finds Debian's acorn and its other node modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mpfr=$("$here/build-mpfr.sh")
emcmake cmake -S "$root" -B "$build" -DCELLAN_PORTABLE_ARITHMETIC=ON -DCELLAN_TESTS=OFF -DCELLAN_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS=-fexceptions \
  -DCELLAN_MPFR_ROOT="$mpfr" >/dev/null
cmake --build "$build" -j "$jobs" --target cellan_node cellan_web cellan_web_single

mkdir -p "$out"
cp "$build/web/cellan.js" "$out/cellan.js"
cp "$build/web/cellan-web.js" "$build/web/cellan-web.wasm" "$out/"
cp "$here/page/page.js" "$here/page/page.css" "$out/"
cp "$here/page/index.html" "$out/index.html"
# The one-file page: the style, the module with its wasm inside, and the
# page's script, each in place of the element that names its file.
python3 - "$here/page/index.html" "$here/page/page.css" "$build/web/cellan-web-single.js" "$here/page/page.js" \
  "$out/cellan.html" <<'PY'
import sys
page, css, module, script, target = sys.argv[1:]
html = open(page, encoding="utf-8").read()
def read(path):
    return open(path, encoding="utf-8").read()
def inline(html, element, replacement):
    assert html.count(element) == 1, element
    return html.replace(element, replacement)
html = inline(html, '<link rel="stylesheet" href="page.css">', "<style>\n" + read(css) + "</style>")
# A script's text may not hold "</script" inside the element.
for name, path in (("cellan-web.js", module), ("page.js", script)):
    text = read(path).replace("</script", "<\\/script")
    html = inline(html, '<script src="%s"></script>' % name, "<script>\n" + text + "\n</script>")
open(target, "w", encoding="utf-8").write(html)
PY
echo "built $out: index.html, cellan.html, cellan.js"

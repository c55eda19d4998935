#!/usr/bin/env bash
# Builds the WebAssembly core, the npm package and the static page into build-web/:
#   build-web/package/   the npm package `hyconv` (run `npm pack` there for the tarball)
#   build-web/page/      the static page, ready for any static host (or file-free localhost)
#
# The core is the project's own CMake library compiled with em++; utf8proc comes from Debian's
# source package, fetched with apt (which checks its signature and checksums) and compiled here.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
B=${HYCONV_WEB_BUILD:-$ROOT/build-web}
mkdir -p "$B"
B=$(cd "$B" && pwd)
JOBS=${JOBS:-2}

# Debian's emcc is a Node program that needs Debian's acorn; the machine's Node may not be
# Debian's and would not find it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's cache of prebuilt system libraries is read-only for a normal user; the libraries we
# link are all in it, so a copy in the build tree serves when it is not writable.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  if [ ! -d "$B/em-cache" ]; then cp -r /usr/share/emscripten/cache "$B/em-cache"; fi
  export EM_CACHE="$B/em-cache"
fi

for tool in emcc em++ emcmake emar node; do
  command -v $tool >/dev/null || { echo "web/build.sh: $tool not found (make web installs it)" >&2; exit 1; }
done

# ---- utf8proc 2.8.0 from Debian's source package ----
UTF8PROC_VERSION=2.8.0
UTF8PROC_DEB=2.8.0-1
UTF8PROC_SRC=$B/src/utf8proc-$UTF8PROC_VERSION
if [ ! -f "$UTF8PROC_SRC/utf8proc.c" ]; then
  mkdir -p "$B/apt/lists/partial" "$B/src"
  cat > "$B/apt/src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  APT=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$B/apt"
       -o Dir::State::Lists="$B/apt/lists" -o Debug::NoLocking=1)
  tarball=utf8proc_${UTF8PROC_VERSION}.orig.tar.gz
  if [ ! -f "$B/src/$tarball" ]; then
    apt-get "${APT[@]}" -qq update
    (cd "$B/src" && apt-get "${APT[@]}" -qq source --download-only utf8proc=$UTF8PROC_DEB)
  fi
  # apt has checked the .dsc against the signed index; check the tarball against the .dsc.
  dsc=$B/src/utf8proc_$UTF8PROC_DEB.dsc
  want=$(awk -v f="$tarball" '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s&&$3==f{print $1}' "$dsc")
  have=$(sha256sum "$B/src/$tarball" | cut -d' ' -f1)
  if [ -z "$want" ] || [ "$want" != "$have" ]; then
    echo "web/build.sh: $tarball does not match its checksum in $(basename "$dsc")" >&2; exit 1
  fi
  rm -rf "$UTF8PROC_SRC"
  tar -xzf "$B/src/$tarball" -C "$B/src"
fi

# ---- The core and utf8proc, with the project's own CMake file ----
# The C interface catches the core's C++ exceptions; in WebAssembly that needs exception
# support at compile and at link time.
EXC=-fexceptions
emcmake cmake -S "$ROOT" -B "$B/core" -DCMAKE_BUILD_TYPE=Release \
  -DHYCONV_BUILD_TESTS=OFF -DHYCONV_BUILD_CLI=OFF -DHYCONV_BUILD_GUI=OFF \
  -DHYCONV_BUILD_BENCH=OFF -DHYCONV_BUILD_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="$EXC" \
  -DHYCONV_UTF8PROC_SOURCE_DIR="$UTF8PROC_SRC" >"$B/core-configure.log"
cmake --build "$B/core" --target hyconv_core hyconv_utf8proc -j"$JOBS"
CORE_LIB=$B/core/libhyconv.a
UTF8PROC_LIB=$(find "$B/core" -name '*utf8proc*.a' | head -n1)

# ---- Link the WebAssembly module: the C interface and nothing else ----
EXPORTS='["_malloc","_free","_hyconv_status_message","_hyconv_version","_hyconv_scheme_count",
"_hyconv_scheme_token","_hyconv_scheme_caption","_hyconv_scheme_description","_hyconv_scheme_from_token","_hyconv_pair_count",
"_hyconv_pair","_hyconv_open","_hyconv_close","_hyconv_max_output","_hyconv_feed","_hyconv_finish",
"_hyconv_reset","_hyconv_error_offset","_hyconv_left_out","_hyconv_replaced","_hyconv_lost",
"_hyconv_detector_open","_hyconv_detector_close","_hyconv_detector_feed","_hyconv_detector_finish"]'
EXPORTS=$(tr -d '\n' <<<"$EXPORTS")
PKG=$B/package
mkdir -p "$PKG" "$B/link"
# Text pieces are fed 64 KiB at a time, so memory stays small; growth covers larger buffers a
# caller might ask for, up to a bound a browser tab can hold.
em++ -O3 $EXC "$CORE_LIB" "$UTF8PROC_LIB" -o "$B/link/hyconv-core.mjs" \
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createHyconvCore -sENVIRONMENT=web,worker \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB -sMAXIMUM_MEMORY=1GB \
  -sFILESYSTEM=0 -sEXIT_RUNTIME=0 -sINCOMING_MODULE_JS_API=[wasmBinary,instantiateWasm,print,printErr] \
  -sEXPORTED_FUNCTIONS="$EXPORTS" -sEXPORTED_RUNTIME_METHODS=[] --no-entry

# ---- The npm package ----
cp "$B/link/hyconv-core.mjs" "$B/link/hyconv-core.wasm" "$PKG/"
cp "$ROOT"/web/package/{index.js,index.d.ts,index.cjs,index.d.cts,package.json,README.md} "$PKG/"
cp "$ROOT"/{LICENSE,THIRD_PARTY_NOTICES.md} "$PKG/"

# ---- The page: its files plus the package it runs on ----
PAGE=$B/page
rm -rf "$PAGE"
mkdir -p "$PAGE/hyconv"
cp "$ROOT"/web/page/* "$PAGE/"
cp "$PKG"/{index.js,hyconv-core.mjs,hyconv-core.wasm} "$PAGE/hyconv/"
node "$ROOT/web/schemes-page.mjs" "$ROOT/README.md" "$PAGE/schemes.html"
# One version for all of the page's files: the service worker keeps them under it, and a new one
# replaces them all together.
VERSION=$(cat "$PAGE"/*.html "$PAGE"/style.css "$PAGE"/*.js "$PAGE"/hyconv/* |
  sha256sum | cut -c1-16)
sed -i "s/@VERSION@/$VERSION/" "$PAGE/sw.js"
echo "web: package in $PKG, page in $PAGE"

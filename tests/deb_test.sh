#!/bin/bash
# The Debian packages as a user gets them: each unpacked into one scratch root, where the command
# converts, the manual pages read, the bash completion completes, a C and a C++ program build
# with pkg-config against the shared library and run, and the library exports its interface and
# nothing else. Then Debian's own checkers: appstreamcli, desktop-file-validate and lintian.
#
#   tests/deb_test.sh build-deb/packages
set -euo pipefail

packages=${1:?usage: deb_test.sh FOLDER_OF_DEBS}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=2.0.0-1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
debs=()
for package in hyconv hyconv-gui libhyconv1 libhyconv-dev; do
  deb=$packages/${package}_${version}_${arch}.deb
  [ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
  debs+=("$deb")
  dpkg-deb -x "$deb" "$root/files"
done
usr=$root/files/usr
libdir=$usr/lib/$multiarch

# ---- The command, its manual page, its completion ----
got=$(printf 'Երևան' | "$usr/bin/hyconv" -f unicode -t iso9985) || true
[ "$got" = Erewan ] || fail "hyconv -f unicode -t iso9985 gave '$got'"

while read -r page sections; do
  text=$(MANWIDTH=80 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null) || true
  for section in $sections; do
    grep -q "^${section//_/ }\$" <<<"$text" || fail "$page(1) has no section ${section//_/ }"
  done
done <<'EOF'
hyconv      NAME SYNOPSIS OPTIONS EXIT_STATUS
hyconv-gui  NAME SYNOPSIS
EOF

# `hyconv -t i<TAB>` offers exactly the targets whose tokens start with "i", as --list has them.
want=$("$usr/bin/hyconv" --list | awk '$3 == "->" { print $4 }' | sort -u | grep '^i' | xargs)
got=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  function=$(complete -p hyconv | sed -n "s/.*-F \([^ ]*\).*/\1/p")
  COMP_WORDS=(hyconv -t i) COMP_CWORD=2 COMP_LINE="hyconv -t i" COMP_POINT=11
  "$function" hyconv i -t
  printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' _ "$usr/share/bash-completion/completions/hyconv")
[ -n "$want" ] && [ "$got" = "$want" ] || fail "hyconv -t i<TAB> offered '$got', not '$want'"
for file in zsh/vendor-completions/_hyconv fish/vendor_completions.d/hyconv.fish; do
  [ -s "$usr/share/$file" ] || fail "no /usr/share/$file"
done

# ---- The shared library ----
soname=$(objdump -p "$libdir/libhyconv.so.1" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libhyconv.so.1 ] || fail "SONAME is '$soname'"
[ -e "$libdir/libhyconv.so" ] || fail "libhyconv.so (libhyconv-dev) points to nothing"
# Exported: the C functions, the public classes and functions of hyconv::, the exceptions'
# type information, all in the HYCONV_1 node. The library's own namespaces (lower case, as
# hyconv::engine), the classes' private parts, the runtime's templates and utf8proc stay inside.
exports=$(nm -D --defined-only -C "$libdir/libhyconv.so.1" | cut -d' ' -f3-)
leaked=$(grep -vE '^(hyconv_[a-z_]+@@HYCONV_1|hyconv::[A-Za-z0-9]+(::(~?[A-Za-z0-9]+|operator=))?[[(].*@@HYCONV_1|(typeinfo|typeinfo name|vtable) for hyconv::[A-Za-z0-9]+@@HYCONV_1|HYCONV_1)$' \
  <<<"$exports" || true)
leaked+=$(grep -E 'hyconv::[a-z]+::|::State::|::Reading::|::state\(|utf8proc' <<<"$exports" || true)
[ -z "$leaked" ] || fail "the library exports more than its interface:"$'\n'"$leaked"
# And the other way: every function the headers make visible (defined in the static library's
# objects with default visibility) is exported, so a function added to a header and forgotten in
# the version script fails here, not in a user's link. The one exception is private.
visible=$(readelf -sW "$libdir/libhyconv.a" |
  awk '$5 == "GLOBAL" && $6 == "DEFAULT" && $7 != "UND" && $8 ~ /^(_ZNK?6hyconv|hyconv_)/ { print $8 }' | sort -u)
exported=$(nm -D --defined-only "$libdir/libhyconv.so.1" | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u)
missing=$(comm -23 <(printf '%s\n' "$visible") <(printf '%s\n' "$exported") | c++filt |
  grep -vxF 'hyconv::ByteStreamConverter::state()' || true)
[ -n "$visible" ] && [ -z "$missing" ] || fail "the headers declare names the library does not export:"$'\n'"$missing"
for name in 'hyconv_open@@' 'hyconv_detect@@' 'hyconv::convert[' 'hyconv::convertBytes[' \
            'hyconv::ByteStreamConverter::feed(' 'hyconv::Detector::finish()' \
            'typeinfo for hyconv::NoConversion@@'; do
  grep -qF "$name" <<<"$exports" || fail "the library does not export $name"
done

# A C program and a C++ one, built as their users would, against the unpacked tree.
cat >"$root/convert.c" <<'EOF'
#include <hyconv/hyconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(void) {
  const char text[] = "\xD4\xB5\xD6\x80\xD6\x87\xD5\xA1\xD5\xB6"; /* Երևան */
  hyconv_converter* c;
  size_t n, m;
  if (hyconv_open(hyconv_scheme_from_token("unicode", 7), hyconv_scheme_from_token("iso9985", 7),
                  0, &c) != HYCONV_OK)
    return 2;
  size_t fed = hyconv_max_output(c, strlen(text));
  char* out = malloc(2 * fed);
  if (!out || hyconv_feed(c, text, strlen(text), out, fed, &n) != HYCONV_OK ||
      hyconv_finish(c, out + n, 2 * fed - n, &m) != HYCONV_OK)
    return 3;
  printf("%.*s %s\n", (int)(n + m), out, hyconv_version());
  hyconv_close(c);
  free(out);
  return 0;
}
EOF
cat >"$root/convert.cpp" <<'EOF'
#include <hyconv/hyconv.hpp>
#include <iostream>
int main() {
  std::cout << hyconv::convertBytes(hyconv::Scheme::Unicode, hyconv::Scheme::ALALC2022,
                                    "\xD4\xB5\xD6\x80\xD6\x87\xD5\xA1\xD5\xB6");
  try {
    hyconv::StreamConverter(hyconv::Scheme::Unicode, hyconv::Scheme::Unicode);
  } catch (const hyconv::NoConversion& e) {  // thrown inside the library, caught out here
    std::cout << " no conversion";
  }
  std::cout << '\n';
}
EOF
export PKG_CONFIG_PATH=$libdir/pkgconfig
pkgconfig=(pkg-config --define-variable=prefix="$usr")
if flags=$("${pkgconfig[@]}" --cflags --libs hyconv); then
  rpath=-Wl,-rpath,$libdir
  # shellcheck disable=SC2086
  gcc -std=c11 -Wall -Werror "$root/convert.c" -o "$root/convert" $flags "$rpath" &&
    g++ -std=c++20 -Wall -Werror "$root/convert.cpp" -o "$root/convert++" $flags "$rpath" ||
    fail "the programs do not build with pkg-config's flags: $flags"
  while read -r program want; do
    [ -x "$root/$program" ] || continue
    got=$("$root/$program") || true
    [ "$got" = "$want" ] || fail "$program printed '$got', not '$want'"
    ldd "$root/$program" | grep -q "libhyconv.so.1 => $libdir/" ||
      fail "$program did not load the packaged library"
  done <<'EOF'
convert Erewan 2.0.0
convert++ Erevan no conversion
EOF
else
  fail "pkg-config does not find hyconv.pc"
fi

# ---- What each package declares ----
while read -r package field want; do
  got=$(dpkg-deb -f "$packages/${package}_${version}_${arch}.deb" "$field")
  grep -qF "$want" <<<"$got" || fail "$package's $field ($got) lacks $want"
done <<EOF
hyconv        Depends  libutf8proc2
hyconv-gui    Depends  libqt6widgets6
libhyconv1    Depends  libstdc++6
libhyconv-dev Depends  libhyconv1 (= $version)
libhyconv-dev Depends  libutf8proc-dev
hyconv        Section  text
libhyconv1    Section  libs
libhyconv-dev Section  libdevel
EOF
shlibs=$(dpkg-deb --ctrl-tarfile "$packages/libhyconv1_${version}_${arch}.deb" | tar -xOf - ./shlibs)
[[ $shlibs == "libhyconv 1 libhyconv1 ("* ]] || fail "libhyconv1's shlibs: '$shlibs'"

# ---- Debian's checkers ----
metainfo=$(ls "$usr"/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
desktop=$usr/share/applications/hyconv-gui.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -s "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon.svg"
# Lintian's errors fail; its warnings are shown.
lint=$(lintian --fail-on error "${debs[@]}" 2>&1) || fail "lintian finds errors"
grep -v 'running with root privileges' <<<"$lint"$'\n' || true

if [ "$failures" -ne 0 ]; then
  echo "deb_test: $failures failures" >&2
  exit 1
fi
echo "deb_test: the four packages pass"

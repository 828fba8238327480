#!/usr/bin/env bash
# The Debian package builds from the install rules, lists the installed
# files and depends on the libraries and run-time packages it needs.
set -euo pipefail
work="$(mktemp -d /tmp/tidemark-deb.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (dpkg-dev; tools/setup installs it)"
"$TIDE_CPACK" -G DEB --config "$TIDE_BUILD/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/tidemarkpost_*.deb)
[ -f "${debs[0]}" ] || { ls "$work" >&2; fail "no tidemarkpost_*.deb"; }
deb="${debs[0]}"

contents=$(dpkg-deb --contents "$deb")
id="$TIDE_APP_ID"
for f in usr/bin/tidemarkpost "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/16x16/apps/$id.png" \
  "usr/share/icons/hicolor/256x256/apps/$id.png" usr/share/tidemarkpost/alarm.wav \
  usr/share/tidemarkpost/Slovensky.lng usr/share/doc/tidemarkpost/copyright usr/share/doc/tidemarkpost/changelog.gz \
  usr/share/man/man1/tidemarkpost.1.gz usr/share/bash-completion/completions/tidemarkpost; do
  grep -q " \./$f\$" <<<"$contents" || { echo "$contents" >&2; fail "the package lacks $f"; }
done
echo "ok: the package holds the installed files"

depends=$(dpkg-deb -f "$deb" Depends)
# libqt6widgets6 comes from dpkg-shlibdeps; the rest are loaded at run time.
for p in libqt6widgets6 libcanberra0 qt6-qpa-plugins libqt6svg6 sound-theme-freedesktop libcanberra-pulse; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
done
echo "ok: Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "\bqt6-translations-l10n\b" <<<"$recommends" || fail "Recommends lacks qt6-translations-l10n: $recommends"
echo "ok: Recommends: $recommends"

# /usr/bin is on every PATH: the package's menu entry names the program bare.
exec_line=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/applications/$id.desktop" | grep '^Exec=')
[ "$exec_line" = "Exec=tidemarkpost" ] || fail "the package's desktop entry has $exec_line"
echo "ok: $exec_line"

command -v lintian >/dev/null || fail "lintian is missing (tools/setup installs it)"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian finds errors"; }
sed 's/^/lintian: /' "$work/lintian.log"
echo "ok: lintian finds no errors"

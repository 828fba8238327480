#!/usr/bin/env bash
# A packager's build: with CTest's BUILD_TESTING=OFF there are no tests or
# benchmarks to build, and the program target alone brings every file the
# program reads beside itself and every file the install copies.
set -euo pipefail
work="$(mktemp -d /tmp/tidemark-target.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

build="$work/build"
"$TIDE_CMAKE" -S "$TIDE_SOURCE" -B "$build" -G Ninja -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log" >&2; fail "configuring failed"; }

# Everything building the program target would run, its dependencies included.
commands=$(ninja -C "$build" -t commands tidemarkpost)
# gzip is given the manual page it compresses, not the .gz it makes.
made=(alarm.wav Slovensky.lng packaging/man/tidemarkpost.1)
for lng in "$TIDE_SOURCE"/i18n/*.lng; do made+=("$(basename "$lng")"); done
for size in 16 22 24 32 48 64 128 256; do made+=("packaging/icons/$size/$TIDE_APP_ID.png"); done
for f in "${made[@]}"; do
  grep -qF "$build/$f" <<<"$commands" || fail "building the program does not make $f"
done
echo "ok: the program target makes ${made[*]}"

targets=$(ninja -C "$build" -t targets all)
if grep -E '(^|/)(tst_[A-Za-z_]+|bench_[A-Za-z_]+|replay_[a-z]+): ' <<<"$targets"; then
  fail "BUILD_TESTING=OFF still builds tests or benchmarks"
fi
tests=$(cd "$build" && ctest -N | sed -n 's/^Total Tests: //p')
[ "${tests:-0}" = 0 ] || fail "BUILD_TESTING=OFF still lists $tests tests"
echo "ok: BUILD_TESTING=OFF builds no tests or benchmarks"

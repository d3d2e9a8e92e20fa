#!/usr/bin/env bash
# Runs the program without any display and checks that it answers its command line and
# explains the missing display before Qt would abort.
# Usage: no-display-check.sh PROGRAM
set -euo pipefail
program=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expected status | expected start of stderr (or of stdout for status 0) | QT_QPA_PLATFORM | arguments
cases=(
    "2|kolvaro: unbekannte Option --bogus||--bogus"
    "2|kolvaro: unbekannte Option --bogus|offscreen|--bogus"
    "0|Aufruf: kolvaro||--help"
    "1|kolvaro: keine grafische Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt)||"
    "1|kolvaro: keine grafische Anzeige gefunden|xcb|$scratch/neu.xml"
)
for c in "${cases[@]}"; do
    IFS='|' read -r expected_status expected_text platform arguments <<<"$c"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${platform:+QT_QPA_PLATFORM=$platform} \
        timeout 20 "$program" $arguments >"$scratch/out" 2>"$scratch/err" || status=$?
    shown=$scratch/err
    [ "$expected_status" -ne 0 ] || shown=$scratch/out
    label="kolvaro $arguments${platform:+ (QT_QPA_PLATFORM=$platform)}"
    [ "$status" -eq "$expected_status" ] || fail "$label exited $status, expected $expected_status: $(cat "$scratch/err")"
    [[ $(head -n 1 "$shown") == "$expected_text"* ]] || fail "$label printed: $(head -n 3 "$shown")"
done

# The whole message is that one line.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >/dev/null 2>"$scratch/err" || true
[ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "without a display it printed more than one line: $(cat "$scratch/err")"
[ ! -e "$scratch/neu.xml" ] || fail "a file was created"

[ "$failures" -eq 0 ]

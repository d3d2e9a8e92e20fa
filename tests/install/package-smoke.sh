#!/usr/bin/env bash
# Unpacks the Debian package into a fresh folder and starts the program from there, as an
# installed copy, on the offscreen platform. Given a build folder instead of a package, it
# first packs that build with CPack. With --walk it also walks the unpacked program's
# accessibility tree (a11y-walk.py); with --lintian it fails on any lintian error or warning.
# Usage: package-smoke.sh [--walk] [--lintian] PACKAGE.deb|BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
walk=false
lintian=false
while [ $# -gt 1 ]; do
    case "$1" in
        --walk) walk=true ;;
        --lintian) lintian=true ;;
        *) break ;;
    esac
    shift
done
if [ $# -ne 1 ]; then
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
fi
register=$here/files/register.xml

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -d "$1" ]; then
    if ! cpack --config "$1/CPackConfig.cmake" -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log"
        exit 1
    fi
    deb=$(echo "$scratch"/cpack/*.deb)
else
    deb=$1
fi
root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/kolvaro

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Declared from the linked libraries, not written by hand.
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for needed in libqt6widgets6 libqt6gui6 libqt6core6 'libicu[0-9]*' 'libpugixml*' libstdc++6; do
    [[ $names == *\ $needed\ * ]] || fail "Depends lacks $needed: $depends"  # $needed is a pattern
done

if $lintian; then
    # lintian warns that it runs as root, which CI does; that line is no finding.
    status=0
    out=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
    out=$(grep -v '^running with root privileges' <<<"$out" || true)
    [ "$status" -eq 0 ] && [ -z "$out" ] || fail "lintian (status $status): $out"
fi

for f in usr/share/applications/org.example.Kolvaro.desktop usr/share/metainfo/org.example.Kolvaro.metainfo.xml \
         usr/share/mime/packages/org.example.Kolvaro.xml usr/share/icons/hicolor/48x48/apps/org.example.Kolvaro.png; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
done

if [ ! -x "$program" ]; then
    fail "usr/bin/kolvaro is not in the package"
else
    export QT_QPA_PLATFORM=offscreen
    for option in --help --version; do
        status=0
        out=$(timeout 5 "$program" "$option" 2>&1) || status=$?
        [ "$status" -eq 0 ] || fail "kolvaro $option exited with status $status: $out"
        [ -n "$out" ] || fail "kolvaro $option printed nothing"
    done
    version=$(dpkg-deb -f "$deb" Version)
    [[ $out == *"$version"* ]] || fail "kolvaro --version does not name the package version $version: $out"

    # Without an argument and with a register file the program must still be running, its window
    # open, when the timeout ends it (status 124); ending earlier is a failure.
    for file in "" "$register"; do
        status=0
        timeout 3 "$program" ${file:+"$file"} >"$scratch/run.log" 2>&1 || status=$?
        [ "$status" -eq 124 ] ||
            fail "kolvaro ${file:-without a file} ended by itself with status $status: $(cat "$scratch/run.log")"
    done

    if $walk; then
        for file in "" "$register"; do
            /usr/bin/python3 "$here/a11y-walk.py" "$program" ${file:+"$file"} ||
                fail "the accessibility walk ${file:+with $file }found problems"
        done
    fi
fi

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Unpacks the Debian package into a fresh folder and starts the program from there, as an
# installed copy, on the offscreen platform. Given a build folder instead of a package, it
# first packs that build with CPack.
# Usage: package-smoke.sh PACKAGE.deb|BUILD_DIR [REGISTER_FILE]
set -euo pipefail
register=${2:-$(dirname "$0")/files/register.xml}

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

# Declared from the linked libraries; the platform plugins by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libstdc++6 qt6-qpa-plugins; do
    [[ ",$depends," =~ [,\ ]"$needed"[\ ,] ]] || fail "Depends lacks $needed: $depends"
done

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
        out=$(timeout 10 "$program" "$option" 2>&1) || status=$?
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
fi

[ "$failures" -eq 0 ]

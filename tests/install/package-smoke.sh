#!/usr/bin/env bash
# Unpacks the Debian package into a fresh folder and starts the program from there, as an
# installed copy, on the offscreen platform. Given a build folder instead of a package, it
# first packs that build with CPack. With --walk it also walks the unpacked program's
# accessibility tree (a11y-walk.py); with --lintian it fails on any lintian error or warning;
# with --hardening it fails on any of Debian's hardening protections missing from the program.
# Usage: package-smoke.sh [--walk] [--lintian] [--hardening] PACKAGE.deb|BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
walk=false
lintian=false
hardening=false
while [ $# -gt 1 ]; do
    case "$1" in
        --walk) walk=true ;;
        --lintian) lintian=true ;;
        --hardening) hardening=true ;;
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
# The program's journals and copies go to a state folder of this check's own: a journal left in
# the tester's would make the program ask at start.
export XDG_STATE_HOME=$scratch/state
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

if $hardening && [ -x "$program" ]; then
    # PIE, the stack protector, fortified functions, RELRO and immediate binding; stack clash
    # protection is reported, and fails only where hardening-check finds it missing.
    out=$(hardening-check --nocfprotection "$program" 2>&1) || fail "hardening-check: $out"
    # Debian 12's C start-up files carry no IBT and SHSTK marks, so no program linked there has
    # the note that hardening-check's control flow check reads. What -fcf-protection leaves in
    # the code is counted instead: an endbr64 landing pad opens each function that may be
    # called indirectly, where an unprotected build has next to none.
    code=$(objdump -d --no-show-raw-insn "$program")
    landing_pads=$(grep -c $'\tendbr64' <<<"$code" || true)
    returns=$(grep -c $'\tret' <<<"$code" || true)
    [ $((2 * landing_pads)) -ge "$returns" ] ||
        fail "no control flow protection: $landing_pads endbr64 for $returns ret"
    # lintian's own view, informational tags included.
    out=$(lintian --display-info --tags hardening-no-bindnow,hardening-no-fortify-functions,hardening-no-relro,hardening-no-pie \
        "$deb" 2>&1 | grep -v '^running with root privileges' || true)
    [ -z "$out" ] || fail "lintian finds hardening missing: $out"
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

#!/usr/bin/env bash
# Installs the build into a scratch root and checks that each file lands where desktops look
# for it, and that the files name each other correctly.
# Usage: install-check.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1 version=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

usr=$root/usr
id=org.example.Kolvaro
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

[ -x "$usr/bin/kolvaro" ] || fail "usr/bin/kolvaro is missing or not executable"
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
for f in "$desktop" "$metainfo" "$usr/share/mime/packages/$id.xml" \
         "$usr/share/icons/hicolor/scalable/apps/$id.svg" "$usr/share/kolvaro/examples/beschluesse.xml"; do
    [ -f "$f" ] || fail "${f#"$root"/} is missing"
done

# Icon themes skip an icon whose pixels do not match its folder's size.
for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -f "$png" ]; then
        fail "${png#"$root"/} is missing"
    elif ! file -b "$png" | grep -q "^PNG image data, $size x $size,"; then
        fail "${png#"$root"/} is $(file -b "$png")"
    fi
done

# The desktop entry starts the installed program and shows the installed icon.
if [ -f "$desktop" ]; then
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$usr/bin/$exec_program" ] || fail "Exec names '$exec_program', which is not in usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon names '$icon', which is not installed"
fi

# Software centres join the metadata to the installed menu entry, and show the newest release
# as the program's version.
if [ -f "$metainfo" ]; then
    if command -v appstreamcli >/dev/null; then
        out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "the installed metadata does not fit: $out"
    fi
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
    [ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the project is $version"
fi

# The package is for users: no headers, static libraries or CMake files of the internal libraries.
leftovers=$(cd "$root" && find . -type f \( -path './usr/include/*' -o -name '*.a' -o -name '*.cmake' \))
[ -z "$leftovers" ] || fail "development files are installed: $leftovers"

[ "$failures" -eq 0 ]

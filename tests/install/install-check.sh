#!/usr/bin/env bash
# Installs the build into a scratch root and checks that each file lands where desktops look
# for it, and that the files name each other correctly.
# Usage: install-check.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1 version=$2
source=$(cd "$(dirname "$0")/../.." && pwd)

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
         "$usr/share/icons/hicolor/scalable/apps/$id.svg" "$usr/share/kolvaro/examples/beschluesse.xml" \
         "$usr/share/man/man1/kolvaro.1.gz" "$usr/share/man/de/man1/kolvaro.1.gz" \
         "$usr/share/doc/kolvaro/copyright" "$usr/share/doc/kolvaro/changelog.gz" \
         "$usr/share/doc/kolvaro/benutzerhandbuch.md"; do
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

# The desktop entry starts the installed program by its full path and shows the installed icon.
if [ -f "$desktop" ]; then
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ "$exec_program" = /usr/bin/kolvaro ] || fail "Exec names '$exec_program', not /usr/bin/kolvaro"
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
    grep -q '<url type="homepage">https://' "$metainfo" || fail "the metainfo names no homepage"
    # Its screenshots are the README's pictures.
    shots=$(sed -n 's|.*<image[^>]*>https://[^<]*/\([^/<]*\)</image>.*|\1|p' "$metainfo")
    [ -n "$shots" ] || fail "the metainfo shows no screenshots"
    for shot in $shots; do
        grep -q "(docs/screenshots/$shot)" "$source/README.md" || fail "the screenshot $shot is not one of the README's"
    done
fi

# The manual pages and the changelog speak of this version.
for page in man/man1 man/de/man1; do
    [ -f "$usr/share/$page/kolvaro.1.gz" ] || continue
    head=$(zcat "$usr/share/$page/kolvaro.1.gz" | head -n 1)
    [[ $head == *"Kolvaro $version"* ]] || fail "$page/kolvaro.1 is for another version: $head"
done
if [ -f "$usr/share/doc/kolvaro/changelog.gz" ]; then
    head=$(zcat "$usr/share/doc/kolvaro/changelog.gz" | head -n 1)
    [[ $head == "kolvaro ($version) "* ]] || fail "the changelog's newest entry is not $version: $head"
fi

# The README's commands and its table of installed files name files that a clone or an install
# has; a path with a wildcard stands for a group that is checked above.
for path in $(grep -oE '/usr/[A-Za-z0-9_./-]+' "$source/README.md" | sort -u); do
    [ -e "$root$path" ] || fail "the README names $path, which the install lacks"
done
for path in $(grep -oE '(^| )(data|docs|tests|scripts)/[A-Za-z0-9_./-]*[A-Za-z0-9]' "$source/README.md" | sort -u); do
    [ -e "$source/$path" ] || fail "the README names $path, which the source lacks"
done

# The package is for users: no headers, static libraries or CMake files of the internal libraries.
leftovers=$(cd "$root" && find . -type f \( -path './usr/include/*' -o -name '*.a' -o -name '*.cmake' \))
[ -z "$leftovers" ] || fail "development files are installed: $leftovers"

# A per-user install, as the README gives it, into a throwaway home whose bin folder is not on
# PATH (on Debian it is not until the next login): register files must open with Kolvaro.
home=$root/home
program=$home/.local/bin/kolvaro
(
    export HOME=$home XDG_DATA_DIRS=/usr/share PATH=/usr/bin:/bin
    unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CONFIG_DIRS
    cmake --install "$build" --prefix "$HOME/.local" >/dev/null
    update-mime-database "$HOME/.local/share/mime"
    update-desktop-database "$HOME/.local/share/applications"
    type=$(gio info -a standard::content-type "$HOME/.local/share/kolvaro/examples/beschluesse.xml" |
        sed -n 's/^ *standard::content-type: //p')
    [ "$type" = application/x-kolvaro-register+xml ] || echo "FAIL: the sample register has the type '$type'"
    default=$(gio mime application/x-kolvaro-register+xml | head -n 1)
    [[ $default == *": org.example.Kolvaro.desktop" ]] || echo "FAIL: gio mime says: $default"
    user_exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$HOME/.local/share/applications/org.example.Kolvaro.desktop")
    [ "$user_exec" = "$program" ] || echo "FAIL: the per-user entry starts '$user_exec', not $program"
) >"$root/user-install.log" 2>&1 || fail "the per-user install failed: $(cat "$root/user-install.log")"
if grep -q '^FAIL' "$root/user-install.log"; then
    fail "the per-user install: $(cat "$root/user-install.log")"
fi
[ -x "$program" ] || fail "the per-user install has no $program"

[ "$failures" -eq 0 ]

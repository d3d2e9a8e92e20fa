#!/usr/bin/env bash
# Checks that register files, and only they, get the register MIME type, as GLib, Qt and
# xdg-mime (on GNOME through GLib, elsewhere through File::MimeInfo) tell it from a MIME
# database built the way an installed system builds it.
# Usage: mime-check.sh MIME_XML QT_PROBE FILES_DIR
set -euo pipefail
mime_xml=$1 qt_probe=$2 files=$3

readonly ours=application/x-kolvaro-register+xml
# file | expected type
cases=(
    "register.xml|$ours"
    "register-older-version.xml|$ours"
    "register-without-extension|$ours"
    "register-long-prolog.xml|$ours"
    "other-document.xml|application/xml"
    "namespaced-root.xml|application/xml"
    "comment-naming-the-register-root.xml|application/xml"
    "register-element-inside-another-root.xml|application/xml"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One database from the system's definitions and ours, as update-mime-database makes it
# after the package is installed; a lone database beside the system's behaves differently in Qt.
mkdir -p "$work/share/mime/packages" "$work/home"
cp /usr/share/mime/packages/freedesktop.org.xml "$work/share/mime/packages/"
cp "$mime_xml" "$work/share/mime/packages/org.example.Kolvaro.xml"
# Set before building the database, which otherwise warns that no program would find it.
export XDG_DATA_DIRS="$work/share" XDG_DATA_HOME="$work/home"
if ! update-mime-database "$work/share/mime" 2>"$work/update.log" || [ -s "$work/update.log" ]; then
    echo "update-mime-database rejected $mime_xml:" >&2
    cat "$work/update.log" >&2
    exit 1
fi

paths=()
for c in "${cases[@]}"; do
    paths+=("$files/${c%%|*}")
done

"$qt_probe" "${paths[@]}" >"$work/qt.txt"
/usr/bin/python3 - "${paths[@]}" >"$work/glib.txt" <<'PY'
import os
import sys
from gi.repository import Gio

for path in sys.argv[1:]:
    info = Gio.File.new_for_path(path).query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None)
    print(os.path.basename(path), info.get_content_type())
PY

for desktop in GNOME X-Generic; do
    for path in "${paths[@]}"; do
        echo "$(basename "$path") $(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$path")"
    done >"$work/xdg-mime-$desktop.txt"
done

failures=0
for library in qt glib xdg-mime-GNOME xdg-mime-X-Generic; do
    for c in "${cases[@]}"; do
        name=${c%%|*} expected=${c#*|}
        actual=$(awk -v n="$name" '$1 == n { print $2 }' "$work/$library.txt")
        if [ "$actual" != "$expected" ]; then
            echo "FAIL $library: $name is '$actual', expected $expected"
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ]

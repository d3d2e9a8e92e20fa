#!/usr/bin/env bash
# Runs the program's export without the window, in a session without any display: the document
# equals the golden file, the filter narrows it, and errors end with their status and the
# window's words on standard error, leaving no file behind.
# Usage: export-command-line-check.sh PROGRAM DATA_FOLDER GOLDEN_DOCUMENT
set -euo pipefail
program=$1
data=$2
golden=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Runs the program as cron would: no display, no Qt platform. Sets status; output in out and err.
# Runs in the scratch folder, so a file wrongly written under a relative name lands there.
run() {
    status=0
    (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@") \
        >"$scratch/out" 2>"$scratch/err" || status=$?
}

register=$data/four-records.xml

run --export "$register" "$scratch/all.htm"
[ "$status" -eq 0 ] || fail "the whole register exited $status: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] && [ ! -s "$scratch/out" ] || fail "the whole register printed something"
cmp "$scratch/all.htm" "$golden" || fail "the document differs from the golden file"

# Only the two "Bau" records, earliest first, in the window's row classes.
run --export "$register" "$scratch/bau.htm" --filter "Speziell = 'bau'"
[ "$status" -eq 0 ] || fail "the filtered export exited $status: $(cat "$scratch/err")"
cells=$(grep -a -E '^        [^<]' "$scratch/bau.htm" | tr -d '\r' | sed 's/^        //' | paste -sd '|')
[ "$cells" = $'20.12.2003|Bau| Umbau |Ende|15.03.2004|Bau|Stra\xdfenbau|&nbsp;' ] ||
    fail "the filtered export holds: $cells"
[ "$(grep -o 'tr class="tr[12]"' "$scratch/bau.htm" | paste -sd ' ')" = 'tr class="tr1" tr class="tr2"' ] ||
    fail "the filtered rows' classes differ from the window's"
grep -q 'Haushalt' "$scratch/bau.htm" && fail "the filter let a record of another category through"

# An earlier export is replaced.
run --export "$register" "$scratch/all.htm"
[ "$status" -eq 0 ] && cmp -s "$scratch/all.htm" "$golden" ||
    fail "replacing an earlier export exited $status: $(cat "$scratch/err")"

# A register is never replaced: not the one read, under any name, nor another one.
cp "$register" "$scratch/reg.xml"
cp "$register" "$scratch/other.xml"
ln -s reg.xml "$scratch/link.htm"
readonly refused="der Export überschreibt sie nicht."

# expected status | expected first line of stderr | arguments (split at blanks)
cases=(
    "1|kolvaro: Cannot open file $scratch/none.xml.|--export $scratch/none.xml $scratch/e1.htm"
    "1|kolvaro: Cannot create file $scratch/no/folder.htm.|--export $register $scratch/no/folder.htm"
    "2|kolvaro: --export braucht eine Registerdatei und eine Zieldatei|--export $register"
    "2|kolvaro: --filter nur mit --export|--filter x $register"
    "2|kolvaro: --export braucht eine Registerdatei und eine Zieldatei|--export $register --filter"
    "2|kolvaro: unbekannte Option -|--export $register $scratch/e2.htm -"
    "1|kolvaro: Die Datei $scratch/reg.xml ist die geöffnete Registerdatei; $refused|--export $scratch/reg.xml $scratch/reg.xml"
    "1|kolvaro: Die Datei $scratch/link.htm ist die geöffnete Registerdatei; $refused|--export $scratch/reg.xml $scratch/link.htm"
    "1|kolvaro: Die Datei $scratch/other.xml ist eine Registerdatei; $refused|--export $scratch/reg.xml $scratch/other.xml"
)
for c in "${cases[@]}"; do
    IFS='|' read -r expected_status expected_text arguments <<<"$c"
    # shellcheck disable=SC2086
    run $arguments
    [ "$status" -eq "$expected_status" ] || fail "kolvaro $arguments exited $status, expected $expected_status"
    [ "$(head -n 1 "$scratch/err")" = "$expected_text" ] || fail "kolvaro $arguments printed: $(head -n 3 "$scratch/err")"
done

cmp -s "$scratch/reg.xml" "$register" && cmp -s "$scratch/other.xml" "$register" ||
    fail "an export replaced a register"
[ -z "$(find "$scratch" -name '*~' -o -name '--filter' -o -name '-')" ] || fail "a refused export wrote a file"

# Two or more records in view and one without a date: the window's words, then which record.
sed 's/ Datum="20040315" Titel="Straßenbau"/ Titel="Straßenbau"/' "$register" >"$scratch/undated.xml"
run --export "$scratch/undated.xml" "$scratch/e4.htm"
[ "$status" -eq 1 ] || fail "a record without a date exited $status"
[ "$(cat "$scratch/err")" = "kolvaro: '' is not a valid date."$'\n'"kolvaro: Datensatz 3 „Straßenbau“ hat kein gültiges Datum" ] ||
    fail "a record without a date printed: $(cat "$scratch/err")"

# A filter the register cannot read is its error, as in the window; no document is written.
run --export "$register" "$scratch/e3.htm" --filter "Speziell ="
[ "$status" -eq 1 ] || fail "an unreadable filter exited $status"
[[ $(cat "$scratch/err") == "kolvaro: Cannot read the filter text at position "* ]] ||
    fail "an unreadable filter printed: $(cat "$scratch/err")"
[ -z "$(find "$scratch" -name 'e*.htm')" ] || fail "a failed export left a file"

run --help
[ "$status" -eq 0 ] && grep -q -- '--export REGISTER.xml ZIEL.htm' "$scratch/out" || fail "--help does not describe --export"
grep -q 'Titelliste' "$scratch/out" || fail "--help does not say how to find a record without a date"

[ "$failures" -eq 0 ]

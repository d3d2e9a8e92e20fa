#!/usr/bin/env bash
# Builds the package preset afresh in a folder of its own, as scripts/package builds it, and
# checks its package: lintian without an error or a warning, and every hardening protection in
# the packed program (package-smoke.sh --lintian --hardening).
# Usage: hardened-package-check.sh SOURCE_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
    sed -n 's/^# Usage: //p' "$0" >&2
    exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Few jobs: the other tests run beside this build.
if ! { cmake -S "$1" --preset package -B "$scratch/build" && cmake --build "$scratch/build" -j 4; } \
    >"$scratch/build.log" 2>&1; then
    cat "$scratch/build.log"
    exit 1
fi
"$(dirname "$0")/package-smoke.sh" --lintian --hardening "$scratch/build"

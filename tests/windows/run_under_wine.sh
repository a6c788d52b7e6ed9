#!/usr/bin/env bash
# Runs a Windows test program under wine, in a prefix of its own inside the build folder.
# Exits 77 (skipped) only when the program could not be built or wine cannot start here.
set -u
wine=$1 prefix=$2 program=$3

if [ ! -f "$program" ]; then
    echo "SKIP: $program was not built (no mingw-w64 cross compiler)"
    exit 77
fi
if [ -z "$wine" ] || [ ! -x "$wine" ]; then
    echo "SKIP: wine is not installed (scripts/setup installs wine64)"
    exit 77
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    if ! timeout 150 "$wine" wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
        echo "SKIP: wine cannot start here (wineboot failed):"
        tail -n 5 "$prefix.boot.log"
        exit 77
    fi
fi

timeout 60 "$wine" "$program" </dev/null
status=$?
# Leave no wine server behind the test.
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=$(command -v wineserver || true)
[ -n "$server" ] && "$server" -k >/dev/null 2>&1
exit $status

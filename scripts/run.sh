#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program: the tests
# and the benchmarks are test.sh's), registers the user's data source
# "DBKORVANDA" on the embedded SQLite database when there is none, and starts
# the program (under Xvfb when there is no display).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/install.sh"
"$raiz/scripts/build.sh" korvanda

datos="${XDG_DATA_HOME:-$HOME/.local/share}/korvanda"
mkdir -p "$datos"
ini="${ODBCINI:-$HOME/.odbc.ini}"
if ! ODBCINI="$ini" odbcinst -q -s -n DBKORVANDA >/dev/null 2>&1; then
  {
    echo "[DBKORVANDA]"
    echo "Driver=SQLite3"
    echo "Description=Korvanda"
    echo "Database=$datos/korvanda.db"
    echo "Timeout=5000"
    echo
  } >> "$ini"
  echo "Origen de datos DBKORVANDA registrado sobre $datos/korvanda.db"
fi
export ODBCINI="$ini"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$raiz/build/korvanda" "$@"
fi
exec "$raiz/build/korvanda" "$@"

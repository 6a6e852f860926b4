#!/usr/bin/env bash
# Installs what Korvanda needs to build, run and test on Debian 12.
set -euo pipefail
paquetes=(g++ cmake ninja-build pkg-config libgtest-dev libbenchmark-dev qt6-base-dev
  unixodbc unixodbc-dev odbcinst odbc-postgresql postgresql
  libxml2-dev libxmlsec1-dev xmlsec1 libssl-dev openssl ca-certificates libcurl4-openssl-dev libzip-dev
  libxlsxwriter-dev libsqlite3-dev iso-codes xvfb xauth fonts-dejavu-core python3-openpyxl locales
  libfreexl-dev python3-xlwt qt6-translations-l10n)
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${faltan[@]}"
fi
# the tests run under the Uruguayan locale, whose decimal comma must never reach SQL
if ! locale -a 2>/dev/null | grep -qi '^es_UY\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i es_UY -f UTF-8 es_UY.UTF-8
fi
# the PostgreSQL ODBC driver registers itself on install; make sure it is there
# (the embedded SQLite database is opened by the program itself, with no driver)
if ! odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1; then
  echo "Falta el controlador ODBC PostgreSQL Unicode en odbcinst.ini" >&2
  exit 1
fi

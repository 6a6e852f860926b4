#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server on
# 127.0.0.1 and runs every test through ctest; the server stops at the end.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/install.sh"
"$raiz/scripts/build.sh"

pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdata=$(mktemp -d /tmp/korvanda-pg.XXXXXX)
chown postgres:postgres "$pgdata" 2>/dev/null || true
chmod 700 "$pgdata"
como_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# a private port: never 5432, where another server may answer
# (several work trees may test at once: each starts from its own place)
puerto=$((55432 + $(printf '%s' "$raiz" | cksum | cut -d' ' -f1) % 400))
while (echo > /dev/tcp/127.0.0.1/$puerto) 2>/dev/null; do puerto=$((puerto + 1)); done

detengo() {
  como_postgres "$pgbin/pg_ctl" -D "$pgdata/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdata"
}
trap detengo EXIT

como_postgres "$pgbin/initdb" -D "$pgdata/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
# every role enters without a password, except the one the tests use to see a
# station refused for a wrong password
sed -i '1i host all korvanda_con_clave 127.0.0.1/32 scram-sha-256' "$pgdata/data/pg_hba.conf"
como_postgres "$pgbin/pg_ctl" -D "$pgdata/data" -l "$pgdata/server.log" -w \
  -o "-h 127.0.0.1 -p $puerto -k $pgdata -c fsync=off -c max_connections=200" start >/dev/null

export KORVANDA_PG_HOST=127.0.0.1
export KORVANDA_PG_PORT=$puerto
export LANG=es_UY.UTF-8
cd "$raiz/build"
if [ -n "${KORVANDA_SHELL:-}" ]; then bash -c "$KORVANDA_SHELL"; exit; fi
ctest --output-on-failure -j "$(nproc)" "$@"

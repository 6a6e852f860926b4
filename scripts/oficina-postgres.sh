#!/usr/bin/env bash
# Prepares a station of an office whose database lives on a PostgreSQL server:
# installs the PostgreSQL ODBC driver when it is missing, creates the database
# when it does not exist (when the user may), and registers the ODBC data
# source that the program opens with /ALIAS=<name>. Run again, it changes
# nothing.
#
#   bash scripts/oficina-postgres.sh [--sistema] [--sin-crear] SERVIDOR BASE USUARIO [ALIAS]
#
# Each value may come from the environment instead: KORVANDA_PG_HOST,
# KORVANDA_PG_PORT (5432), KORVANDA_PG_DB, KORVANDA_PG_USER, KORVANDA_ALIAS
# (KORVANDA). The password comes from KORVANDA_PG_PASSWORD or is asked; it is
# kept in the user's password file for PostgreSQL (~/.pgpass, or PGPASSFILE),
# readable by the user only, never in odbc.ini nor in this repository.
# --sistema registers a system data source (/etc/odbc.ini, needs root) instead
# of the user's (~/.odbc.ini, or ODBCINI); --sin-crear never creates the database.
set -euo pipefail

sistema=0
crear=1
args=()
for a in "$@"; do
  case "$a" in
    --sistema) sistema=1 ;;
    --sin-crear) crear=0 ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) args+=("$a") ;;
  esac
done
servidor="${args[0]:-${KORVANDA_PG_HOST:-}}"
base="${args[1]:-${KORVANDA_PG_DB:-}}"
usuario="${args[2]:-${KORVANDA_PG_USER:-}}"
alias_="${args[3]:-${KORVANDA_ALIAS:-KORVANDA}}"
puerto="${KORVANDA_PG_PORT:-5432}"

falla() { echo "oficina-postgres: $*" >&2; exit 1; }
[ -n "$servidor" ] || falla "falta el servidor (argumento 1 o KORVANDA_PG_HOST)"
[ -n "$base" ] || falla "falta la base de datos (argumento 2 o KORVANDA_PG_DB)"
[ -n "$usuario" ] || falla "falta el usuario (argumento 3 o KORVANDA_PG_USER)"
[[ "$puerto" =~ ^[0-9]+$ ]] || falla "puerto no valido: $puerto"
# the values go into odbc.ini and into SQL: plain names only
for v in "$base" "$usuario" "$alias_"; do
  [[ "$v" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || falla "nombre no valido: '$v' (letras, digitos y _)"
done
[[ "$servidor" =~ ^[A-Za-z0-9._:-]+$ ]] || falla "servidor no valido: '$servidor'"

# ---------------------------------------------------------------- packages
faltan=()
for p in unixodbc odbcinst odbc-postgresql; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
# psql, to see and create the database (a server machine already has it)
command -v psql >/dev/null 2>&1 || faltan+=(postgresql-client)
if [ ${#faltan[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${faltan[@]}"
fi
odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1 \
  || falla "el controlador ODBC \"PostgreSQL Unicode\" no esta registrado en odbcinst.ini"

# ---------------------------------------------------------------- password
pgpass="${PGPASSFILE:-$HOME/.pgpass}"
clave="${KORVANDA_PG_PASSWORD-}"
escapo() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/:/\\:/g'; }
prefijo="$(escapo "$servidor"):$puerto:$(escapo "$base"):$(escapo "$usuario"):"
guardada=""
if [ -f "$pgpass" ]; then
  guardada=$(grep -F -- "$prefijo" "$pgpass" | head -n 1 || true)
fi
if [ -z "${KORVANDA_PG_PASSWORD+x}" ] && [ -z "$guardada" ]; then
  if [ -t 0 ]; then
    read -r -s -p "Clave de $usuario en $servidor: " clave
    echo
  fi
fi
export PGPASSFILE="$pgpass"
export PGCONNECT_TIMEOUT=10

# ---------------------------------------------------------------- database
guardo_clave() {
  if [ -n "$clave" ] && [ "$guardada" != "$prefijo$(escapo "$clave")" ]; then
    umask 077
    touch "$pgpass"
    otras=$(grep -v -F -- "$prefijo" "$pgpass" || true)
    { [ -n "$otras" ] && printf '%s\n' "$otras"; printf '%s%s\n' "$prefijo" "$(escapo "$clave")"; } > "$pgpass.nuevo"
    mv "$pgpass.nuevo" "$pgpass"
    chmod 600 "$pgpass"
    echo "Clave guardada en $pgpass"
  fi
}
psql_en() { PGPASSWORD="$clave" psql -X -q -v ON_ERROR_STOP=1 -h "$servidor" -p "$puerto" -U "$usuario" -w -d "$1" "${@:2}"; }
if ! error=$(psql_en "$base" -tAc "select 1" 2>&1 >/dev/null); then
  if [[ "$error" == *"database \"$base\" does not exist"* || "$error" == *"base de datos «$base» no existe"* ]]; then
    [ "$crear" -eq 1 ] || falla "la base $base no existe en $servidor y no se pidio crearla"
    puede=$(psql_en postgres -tAc "select rolcreatedb or rolsuper from pg_roles where rolname = current_user" 2>&1) \
      || falla "no se pudo entrar al servidor $servidor:$puerto como $usuario: $puede"
    [ "$puede" = "t" ] || falla "la base $base no existe y $usuario no puede crearla: pidala al administrador del servidor"
    psql_en postgres -c "CREATE DATABASE \"$base\" ENCODING 'UTF8' TEMPLATE template0" >/dev/null
    echo "Base de datos $base creada en $servidor:$puerto"
  else
    falla "no se pudo entrar a $base en $servidor:$puerto como $usuario: $error"
  fi
fi

# the server took the password: the station keeps it
guardo_clave

# ---------------------------------------------------------------- data source
# Options of psqlODBC that the program relies on (the others keep the driver's
# defaults, the configuration every test of the program runs on):
#  Driver=PostgreSQL Unicode  the wide-character driver: the program speaks UTF-16
#                             to ODBC and keeps UTF-8 in the database
#  ReadOnly=0                 the program writes
#  UseDeclareFetch=0          a result is read whole: the program keeps a query
#                             open while it runs other statements on the connection
# (a server that does not answer fails the start-up after the program's own
# login time-out, which psqlODBC hands to the server connection)
if [ "$sistema" -eq 1 ]; then
  ini=/etc/odbc.ini
  donde=(-l)
else
  ini="${ODBCINI:-$HOME/.odbc.ini}"
  donde=(-h)
  export ODBCINI="$ini"
fi
seccion=$(cat <<EOF
[$alias_]
Driver=PostgreSQL Unicode
Description=Korvanda
Servername=$servidor
Port=$puerto
Database=$base
Username=$usuario
ReadOnly=0
UseDeclareFetch=0
EOF
)
# the section as registered now, keys and values only
actual=""
if [ -f "$ini" ]; then
  actual=$(awk -v s="[$alias_]" 'tolower($0) == tolower(s) { dentro = 1; print s; next }
    /^\[/ { dentro = 0 } dentro && NF { gsub(/[ \t]*=[ \t]*/, "="); print }' "$ini")
fi
if [ "$actual" = "$seccion" ]; then
  echo "El origen de datos $alias_ ya esta registrado en $ini"
else
  [ -n "$actual" ] && odbcinst -u -s "${donde[@]}" -n "$alias_" >/dev/null
  plantilla=$(mktemp)
  trap 'rm -f "$plantilla"' EXIT
  printf '%s\n' "$seccion" > "$plantilla"
  [ "$sistema" -eq 0 ] && [ ! -f "$ini" ] && (umask 077; touch "$ini")
  odbcinst -i -s "${donde[@]}" -f "$plantilla" >/dev/null
  echo "Origen de datos $alias_ registrado en $ini sobre $base en $servidor:$puerto"
fi
echo "Inicie el programa con: korvanda /ALIAS=$alias_"

#!/usr/bin/env bash
# A throw-away PostgreSQL server for the results database tests and benchmarks.
#   tools/pg-test-server.sh start DIR PORT   initdb in DIR, start the server, print its connection string
#   tools/pg-test-server.sh stop DIR         stop it (DIR can then be removed)
# The server listens on a unix socket in DIR only (PORT names the socket), so several runs on one
# machine do not meet. It trusts local connections: it is for tests, never for results.
# PostgreSQL refuses to run as root; as root the server runs as the user "nobody".
set -euo pipefail
usage() { echo "usage: $0 start DIR PORT | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1 dir=$2

bindir=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && bindir=$d
done
if [ -z "$bindir" ]; then
    command -v initdb >/dev/null || { echo "$0: PostgreSQL is not installed (initdb not found)" >&2; exit 1; }
    bindir=$(dirname "$(command -v initdb)")
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case $action in
start)
    [ $# -eq 3 ] || usage
    port=$3
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    data=$dir/data
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody "$dir"
        # The server's user must reach the folder through every parent; we do not open them up.
        runuser -u nobody -- test -w "$dir" ||
            { echo "$0: the user nobody cannot reach $dir; choose a folder under /tmp" >&2; exit 1; }
    fi
    as_owner "$bindir/initdb" -D "$data" -U kesta --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$data" -l "$dir/server.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off -c max_connections=200" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "host=$dir port=$port user=kesta dbname=postgres"
    ;;
stop)
    dir=$(cd "$dir" && pwd)
    [ -d "$dir/data" ] || exit 0
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    ;;
*)
    usage
    ;;
esac

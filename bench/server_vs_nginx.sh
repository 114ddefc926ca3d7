#!/usr/bin/env bash
# Benchmark (not a test): mervolite-server under wrk on loopback, side by side with the same
# pages saved as static files and served by nginx. Prints requests/s and p99 latency per page
# and the ratio nginx/mervolite-server.
#
#   bench/server_vs_nginx.sh [build-dir]      (default: build)
#   DURATION=10s CONNECTIONS=32 WRK_THREADS=2 SERVER_THREADS=4 bench/server_vs_nginx.sh
#
# Pages: a character page, a word page and a list of 500+ entries. A page the server does not
# answer with 200 is replaced by a file of the Data folder (so the script runs on a build without
# dictionary pages too) and the table says so.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-32}
WRK_THREADS=${WRK_THREADS:-2}
SERVER_THREADS=${SERVER_THREADS:-4}
SERVER_EXE="$BUILD/bin/mervolite-server"
DB="$BUILD/bin/Mervolite.db"

# wrk and nginx are needed only here.
need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || need+=(nginx-light)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" != 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi
[ -x "$SERVER_EXE" ] || { echo "build first: $SERVER_EXE is missing" >&2; exit 1; }
[ -f "$DB" ] || { echo "no dictionary: $DB" >&2; exit 1; }

WORK=$(mktemp -d /tmp/mervolite-bench.XXXXXX)
chmod 755 "$WORK"  # nginx workers may run as another user
SERVER_PID=""; NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

"$SERVER_EXE" --db "$DB" --listen 127.0.0.1:0 --threads "$SERVER_THREADS" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$WORK/server.log" 2>/dev/null && break
  sleep 0.1
done
SERVER=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$WORK/server.log" | head -n1)
[ -n "$SERVER" ] || { cat "$WORK/server.log" >&2; exit 1; }

# name|path on the server|stand-in from the Data folder
PAGES=(
  "character 好|/index.php?m=content&c=soft&a=zi&q=%E5%A5%BD|/Data/css/soft.css"
  "word 银行|/index.php?m=content&c=soft&a=ci_show&q=%E9%93%B6%E8%A1%8C|/Data/css/soft.css"
  "list of words, A|/index.php?m=content&c=soft&a=list_ci&zimu=A|/Data/css/soft.css"
)
mkdir -p "$WORK/static"
declare -a NAMES PATHS FILES NOTES
i=0
for entry in "${PAGES[@]}"; do
  IFS='|' read -r name path standin <<< "$entry"
  status=$(curl -s -o "$WORK/static/page$i.html" -w '%{http_code}' "$SERVER$path")
  note=""
  if [ "$status" != 200 ]; then
    note="(stand-in $standin: server answered $status)"
    path=$standin
    curl -s -o "$WORK/static/page$i.html" "$SERVER$path"
  fi
  NAMES[$i]=$name; PATHS[$i]=$path; FILES[$i]="page$i.html"; NOTES[$i]=$note
  i=$((i + 1))
done

NGINX_PORT=$(free_port)
mkdir -p "$WORK/nginx/logs" "$WORK/nginx/tmp"
cat > "$WORK/nginx/nginx.conf" <<CONF
worker_processes $SERVER_THREADS;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  default_type text/html;
  etag on;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/static;
  }
}
CONF
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
NGINX_PID=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/${FILES[0]}" && break; sleep 0.1; done

# "requests/s p99" of one wrk run
measure() {
  local out rps p99
  out=$(wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency "$1")
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<< "$out")
  p99=$(awk '$1 == "99%" {print $2}' <<< "$out")
  echo "$rps $p99"
}

echo "wrk -t$WRK_THREADS -c$CONNECTIONS -d$DURATION, loopback, $(nproc) cores; server threads / nginx workers: $SERVER_THREADS"
printf '%-22s %8s %14s %10s %14s %10s %8s\n' page bytes server_req/s server_p99 nginx_req/s nginx_p99 ratio
for j in $(seq 0 $((i - 1))); do
  read -r s_rps s_p99 < <(measure "$SERVER${PATHS[$j]}")
  read -r n_rps n_p99 < <(measure "http://127.0.0.1:$NGINX_PORT/${FILES[$j]}")
  ratio=$(awk -v a="$n_rps" -v b="$s_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  bytes=$(stat -c %s "$WORK/static/${FILES[$j]}")
  printf '%-22s %8s %14s %10s %14s %10s %8s %s\n' "${NAMES[$j]}" "$bytes" "$s_rps" "$s_p99" "$n_rps" "$n_p99" "$ratio" "${NOTES[$j]}"
done
echo "ratio = nginx req/s / mervolite-server req/s (static files are the upper bound)"

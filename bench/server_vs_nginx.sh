#!/usr/bin/env bash
# Benchmark (not a test): mervolite-server under wrk on loopback, side by side with the same
# pages saved as static files and served by nginx. Two servers run: one without its page cache
# (every request composed: "cold") and one with it, filled before it is measured ("warm").
# Prints requests/s and p99 latency per page and the ratios to nginx.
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
SERVER_PID=""; COLD_PID=""; NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$COLD_PID" ] && kill "$COLD_PID" 2>/dev/null && wait "$COLD_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_server LOG CACHE_MB: starts one server, sets STARTED_PID and STARTED_URL
start_server() {
  "$SERVER_EXE" --db "$DB" --listen 127.0.0.1:0 --threads "$SERVER_THREADS" --cache-mb "$2" > "$1" 2>&1 &
  STARTED_PID=$!
  for _ in $(seq 100); do
    grep -q 'listening on' "$1" 2>/dev/null && break
    sleep 0.1
  done
  STARTED_URL=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$1" | head -n1)
  [ -n "$STARTED_URL" ] || { cat "$1" >&2; exit 1; }
}
start_server "$WORK/server.log" 64
SERVER_PID=$STARTED_PID; SERVER=$STARTED_URL
start_server "$WORK/cold.log" 0
COLD_PID=$STARTED_PID; COLD=$STARTED_URL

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
echo "cold: --cache-mb 0 (composed at every request); warm: --cache-mb 64, the page fetched once before"
printf '%-22s %8s %11s %9s %11s %9s %11s %9s %10s %10s\n' page bytes cold_req/s cold_p99 warm_req/s warm_p99 \
  nginx_req/s nginx_p99 warm/nginx cold/nginx
for j in $(seq 0 $((i - 1))); do
  curl -s -o /dev/null "$SERVER${PATHS[$j]}"  # fills the cache
  read -r c_rps c_p99 < <(measure "$COLD${PATHS[$j]}")
  read -r w_rps w_p99 < <(measure "$SERVER${PATHS[$j]}")
  read -r n_rps n_p99 < <(measure "http://127.0.0.1:$NGINX_PORT/${FILES[$j]}")
  warm=$(awk -v a="$w_rps" -v b="$n_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  cold=$(awk -v a="$c_rps" -v b="$n_rps" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')
  bytes=$(stat -c %s "$WORK/static/${FILES[$j]}")
  printf '%-22s %8s %11s %9s %11s %9s %11s %9s %10s %10s %s\n' "${NAMES[$j]}" "$bytes" "$c_rps" "$c_p99" "$w_rps" "$w_p99" \
    "$n_rps" "$n_p99" "$warm" "$cold" "${NOTES[$j]}"
done
echo "warm/nginx, cold/nginx = mervolite-server req/s / nginx req/s (static files are the upper bound)"

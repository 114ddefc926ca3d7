#!/usr/bin/env bash
# Mervolite side by side with GoldenDict-ng (Debian's goldendict-webengine) loaded with the same
# entries, in one run under one virtual display, the programs taking turns:
#   - start to main window shown;
#   - lookup latency, Enter pressed to the page's load event (DevTools protocol);
#   - the engine floor: Qt WebEngine alone showing the captured pages (bench/engine_floor);
#   - PSS of the whole process tree after start, after LOOKUPS lookups and (last round) after
#     LONG lookups.
# Mervolite runs twice per round: with its embedded server (the default) and composing pages
# locally (a content server that does not answer).
#
#   bash bench/side_by_side.sh            # ROUNDS=5 LOOKUPS=100 LONG=1000 BUILD_DIR=build
#
# Needs a built tree (build/bin, build/bench/engine_floor), node, xdotool, xvfb-run. Installs
# goldendict-webengine with apt when missing. Reports; never fails on a figure. BUILD_DIR may
# name another build (an older one, for before/after); FLOOR_BIN the engine floor program.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
ROUNDS=${ROUNDS:-5}
LOOKUPS=${LOOKUPS:-100}
LONG=${LONG:-1000}
PHRASES=${PHRASES:-8}   # words and idioms looked up per start (each list once)
FLOOR_BIN=${FLOOR_BIN:-$build/bench/engine_floor}
export ROUNDS LOOKUPS LONG PHRASES FLOOR_BIN

if [ -z "${MV_SBS_INNER:-}" ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  command -v goldendict > /dev/null || $sudo apt-get install -y --no-install-recommends goldendict-webengine
  command -v xdotool > /dev/null || $sudo apt-get install -y --no-install-recommends xdotool
  for tool in node xdotool xvfb-run curl; do
    command -v "$tool" > /dev/null || { echo "side_by_side: $tool is missing" >&2; exit 1; }
  done
  [ -x "$FLOOR_BIN" ] || cmake --build "$build" --target engine_floor
  work=$(mktemp -d /tmp/mervolite-sbs.XXXXXX)
  echo "side_by_side: working in $work" >&2
  mkdir -p "$work/app"
  cp -r "$build/bin/." "$work/app/"
  rm -f "$work/app/set.ini"
  node "$root/tools/export-stardict.mjs" --db "$work/app/Mervolite.db" --out "$work/stardict"
  mkdir -p "$work/gdhome/.goldendict"
  cat > "$work/gdhome/.goldendict/config" << EOF
<config>
 <paths>
  <path recursive="1">$work/stardict</path>
 </paths>
 <preferences>
  <enableTrayIcon>0</enableTrayIcon>
  <startToTray>0</startToTray>
  <checkForNewReleases>0</checkForNewReleases>
  <fullTextSearch><enabled>0</enabled></fullTextSearch>
 </preferences>
</config>
EOF
  MV_SBS_INNER=1 MV_SBS_WORK=$work exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

work=$MV_SBS_WORK
results=$work/results.jsonl
: > "$results"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
port=9301
# Characters looked up, in turn (the search box's default kind is the character).
printf '%s\n' 好 了 银 行 喜 欢 守 株 待 兔 人 民 大 小 中 国 水 火 山 石 日 月 天 地 学 生 书 字 \
  词 语 说 话 看 见 听 走 跑 飞 马 牛 羊 鱼 鸟 花 草 树 木 风 雨 雪 > "$work/words.txt"
printf '%s\n' 银行 喜欢 身体 朋友 学习 电脑 音乐 老师 > "$work/ci.txt"
printf '%s\n' 守株待兔 画蛇添足 一心一意 自相矛盾 亡羊补牢 对牛弹琴 井底之蛙 叶公好龙 > "$work/cy.txt"

ms_now() { local ns; ns=$(date +%s%N); echo $((ns / 1000000)); }

# PSS in KiB of a process and all its descendants.
pss_tree() {
  local pids=$1 all=$1 next
  while [ -n "$pids" ]; do
    next=$(for p in $pids; do ps -o pid= --ppid "$p"; done | tr -s ' \n' ' ')
    all="$all $next"
    pids=$(echo "$next" | xargs)
  done
  local total=0 p v
  for p in $all; do
    v=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2> /dev/null || true)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

record() { echo "{\"prog\": \"$1\", \"what\": \"$2\", \"value\": $3}" >> "$results"; }

# One run of a program: start, lookups, memory. $1 name, $2 window class, $3... command.
run_program() {
  local name=$1 class=$2 long=$3
  shift 3
  local t0 t1 pid out
  t0=$(ms_now)
  QTWEBENGINE_REMOTE_DEBUGGING=$port "$@" > "$work/$name.log" 2>&1 &
  pid=$!
  local win
  # xdotool's own --sync looks only every half second: ask every 20 ms instead.
  win=
  while [ -z "$win" ] && [ $(($(ms_now) - t0)) -lt 60000 ]; do
    win=$(xdotool search --onlyvisible --class "$class" 2> /dev/null | head -n 1 || true)
    [ -n "$win" ] || sleep 0.02
  done
  t1=$(ms_now)
  record "$name" start_ms $((t1 - t0))
  sleep 3  # settle: first page, idle work
  record "$name" pss_start_kib "$(pss_tree $pid)"
  xdotool windowfocus --sync "$win" 2> /dev/null || true
  # Words, then idioms (Mervolite: the search type one step down each time, back to 字典 after).
  local down=1 back=-2
  [ "$name" = goldendict ] && { down=0; back=0; }
  out=$(node --experimental-websocket "$here/cdp_lookups.mjs" --port $port --words "$work/ci.txt" \
    --count "$PHRASES" --kind $down --delay 200 2>> "$work/$name.cdp.log" || echo '{"ms": [], "missed": -1}')
  echo "{\"prog\": \"$name\", \"what\": \"word_lookups\", \"value\": $out}" >> "$results"
  out=$(node --experimental-websocket "$here/cdp_lookups.mjs" --port $port --words "$work/cy.txt" \
    --count "$PHRASES" --kind $down --delay 200 2>> "$work/$name.cdp.log" || echo '{"ms": [], "missed": -1}')
  echo "{\"prog\": \"$name\", \"what\": \"idiom_lookups\", \"value\": $out}" >> "$results"
  out=$(node --experimental-websocket "$here/cdp_lookups.mjs" --port $port --words "$work/words.txt" \
    --count "$LOOKUPS" --kind $back 2>> "$work/$name.cdp.log" || echo '{"ms": [], "missed": -1}')
  echo "{\"prog\": \"$name\", \"what\": \"lookups\", \"value\": $out}" >> "$results"
  record "$name" pss_after_lookups_kib "$(pss_tree $pid)"
  if [ "$long" = 1 ]; then
    out=$(node --experimental-websocket "$here/cdp_lookups.mjs" --port $port --words "$work/words.txt" \
      --count $((LONG - LOOKUPS)) --offset "$LOOKUPS" 2>> "$work/$name.cdp.log" || echo '{"ms": [], "missed": -1}')
    record "$name" pss_after_long_kib "$(pss_tree $pid)"
  fi
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  sleep 1
}

mervolite_local() {
  printf '[Server]\nContent=http://127.0.0.1:9\n' > "$work/app/set.ini"
  exec "$work/app/mervolite"
}
mervolite_embedded() {
  rm -f "$work/app/set.ini"
  exec "$work/app/mervolite"
}
goldendict_run() { HOME=$work/gdhome exec goldendict; }

# GoldenDict indexes the dictionary at its first start: not counted.
HOME=$work/gdhome timeout 120 goldendict > /dev/null 2>&1 & gd=$!
sleep 30; kill $gd 2> /dev/null || true; wait $gd 2> /dev/null || true
: > "$results"

for r in $(seq 1 "$ROUNDS"); do
  long=0; [ "$r" = "$ROUNDS" ] && long=1
  echo "side_by_side: round $r of $ROUNDS" >&2
  run_program mervolite_embedded mervolite "$long" mervolite_embedded
  run_program goldendict goldendict "$long" goldendict_run
  run_program mervolite_local mervolite "$long" mervolite_local
done

# The engine floor on the pages the embedded server gives for the same characters.
"$work/app/mervolite-server" --db "$work/app/Mervolite.db" --listen 127.0.0.1:8799 > "$work/server.log" 2>&1 &
srv=$!
sleep 2
pages=()
while read -r w; do
  f="$work/page-$w.html"
  curl -s -G --data-urlencode "m=content" --data-urlencode "c=soft" --data-urlencode "a=zi" \
    --data-urlencode "q=$w" "http://127.0.0.1:8799/index.php" -o "$f" && pages+=("$f")
done < "$work/words.txt"
# Twice: as the engine draws by default (OpenGL, emulated by Mesa where there is no GPU
# driver) and drawing in software as Mervolite does.
floor=$(env -u QT_QUICK_BACKEND "$FLOOR_BIN" "$ROUNDS" "http://127.0.0.1:8799/" "${pages[@]}" 2> "$work/floor.log" || echo '{"ms": []}')
echo "{\"prog\": \"floor_gl\", \"what\": \"lookups\", \"value\": $floor}" >> "$results"
floor=$(QT_QUICK_BACKEND=software "$FLOOR_BIN" "$ROUNDS" "http://127.0.0.1:8799/" "${pages[@]}" 2>> "$work/floor.log" || echo '{"ms": []}')
echo "{\"prog\": \"floor\", \"what\": \"lookups\", \"value\": $floor}" >> "$results"
kill $srv 2> /dev/null || true

node "$here/side_by_side_report.mjs" "$results"
echo "side_by_side: raw figures in $results" >&2

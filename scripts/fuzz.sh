#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs them, each from its seed corpus in fuzz/corpus/<name>/.
#
#   scripts/fuzz.sh                       every target for 10 minutes each
#   scripts/fuzz.sh --seconds 60 setini   one target for a minute
#   scripts/fuzz.sh --runs 1000000        every target for a million inputs
#   scripts/fuzz.sh --build-only          build, run nothing
#
# New inputs go to build-fuzz/corpus/<name>/ (the seeds in the repository stay as they are);
# a crash leaves its input as build-fuzz/crash-* and ends the script with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${MERVOLITE_FUZZ_BUILD:-$root/build-fuzz}
seconds=600
runs=""
build_only=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(txtdat splittrimmed setini isnewerversion rewriteentryhtml escaping contenturl pinyinsplit
     stardictifo stardictidx dictzip glossary mdict)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B "$out" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$out" --target $(printf 'fuzz_%s ' "${targets[@]}")
[ $build_only = 1 ] && exit 0

# Leaks of Qt's global caches at exit are not the code under test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for name in "${targets[@]}"; do
  work="$out/corpus/$name"
  mkdir -p "$work"
  limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  echo "== fuzz_$name ${limit[*]}"
  (cd "$out" && "./fuzz_$name" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$work" "$root/fuzz/corpus/$name")
done

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz/) and runs each over a copy of
# its seed corpus fuzz/corpus/<name>/ in a temporary directory, all at once.
#   scripts/fuzz.sh                   every target for 300 s
#   scripts/fuzz.sh --seconds N       every target for N s
#   scripts/fuzz.sh --ci              every target for 25 s (CI)
#   scripts/fuzz.sh ... tsql reg_string   only these targets (names without fuzz_)
# Exits non-zero when any target finds a crash, hang, leak or sanitizer report;
# the input that shows it is kept in build-fuzz/findings/ and named in the output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=300
wanted=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) seconds=25 ;;
    --seconds) seconds="${2:?--seconds needs a number}"; shift ;;
    --seconds=*) seconds="${1#--seconds=}" ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) wanted+=("$1") ;;
  esac
  shift
done
case "$seconds" in ''|*[!0-9]*) echo "--seconds takes a whole number" >&2; exit 2 ;; esac

bash scripts/install-deps.sh

targets=()
for src in fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  name=${name#fuzz_}
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then targets+=("$name"); fi
done
if [ ${#targets[@]} -eq 0 ]; then echo "no such fuzz target: ${wanted[*]}" >&2; exit 2; fi

# QUILLAN_FUZZ_BUILD_DIR puts the build elsewhere (a second user of the same tree).
dir=${QUILLAN_FUZZ_BUILD_DIR:-build-fuzz}
case "$dir" in /*) ;; *) dir="$root/$dir" ;; esac
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLAN_FUZZ=ON \
  -DQUILLAN_BUILD_TESTS=OFF -DQUILLAN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Seeds and dictionary of each target; the parser-only target starts from the
# statements of the whole-session one as well.
seeds_of() {
  case "$1" in
    tsql_parse) echo "fuzz/corpus/tsql_parse fuzz/corpus/tsql" ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}
dict_of() {
  case "$1" in
    tsql|tsql_parse) echo "fuzz/dict/tsql.dict" ;;
    registry_file|reg_string) echo "fuzz/dict/registry.dict" ;;
    connection_string) echo "fuzz/dict/connection_string.dict" ;;
  esac
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quillan-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$dir/findings"
mkdir -p "$findings"

symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] || [ ! -x /usr/lib/llvm-14/bin/llvm-symbolizer ] || symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer

run_one() {
  local name=$1 w="$work/$1"
  mkdir -p "$w/corpus" "$w/tmp"
  for s in $(seeds_of "$name"); do
    if [ -d "$s" ]; then cp "$s"/* "$w/corpus/"; fi
  done
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$findings/$name-")
  local dict; dict=$(dict_of "$name")
  if [ -n "$dict" ] && [ -f "$dict" ]; then args+=(-dict="$root/$dict"); fi
  (
    cd "$w"
    export TMPDIR="$w/tmp"
    export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer/lsan.supp:print_suppressions=0"
    if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; fi
    exec "$dir/fuzz/fuzz_$name" "${args[@]}" "$w/corpus"
  ) >"$w/log" 2>&1
}

echo "fuzzing ${targets[*]} for ${seconds} s each"
declare -A pid_of
for name in "${targets[@]}"; do
  run_one "$name" &
  pid_of[$name]=$!
done

failed=()
for name in "${targets[@]}"; do
  rc=0
  wait "${pid_of[$name]}" || rc=$?
  log="$work/$name/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    printf '%-20s ok       %10s runs  %7s/s\n' "$name" "${runs:-?}" "${speed:-?}"
  else
    printf '%-20s FINDING  (exit %s)\n' "$name" "$rc"
    grep -E 'ERROR:|SUMMARY:|fuzz finding:|Test unit written|runtime error' "$log" | head -20 || true
    echo "---- last lines of the $name log:"
    tail -60 "$log"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs in $findings/)" >&2
  exit 1
fi

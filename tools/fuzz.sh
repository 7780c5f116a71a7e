#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs them (docs/FUZZING.md).
#   tools/fuzz.sh NAME SECONDS     one harness (fuzz_NAME; the prefix may be given too)
#   tools/fuzz.sh --all SECONDS    every harness, one after the other
# The build folder is build-fuzz in the tree, or $FUZZ_BUILD_DIR. Each run starts from a copy of the
# harness's seed corpus in a scratch folder (the tree is never written), with its regression inputs
# and its dictionary. On a finding the script stops, keeps the scratch folder and prints where the
# input that showed it is. FUZZ_JOBS (6) bounds the build's jobs; FUZZ_TIMEOUT (10 s per input) and
# FUZZ_RSS_MB (2048) bound each input's time and the process's memory.
set -euo pipefail

usage() { echo "usage: tools/fuzz.sh NAME SECONDS | --all SECONDS" >&2; exit 2; }
[ $# -eq 2 ] || usage
target=$1
seconds=$2
case "$seconds" in ''|*[!0-9]*) usage ;; esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
fuzz_dir=$root/tests/fuzz
timeout=${FUZZ_TIMEOUT:-10}
rss=${FUZZ_RSS_MB:-2048}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTRADESHELL_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers -j "${FUZZ_JOBS:-6}"

mapfile -t programs < <(find "$build/tests/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ "$target" = --all ]; then
  selected=("${programs[@]}")
else
  name=${target#fuzz_}
  selected=()
  for program in "${programs[@]}"; do
    [ "$(basename "$program")" = "fuzz_$name" ] && selected+=("$program")
  done
  if [ ${#selected[@]} -eq 0 ]; then
    echo "no harness fuzz_$name; there are:" >&2
    for program in "${programs[@]}"; do echo "  $(basename "$program" | sed 's/^fuzz_//')" >&2; done
    exit 2
  fi
fi
[ ${#selected[@]} -gt 0 ] || { echo "no harnesses were built" >&2; exit 1; }

# Sanitizer reports end the run with a finding; leaks at exit count as well.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The file harnesses write and sync their files under TMPDIR: in memory they run several times faster.
harness_tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && harness_tmp=/dev/shm

status=0
for program in "${selected[@]}"; do
  name=$(basename "$program" | sed 's/^fuzz_//')
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$name.XXXXXX")
  mkdir "$scratch/corpus"
  cp -r "$fuzz_dir/corpus/$name/." "$scratch/corpus/"
  args=(-max_total_time="$seconds" -rss_limit_mb="$rss" -malloc_limit_mb="$rss" -timeout="$timeout"
        -print_final_stats=1 -artifact_prefix="$scratch/")
  [ -f "$fuzz_dir/dict/$name.dict" ] && args+=(-dict="$fuzz_dir/dict/$name.dict")
  inputs=("$scratch/corpus")
  [ -d "$fuzz_dir/regressions/$name" ] && inputs+=("$fuzz_dir/regressions/$name")
  echo "== fuzz_$name for ${seconds}s"
  if (cd "$scratch" && TMPDIR="$harness_tmp" "$program" "${args[@]}" "${inputs[@]}" >"$scratch/log" 2>&1); then
    grep -E '^(stat::|#[0-9]+[[:space:]]+DONE)' "$scratch/log" || true
    rm -rf "$scratch"
  else
    status=1
    tail -n 60 "$scratch/log"
    echo "fuzz_$name: FINDING; the input that showed it:" >&2
    shopt -s nullglob
    for artifact in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
      echo "  $artifact" >&2
    done
    echo "the whole log: $scratch/log" >&2
    break
  fi
done
exit $status

#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR SECONDS
# Runs every fuzz target of BUILD_DIR (listed in its fuzz-targets.txt) for
# SECONDS each, starting from the committed seeds (tests/fuzz/seeds/<target>)
# and the corpus kept in BUILD_DIR/corpus/<target> from earlier runs. A target
# fails on a crash, a sanitizer report, a broken property or a hang; the
# input that did it is kept in BUILD_DIR/findings/<target>. Reports in the
# form of a ctest run, so run-suites.sh summarises it like a suite.
set -uo pipefail
dir=${1:?usage: run-fuzz.sh BUILD_DIR SECONDS}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/../../tests/fuzz/seeds
list=$dir/fuzz-targets.txt
[ -f "$list" ] || { echo "run-fuzz: $list is missing: build the fuzz targets first" >&2; exit 1; }

mapfile -t targets < <(grep -v '^$' "$list")
failed=()
i=0
for t in "${targets[@]}"; do
  i=$((i + 1))
  corpus=$dir/corpus/$t
  findings=$dir/findings/$t
  log=$dir/logs/$t.log
  mkdir -p "$corpus" "$findings" "$dir/logs"
  inputs=("$corpus")
  [ -d "$seeds/$t" ] && inputs+=("$seeds/$t")
  start=$(date +%s%N)
  # -timeout: one input taking longer than this is a hang; -rss_limit_mb keeps
  # a runaway allocation from taking the machine.
  "$dir/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1
  rc=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  took=$(printf '%d.%02d' $((ms / 1000)) $((ms % 1000 / 10)))
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo 0)
  if [ $rc -eq 0 ] && ! grep -qE 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$log"; then
    printf '%d/%d Fuzz target %s: %s inputs ... Passed %s sec\n' "$i" "${#targets[@]}" "$t" "${runs:-0}" "$took"
  else
    printf '%d/%d Fuzz target %s ... ***Failed %s sec\n' "$i" "${#targets[@]}" "$t" "$took"
    grep -E 'ERROR|SUMMARY|property does not hold|runtime error|Test unit written' "$log" | head -n 20
    echo "(whole log: $log)"
    failed+=("$t")
  fi
done

total=${#targets[@]}
passed=$((total - ${#failed[@]}))
echo
echo "$(( total ? passed * 100 / total : 0 ))% tests passed, ${#failed[@]} tests failed out of $total"
if [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "The following tests FAILED:"
  for t in "${failed[@]}"; do echo "	$t (fuzz)"; done
  echo "Errors while running CTest"
  exit 1
fi

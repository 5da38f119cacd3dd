#!/usr/bin/env bash
# run-suites.sh [linux=BUILD_DIR] [windows=BUILD_DIR] [fuzz=BUILD_DIR] ...
# Runs the ctest suites of each build tree under its own Xvfb display; the
# Windows ones under Wine with one wineserver kept up for the run; the fuzz
# targets for MUXBRISK_FUZZ_SECONDS (8) seconds each. Every tree
# is run even when an earlier one fails; the summaries are repeated at the
# end and the status is non-zero when any suite failed. Builds named in
# MUXBRISK_FAILED_BUILDS (space-separated kinds) are reported as failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${MUXBRISK_JOBS:-2}
# -noreset: without it the server resets whenever its last client leaves,
# and a test that connects during the reset is refused.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
status=0
summaries=()
for kind in ${MUXBRISK_FAILED_BUILDS:-}; do
  summaries+=("$kind: the build failed; no suite ran")
  status=1
done

for spec in "$@"; do
  kind=${spec%%=*}
  dir=${spec#*=}
  log="$dir/ctest.log"
  ctest=(ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error)
  echo "== $kind suites ($dir)"
  case $kind in
    linux) "${xvfb[@]}" "${ctest[@]}" 2>&1 | tee "$log" ;;
    windows) "${xvfb[@]}" "$here/wine-session.sh" "$dir" "${ctest[@]}" 2>&1 | tee "$log" ;;
    fuzz) "$here/run-fuzz.sh" "$dir" "${MUXBRISK_FUZZ_SECONDS:-8}" 2>&1 | tee "$log" ;;
    *) echo "run-suites: unknown kind '$kind'" >&2; exit 2 ;;
  esac
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | tail -n 1)
  summaries+=("$kind: ${summary:-no summary (ctest did not finish; see $log)}")
  failed=$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log")
  [ -z "$failed" ] || summaries+=("$failed")
done

echo
echo "== Summary"
printf '%s\n' "${summaries[@]}"
exit $status

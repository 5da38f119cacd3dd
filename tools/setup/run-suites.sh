#!/usr/bin/env bash
# run-suites.sh [linux=BUILD_DIR] [asan=BUILD_DIR] [tsan=BUILD_DIR] [windows=BUILD_DIR]
#               [dist=WINE_BUILD_DIR] [fuzz=BUILD_DIR] ...
# Runs the ctest suites of each build tree under its own Xvfb display; the
# Windows ones under Wine with one wineserver kept up for the run; "dist"
# "asan" and "tsan" run the suites that a sanitized build made (the ctest
# label pattern in its sanitized-suites.txt), where any report fails the case;
# "dist" checks the packages in dist/ (its Windows program under Wine, in the prefix
# of WINE_BUILD_DIR); the fuzz targets run for MUXBRISK_FUZZ_SECONDS (8)
# seconds each. Every tree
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
  [ "$kind" != dist ] || log="$dir/dist-check.log"
  ctest=(ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error)
  echo "== $kind suites ($dir)"
  case $kind in
    linux) "${xvfb[@]}" "${ctest[@]}" 2>&1 | tee "$log" ;;
    asan|tsan)
      # A report ends the program that made it, with its stack; leaks count too.
      ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=$here/lsan-suppressions.txt:print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        "${xvfb[@]}" "${ctest[@]}" -L "$(cat "$dir/sanitized-suites.txt")" 2>&1 | tee "$log" ;;
    # Under Wine a case now and then dies before its first line (the
    # process does not start) or loses a race with the display; such a case
    # is run once more, and ctest's log keeps the first failure.
    windows) "${xvfb[@]}" "$here/wine-session.sh" "$dir" "${ctest[@]}" --repeat until-pass:2 2>&1 | tee "$log" ;;
    dist) "${xvfb[@]}" "$here/wine-session.sh" "$dir" bash "$here/../../packaging/test-dist.sh" "$dir" 2>&1 |
            tee "$log" ;;
    fuzz) "$here/run-fuzz.sh" "$dir" "${MUXBRISK_FUZZ_SECONDS:-8}" 2>&1 | tee "$log" ;;
    *) echo "run-suites: unknown kind '$kind'" >&2; exit 2 ;;
  esac
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of|^dist: [0-9]+ passed' "$log" | tail -n 1)
  case $summary in
    "$kind: "*) summaries+=("$summary") ;;
    *) summaries+=("$kind: ${summary:-no summary (the run did not finish; see $log)}") ;;
  esac
  if [ "$kind" = dist ]; then
    failed=$(grep '^\[  FAILED  \]' "$log")
  else
    failed=$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log")
  fi
  [ -z "$failed" ] || summaries+=("$failed")
done

echo
echo "== Summary"
printf '%s\n' "${summaries[@]}"
exit $status

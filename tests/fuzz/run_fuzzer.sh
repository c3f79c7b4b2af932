#!/bin/bash
# Runs the libFuzzer target for a bounded time, seeded with the committed corpus, and fails
# on any finding (the input is left in the artifacts folder for minimising).
#   run_fuzzer.sh FUZZ_BUILD_DIR SECONDS [ARTIFACT_DIR]
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
artifacts=${3:-$build/fuzz-artifacts}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/corpus"
log="$work/fuzz.log"
status=0
"$build/fuzz_quon" -max_total_time="$seconds" -max_len=65536 -dict="$here/udmf.dict" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus" "$here/corpus" \
    >"$log" 2>&1 || status=$?
grep -E '^stat::|^Done' "$log" || true
if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
    echo "FAIL: the fuzzer found an input that breaks quon (exit $status); see $artifacts"
    exit 1
fi
echo "fuzzing: no findings in $seconds s"

#!/usr/bin/env bash
# Runs one libFuzzer target for a given time:  fuzz/run.sh TARGET SECONDS
#   TARGET is a fuzz/*_fuzz.cpp name (scan_extract_fuzz, archive_reader_fuzz, archive_writer_fuzz,
#   package_fuzz, screening_decoder_fuzz, second_check_fuzz), or "all" for each in turn. Builds build-fuzz with clang and the sanitizers, seeds the
#   corpus from tests/data and small hand-made archives (fuzz/make_seeds.py), and fails when the target
#   finds a crash, a leak or a hang; the input that did it is left in build-fuzz/artifacts/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
build=${ODREVO_FUZZ_BUILD_DIR:-build-fuzz}

if [ "$target" = all ]; then
  for source in fuzz/*_fuzz.cpp; do
    "$0" "$(basename "$source" .cpp)" "$seconds"
  done
  exit 0
fi

# A build folder that is already configured for fuzzing (CI's sanitizer build, which has the tests too)
# is used as it stands: configuring it again here would change its build type and rebuild everything.
if ! grep -qs '^ODREVO_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DODREVO_FUZZ=ON -DODREVO_BUILD_TESTS=OFF \
    -DODREVO_BUILD_BENCH=OFF -DODREVO_BUILD_WINDOW=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "$target" >/dev/null

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
python3 fuzz/make_seeds.py "$target" tests/data "$corpus"

# Each input writes and deletes its own scratch files; one megabyte is plenty to reach every header kind.
# The scan-and-extract target writes every part of an input to a file of its own and searches each damaged
# one for flipped bits, so its cost grows with the input: its seeds are at most 2 KiB, and inputs may grow
# to twice that.
case $target in
  scan_extract_fuzz) max_len=4096 ;;
  *) max_len=1048576 ;;
esac

echo "== $target for ${seconds}s"
"$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" 2>&1 |
  grep -E '^#[0-9]+.*(DONE|pulse)|^stat::|ERROR|SUMMARY|Test unit written|^==[0-9]+==' | tail -n 20
exit "${PIPESTATUS[0]}"

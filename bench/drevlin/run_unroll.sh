#!/bin/sh
# Time and peak memory of unrolling and encoding a 50 x 20 model to k = 10,
# 50 and 200, each bound in a process of its own so that the peak memory is
# that bound's. Usage: bench/drevlin/run_unroll.sh [build-dir]
set -e
bin="${1:-build}/bin/bench_drev_unroll"
for k in 10 50 200; do
  "$bin" -p 50 -v 20 "$k" | sed -n "1p;\$p"
done

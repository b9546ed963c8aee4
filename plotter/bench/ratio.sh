#!/bin/sh
# The build-to-evaluation ratio of the parabola benchmark: the median, over several runs, of
# the ratio of the two medians of each run (the machine is shared, so single runs vary).
# Usage: ratio.sh <plotter_bench> [runs]
bench=${1:?usage: ratio.sh <plotter_bench> [runs]}
runs=${2:-9}
i=0
while [ "$i" -lt "$runs" ]; do
  "$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/BM_ParabolaBuild_median/ {b = $2} /BM_ParabolaEvaluateOnly_median/ {e = $2}
         END {printf "%.3f %d %d\n", b / e, b, e}'
  i=$((i + 1))
done | sort -n | awk '{r[NR] = $1; print "run: ratio " $1 " (build " $2 " ns, evaluation " $3 " ns)"}
  END {print "median ratio " r[int((NR + 1) / 2)] " over " NR " runs"}'

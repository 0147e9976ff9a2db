# Shared by the run.sh scripts of bench/ (sourced): whole-process timings. The caller sets $work, a
# scratch folder of its own, and the label its messages start with in $bench.

run_ms() {  # command...: the wall time of one run in microseconds; fails, saying why, when the run fails
  local start end status=0
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/stderr" || status=$?
  end=$(date +%s%N)
  if [ "$status" -ne 0 ]; then
    echo "$bench: $* exited with status $status:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
  echo $(((end - start) / 1000))
}

median_ms() {  # microseconds...: their median in ms
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m/1000}'
}

# Progress of a long step, for scripts/run.sh and scripts/test.sh (sourced).
#
# with_progress LABEL LOG COMMAND...: runs COMMAND with its output in LOG and
# shows the newest counter LOG holds (ninja's "[n/m]", CTest's "n/m Test"):
# on a terminal on one line that is written over every second, otherwise a
# line every 15 seconds when it has moved.  Returns COMMAND's status.

# progress_counter LOG: the newest "n/m" of LOG, empty when it has none yet.
progress_counter() {
  tail -c 65536 "$1" 2>/dev/null | tr '\r' '\n' |
    sed -nE 's#^\[([0-9]+/[0-9]+)\] .*#\1#p; s#^ *([0-9]+/[0-9]+) +Test +\#.*#\1#p' | tail -n 1 || true
}

with_progress() {
  local label=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  local pid=$! now last="" tick=0 shown=0 rc=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    tick=$((tick + 1))
    now=$(progress_counter "$log")
    [ -n "$now" ] || continue
    if [ -t 1 ]; then
      printf '\r\033[K%s %s' "$label" "$now"
      shown=1
    elif [ $((tick % 15)) -eq 0 ] && [ "$now" != "$last" ]; then
      echo "$label $now"
      last=$now
    fi
  done
  wait "$pid" || rc=$?
  [ "$shown" -eq 1 ] && printf '\r\033[K'
  return "$rc"
}

#!/bin/sh
# Writes appearance_logs.txt: the log lines of the marker, style and pen
# width dialogs as gfortran writes their records (marker: 8x,i3,1x,a24,a16,
# 3x,f4.0; style: 8x,i3,1x,a24,a24; pen width: 10x,i3,a,i3), trailing
# blanks removed, for the patterns the dialogs' tests set up.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/logs.f90" <<'F90'
program logs
  implicit none
  character(len=120) :: line
  write(line, '(8x,i3,1x,a24,a16,3x,f4.0)') 1, 'LaMnO3_50k.gsas', 'Plus sign', 0.0
  print '(a)', trim(line)
  write(line, '(8x,i3,1x,a24,a16,3x,f4.0)') 2, 'a_very_long_file_name_of_30.dat', 'Filled Circle', 1.5
  print '(a)', trim(line)
  write(line, '(8x,i3,1x,a24,a16,3x,f4.0)') 3, 'third.xy', 'Star', 3.5
  print '(a)', trim(line)
  write(line, '(8x,i3,1x,a24,a24)') 1, 'LaMnO3_50k.gsas', 'Continuous line'
  print '(a)', trim(line)
  write(line, '(10x,i3,a,i3)') 1, 'LaMnO3_50k.gsas', 3
  print '(a)', trim(line)
end program logs
F90
gfortran -o "$work/logs" "$work/logs.f90"
"$work/logs" > "$here/appearance_logs.txt"

#!/bin/sh
# Writes field_reads.txt: how gfortran's list-directed read takes the first
# value of each text of field_texts.txt, into a real and into an integer.
# Each output line: the text in quotes, then for the real and the integer
# read the iostat (0 read, else failed) and the value's bits as a decimal
# integer (the real's IEEE bits; the variable starts at the bits of -777.0
# and -777, so an unchanged value shows a null read).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/reads.f90" <<'F90'
program reads
  implicit none
  character(len=256) :: line, text
  real :: r
  integer :: n, ios_r, ios_n, ios, last
  do
    read(*, '(a)', iostat=ios) line
    if (ios /= 0) exit
    last = len_trim(line)
    text = ' '
    if (last > 2) text = line(2:last - 1)
    r = -777.0
    n = -777
    read(text, *, iostat=ios_r) r
    read(text, *, iostat=ios_n) n
    if (ios_r /= 0) ios_r = 1
    if (ios_n /= 0) ios_n = 1
    write(*, '(a, 1x, i1, 1x, i12, 1x, i1, 1x, i12)') line(1:last), ios_r, transfer(r, n), ios_n, n
  end do
end program reads
F90
gfortran -o "$work/reads" "$work/reads.f90"
"$work/reads" < "$here/field_texts.txt" > "$here/field_reads.txt"

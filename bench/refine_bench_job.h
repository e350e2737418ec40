// A control file for the benchmarks: phases of atoms (their number shared
// out among the phases), each contributing to every pattern; the patterns'
// data files are written into dir as placeholders (the run arrays are not
// created).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "korv_io_format.h"

// Builds a control file as one string, appending its lines in the order they are to be read, and
// writes one small data file per pattern into dir. General lines come first, then blocks repeated
// for each pattern, and then one block per phase with its flags, atoms and a set of parameters for
// each pattern. Moving an append would shift the lines that follow it. dir must exist beforehand,
// since std::ofstream creates no directories; saving the returned text is left to the caller.
inline std::string Benchmark_Job(const std::filesystem::path& dir, int patterns, int phases, int atoms) {
  namespace io = korv::io;
  std::string t = "Benchmark job of " + std::to_string(phases) + " phases and " + std::to_string(patterns) +
                  " patterns\nNPATT " + std::to_string(patterns);
  for (int p = 1; p <= patterns; ++p) t += " 1";
  t += "\nW_PAT";
  for (int p = 1; p <= patterns; ++p) t += " 1.0";
  t += "\n!Nph Dum Ias Nre Cry Opt Aut\n" + io::fmt("(7I4)", phases, 0, 0, 0, 0, 0, 0) + "\n";
  // The repeat count in the format matches the number of values, here 14, so each pattern gets
  // exactly one line.
  for (int p = 1; p <= patterns; ++p) t += io::fmt("(14I4)", 0, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n";
  for (int p = 1; p <= patterns; ++p) {
    const std::string name = "scan_" + std::to_string(p) + ".dat";
    std::ofstream(dir / name) << "0\n";
    t += name + "\n";
  }
  t += "   0   1   0   0   0   0\n";
  for (int p = 1; p <= patterns; ++p) t += io::fmt("(11I4)", 0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 0) + "\n";
  for (int p = 1; p <= patterns; ++p)
    t += " 1.540560 1.544390  0.50000   50.000 12.0000  0.0000  0.0000   30.00    0.0000  0.0000\n";
  t += "  5  0.10  1.00  1.00  1.00  1.00\n";
  for (int p = 1; p <= patterns; ++p) t += "    10.0000   0.020000   110.0000   0.000   0.000\n";
  for (int p = 1; p <= patterns; ++p) t += "   10.0000  100.0000  0.00\n  100.0000   90.0000  0.00\n";
  t += "       0    !Number of refined parameters\n";
  for (int p = 1; p <= patterns; ++p) t += "  0.01000   11.0  0.00000    0.0  0.00000    0.0 1.540560    0.00   0\n";
  int left = atoms;
  for (int k = 1; k <= phases; ++k) {
    // Dividing what is left by the phases still to come shares out the remainder: 830 atoms in 16
    // phases give 51, 51 and then 52 for the other fourteen. The last division is by 1, so the
    // total always comes out.
    const int nat = left / (phases - k + 1);
    left -= nat;
    t += "Phase " + std::to_string(k) + "\n" + io::fmt("(7I4,F16.4,2I4)", nat, 0, 0, 0, 0, 0, 0, 100.0, 0, 0) + "\n";
    for (int p = 1; p <= patterns; ++p) t += " 1";
    t += "\n";
    for (int p = 1; p <= patterns; ++p) t += "   0   7    0      0      0\n  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    t += "P n m a\n";
    // Labels and x restart in each phase; with 52 atoms x runs from 0.001 to 0.052, so no two
    // atoms of a phase coincide.
    for (int i = 1; i <= nat; ++i) {
      t += io::fmt("(a,1x,a,2x,4f9.5,f10.5,3i4,i5)", "A" + std::to_string(i), "O", 0.001 * i, 0.25, 0.5, 0.5, 1.0, 0, 0,
                   0, 0) +
           "\n                 0.00     0.00     0.00     0.00      0.00\n";
    }
    // Eight lines for each pattern within each phase, so 16 phases and 7 patterns give 112 such
    // blocks.
    for (int p = 1; p <= patterns; ++p) {
      t += "   0.5000       0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
           "     0.00000     0.000     0.000     0.000     0.000     0.000\n"
           "   0.020000  -0.010000   0.005000   0.000000   0.040000   0.000000   0.000000    0\n"
           "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
           "   5.730000   7.670000   5.530000  90.000000  90.000000  90.000000\n"
           "     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
           "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
  }
  return t;
}

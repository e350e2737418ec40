// Reading a large CIF: a rutile block (cell, Hermann-Mauguin symbol, two
// atoms) followed by a reflection loop, 500,000 lines in all.  Load_File_Lines
// holds the file as lines, Read_CIF_Structure reads the structure from them.
// Counters: lines read and the peak heap in use during one read (the lines
// included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "heap_counter.h"
#include "korv_structure_files.h"

namespace {

using namespace korv;

constexpr int total_lines = 500000;
const char* file_name = "structure_files_bench_large.cif";

// Writes the file once: the header lines, then reflection rows up to
// total_lines lines.
void write_large_cif() {
  std::ofstream f(file_name);
  const char* head[] = {"data_rutile",
                        "_cell_length_a 4.5937",
                        "_cell_length_b 4.5937",
                        "_cell_length_c 2.9587",
                        "_cell_angle_alpha 90",
                        "_cell_angle_beta 90",
                        "_cell_angle_gamma 90",
                        "_symmetry_space_group_name_H-M 'P 42/m n m'",
                        "loop_",
                        "_atom_site_label",
                        "_atom_site_type_symbol",
                        "_atom_site_fract_x",
                        "_atom_site_fract_y",
                        "_atom_site_fract_z",
                        "_atom_site_U_iso_or_equiv",
                        "Ti1 Ti 0 0 0 0.0060",
                        "O1 O 0.3048 0.3048 0 0.0075",
                        "loop_",
                        "_refln_index_h",
                        "_refln_index_k",
                        "_refln_index_l",
                        "_refln_F_squared_meas",
                        "_refln_F_squared_sigma"};
  int n = 0;
  for (const char* h : head) {
    f << h << '\n';
    ++n;
  }
  char row[96];
  for (int i = 0; n < total_lines; ++i, ++n) {
    std::snprintf(row, sizeof row, "%4d %4d %4d %12.3f %9.3f", i % 41 - 20, (i / 41) % 41 - 20, i / 1681 % 30,
                  1000.0 + 0.37 * (i % 977), 3.0 + 0.01 * (i % 113));
    f << row << '\n';
  }
}

void BM_read_large_cif(benchmark::State& state) {
  write_large_cif();
  long long peak_bytes = 0;
  int nlines = 0, natoms = 0;
  for (auto _ : state) {
    const long long base = korv_bench::heap_reset_peak();
    {
      File_Lines_Type fl;
      Load_File_Lines(file_name, fl);
      Cell_Type cell;
      Space_Group_Type spg;
      Atom_List_Type atoms;
      Read_CIF_Structure(fl.line, fl.nlines, cell, spg, atoms);
      if (StructFiles_Error_Flag) state.SkipWithError(StructFiles_Error_Message.c_str());
      nlines = fl.nlines;
      natoms = atoms.natoms;
      benchmark::DoNotOptimize(cell);
    }
    peak_bytes = korv_bench::heap_peak() - base;
  }
  std::remove(file_name);
  state.counters["lines"] = nlines;
  state.counters["atoms"] = natoms;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_read_large_cif)->Unit(benchmark::kMillisecond)->Iterations(3);

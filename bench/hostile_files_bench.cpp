// Reading files with one very long line.
//
// A clean rock-salt file of each reader (SHELX, control file, CIF, keyword
// file) with one comment line of 100 MB after its first line, read from the
// file to the structure with Read_Structure_File; and the CIF with one 1 MB
// comment line among 4,000 short ones.  Counters: the file's size and the
// peak heap in use during one read (the lines included), both in MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "heap_counter.h"
#include "korv_structure_files.h"

namespace {

using namespace korv;

struct Format {
  const char* mode;
  const char* name;
  const char* comment;
  const char* first;  // the first line
  const char* rest;   // the other lines
};

const Format formats[] = {
    {"shx", "hostile_bench.ins", "REM ", "TITL NaCl\n",
     "CELL 0.71073 5.6402 5.6402 5.6402 90 90 90\nLATT 4\nSYMM -X,-Y,Z\nSYMM -X,Y,-Z\nSYMM Z,X,Y\n"
     "SYMM Y,X,-Z\nSFAC NA CL\nUNIT 4 4\nNA1 1 0.0 0.0 0.0 10.02083 0.01\nCL1 2 0.5 0.5 0.5 10.02083 0.012\n"
     "HKLF 4\nEND\n"},
    {"pcr", "hostile_bench.pcr", "!", "Rock salt\n",
     "NPATT   2   1   1\n W_PAT  1.000  1.000\n!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   1\n"
     "!  Data for PHASE number:   1\nNaCl rock salt\n!Nat Dis Ang Jbt Isy Str Furth        ATZ    Nvk More\n"
     "   2   0   0   0   0   0   0         0.000   0   0\nF m -3 m                  <--Space group symbol\n"
     "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
     "Na1    NA+1   0.00000  0.00000  0.00000  0.80000   0.02083   0   0   0    0\n"
     "                 0.00     0.00     0.00     0.00      0.00\n"
     "Cl1    CL-1   0.50000  0.50000  0.50000  1.00000   0.02083   0   0   0    0\n"
     "                 0.00     0.00     0.00     0.00      0.00\n"
     "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
     "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000\n"},
    {"cif", "hostile_bench.cif", "#", "data_nacl\n",
     "_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n_symmetry_space_group_name_H-M "
     "'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
     "Na1 0 0 0\nCl1 0.5 0.5 0.5\n"},
    {"klf", "hostile_bench.klf", "!", "TITLE NaCl\n",
     "PHASE_ NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSPGR F m -3 m\nAtom Na1 Na+ 0.0 0.0 0.0 0.6\n"
     "Atom Cl1 Cl1- 0.5 0.5 0.5 0.9\n"},
};

// Writes the file: its first line, the comment lines, the rest; returns
// the size in bytes.
size_t write_file(const Format& f, size_t long_line, int short_lines) {
  std::ofstream out(f.name, std::ios::binary);
  out << f.first;
  for (int i = 0; i < short_lines / 2; ++i) out << f.comment << "comment line " << i << '\n';
  out << f.comment << std::string(long_line, 'y') << '\n';
  for (int i = short_lines / 2; i < short_lines; ++i) out << f.comment << "comment line " << i << '\n';
  out << f.rest;
  return static_cast<size_t>(out.tellp());
}

void read_file(benchmark::State& state, const Format& f, size_t long_line, int short_lines) {
  const size_t size = write_file(f, long_line, short_lines);
  long long peak_bytes = 0;
  int natoms = 0;
  for (auto _ : state) {
    const long long base = korv_bench::heap_reset_peak();
    {
      Cell_Type cell;
      Space_Group_Type spg;
      Atom_List_Type atoms;
      Read_Structure_File(f.name, cell, spg, atoms, f.mode);
      if (StructFiles_Error_Flag) state.SkipWithError(StructFiles_Error_Message.c_str());
      natoms = atoms.natoms;
      benchmark::DoNotOptimize(cell);
    }
    peak_bytes = korv_bench::heap_peak() - base;
  }
  std::remove(f.name);
  state.counters["file_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
  state.counters["atoms"] = natoms;
}

void BM_100MB_line(benchmark::State& state) {
  read_file(state, formats[state.range(0)], size_t{100} << 20, 0);
  state.SetLabel(formats[state.range(0)].mode);
}

void BM_1MB_line_among_4000(benchmark::State& state) {
  read_file(state, formats[state.range(0)], size_t{1} << 20, 4000);
  state.SetLabel(formats[state.range(0)].mode);
}

}  // namespace

BENCHMARK(BM_100MB_line)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_1MB_line_among_4000)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

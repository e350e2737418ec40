// Reading CIFs.
//
// A large CIF: a rutile block (cell, Hermann-Mauguin symbol, two atoms)
// followed by a reflection loop, 500,000 lines in all.  Load_File_Lines holds
// the file as lines, Read_CIF_Structure reads the structure from them.
// Counters: lines read and the peak heap in use during one read (the lines
// included).
//
// A typical small-molecule CIF: P 21/c with its operator loop, a cell with
// standard uncertainties, the usual header items, 50 atoms with su values and
// 50 anisotropic rows.  The whole read (file to structure) is broken down
// into loading the lines, parsing the block (Read_CIF_Cell parses the range
// into tokens, then looks up six items), the atom rows (Read_CIF_Atoms: the
// parse and the atoms) and the group build from the symbol.  Counters: heap
// blocks allocated per read and the peak heap in use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef KORV_HAVE_GEMMI
#include <gemmi/cif.hpp>
#include <gemmi/smcif.hpp>
#endif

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
      Init_Err_Structure_Files();  // the reader leaves the pair to its caller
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

// --- 50 atoms in P 21/c ---

const char* small_name = "structure_files_bench_p21c_50.cif";

void write_small_cif() {
  std::ofstream f(small_name);
  f << "data_bench50\n"
       "_audit_creation_method          'written by hand'\n"
       "_chemical_name_systematic\n"
       ";\n"
       " ?\n"
       ";\n"
       "_chemical_formula_sum           'C30 Cl2 N6 O10 S2'\n"
       "_chemical_formula_weight        827.61\n"
       "_diffrn_ambient_temperature     100(2)\n"
       "_diffrn_radiation_wavelength    0.71073\n"
       "_diffrn_radiation_type          MoK\\a\n"
       "_symmetry_cell_setting          monoclinic\n"
       "_symmetry_space_group_name_H-M  'P 21/c'\n"
       "_symmetry_space_group_name_Hall '-P 2ybc'\n"
       "_symmetry_Int_Tables_number     14\n"
       "loop_\n"
       "_symmetry_equiv_pos_as_xyz\n"
       "'x, y, z'\n"
       "'-x, y+1/2, -z+1/2'\n"
       "'-x, -y, -z'\n"
       "'x, -y-1/2, z-1/2'\n"
       "_cell_length_a                  10.2345(12)\n"
       "_cell_length_b                  7.8912(9)\n"
       "_cell_length_c                  15.4321(17)\n"
       "_cell_angle_alpha               90\n"
       "_cell_angle_beta                103.456(8)\n"
       "_cell_angle_gamma               90\n"
       "_cell_volume                    1212.1(2)\n"
       "_cell_formula_units_Z           2\n"
       "_cell_measurement_temperature   100(2)\n"
       "_exptl_crystal_colour           colourless\n"
       "_exptl_absorpt_coefficient_mu   0.412\n"
       "_refine_ls_R_factor_gt          0.0352\n"
       "_refine_ls_wR_factor_ref        0.0911\n"
       "_refine_ls_goodness_of_fit_ref  1.043\n"
       "loop_\n"
       "_atom_site_label\n"
       "_atom_site_type_symbol\n"
       "_atom_site_fract_x\n"
       "_atom_site_fract_y\n"
       "_atom_site_fract_z\n"
       "_atom_site_U_iso_or_equiv\n"
       "_atom_site_adp_type\n"
       "_atom_site_occupancy\n"
       "_atom_site_symmetry_multiplicity\n"
       "_atom_site_calc_flag\n";
  // 2 S, 2 Cl, 10 O, 6 N, 30 C.
  const struct {
    const char* el;
    int n;
  } kinds[] = {{"S", 2}, {"Cl", 2}, {"O", 10}, {"N", 6}, {"C", 30}};
  char row[160];
  std::vector<std::string> labels;
  int k = 0;
  for (const auto& kind : kinds)
    for (int i = 1; i <= kind.n; ++i, ++k) {
      const std::string lab = std::string(kind.el) + std::to_string(i);
      labels.push_back(lab);
      const double x = 0.0123 + 0.0191 * k, y = 0.9876 - 0.0173 * k, z = 0.25 + 0.0097 * k;
      std::snprintf(row, sizeof row, "%-4s %-2s %.5f(%d) %.5f(%d) %.5f(%d) %.4f(%d) Uani 1 1 d",
                    lab.c_str(), kind.el, x, 11 + k % 17, y, 13 + k % 11, z, 9 + k % 7, 0.0150 + 0.0003 * k,
                    2 + k % 5);
      f << row << '\n';
    }
  f << "loop_\n"
       "_atom_site_aniso_label\n"
       "_atom_site_aniso_U_11\n"
       "_atom_site_aniso_U_22\n"
       "_atom_site_aniso_U_33\n"
       "_atom_site_aniso_U_23\n"
       "_atom_site_aniso_U_13\n"
       "_atom_site_aniso_U_12\n";
  k = 0;
  for (const std::string& lab : labels) {
    std::snprintf(row, sizeof row, "%-4s %.4f(%d) %.4f(%d) %.4f(%d) %.4f(%d) %.4f(%d) %.4f(%d)", lab.c_str(),
                  0.0140 + 0.0002 * k, 3 + k % 4, 0.0160 + 0.0002 * k, 3 + k % 5, 0.0150 + 0.0003 * k, 4,
                  -0.0011 + 0.0001 * (k % 9), 2, 0.0031 + 0.0001 * (k % 7), 3, 0.0005 - 0.0001 * (k % 5), 2);
    f << row << '\n';
    ++k;
  }
  f << "\n# end of bench50\n";
}

// The file, written once per process and removed at its end, and its lines.
const File_Lines_Type& small_lines() {
  struct Remove {
    ~Remove() { std::remove(small_name); }
  };
  static const Remove remove_at_exit;
  static const File_Lines_Type fl = [] {
    write_small_cif();
    File_Lines_Type l;
    Load_File_Lines(small_name, l);
    return l;
  }();
  return fl;
}

// Runs one read per iteration; counts heap blocks and the peak per read.
template <class F>
void run_counted(benchmark::State& state, F&& read) {
  long long blocks = 0, peak_bytes = 0;
  long long reads = 0;
  for (auto _ : state) {
    const long long base = korv_bench::heap_reset_peak();
    const long long n0 = korv_bench::heap_allocations();
    read();
    blocks += korv_bench::heap_allocations() - n0;
    peak_bytes = std::max(peak_bytes, korv_bench::heap_peak() - base);
    ++reads;
  }
  state.counters["allocs"] = reads > 0 ? static_cast<double>(blocks) / static_cast<double>(reads) : 0.0;
  state.counters["peak_kB"] = static_cast<double>(peak_bytes) / 1024.0;
}

// The whole read, as a user does it: the file to lines, the lines to a structure.
void BM_cif50_read(benchmark::State& state) {
  small_lines();
  int natoms = 0, mult = 0;
  run_counted(state, [&] {
    File_Lines_Type fl;
    Load_File_Lines(small_name, fl);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();  // the reader leaves the pair to its caller
    Read_CIF_Structure(fl.line, fl.nlines, cell, spg, atoms);
    if (StructFiles_Error_Flag) state.SkipWithError(StructFiles_Error_Message.c_str());
    natoms = atoms.natoms;
    mult = spg.Multiplicity;
    benchmark::DoNotOptimize(cell);
  });
  state.counters["atoms"] = natoms;
  state.counters["mult"] = mult;
}

void BM_cif50_load_lines(benchmark::State& state) {
  small_lines();
  run_counted(state, [&] {
    File_Lines_Type fl;
    Load_File_Lines(small_name, fl);
    benchmark::DoNotOptimize(fl.nlines);
  });
}

// Read_CIF_Structure on lines already loaded.
void BM_cif50_structure(benchmark::State& state) {
  const File_Lines_Type& fl = small_lines();
  run_counted(state, [&] {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Init_Err_Structure_Files();  // the reader leaves the pair to its caller
    Read_CIF_Structure(fl.line, fl.nlines, cell, spg, atoms);
    benchmark::DoNotOptimize(atoms.natoms);
  });
}

// Tokenizing: one parse of the block and six item look-ups.
void BM_cif50_parse_cell(benchmark::State& state) {
  const File_Lines_Type& fl = small_lines();
  run_counted(state, [&] {
    int n1 = 1, n2 = fl.nlines;
    Vec<float, 6> cell, sd;
    Read_CIF_Cell(fl.line, n1, n2, cell, &sd);
    benchmark::DoNotOptimize(cell);
  });
}

// The parse and the atom rows, with the aniso loop.
void BM_cif50_atoms(benchmark::State& state) {
  const File_Lines_Type& fl = small_lines();
  run_counted(state, [&] {
    int n1 = 1, n2 = fl.nlines, natoms = 0;
    Atom_List_Type atoms;
    Read_CIF_Atoms(fl.line, n1, n2, natoms, atoms);
    benchmark::DoNotOptimize(natoms);
  });
}

// The group build from the symbol the reader passes on.
void BM_cif50_group(benchmark::State& state) {
  run_counted(state, [&] {
    Space_Group_Type spg;
    Set_SpaceGroup("P 21/c", spg);
    benchmark::DoNotOptimize(spg.Multiplicity);
  });
}

#ifdef KORV_HAVE_GEMMI
// The same whole read by gemmi: the file parsed to a document, the block to
// a small structure, the group found from its symbol and its cell images
// (the operator list) made.
void BM_cif50_read_gemmi(benchmark::State& state) {
  small_lines();
  size_t natoms = 0, images = 0;
  for (auto _ : state) {
    const gemmi::cif::Document doc = gemmi::cif::read_file(small_name);
    gemmi::SmallStructure st = gemmi::make_small_structure_from_block(doc.sole_block());
    st.setup_cell_images();
    natoms = st.sites.size();
    images = st.cell.images.size();
    benchmark::DoNotOptimize(st.cell.volume);
  }
  state.counters["atoms"] = static_cast<double>(natoms);
  state.counters["mult"] = static_cast<double>(images + 1);
}
#endif

}  // namespace

BENCHMARK(BM_read_large_cif)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_cif50_read)->Unit(benchmark::kMicrosecond);
#ifdef KORV_HAVE_GEMMI
BENCHMARK(BM_cif50_read_gemmi)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_cif50_load_lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cif50_structure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cif50_parse_cell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cif50_atoms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cif50_group)->Unit(benchmark::kMicrosecond);

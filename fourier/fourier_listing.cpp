/*
 * Writes the results of a run as text sections on a numbered unit. The main routine sets the short
 * title, then goes through files, cell, space group, map figures, atoms, peaks and the optional
 * lists, each under the same heading block. It belongs after the synthesis and peak search, since
 * it prints what they left in the job and computes only the expanded and merged atom lists itself.
 * The map figures and the peak list can also be written alone, to standard output when no unit is
 * given.
 */
#include "fourier_listing.h"

#include <cmath>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace fourier {

namespace {

void Put(int unit, std::string_view line) { korv::io::write_line(unit, line); }

// Places text at 1-based column col of line, padding with blanks.
void At(std::string& line, int col, std::string_view text) {
  // Columns count from 1, so col must be at least 1; 0 would wrap round to a huge offset.
  size_t c = static_cast<size_t>(col - 1);
  // The line only ever grows. Text placed over existing characters replaces them one for one, so
  // later columns do not shift.
  if (line.size() < c + text.size()) line.resize(c + text.size(), ' ');
  line.replace(c, text.size(), text);
}

// Starts from an empty line: Col(8, "Peak") gives seven blanks and then the word.
std::string Col(int col, std::string_view text) {
  std::string s;
  At(s, col, text);
  return s;
}

// Prints job.short_title, which must therefore be set before the first section is written.
void Heading(int unit, const Fourier_Job& job, std::string_view section) {
  Put(unit, " !----");
  Put(unit, " !----  FOURIER  PROGRAM " + job.version);
  Put(unit, std::string(section));
  Put(unit, " !----  " + std::string(korv::trimmed(job.short_title)));
  Put(unit, " !----");
  Put(unit, " ");
}

// The empty name is ruled out first, so the file system is asked only about real names.
bool Exists(const std::string& name) { return !name.empty() && korv::io::file_exists(name); }

// Input files appear only if they exist on disk. The binary and peak files go by their directive
// marks instead, so they are named whether or not they are there yet.
void Files_Section(int unit, const Fourier_Job& job) {
  Heading(unit, job, " !----     Files Information");
  if (Exists(job.control_file)) Put(unit, Col(8, "  Input Data:  " + job.control_file));
  // (the listing is being written: it is there, though under its own name
  // only once it is finished)
  if (!job.listing_file.empty()) Put(unit, Col(8, " Output Data:  " + job.listing_file));
  if (Exists(job.reflection_file)) Put(unit, Col(8, " HKL- F Data:  " + job.reflection_file));
  if (Exists(job.atom_file)) Put(unit, Col(8, "   Atom Data:  " + job.atom_file));
  if (job.bin_given) Put(unit, Col(8, " Binary Data:  " + job.bin_file));
  if (job.scan_given) Put(unit, Col(8, "  Peaks Data:  " + job.peak_file));
  Put(unit, " ");
}

void Structure_Factor_Section(int unit, const Fourier_Job& job) {
  Heading(unit, job, " !----     Structure factors list in the reflections file");
  Put(unit, "");
  Put(unit, "  LIST OF HKL AND STRUCTURE FACTORS READ FROM " + std::string(korv::trimmed(job.reflection_file)));
  Put(unit, "  ===================================================================== ");
  Put(unit, "");
  Put(unit, "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda");
  for (const korv::Reflection_Type& r : job.reflections.ref)
    Put(unit, korv::io::fmt("(5x,3i4,3x,2f14.5,f14.3,f16.5)", r.h(1), r.h(2), r.h(3), r.fo, r.fc, r.phase, r.s));
  Put(unit, "");
  Put(unit, "");
  Put(unit, "");
  Put(unit, " ");
}

}  // namespace

// Names are padded to 15 characters, and a type outside 1 to 6 gives 15 blanks, so the width is
// the same in every case.
std::string Synthesis_Name(int type) {
  static const char* names[] = {"Fourier Fo     ", "Fourier Fc     ", "Differ. (Fo-Fc)",
                                "Patterson (Fo) ", "Patterson (Fc) ", "Fourier (A,B)  "};
  if (type >= 1 && type <= 6) return names[type - 1];
  return korv::blank_text(15);
}

// Titles of up to 72 characters stay whole. A longer one keeps its first 72 and gets three dots:
// 80 characters become 75. The result is padded to 80 like the job's other titles.
std::string Short_Title(std::string_view title) {
  std::string_view t = korv::trimmed(title);
  std::string s(t.substr(0, std::min<size_t>(t.size(), 75)));
  if (t.size() > 72) s = std::string(t.substr(0, 72)) + "...";
  return korv::fixed_text(s, 80);
}

void Write_FFT_Information(std::optional<int> unit_opt, const Fourier_Job& job) {
  const int unit = unit_opt.value_or(korv::io::stdout_unit);
  auto f = [](std::string_view format, auto v) { return korv::io::fmt(format, v); };
  Put(unit, Col(8, "Type: " + Synthesis_Name(job.synthesis_type)));
  Put(unit, " ");
  const char* axis_n[] = {"Nx = ", "Ny = ", "Nz = "};
  const char* axis_d[] = {"Dx = ", "Dy = ", "Dz = "};
  for (int j = 1; j <= 3; ++j) {
    std::string line;
    if (j == 1) At(line, 8, "Grid Dimensions:    ");
    // Five characters of name and four digits fill columns 28 to 36, clear of the step at column
    // 40.
    At(line, 28, std::string(axis_n[j - 1]) + f("(i4)", job.grid(j)));
    // The step is a fraction of the cell edge: 32 points give 0.03125, printed as 0.031. An axis
    // with no grid yet shows 0 instead of dividing by zero.
    float d = job.grid(j) > 0 ? 1.0f / static_cast<float>(job.grid(j)) : 0.0f;
    At(line, 40, std::string(axis_d[j - 1]) + f("(f6.3)", d));
    Put(unit, line);
  }
  Put(unit, " ");
  Put(unit, Col(8, "Reflections used: " + f("(i8)", job.nref_used)));
  Put(unit, " ");
  const char* up[] = {"H", "K", "L"};
  for (int j = 1; j <= 3; ++j) {
    std::string u(up[j - 1]);
    Put(unit, Col(28, u + " max = " + f("(i4)", job.reflections.hmax(j)) + "     " + u + " min = " +
                          f("(i4)", job.reflections.hmin(j)) + "     "));
  }
  Put(unit, " ");
  std::string l13;
  At(l13, 8, "F000 = " + f("(f10.3)", job.f000));
  At(l13, 38, "Scale = " + f("(f10.3)", job.scale));
  Put(unit, l13);
  Put(unit, " ");
  const auto density = [&](float v) { return f("(f12.3)", v); };
  std::string l15;
  At(l15, 8, "Density Max: " + density(job.rho_max));
  At(l15, 38, "Density Min: " + density(job.rho_min));
  Put(unit, l15);
  std::string l16;
  At(l16, 8, "Average Den: " + density(job.rho_ave));
  At(l16, 38, "  Sigma Den: " + density(job.rho_sigma));
  Put(unit, l16);
}

void Write_Peaks_List(std::optional<int> unit_opt, const Fourier_Job& job) {
  const int unit = unit_opt.value_or(korv::io::stdout_unit);
  Put(unit, Col(8, "Number of Peaks = " + korv::io::fmt("(i5)", job.peaks_found)));
  Put(unit, " ");
  std::string titles;
  At(titles, 8, "Peak");
  At(titles, 16, "x/a");
  At(titles, 26, "y/b");
  At(titles, 36, "z/c");
  At(titles, 45, "Occ");
  At(titles, 54, "Density");
  Put(unit, titles);
  Put(unit, " ");
  // With no peaks found only the count and the column titles are written.
  for (int i = 1; i <= job.peaks_found; ++i) {
    std::string label = "Pk_" + std::to_string(i);
    // Right-justified to column 11, under the end of "Peak": "Pk_1" gets seven blanks. The five
    // numbers then take ten columns each, the first ending at column 21.
    if (label.size() < 11) label.insert(0, 11 - label.size(), ' ');
    Put(unit, label + korv::io::fmt("(5f10.4)", job.peaks(1, i), job.peaks(2, i), job.peaks(3, i), job.peaks(4, i),
                                    job.peaks(5, i)));
  }
}

void Write_Fourier_Listing(int unit, Fourier_Job& job) {
  // Comes before everything else because each heading below prints it; it is also why the job is
  // not const here.
  job.short_title = Short_Title(job.title);
  Files_Section(unit, job);

  Heading(unit, job, " !----     Cell parameters Information");
  korv::write_crystal_cell(job.cell, unit);
  Put(unit, " ");

  Heading(unit, job, " !----     Space Group Information");
  korv::write_spacegroup(job.spg, unit);
  Put(unit, " ");

  Heading(unit, job, " !----     FFT Information");
  Write_FFT_Information(unit, job);
  Put(unit, " ");

  if (job.atoms.natoms > 0) {
    Heading(unit, job, " !----     Atoms Information");
    korv::Write_Atom_List(job.atoms, 0, unit);
    Put(unit, " ");
  }
  if (job.peaks_found > 0) {
    Heading(unit, job, " !----     Scan Peaks Information");
    Write_Peaks_List(unit, job);
    Put(unit, " ");
  }
  // list_mark is a sum of bits: 1 and 3 pass here, 2 and 3 pass the distance test further down.
  if ((job.list_mark & 1) && job.atoms.natoms > 0) {
    Heading(unit, job, " !----     Atoms List in the Unit Cell");
    korv::Atom_List_Type cell_atoms;
    korv::Extend_Atom_List(job.spg, job.atoms, cell_atoms, true);
    korv::Write_Atom_List(cell_atoms, 0, unit);
    Put(unit, " ");
  }
  if (job.sf_list) Structure_Factor_Section(unit, job);
  if (job.list_mark & 2) {
    Heading(unit, job, " !----     List of Distance/Angles (Atoms - Peaks)");
    korv::Atom_List_Type merged;
    // With no peaks the job's array may have no elements, so a single column of zeros is passed in
    // its place, together with a count of 0.
    korv::Array2<float> peaks = job.peaks_found > 0 ? job.peaks : korv::Array2<float>(5, 1, 0.0f);
    korv::Add_Peaks_To_Atom_List(job.cell, job.atoms, job.peaks_found, peaks, job.spg, merged);
    Put(unit, " ");
    Put(unit, "   In the following list <Chem> corresponds to the number of the peak that ");
    Put(unit, "   is close to a given atom, or to ** when no atom is close to the found peak");
    korv::Write_Atom_List(merged, 0, unit);
    Put(unit, " ");
    // The flag is shared by the geometry routines and may still be set from an earlier call;
    // clearing it makes the test below speak for this call alone.
    korv::Geometry_Error_Flag = false;
    korv::Write_Distances_Angles(job.dist_max, job.angle_max, job.cell, job.spg, merged, unit);
    // A failure here becomes a warning in the listing; job.error is left alone and the sections
    // already written stand.
    if (korv::Geometry_Error_Flag) {
      Put(unit, "");
      Put(unit, korv::Geometry_Error_Message);
      Put(unit, " WARNING: Further distance calculations suppressed! ");
    }
    Put(unit, " ");
  }
}

}  // namespace fourier

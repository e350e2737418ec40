// Blocks of the run set-up shared by its sources: listing helpers and the
// blocks the driver runs in line.
#pragma once

#include <string>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_job_model.h"
#include "refine_run_setup.h"

namespace refine::setup {

inline constexpr int Out = 7, Sum = 8, Sym_Unit = 3, Rpa_Unit = 2;

// One line to the listing, to the summary, or to both (listing first).
void out(std::string_view line);
void sum(std::string_view line);
void both(std::string_view line);
template <class... A>
void out_fmt(std::string_view f, const A&... a) {
  out(korv::io::fmt(f, a...));
}
template <class... A>
void both_fmt(std::string_view f, const A&... a) {
  both(korv::io::fmt(f, a...));
}
// The title as listed: from its fifth character on when it begins "COMM".
std::string Listed_Title(std::string_view title);
// Number of patterns and phases of the run.
int npatt();
int nph();
// First atom index (0-based offset) of phase ph in the common atom list.
int atom_offset(int ph);

// Conditions of the run (steps 2 to 12).
void Data_File_Lines();
void Title_Line();
void Pattern_Conditions(int p);
void Global_Search_Lines();
void Open_Output_Files();
void Output_Option_Lines();
void Instrument_Lines(int p);
void Cycle_Lines();
void Background_And_Excluded(int p);
void Scattering_Factor_Lines(int p);
void Refined_Count_Line();

// Patterns (steps 13 and 16).
void Pattern_Global_Lines(int p);
void Load_Pattern_Points(int p, const Setup_Hooks& hooks);
void Check_Point_Counts(int p);
void Set_Radiation_Index();

// Phases (step 17).
void Phase_Conditions(int ph);
void Phase_Atoms(int ph, const Setup_Hooks& hooks);
// Site of an atom to the .sym file: its orbit, the operators of its site
// group and the codes the automatic constraints gave it.
struct Site_Work {
  korv::Array2<float> orbit = korv::Array2<float>(3, 192, 0.0f);
  korv::Array1<int> from = korv::Array1<int>(192, 0);
  korv::Array1<int> ops = korv::Array1<int>(48, 0);
  korv::Array2<float> shifts = korv::Array2<float>(3, 48, 0.0f);
};
// The site of atom a to the .sym file: position, site-group operators,
// automatic-constraint codes and orbit.  With spaced (the crystal atoms) an
// empty line before the atom and around the orbit title; the atoms of a
// crystal-plus-magnetic phase are written without them.
void site_information(const Refine_Phase_Type& f, const Refine_Atom_Type& a, Site_Work& w, bool spaced = true);
// Atoms of the phases the crystal list does not cover, and the symmetry
// modes of a phase of type 6 or -6.
void Further_Phase_Atoms(int ph, const Setup_Hooks& hooks);
void Symmetry_Mode_Lines(int ph);
// Name of refined parameter n when it is an atom's value (blank otherwise).
std::string Refined_Atom_Param_Name(int n);
void Set_Up_Cell_Content(int ph);
void Phase_Reflections(int ph, const Setup_Hooks& hooks);
void Phase_Pattern_Models(int ph, int p, const Setup_Hooks& hooks);
void Phase_Metric(int ph, const Setup_Hooks& hooks);
void Phase_Vectors_And_Constraints(int ph);

// Codes and final checks (steps 19 to 30).
bool Second_Decoding();
void Limit_Lines();
void Global_Search_Settings();
void Parameter_Names();
void Hole_Check();
void Zero_Count_Repair();
void Point_Capacity_And_Scales(const Setup_Hooks& hooks);
void Calculation_Mode_Lines();

}  // namespace refine::setup

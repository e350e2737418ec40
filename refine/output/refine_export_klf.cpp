// Keyword structure file (.klf) of a phase with the instructions of the
// bond-valence program, read back through the structure-file reader, and
// the distances file (.dis): distances, angles and restraints of the
// geometry module and the bond-valence sums of the bond-valence module.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_run_arrays.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

// Turns one phase of the job into a keyword file, reads that file back, and computes distances and
// bond-valence sums from what was read rather than from the job arrays. Write_KLF_Distances drives
// the work: it has Write_KLF_File write the model, fills cell, group and atoms through the reader,
// then passes them to the geometry and bond-valence routines, which share the distances unit with
// the local writer. The order matters, because the sums use the coordination table that the
// geometry call fills. File names come from KLF_Base_Name, so the phase number keeps the outputs
// of different phases apart.
int KLF_Run_File_Number = 0;

namespace {

constexpr int Unit_Klf = 63, Unit_Dis = 64, Unit_Geo = 65, Unit_Restraints = 66, Unit_Listing = 7;

// Standard deviation of refined parameter number k. A number below 1, above N_Refined or past the
// end of SVALX gives 0. SVALX is indexed from 0, so its last valid index is size() - 1.
float sigma_of(int k) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  if (k < 1 || k > P.N_Refined || k > P.SVALX.size() - 1) return 0.0f;
  return P.SVALX(k);
}

std::string code() { return std::string(korv::trimmed(Control_File_Code)); }

// The listing unit is not opened here; when it is not connected the message is dropped.
void listing(const std::string& line) {
  if (io::unit_connected(Unit_Listing)) io::write_line(Unit_Listing, line);
}

// The comparison tolerance of the library at 0.001 while the routine runs.
struct Tolerance_Guard {
  Tolerance_Guard() { korv::set_epsg(0.001f); }
  ~Tolerance_Guard() { korv::set_epsg_default(); }
};

}  // namespace

std::string KLF_Base_Name(int ph) { return code() + "_" + std::to_string(ph); }
// The restraints file has a fixed name in the working folder.
std::string KLF_Restraints_Name(int ph) { return "KORV_Restraints_" + std::to_string(ph) + ".tpcr"; }

// With BVS, Spc numbers the ions with the cations first and the anions after them: with 2 cations
// and 1 anion, Spc 3 gives m = 1, the first anion. A number outside both lists, such as 0, falls
// back to the atom's Typ, as does a phase without BVS.
std::string KLF_Species(const Refine_Phase_Type& P, const Refine_Atom_Type& a) {
  if (korv::u_case(korv::trimmed(P.Bond_Valence_Calc)) == "BVS") {
    const int n = a.Spc;
    if (n >= 1 && n <= std::min(P.N_cations, Max_BV_Ions)) return std::string(korv::trimmed(P.Cation_Names(n).view()));
    const int m = n - P.N_cations;
    if (n >= 1 && m >= 1 && m <= std::min(P.N_anions, Max_BV_Ions)) return std::string(korv::trimmed(P.Anion_Names(m).view()));
  }
  return std::string(korv::trimmed(a.Typ));
}

// Builds fixed columns, counted from 1: label in 6-11, species in 13-16, and the five values
// starting at 19, 33, 47, 61 and 75. Padding to at[i] - 1 before each value is what puts it on its
// column, so Mn1 with MN+3 begins "Atom Mn1    MN+3  " and x follows.
std::string KLF_Atom_Line(std::string_view label, std::string_view species, const float v[5], const float s[5]) {
  std::string l = "Atom " + korv::fixed_text(label, 6) + " ";
  l = korv::fixed_text(l, 12) + korv::fixed_text(species, 4);
  static constexpr size_t at[5] = {19, 33, 47, 61, 75};
  for (int i = 0; i < 5; ++i) {
    l = korv::fixed_text(l, at[i] - 1);
    l += Value_Text(v[i], s[i]);
  }
  return std::string(korv::trimmed(l));
}

void KLF_Instructions(io::Line_Writer& out, const Refine_Phase_Type& P) {
  out.put("!   Valtrix instructions ");
  if (P.Jdi != 4) {
    out.put("DISTANCE ");
    out.put("RESTRAINTS ");
  }
  out.put("DMAX " + io::fmt("(2f8.4)", P.Max_dst_dist, P.Max_dst_angles));
  out.put("TOL  " + io::fmt("(f8.4)", P.BV_Tolerance));
}

// Returns true only if the phase exists, the file opened and the writer's status is still good
// after closing.
bool Write_KLF_File(int ph) {
  if (ph < 1 || ph > Job.Phases.size()) return false;
  const Refine_Phase_Type& P = Job.Phases(ph);
  // Atoms of all phases lie one after another in Job.Atoms. With Nat 4 and 2 in the first two
  // phases, phase 3 has offset 6 and starts at atom 7.
  int offset = 0;
  for (int k = 1; k < ph; ++k) offset += std::max(0, Job.Phases(k).Nat);
  // Keeps the loop inside Job.Atoms even if Nat claims more atoms than remain after the offset; a
  // negative Nat counts as none.
  const int nat = std::clamp(P.Nat, 0, std::max(0, Job.Atoms.size() - offset));
  const std::string name = KLF_Base_Name(ph) + ".klf";
  if (!Open_Output_Or_Stop(Unit_Klf, name)) return false;
  io::Line_Writer out{Unit_Klf};
  out.put("!");
  out.put("Title  KLF-file generated from Pravelin for phase: " + std::string(korv::trimmed(P.Phase_Name)));
  out.put("!");
  std::string cell = "Cell  ";
  // Items 1 to 3 are the lengths and 4 to 6 the angles; a length 5.7327 with sigma 0.0002 is
  // written as 5.7327(2).
  for (int i = 1; i <= 6; ++i) {
    const float v = i <= 3 ? P.Cell.cell_len(i) : P.Cell.cell_ang(i - 3);
    const float s = i <= 3 ? P.Cell.len_sigma(i) : P.Cell.ang_sigma(i - 3);
    cell += " " + Value_Text(v, s);
  }
  out.put(cell);
  out.put("!");
  const std::string hm(korv::trimmed(P.SpG.HM_Symbol));
  if (hm.empty() || korv::u_case(hm).find("UNKNOWN") != std::string::npos) {
    // The whole group of a phase given by its operators, so that the
    // distances and sums read back see every neighbour.
    const korv::Space_Group_Type g = Whole_Group(P);
    for (int k = 1; k <= std::min(g.Multiplicity, g.SymopSymb.size()); ++k)
      out.put("Symm  " + std::string(korv::trimmed(g.SymopSymb(k))));
  } else {
    out.put("SpGR  " + hm);
  }
  out.put("!");
  if (nat > 0) {
    out.put("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      float v[5], s[5];
      // Numbers holds the parameter number of each value, so an unrefined value (number 0) gets
      // sigma 0.
      for (int i = 0; i < 5; ++i) v[i] = a.Values(i + 1), s[i] = sigma_of(a.Numbers(i + 1));
      out.put(KLF_Atom_Line(a.Label, KLF_Species(P, a), v, s));
    }
    out.put("!");
  }
  KLF_Instructions(out, P);
  Close_Output(Unit_Klf, name, out.ios);
  return out.ios == io::io_ok;
}

void Write_KLF_Distances(int ph) {
  if (ph < 1 || ph > Job.Phases.size()) return;
  const Refine_Phase_Type& P = Job.Phases(ph);
  Tolerance_Guard tolerance;
  const std::string base = KLF_Base_Name(ph);
  // A mode phase reads the file its mode structures wrote.
  if (std::abs(P.Jbt) != 6) Write_KLF_File(ph);

  // 1. Reading back.
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  korv::File_Lines_Type lines;
  korv::Read_Structure_File(base + ".klf", cell, spg, atoms, "KLF", std::nullopt, nullptr, &lines);
  // This check comes before the distances file is opened, so a failed read creates none.
  if (korv::StructFiles_Error_Flag) {
    const std::string msg(korv::trimmed(korv::StructFiles_Error_Message));
    Show_Message(msg);
    listing(" ");
    listing(" => " + msg);
    listing(" => PROGRAM VALTRIX finished in error!");
    listing(" ");
    return;
  }

  // 2. Distances file.
  const std::string dis = base + ".dis";
  // Unlike the keyword file, a distances file that cannot be opened does not stop the run: the
  // listing gets the reason and the routine returns.
  if (!Open_Output(Unit_Dis, dis)) {
    listing(" => Error opening the file: " + dis + "," +
            " probably there are two instances of the program running simultaneuously");
    listing(" => No calculation of distances/angles/BVS have been performed ");
    return;
  }
  const int rpa = Job.Options.Rpa;
  const bool geometry_cif = rpa == -5 || rpa == -4 || rpa == -1;
  const std::string geo = base + "_dis.cif";
  // Opened with the distances file; the restraints of Jdi 3 write into it
  // (Jdi 4 leaves it empty).
  const bool geo_open = geometry_cif && Open_Output(Unit_Geo, geo);
  io::Line_Writer out{Unit_Dis};
  for (const char* l : {"", "", "                      ==============================",
                        "                      ====== PROGRAM VALTRIX ======",
                        "                      ==============================",
                        "    ***********************************************************************",
                        "    * Distances, angles and Bond-Valence Sums from  *.klf or *.cif files  *",
                        "    ***********************************************************************", "",
                        "                (version of the refinement program, run inside it)", "", "",
                        " => Content of the Pravelin generated KLF file: ", ""})
    out.put(l);
  // Echoes the lines as the reader received them, bounded by both the count and the array size.
  for (int i = 1; i <= lines.nlines && i <= lines.line.size(); ++i)
    out.put("         " + std::string(korv::trimmed(lines.line(i))));
  out.put("");
  const float tsamp = Job.Patterns.size() >= 1 ? Job.Patterns(1).Tsamp : 0.0f;
  out.put(" => PARVAL (Numfile/Temperature): " + io::fmt("(i9,f10.3)", KLF_Run_File_Number + 1, tsamp));
  out.put("");
  out.keep(korv::write_crystal_cell(cell, Unit_Dis));
  korv::write_spacegroup(spg, Unit_Dis, true);
  korv::Write_Atom_List(atoms, 0, Unit_Dis, &cell);

  // Shared by the species error exit and the normal end, so both units are closed on either path.
  auto finish = [&]() {
    Close_Output(Unit_Dis, dis, out.ios);
    if (geo_open) Close_Output(Unit_Geo, geo, io::io_ok);
  };

  // 3. Bond-valence species.
  const bool bvs = korv::u_case(korv::trimmed(P.Bond_Valence_Calc)) == "BVS";
  korv::Atom_Species_List_Type species;
  if (bvs) {
    korv::Init_Err_Bond_Valence();
    korv::Init_Atom_Species_List(atoms.natoms, species);
    // The species list works on its own copy of the atoms read back. Charges must be set before
    // the tables are built, hence the second call only when the first raised no error.
    for (int i = 1; i <= atoms.natoms; ++i) species.atom(i) = atoms.atom(i);
    korv::Set_Species_From_Atoms(species, spg.Multiplicity, P.BV_Tolerance);
    if (!korv::BondValence_Error_Flag) korv::Set_BV_Species_Tables(species);
    // Atoms without a usable charge end the routine here, before the geometry step, leaving a
    // distances file with header and message but an already opened geometry CIF empty.
    if (korv::BondValence_Error_Flag) {
      out.put(std::string(korv::trimmed(korv::BondValence_Error_Message)));
      out.put("");
      out.put(" => PROGRAM VALTRIX finished in error!");
      korv::Free_Atom_Species_List(species);
      finish();
      return;
    }
  }

  // 4. Distances, angles and restraints (the coordination table the sums read).
  if (geo_open && P.Jdi == 3) {
    // The geometry routine writes items only: the file's data block.
    std::set<std::string> used;
    io::write_line(Unit_Geo, "data_" + Cif_Block_Name(P.Phase_Name, ph, used));
  }
  const std::string restraints = KLF_Restraints_Name(ph);
  if (P.Jdi == 3)
    korv::Write_Dist_Angle_Restraints(P.Max_dst_dist, P.Max_dst_angles, cell, spg, atoms, Unit_Dis, Unit_Restraints,
                                      geo_open ? std::optional<int>(Unit_Geo) : std::nullopt, restraints);
  else
    korv::Write_Dist_Angle_Restraints(P.Max_dst_dist, P.Max_dst_angles, cell, spg, atoms);
  // A geometry error is reported without returning, so the bond-valence step and the closing of
  // the files still follow.
  if (korv::Geometry_Error_Flag) {
    out.put("");
    out.put(korv::fixed_text(korv::Geometry_Error_Message, 150));
    Show_Message(korv::trimmed(korv::Geometry_Error_Message));
  }

  // 5. Bond-valence sums.
  if (bvs) {
    korv::Calc_BVS(species, Unit_Dis, std::nullopt, nullptr, base);
    if (korv::BondValence_Error_Flag) {
      out.put("");
      out.put(korv::fixed_text(korv::BondValence_Error_Message, 150));
    }
    korv::Free_Atom_Species_List(species);
  }
  finish();
}

}  // namespace refine

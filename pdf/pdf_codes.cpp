/*
 * Numbers the scale, damping, cell and other non-atomic quantities of a job in one flat list, has
 * the library's parser attach refinement codes to them and to the atoms, and carries fitted values
 * back into the model. Set_PDF_Refinement_Codes comes first: it resets the library's global
 * counters, builds the list and reads the job file. PDF_Model_Params then turns codes and
 * multipliers into the parameters of one pattern and phase, and Update_Phases_From_Parameters
 * feeds new values through Update_Model into list, patterns, phases and atoms. The slot helpers
 * fix the list order that these functions share, so a change there touches them all.
 */
#include "pdf_codes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "pdf_composition.h"
#include "pdf_structure.h"

namespace pdf {

namespace {

// Zero-padded to two places, so 3 becomes "03" and the names match the form Scalef_03.
std::string Two_Digits(int n) { return korv::io::fmt("(i2.2)", n); }

// Offset before a pattern's first entry, with i counted from 1: pattern 2 gives 3, so its scale,
// damping and broadening are entries 4, 5 and 6.
int Pattern_Slot(int i) { return Params_Per_Pattern * (i - 1); }
// Offset before a phase's first entry; the phases follow all patterns. With 2 patterns, phase 2
// gives 3 * 2 + 11 * 1 = 17 and owns entries 18 to 28. The cell is at offsets 4 to 9 of that
// block.
int Phase_Slot(const PDF_Job_Type& job, int j) {
  return Params_Per_Pattern * job.Num_Patterns + Params_Per_Phase * (j - 1);
}

// What the crystal system of a group does to the six cell entries
// (1 a, 2 b, 3 c, 4 alpha, 5 beta, 6 gamma): entry e takes the value of
// entry tie[e] (e itself when free) or is held at the angle held[e]
// (0: not held).  The unique axis of a monoclinic group is the first of b,
// c, a in its setting choice; rhombohedral axes (setting R) keep a = b = c
// and alpha = beta = gamma, as the GVARY codes of the cell do.
struct Cell_Rule {
  // Index 0 is padding, so that entries count from 1. Ties point to a lower entry that is itself
  // free (1 or 4), which lets Apply_Cell_Restrictions resolve them in a single ascending pass.
  int tie[7] = {0, 1, 2, 3, 4, 5, 6};
  float held[7] = {};
};

// Starts from a rule that leaves all six entries free and narrows it by system name, so a system
// not listed here keeps the free rule. The names are compared with their exact case. For
// Tetragonal the result is b tied to a and the three angles held at 90, leaving a and c as the
// independent entries.
Cell_Rule Cell_Rule_Of(const korv::Space_Group_Type& g) {
  Cell_Rule c;
  const std::string_view system = korv::trimmed(g.Crystal_System);
  const std::string setting(korv::trimmed(g.Setting_Choice));
  auto hold = [&c](int e, float v) { c.held[e] = v; };
  // The angle at the unique axis stays free and the other two are held. A setting such as "b1"
  // holds alpha and gamma and leaves beta; "c1" leaves gamma.
  if (system == "Monoclinic") {
    if (setting.find('b') != std::string::npos) {
      hold(4, 90.0f), hold(6, 90.0f);
    } else if (setting.find('c') != std::string::npos) {
      hold(4, 90.0f), hold(5, 90.0f);
    } else if (setting.find('a') != std::string::npos) {
      hold(5, 90.0f), hold(6, 90.0f);
    }
  } else if (system == "Orthorhombic") {
    hold(4, 90.0f), hold(5, 90.0f), hold(6, 90.0f);
  } else if (system == "Tetragonal") {
    c.tie[2] = 1;
    // Held and tied entries are separate: the lengths b and a share a value, while the angles get
    // a constant and need no partner.
    hold(4, 90.0f), hold(5, 90.0f), hold(6, 90.0f);
  } else if ((system == "Trigonal" || system == "Hexagonal") && korv::u_case(setting) == "R") {
    c.tie[2] = c.tie[3] = 1;
    c.tie[5] = c.tie[6] = 4;
  } else if (system == "Trigonal" || system == "Hexagonal") {
    c.tie[2] = 1;
    hold(4, 90.0f), hold(5, 90.0f), hold(6, 120.0f);
  } else if (system == "Cubic") {
    c.tie[2] = c.tie[3] = 1;
    hold(4, 90.0f), hold(5, 90.0f), hold(6, 90.0f);
  }
  return c;
}

// Normalises a job line for keyword tests: the cut to 132 characters comes first, then left
// adjustment and lower case. A keyword that starts past column 132 is therefore not seen.
std::string Lower_Left(std::string_view s) {
  std::string t = korv::l_case(korv::adjustl(s.substr(0, std::min<size_t>(s.size(), 132))));
  return std::string(korv::trimmed(t));
}

// A unit of 0 or less makes this a no-op, so callers can pass their listing unit unchecked.
void Write(int lun, std::string_view t) {
  if (lun > 0) korv::io::write_line(lun, t);
}

}  // namespace

// Fills values and names in slot order from the job, which itself stays unchanged. The array is
// replaced as a whole, so codes given to an earlier list are gone and the parser has to run again
// afterwards.
void Set_PDF_Parameter_List(const PDF_Job_Type& job, PDF_Codes_Type& codes) {
  const int np = job.Num_Patterns, nf = job.Num_Phases;
  const int n = Params_Per_Pattern * np + Params_Per_Phase * nf;
  korv::NonAtomic_Parameter_List_Type& L = codes.PDF_NonAtomic_Parameters;
  L.num_params = n;
  L.params = korv::Array1<korv::NonAtomic_Parameter_Type>(n);
  auto set = [&L](int k, float v, const std::string& name) {
    L.params(k).value = v;
    korv::set_text(L.params(k).name, name);
  };
  for (int i = 1; i <= np; ++i) {
    const PDF_Pattern& p = job.Job_Patterns(i);
    const std::string s = Two_Digits(i);
    set(Pattern_Slot(i) + 1, p.Scale, "Scalef_" + s);
    set(Pattern_Slot(i) + 2, p.Qdamp, "Qdamp_" + s);
    set(Pattern_Slot(i) + 3, p.Qbroad, "Qbroad_" + s);
  }
  // Summed in double to keep rounding out of the remainder. For fractions 0.3 and 0.5 in the first
  // two of three phases, the last entry is listed as 0.2, whatever Xfract that phase holds in the
  // job.
  double others = 0.0;
  for (int j = 1; j < nf; ++j) others += job.Job_Phases(j).Xfract;
  static const char* cell_names[6] = {"Cell-a_", "Cell-b_", "Cell-c_", "Cell-alpha_", "Cell-beta_", "Cell-gamma_"};
  for (int j = 1; j <= nf; ++j) {
    const PDF_Phase& ph = job.Job_Phases(j);
    const korv::Cell_Type& c = job.Phase_Cell(j);
    const std::string s = Two_Digits(j);
    const int b = Phase_Slot(job, j);
    set(b + 1, j == nf ? float(1.0 - others) : ph.Xfract, "xfract_" + s);
    set(b + 2, ph.Delta1, "delta1_" + s);
    set(b + 3, ph.Delta2, "delta2_" + s);
    // Lengths go to b + 4 .. b + 6 and angles to b + 7 .. b + 9; cell_names counts from 0, hence k
    // - 1 for a length and k + 2 for its angle.
    for (int k = 1; k <= 3; ++k) {
      set(b + 3 + k, c.cell_len(k), cell_names[k - 1] + s);
      set(b + 6 + k, c.cell_ang(k), cell_names[k + 2] + s);
    }
    set(b + 10, ph.sph_d, "Size_" + s);
    set(b + 11, ph.Sharpf, "Sharpf_" + s);
  }
}

// Works in a fixed order: defaults, library tables, parameter list, one scan of the job lines,
// then the parser. The scan reads the conditions itself but merely collects GVARY and VARY lines
// for the report; the parser goes back to the job lines to assign codes. Parser errors are passed
// to the screen and do not change the return value.
bool Set_PDF_Refinement_Codes(PDF_Job_Type& job, PDF_Codes_Type& codes, int lun, std::string& message,
                              const std::function<void(std::string_view)>& screen, int max_gvary) {
  // Without a screen callback the messages go to unit 6.
  auto say = [&screen](std::string_view t) {
    if (screen)
      screen(t);
    else
      korv::io::write_line(6, t);
  };
  // 1. Conditions.
  korv::LSQ_Conditions_Type& C = codes.PDF_Conditions;
  // Reset first, so that a key missing from the block keeps the defaults set here and not the
  // value of an earlier job.
  C = korv::LSQ_Conditions_Type{};
  C.corr_threshold = 50;
  C.tolerance = 1.0e-5f;
  codes.refine = false;
  codes.GVARY_Lines.clear();
  codes.VARY_Lines.clear();

  // 2-4. The table and the list.
  int natoms = 0;
  // Each atom can bring 11 parameters: occupancy, B, three coordinates and six U terms. One
  // pattern and one phase with 10 atoms reserve 3 + 11 + 110 = 124 places, enough even if every
  // quantity has its own code.
  for (int j = 1; j <= job.Num_Phases; ++j) natoms += job.Phase_Atoms(j).natoms;
  korv::Num_Refinable = 0;
  korv::Init_Refinable_Vectors(Params_Per_Pattern * job.Num_Patterns + Params_Per_Phase * job.Num_Phases +
                               11 * natoms);
  Set_PDF_Parameter_List(job, codes);

  // 5. Conditions block, GVARY and VARY lines.
  bool found = false;
  const korv::File_Lines_Type& F = job.Job_Lines;
  for (int i = 1; i <= F.nlines; ++i) {
    // The lower-case copy is what GVARY_Lines and VARY_Lines store, so the report shows the
    // instructions in lower case.
    std::string l = Lower_Left(F.line(i));
    if (l.rfind("lsq_conditions", 0) == 0) {
      found = true;
      // The block is at most the six lines after its heading, and fewer when an "end" line or the
      // end of the file comes first.
      for (int k = i + 1; k <= std::min(i + 6, F.nlines); ++k) {
        std::string b = Lower_Left(F.line(k));
        if (b.rfind("end", 0) == 0) break;
        static const char* keys[5] = {"boxp", "corrmax", "maxfun", "maxcyc", "tol"};
        // One key is read per line: the first of the table found anywhere in it. The number is
        // taken from the text behind the key, and a key without a readable number leaves its
        // condition as it was.
        for (int q = 0; q < 5; ++q) {
          size_t p = b.find(keys[q]);
          if (p == std::string::npos) continue;
          double v = 0.0;
          if (Read_Free_Numbers(std::string_view(b).substr(p + std::string(keys[q]).size()), &v, 1) == 1) {
            if (q == 0) {
              C.max_change_pct = float(v);
              // A percentage strictly between 0 and 300 turns the box on. "boxp 20" limits changes
              // to 20 %, while 0 or 300 stores the value but leaves the fit unconstrained.
              C.constrained = v > 0.0 && v < 300.0;
            } else if (q == 1) {
              // The cast drops decimals: 70.5 becomes 70.
              C.corr_threshold = int(v);
            } else if (q == 2 || q == 3) {
              // maxfun and maxcyc share one field, so the later line wins when both are given.
              C.max_cycles = int(v);
            } else {
              C.tolerance = float(v);
            }
          }
          break;
        }
      }
    }
    if (l.rfind("gvary", 0) == 0) {
      // Tested before the line is stored: with a limit of 50, the 51st line ends the call. The
      // list then exists but no codes were assigned, and refine is still false.
      if (int(codes.GVARY_Lines.size()) >= max_gvary) {
        message = "ERROR! Too many (>" + std::to_string(max_gvary) + ") GVARY lines! ";
        return false;
      }
      codes.GVARY_Lines.push_back(l);
      found = true;
    } else if (l.rfind("vary", 0) == 0) {
      // A VARY line does not set found, so VARY lines without a conditions block or a GVARY line
      // leave refine false. The test is anchored at the start of the line, so "gvary" cannot match
      // here.
      codes.VARY_Lines.push_back(l);
    }
  }

  // 7. Codes through the library's parser, block by block when the job has
  // more than one pattern or phase.
  auto crystal = [&job](int j) {
    // The parser gets the crystal system and the setting choice as one text separated by a blank.
    const korv::Space_Group_Type& g = job.Phase_SpG(j);
    return std::string(korv::trimmed(g.Crystal_System)) + " " + std::string(korv::trimmed(g.Setting_Choice));
  };
  auto report = [&say]() {
    if (korv::Parser_Error_Flag) say(" => " + std::string(korv::trimmed(korv::Parser_Error_Message)));
  };
  // 6. Restraint lists sized from the phases' restraint files.
  const int nf = job.Num_Phases;
  // First 1 with number 0 stands for an empty range, the state of a phase before read_restraints
  // reaches it.
  codes.Dist_First = korv::Array1<int>(nf, 1);
  codes.Phase_Num_Dist_Restraints = korv::Array1<int>(nf, 0);
  codes.Angle_First = korv::Array1<int>(nf, 1);
  codes.Phase_Num_Angle_Restraints = korv::Array1<int>(nf, 0);
  bool any_restraints = false;
  // One phase with restraints is enough to size the lists from all line sets; otherwise they are
  // allocated from an empty set of lines.
  for (int j = 1; j <= nf; ++j) any_restraints = any_restraints || job.Restraints_On(j);
  if (any_restraints) {
    korv::Array1<int> dc(nf, 0), ac(nf, 0), tc(nf, 0);
    korv::Allocate_Restraints_From_Line_Sets(job.Restr_Lines, dc, ac, tc);
  } else {
    korv::Allocate_Restraints_From_Lines(korv::File_Lines_Type{});
  }
  // These library counters run on through the phases, so they are cleared once here and not inside
  // read_restraints, which would make the phases' ranges overlap.
  korv::Distance_Restraint_Count = 0;
  korv::Angle_Restraint_Count = 0;
  korv::Torsion_Restraint_Count = 0;
  // Brackets the parser call with the running counters to find what the phase added. If phase 1
  // read 4 distances and phase 2 reads 3, phase 2 starts at 5 and its number is 7 - 5 + 1 = 3. A
  // phase with restraints off gets number 0. Phases must be read in ascending order for the ranges
  // to line up.
  auto read_restraints = [&](int j) {
    codes.Dist_First(j) = korv::Distance_Restraint_Count + 1;
    codes.Angle_First(j) = korv::Angle_Restraint_Count + 1;
    if (job.Restraints_On(j)) {
      const korv::File_Lines_Type& R = job.Restr_Lines(j);
      korv::Read_Refinement_Instructions(R, 1, R.nlines, job.Phase_Atoms(j), job.Phase_SpG(j));
      report();
    }
    codes.Phase_Num_Dist_Restraints(j) = korv::Distance_Restraint_Count - codes.Dist_First(j) + 1;
    codes.Phase_Num_Angle_Restraints(j) = korv::Angle_Restraint_Count - codes.Angle_First(j) + 1;
  };

  const int nl = F.nlines;
  // A job with one pattern and one phase is parsed over the whole file, so its instructions may
  // stand anywhere. With more blocks, the line range decides which pattern or phase an instruction
  // belongs to.
  if (job.Num_Patterns == 1 && job.Num_Phases == 1) {
    korv::Init_Refinement_Codes(&job.Phase_Atoms(1));
    korv::Read_NonAtomic_Instructions(F, 1, nl, codes.PDF_NonAtomic_Parameters, crystal(1), 1);
    report();
    korv::Read_Refinement_Instructions(F, 1, nl, job.Phase_Atoms(1), job.Phase_SpG(1));
    report();
    read_restraints(1);
  } else {
    for (int i = 1; i <= job.Num_Patterns; ++i)
      korv::Read_NonAtomic_Instructions(F, job.Pattern_Start(i), job.Pattern_End(i), codes.PDF_NonAtomic_Parameters, crystal(1),
                                        i);
    for (int j = 1; j <= job.Num_Phases; ++j) {
      korv::Init_Refinement_Codes(&job.Phase_Atoms(j));
      korv::Read_NonAtomic_Instructions(F, job.Phase_Start(j), job.Phase_End(j), codes.PDF_NonAtomic_Parameters, crystal(j), j);
      report();
      korv::Read_Refinement_Instructions(F, job.Phase_Start(j), job.Phase_End(j), job.Phase_Atoms(j), job.Phase_SpG(j));
      report();
      read_restraints(j);
    }
  }

  // 8-9.
  codes.n_free = korv::Num_Refinable;
  C.n_free = codes.n_free;
  codes.refine = found;

  // 10. Report.
  if (lun > 0) {
    using korv::io::fmt;
    Write(lun, "");
    Write(lun, " => CONDITIONS of refinement:");
    Write(lun, "      Number of free parameters:" + fmt("(i4)", C.n_free));
    Write(lun, "      Output correlations higher than " + fmt("(i4)", C.corr_threshold) + "%");
    Write(lun, "      Tolerance for convergence: " + fmt("(g12.5)", C.tolerance));
    Write(lun, "      Number of cycles/function evaluations: " + fmt("(i6)", C.max_cycles));
    if (C.constrained)
      Write(lun, "      Box constraints applied for a percentage +/-" + fmt("(f6.1)", C.max_change_pct) +
                     " of the initial values");
    else
      Write(lun, "      NO Box constraints applied ");
    Write(lun, "");
    Write(lun, " => GVARY instructions read (Non-atomic parameters): " + fmt("(i3)", int(codes.GVARY_Lines.size())));
    for (const std::string& g : codes.GVARY_Lines) Write(lun, "       " + g);
    if (!codes.GVARY_Lines.empty()) korv::Write_NonAtomic_Refinable_Codes(codes.PDF_NonAtomic_Parameters, lun);
    Write(lun, "");
    Write(lun, " => VARY instructions read (Atomic parameters): " + fmt("(i3)", int(codes.VARY_Lines.size())));
    for (const std::string& g : codes.VARY_Lines) Write(lun, "       " + g);
    if (!codes.VARY_Lines.empty())
      for (int j = 1; j <= job.Num_Phases; ++j) korv::Write_Atom_Refinable_Codes(job.Phase_Atoms(j), job.Phase_SpG(j), lun);
    Write_PDF_Parameter_List(job, codes, lun);
  }
  return true;
}

// The free flags of the non-atomic list: a code's first entry is free.
std::vector<bool> Free_Of_List(const korv::NonAtomic_Parameter_List_Type& L) {
  std::vector<bool> free(size_t(std::max(L.num_params, 0)), true);
  for (int i = 1; i <= L.num_params; ++i) {
    // An entry already cleared needs no scan: the first holder of its code has marked all the
    // others.
    if (!free[size_t(i - 1)]) continue;
    if (L.params(i).code == 0) {
      free[size_t(i - 1)] = false;
      continue;
    }
    for (int k = i + 1; k <= L.num_params; ++k)
      if (L.params(k).code == L.params(i).code) free[size_t(k - 1)] = false;
  }
  return free;
}

// Atom free flags of a phase, per atom in the order Occ, Biso, x, y, z,
// U11 .. U23: within each kind (occupancies, B, coordinates, U terms) the
// first parameter of a code is free.
std::vector<std::array<bool, 11>> Atom_Free_Flags(const korv::Atom_List_Type& A) {
  std::vector<int> seen[4];
  auto is_free = [&seen](int group, int code) {
    if (code == 0) return false;
    for (int c : seen[group])
      if (c == code) return false;
    seen[group].push_back(code);
    return true;
  };
  std::vector<std::array<bool, 11>> flags(size_t(std::max(A.natoms, 0)));
  for (int k = 1; k <= A.natoms; ++k) {
    const korv::Atom_Type& a = A.atom(k);
    std::array<bool, 11>& f = flags[size_t(k - 1)];
    bool x[3];
    for (int q = 0; q < 3; ++q) x[q] = is_free(2, a.x_code(q + 1));
    f[1] = is_free(1, a.biso_code);
    f[0] = is_free(0, a.occ_code);
    for (int q = 0; q < 3; ++q) f[2 + q] = x[q];
    for (int q = 0; q < 6; ++q) f[5 + q] = is_free(3, a.u_code(q + 1));
  }
  return flags;
}

// Prints the non-atomic list first, then the sharpening lines, then three lines per atom: values,
// codes and free flags. The flags are recomputed from the codes at each call, so the table
// reflects the current state of the list and atoms.
void Write_PDF_Parameter_List(const PDF_Job_Type& job, const PDF_Codes_Type& codes, int lun) {
  if (lun <= 0) return;
  using korv::io::fmt;
  const auto& L = codes.PDF_NonAtomic_Parameters;
  const std::vector<bool> PDF_Free = Free_Of_List(L);
  Write(lun, "");
  Write(lun, " -----------------------------------------------------------------------");
  Write(lun, " LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS");
  Write(lun, " -----------------------------------------------------------------------");
  Write(lun, "");
  Write(lun, "    N   Parameter Name          Value      L-code Multiplier   Free");
  for (int i = 1; i <= L.num_params; ++i)
    Write(lun, fmt("(i5,3x,a20,g14.5,i5,f10.4,l7)", i, L.params(i).name, L.params(i).value, L.params(i).code,
                   L.params(i).multiplier, bool(PDF_Free[size_t(i - 1)])));
  static const char* modes[4] = {"Restr_Dist", "Intra_Dist", "All_Dist", "Other"};
  // The sharpening of every phase first, then the atom tables phase by
  // phase.
  for (int j = 1; j <= job.Num_Phases; ++j) {
    Write(lun, "");
    // Modes count from 1: 1 prints Restr_Dist and 4 prints Other; a value outside 1 to 4 prints
    // None.
    int m = job.Sharp_Mode(j);
    Write(lun, " => Model and type of Sharpening: " + std::string(korv::trimmed(job.Sharp_Model(j))) + "  " +
                   (m >= 1 && m <= 4 ? modes[m - 1] : "None"));
    Write(lun, "");
  }
  for (int j = 1; j <= job.Num_Phases; ++j) {
    Write(lun, "");
    Write(lun, " => PHASE #" + fmt("(i3.3)", j) + "  " + std::string(korv::trimmed(job.Job_Phases(j).Title)));
    Write(lun, "");
    Write(lun, "       Label        ScattFact          X           Y           Z         Biso         Occ    "
               "     U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    const korv::Atom_List_Type& A = job.Phase_Atoms(j);
    const std::vector<std::array<bool, 11>> free = Atom_Free_Flags(A);
    for (int k = 1; k <= A.natoms; ++k) {
      const korv::Atom_Type& a = A.atom(k);
      Write(lun, fmt("(i5,2x,a20,a4,4f12.6,7f12.5)", k, a.label, a.scatt_symbol, a.x(1), a.x(2), a.x(3), a.biso,
                     a.occ, a.u(1), a.u(2), a.u(3), a.u(4), a.u(5), a.u(6)));
      Write(lun, std::string(30, ' ') +
                     fmt("(11i12)", a.x_code(1), a.x_code(2), a.x_code(3), a.biso_code, a.occ_code, a.u_code(1),
                         a.u_code(2), a.u_code(3), a.u_code(4), a.u_code(5), a.u_code(6)));
      // In the listing's order x, y, z, Biso, Occ, U11 .. U23.
      const std::array<bool, 11>& g = free[size_t(k - 1)];
      // Atom_Free_Flags puts Occ at 0 and Biso at 1, but the columns start with the coordinates,
      // so the flags are rearranged to stand in the order of the codes above them.
      const bool f[11] = {g[2], g[3], g[4], g[1], g[0], g[5], g[6], g[7], g[8], g[9], g[10]};
      Write(lun, std::string(30, ' ') + fmt("(11l12)", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9],
                                            f[10]));
    }
  }
}

// Returns one entry per coded quantity, with its own multiplier. Quantities tied together appear
// as separate entries with the same code, so a code is not unique in the result. The pattern and
// phase numbers count from 1 and are not checked here.
std::vector<PDF_Param> PDF_Model_Params(const PDF_Job_Type& job, const PDF_Codes_Type& codes, int pattern,
                                        int phase) {
  std::vector<PDF_Param> out;
  const auto& L = codes.PDF_NonAtomic_Parameters;
  auto add = [&out](PDF_Param_Kind kind, int code, float mult, int index = 0, int axis = 0) {
    // Uncoded quantities are fixed and get no entry.
    if (code <= 0) return;
    PDF_Param p;
    p.kind = kind;
    p.code = code;
    p.mult = mult;
    p.index = index;
    p.axis = axis;
    out.push_back(p);
  };
  const int b = Pattern_Slot(pattern);
  add(PDF_Param_Kind::Scale, L.params(b + 1).code, L.params(b + 1).multiplier);
  // The pattern holds the size of the damping and broadening parameters:
  // d|p|/dp is the sign of p.
  const auto sign = [&L](int k) { return L.params(k).value < 0.0f ? -1.0f : 1.0f; };
  add(PDF_Param_Kind::Qdamp, L.params(b + 2).code, L.params(b + 2).multiplier * sign(b + 2));
  add(PDF_Param_Kind::Qbroad, L.params(b + 3).code, L.params(b + 3).multiplier * sign(b + 3));
  const int f = Phase_Slot(job, phase);
  add(PDF_Param_Kind::Xfract, L.params(f + 1).code, L.params(f + 1).multiplier);
  add(PDF_Param_Kind::Delta1, L.params(f + 2).code, L.params(f + 2).multiplier);
  add(PDF_Param_Kind::Delta2, L.params(f + 3).code, L.params(f + 3).multiplier);
  // A cell entry that the crystal system ties to another follows that
  // entry's code; one it holds has no derivative.
  const Cell_Rule rule = Cell_Rule_Of(job.Phase_SpG(phase));
  for (int k = 1; k <= 3; ++k) {
    // For a tetragonal cell, k = 2 finds tie 1 and adds Cell-a's code a second time with axis 2. A
    // code put on Cell-b itself is not looked at there.
    const auto& len = L.params(f + 3 + rule.tie[k]);
    add(PDF_Param_Kind::Cell_Length, len.code, len.multiplier, 0, k);
    // The length of this axis is already added, so the skip concerns the angle alone.
    if (rule.held[3 + k] > 0.0f) continue;
    const auto& ang = L.params(f + 3 + rule.tie[3 + k]);
    add(PDF_Param_Kind::Cell_Angle, ang.code, ang.multiplier, 0, k);
  }
  add(PDF_Param_Kind::Size_D, L.params(f + 10).code, L.params(f + 10).multiplier);
  add(PDF_Param_Kind::Sharpf, L.params(f + 11).code, L.params(f + 11).multiplier);
  const korv::Atom_List_Type& A = job.Phase_Atoms(phase);
  for (int i = 1; i <= A.natoms; ++i) {
    const korv::Atom_Type& a = A.atom(i);
    for (int k = 1; k <= 3; ++k) add(PDF_Param_Kind::Atom_X, a.x_code(k), a.x_mult(k), i, k);
    add(PDF_Param_Kind::Atom_Biso, a.biso_code, a.biso_mult, i);
    add(PDF_Param_Kind::Atom_Occ, a.occ_code, a.occ_mult, i);
    // U codes count for anisotropic atoms alone; on other atoms they are ignored here even if set.
    if (korv::text_equal(korv::trimmed(a.th_type), "aniso"))
      for (int k = 1; k <= 6; ++k) add(PDF_Param_Kind::Atom_U, a.u_code(k), a.u_mult(k), i, k);
  }
  return out;
}

namespace {

// Where the coded quantities take their new values from: a vector of
// values (quantity = mult x value), or a vector of shifts added to them
// (quantity += mult x shift); with sigmas, each standard deviation becomes
// |mult| x sigma.  Codes above count are passed over.
struct Update_Source {
  // One of values and shifts has to be set. values wins when both are, and next reads through
  // shifts when values is null. sigmas may stay null, which leaves the standard deviations
  // untouched.
  const korv::Array1<float>* values = nullptr;
  const korv::Array1<float>* shifts = nullptr;
  const korv::Array1<float>* sigmas = nullptr;
  int count = 0;
  bool takes(int code) const { return code >= 1 && code <= count; }
  // With mult 0.5, a value of 0.4 gives 0.2 whatever the current number; a shift of 0.02 on a
  // current 0.25 gives 0.26.
  float next(int code, float mult, float current) const {
    return values ? mult * (*values)(code) : current + mult * (*shifts)(code);
  }
};

// Common body of both public updates. For each phase the order matters: list entries, restricted
// cell, atoms, super-cell, density, as each step reads what the one before it wrote.
void Update_Model(PDF_Job_Type& job, PDF_Codes_Type& codes, const Update_Source& src) {
  auto& PDF_Parameters = codes.PDF_NonAtomic_Parameters;
  // The list entry is the master: it is updated first and then copied to the model. Shifts thus
  // add to the signed list value, not to the size the pattern holds. An entry without a usable
  // code leaves both sides as they are.
  auto put = [&](int k, float& value, float* sigma) {
    auto& P = PDF_Parameters.params(k);
    if (!src.takes(P.code)) return;
    P.value = src.next(P.code, P.multiplier, P.value);
    value = P.value;
    if (!src.sigmas) return;
    P.sigma = std::fabs(P.multiplier) * (*src.sigmas)(P.code);
    if (sigma) *sigma = P.sigma;
  };
  for (int i = 1; i <= job.Num_Patterns; ++i) {
    PDF_Pattern& p = job.Job_Patterns(i);
    const int b = Pattern_Slot(i);
    put(b + 1, p.Scale, &p.Scale_Std);
    // Damping and broadening enter squared: the pattern takes their size,
    // the parameter keeps its sign.
    put(b + 2, p.Qdamp, &p.Qdamp_Std);
    // Taken also when the entry has no code, so the pattern's value is non-negative after each
    // update.
    p.Qdamp = std::fabs(p.Qdamp);
    put(b + 3, p.Qbroad, &p.Qbroad_Std);
    p.Qbroad = std::fabs(p.Qbroad);
  }
  for (int j = 1; j <= job.Num_Phases; ++j) {
    PDF_Phase& ph = job.Job_Phases(j);
    korv::Cell_Type& cell = job.Phase_Cell(j);
    const int f = Phase_Slot(job, j);
    // The last phase's fraction is one minus the others' (below), whatever
    // its code; its standard deviation stays.
    if (j < job.Num_Phases) put(f + 1, ph.Xfract, &ph.conc_std);
    put(f + 2, ph.Delta1, &ph.Delta1_Std);
    put(f + 3, ph.Delta2, &ph.Delta2_Std);
    bool cell_coded = false;
    for (int e = 1; e <= 6; ++e) {
      // A throwaway target: new cell values go to the list alone, and Apply_Cell_Restrictions
      // rebuilds the phase's cell from there.
      float v = 0.0f;
      put(f + 3 + e, v, nullptr);
      cell_coded = cell_coded || PDF_Parameters.params(f + 3 + e).code > 0;
    }
    put(f + 10, ph.sph_d, &ph.sph_d_std);
    put(f + 11, ph.Sharpf, &ph.Sharpf_Std);
    // Has to wait until all six entries are in, or tied entries would copy an old value.
    if (cell_coded) Apply_Cell_Restrictions(job, codes, j);
    korv::Atom_List_Type& A = job.Phase_Atoms(j);
    for (int i = 1; i <= A.natoms; ++i) {
      korv::Atom_Type& a = A.atom(i);
      // Atoms have no entries in the list, so the atom's own value is the base for a shift.
      auto atom_put = [&](int code, float mult, float& value, float& sigma) {
        if (!src.takes(code)) return;
        value = src.next(code, mult, value);
        if (src.sigmas) sigma = std::fabs(mult) * (*src.sigmas)(code);
      };
      for (int k = 1; k <= 3; ++k) atom_put(a.x_code(k), a.x_mult(k), a.x(k), a.x_std(k));
      atom_put(a.biso_code, a.biso_mult, a.biso, a.biso_std);
      atom_put(a.occ_code, a.occ_mult, a.occ, a.occ_std);
      for (int k = 1; k <= 6; ++k) atom_put(a.u_code(k), a.u_mult(k), a.u(k), a.u_std(k));
    }
    // The super-cell follows the atoms; the density follows cell and
    // occupancies when the job does not give it.
    // The cell goes first: the images' U are turned in its reciprocal axes.
    job.Phase_Structure(j).Cell = cell;
    Generate_Supercell_Atoms(A, job.Phase_SpG(j), ph.Supcel, job.Phase_Structure(j));
    // A negative Dns marks a density to be derived from the structure; zero or a positive one
    // leaves num_dens and Mass_Density alone.
    if (ph.Dns < 0.0f)
      Get_Compound_Densities(A, job.Phase_SpG(j).Multiplicity, cell.cell_vol, ph.num_dens, ph.Mass_Density);
  }
  // Done after the loop, when the other fractions have their new values. If those are 0.3 and 0.5,
  // the last becomes 0.2, in phase and list alike. A single phase always gets 1.
  if (job.Num_Phases >= 1) {
    double others = 0.0;
    for (int j = 1; j < job.Num_Phases; ++j) others += job.Job_Phases(j).Xfract;
    PDF_Phase& last = job.Job_Phases(job.Num_Phases);
    last.Xfract = float(1.0 - others);
    PDF_Parameters.params(Phase_Slot(job, job.Num_Phases) + 1).value = last.Xfract;
  }
}

}  // namespace

// The length of x sets the highest usable code. sx is indexed with the same codes, so it must be
// at least as long as x.
void Update_Phases_From_Parameters(PDF_Job_Type& job, PDF_Codes_Type& codes, const korv::Array1<float>& x,
                                   const korv::Array1<float>* sx) {
  Update_Source src;
  src.values = &x;
  src.sigmas = sx;
  src.count = x.size();
  Update_Model(job, codes, src);
}

// The count is capped by the size of Param_Value as well as by Num_Refinable; the shift and sigma
// tables are read up to the same limit.
void Update_Phases_From_Parameters(PDF_Job_Type& job, PDF_Codes_Type& codes, char mode) {
  Update_Source src;
  if (mode == 'v' || mode == 'V')
    src.values = &korv::Param_Value;
  else
    src.shifts = &korv::Param_Shift;
  src.sigmas = &korv::Param_Sigma;
  src.count = std::min(korv::Num_Refinable, korv::Param_Value.size());
  Update_Model(job, codes, src);
}

// Writes the restricted values into the list before building the cell, so list and cell agree
// afterwards. In a cubic phase with a = 4.0, entries b and c become 4.0 and the angles 90,
// whatever they held.
void Apply_Cell_Restrictions(PDF_Job_Type& job, PDF_Codes_Type& codes, int k) {
  auto& L = codes.PDF_NonAtomic_Parameters;
  const int f = Phase_Slot(job, k);
  // Cell entries end at f + 9, so a phase number out of range or a shorter list returns with
  // nothing changed.
  if (k < 1 || k > job.Num_Phases || L.num_params < f + 9) return;
  const Cell_Rule rule = Cell_Rule_Of(job.Phase_SpG(k));
  korv::Vec3f len, ang, slen, sang;
  // (e - 1) % 3 + 1 sends entries 4, 5, 6 to places 1, 2, 3 of the angle vectors. Going upwards
  // means a tied entry copies a value that is already final.
  for (int e = 1; e <= 6; ++e) {
    auto& P = L.params(f + 3 + e);
    if (rule.held[e] > 0.0f)
      P.value = rule.held[e];
    else if (rule.tie[e] != e)
      P.value = L.params(f + 3 + rule.tie[e]).value;
    (e <= 3 ? len : ang)((e - 1) % 3 + 1) = P.value;
    (e <= 3 ? slen : sang)((e - 1) % 3 + 1) = P.sigma;
  }
  korv::set_crystal_cell(len, ang, job.Phase_Cell(k), std::nullopt, slen, sang);
  // The super-cell structure keeps its own copy of the cell; it is refreshed if the job has a
  // structure for this phase.
  if (k <= job.Phase_Structure.size()) job.Phase_Structure(k).Cell = job.Phase_Cell(k);
}

}  // namespace pdf

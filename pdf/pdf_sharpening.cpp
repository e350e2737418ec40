/*
 * Decides, phase by phase, which pairs of a super-cell atom and an asymmetric-unit atom get the
 * sharpening factor, and marks them in the phase's Sharp_Table. Set_Sharpening_Table goes by the
 * mode of the phase: it compares labels and distances with the restraints, or with the list from
 * Calc_Asym_Distances, or marks the whole table. It reads the atom lists and operator numbers that
 * Generate_Supercell_Atoms fills, so that call has to come first. The table holds yes or no; the
 * factor worked out here goes into the report.
 */
#include "pdf_sharpening.h"

#include <algorithm>
#include <cmath>

#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace pdf {

namespace {

// A label without its trailing blanks.
std::string Label(const korv::Atom_Type& a) { return std::string(korv::trimmed(a.label)); }

// The source label of a super-cell atom: its label less the 11 characters
// of its copy ("_003_000000"), at most 10 characters.
std::string Source_Label(const korv::Atom_Type& a) {
  // Relies on the label layout of Generate_Supercell_Atoms, so a change there must be followed
  // here. Ni1_003_000000 has 14 characters, so 3 remain: Ni1. A label of 11 characters or fewer
  // gives an empty string.
  const std::string l = Label(a);
  return l.substr(0, std::min<size_t>(l.size() > 11 ? l.size() - 11 : 0, 10));
}

// The first 10 characters of a text, without trailing blanks.
std::string First10(const std::string& s) { return std::string(korv::trimmed(s.substr(0, std::min<size_t>(s.size(), 10)))); }

float Factor(const PDF_Phase_Type& ph, double r) {
  // In the exponential model a positive Sharpf is a rate: the factor climbs from 0 at r = 0
  // towards 1. With Sharpf 0.4 and r 1.5 it is 1 - exp(-0.6), about 0.45.
  return ph.Sharp_Exponent ? float(1.0 - std::exp(-ph.Sharpf * r)) : ph.Sharpf;
}

}  // namespace

void Calc_Asym_Distances(const PDF_Job_Type& job, int phase, std::vector<float>& dist, std::vector<int>& atom1,
                         std::vector<int>& atom2) {
  dist.clear();
  atom1.clear();
  atom2.clear();
  const korv::Atom_List_Type& A = job.Phase_Atoms(phase);
  // Atoms count from 1 and l starts above k: three atoms give (1,2), (1,3), (2,3), and fewer than
  // two give empty lists. Entry e of the three vectors belongs to one pair.
  for (int k = 1; k < A.natoms; ++k)
    for (int l = k + 1; l <= A.natoms; ++l) {
      atom1.push_back(k);
      atom2.push_back(l);
      dist.push_back(korv::Distance_Fractional(A.atom(k).x, A.atom(l).x, job.Phase_Cell(phase)));
    }
}

bool Set_Sharpening_Table(PDF_Job_Type& job, const PDF_Codes_Type& codes, const std::string& code, bool report,
                          std::string& message) {
  using korv::io::fmt;
  int lun = -1;
  // The put calls below run with or without a report; this writer on unit -1 takes them when none
  // is asked for.
  korv::io::Line_Writer w{-1, korv::io::io_ok, true};
  if (report) {
    korv::get_logunit(lun);
    korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
    const std::string name = code + "_dist_sharp.out";
    // The file is opened before any phase is touched, so after this failure the tables are as they
    // were before the call.
    if (lun < 0 || korv::io::open_unit(lun, name, how) != korv::io::io_ok) {
      message = "Error opening the file: " + name;
      return false;
    }
    w = korv::io::Line_Writer{lun};
    w.put(" DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED");
    w.put(" =================================================");
  }
  for (int p = 1; p <= job.Num_Phases; ++p) {
    PDF_Structure& str = job.Phase_Structure(p);
    const PDF_Phase& ph = job.Job_Phases(p);
    const korv::Atom_List_Type& A = str.Atoms;
    const korv::Atom_List_Type& S = str.Supercell_Atoms;
    const int mode = job.Sharp_Mode(p);
    if (mode < 1 || mode > 3) {
      // No sharpening is stored as an empty table, not as one full of false; the assignment also
      // drops marks from an earlier call.
      str.Sharp_Table = korv::Array2<bool>();
      continue;
    }
    // Rows are super-cell atoms, columns asymmetric-unit atoms. Mode 3 is complete with this fill,
    // which takes in images by every operator; modes 1 and 2 start from false and add marks.
    str.Sharp_Table = korv::Array2<bool>(S.natoms, A.natoms, mode == 3);
    const std::string model = korv::fixed_text(job.Sharp_Model(p), 10);
    if (mode == 3) {
      w.put("Mode  :All_Dist  ");
      w.put("Model :" + model);
      w.put("All interatomic distances are affected by the sharpening factor");
      continue;
    }
    const korv::Cell_Type& cell = job.Phase_Cell(p);
    if (mode == 1) {
      // Pairs a distance restraint names by their labels (the asymmetric
      // atom's cut to 10 characters, the super-cell atom's source label),
      // within 0.5 A of its target.
      const int r0 = codes.Dist_First.size() >= p ? codes.Dist_First(p) : 1;
      // The phase's restraints are nr consecutive entries from r0 on: r0 = 4 and nr = 2 visit
      // entries 4 and 5, reported as 1 and 2. A phase past the end of the count array has none.
      const int nr = codes.Phase_Num_Dist_Restraints.size() >= p ? codes.Phase_Num_Dist_Restraints(p) : 0;
      bool any_restraints = false;
      for (int q = 1; q <= codes.Phase_Num_Dist_Restraints.size(); ++q)
        any_restraints = any_restraints || codes.Phase_Num_Dist_Restraints(q) > 0;
      if (any_restraints) {
        w.put("Mode  :Restr_Dist");
        w.put("Model :" + model);
        w.put("   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij");
      }
      // An atom number outside the list gives an empty label, which matches no labelled atom,
      // instead of an access out of range.
      auto label_of = [&](int n) { return n >= 1 && n <= A.natoms ? Label(A.atom(n)) : std::string(); };
      int ndist = 0;
      for (int m = 1; m <= A.natoms; ++m) {
        const std::string lm = First10(Label(A.atom(m)));
        for (int j = 1; j <= S.natoms; ++j) {
          // In a block of several cells each cell has its own identity copies; the distance test
          // below drops those too far away.
          if (str.Atom_Operator_Number(j) != 1) continue;
          const std::string lj = Source_Label(S.atom(j));
          const float d = korv::Distance_Fractional(S.atom(j).x, A.atom(m).x, cell);
          for (int r = r0; r < r0 + nr; ++r) {
            const korv::Distance_Restraint_Type& e = korv::Distance_Restraint_List(r);
            // The window is strict: at a distance of 1.5 a target of 1.99 passes and 2.0 fails.
            // Written as a negated less-than, the test also rejects NaN. Order counts: a restraint
            // C1 C2 marks the image of C2 with C1, not the image of C1 with C2.
            if (lm != label_of(e.atom_index(1)) || lj != label_of(e.atom_index(2)) ||
                !(std::fabs(e.observed - d) < 0.5f))
              continue;
            // Counts matches, not pairs: with no break after it, a pair that fits two restraints
            // is listed twice.
            ++ndist;
            str.Sharp_Table(j, m) = true;
            w.put(fmt("(6i8,a,2f10.4,a,f10.5)", ndist, r - r0 + 1, m, j, e.atom_index(1), e.atom_index(2),
                      std::string(8, ' ') + korv::fixed_text(lm, 10) + "  " + korv::fixed_text(lj, 10), e.observed,
                      d, "  Sharpening Factor:", Factor(ph, d)));
          }
        }
      }
    } else {
      // Pairs of the asymmetric unit at their distance within it.
      std::vector<float> dist;
      std::vector<int> a1, a2;
      Calc_Asym_Distances(job, p, dist, a1, a2);
      w.put("Mode  :Intra_Dist");
      w.put("Model :" + model);
      w.put("   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij");
      // The list's labels are kept to 10 characters: pairs match on them.
      std::vector<std::string> label1(dist.size()), label2(dist.size());
      for (size_t e = 0; e < dist.size(); ++e) {
        label1[e] = First10(Label(A.atom(a1[e])));
        label2[e] = First10(Label(A.atom(a2[e])));
      }
      for (int l = 1; l <= A.natoms; ++l) {
        const std::string ll = First10(Label(A.atom(l)));
        for (int j = 1; j <= S.natoms; ++j) {
          if (str.Atom_Operator_Number(j) != 1) continue;
          const std::string lj = Source_Label(S.atom(j));
          const float r = korv::Distance_Fractional(S.atom(j).x, A.atom(l).x, cell);
          for (size_t e = 0; e < dist.size(); ++e) {
            // The first label is that of the lower-numbered atom, so for C1 and C2 just the image
            // of C2 with C1 is marked. Two atoms both labelled C1 match in both directions.
            if (label1[e] != ll || label2[e] != lj || !(std::fabs(dist[e] - r) < 0.5f)) continue;
            str.Sharp_Table(j, l) = true;
            w.put(fmt("(3i8,a,2f10.4,a,f10.4)", int(e + 1), l, j,
                      std::string(7, ' ') + korv::fixed_text(ll, 10) + "  " + korv::fixed_text(lj, 10), dist[e], r,
                      "  Sharpening Factor:", Factor(ph, r)));
            // The first fitting entry settles the pair, so it is listed once.
            break;
          }
        }
      }
    }
  }
  if (report) {
    int ios = w.ios;
    // close_unit comes first in the condition, so the unit is closed even after a failed write.
    // The tables are already filled when this returns false.
    if (korv::io::close_unit(lun) != 0 || ios != 0) {
      message = "Error writing the file: " + code + "_dist_sharp.out";
      return false;
    }
  }
  return true;
}

}  // namespace pdf

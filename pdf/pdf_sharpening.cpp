#include "pdf_sharpening.h"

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

std::string Label10(const korv::Atom_Type& a) { return korv::fixed_text(korv::trimmed(a.label), 10); }

float Factor(const PDF_Phase_Type& ph, double r) {
  return ph.Sharp_Exponent ? float(1.0 - std::exp(-ph.Sharpf * r)) : ph.Sharpf;
}

}  // namespace

void Calc_Asym_Distances(const PDF_Job_Type& job, int phase, std::vector<float>& dist, std::vector<int>& atom1,
                         std::vector<int>& atom2) {
  dist.clear();
  atom1.clear();
  atom2.clear();
  const korv::Atom_List_Type& A = job.Phase_Atoms(phase);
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
  korv::io::Line_Writer w{-1, korv::io::io_ok, true};
  if (report) {
    korv::get_logunit(lun);
    korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
    const std::string name = code + "_dist_sharp.out";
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
      str.Sharp_Table = korv::Array2<bool>();
      continue;
    }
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
      // Pairs a distance restraint names, within 0.5 A of its target.
      const int r0 = codes.Dist_First.size() >= p ? codes.Dist_First(p) : 1;
      const int nr = codes.Phase_Num_Dist_Restraints.size() >= p ? codes.Phase_Num_Dist_Restraints(p) : 0;
      if (nr > 0) {
        w.put("Mode  :Restr_Dist");
        w.put("Model :" + model);
        w.put("   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij");
      }
      int ndist = 0;
      for (int m = 1; m <= A.natoms; ++m)
        for (int j = 1; j <= S.natoms; ++j) {
          if (str.Atom_Operator_Number(j) != 1) continue;
          const float d = korv::Distance_Fractional(S.atom(j).x, A.atom(m).x, cell);
          for (int r = r0; r < r0 + nr; ++r) {
            const korv::Distance_Restraint_Type& e = korv::Distance_Restraint_List(r);
            if (e.atom_index(1) != m || e.atom_index(2) != str.Parent(j) || !(std::fabs(e.observed - d) < 0.5f))
              continue;
            ++ndist;
            str.Sharp_Table(j, m) = true;
            w.put(fmt("(6i8,a,2f10.4,a,f10.5)", ndist, r - r0 + 1, m, j, e.atom_index(1), e.atom_index(2),
                      std::string(8, ' ') + Label10(A.atom(m)) + "  " + Label10(A.atom(str.Parent(j))), e.observed,
                      d, "  Sharpening Factor:", Factor(ph, d)));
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
      for (int l = 1; l <= A.natoms; ++l)
        for (int j = 1; j <= S.natoms; ++j) {
          if (str.Atom_Operator_Number(j) != 1) continue;
          const float r = korv::Distance_Fractional(S.atom(j).x, A.atom(l).x, cell);
          for (size_t e = 0; e < dist.size(); ++e) {
            if (a1[e] != l || a2[e] != str.Parent(j) || !(std::fabs(dist[e] - r) < 0.5f)) continue;
            str.Sharp_Table(j, l) = true;
            w.put(fmt("(3i8,a,2f10.4,a,f10.4)", int(e + 1), l, j,
                      std::string(7, ' ') + Label10(A.atom(l)) + "  " + Label10(A.atom(str.Parent(j))), dist[e], r,
                      "  Sharpening Factor:", Factor(ph, r)));
            break;
          }
        }
    }
  }
  if (report) {
    int ios = w.ios;
    if (korv::io::close_unit(lun) != 0 || ios != 0) {
      message = "Error writing the file: " + code + "_dist_sharp.out";
      return false;
    }
  }
  return true;
}

}  // namespace pdf

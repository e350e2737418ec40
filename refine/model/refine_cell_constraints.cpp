/*
 * Brings the direct cell in Cell_Work_Area and a phase's six cell codewords for one pattern into
 * the form of the Laue class, then derives the working cell and the coefficients from the result.
 * The caller fills Cell_Work_Area.Cell first, as that global is both input and output. A running
 * count, when given, numbers codewords before the ties are made and ends the work before the
 * derived records. An isotropic B is turned into six betas separately, from the cell passed in.
 */
#include "refine_cell_constraints.h"

#include <cmath>
#include <string>

#include "korv_checked_numbers.h"
#include "refine_codewords.h"

namespace refine {

Cell_Work_Area_Type Cell_Work_Area;

namespace {

// A codeword asking for refinement without a number takes count + 1.
void number_free(float& c, int& count) {
  const float a = std::fabs(c);
  // Any |c| below 10 has number 0, so 0.5 qualifies while 21 keeps its number; below 0.01 nothing
  // is asked for.
  if (korv::Clamped_Int(a / 10.0, 0, Max_Codeword_Number, 0) == 0 && a >= 0.01f) {
    ++count;
    c = static_cast<float>(10 * count) + 1.0f;
  }
}

}  // namespace

void Apply_Cell_Constraints(int phase, int pattern, int* count, Job_Model_Type& job) {
  auto& ph = job.Phases(phase);
  auto& code6 = job.Patterns(pattern).Phase(phase).Params.Codes;  // slots 6..11: A..F
  auto code = [&](int i) -> float& { return code6(5 + i); };
  auto& v = Cell_Work_Area.Cell;
  // -2 stands for 2/m with the two-fold axis along c: it is class 2.
  const int L = ph.Laue_Number == -2 ? 2 : ph.Laue_Number;
  // Numbering comes before the switch so that the ties below copy the new number: cubic A = 1 with
  // count 7 gives 81 in A, B and C.
  if (count) {
    number_free(code(1), *count);
    if (L == 6 || L == 7) number_free(code(4), *count);
  }
  switch (L) {
    case 2: {
      std::string s = ph.SpG.Setting_Choice.substr(0, 2);
      s.resize(2, ' ');
      // A leading minus is skipped, so -b1 gives b; a blank setting matches no branch and
      // constrains nothing.
      const char u = s[0] == '-' ? s[1] : s[0];
      if (u == 'b') {
        v(4) = 90.0f; v(6) = 90.0f;
        code(4) = 0.0f; code(6) = 0.0f;
      } else if (u == 'c') {
        v(4) = 90.0f; v(5) = 90.0f;
        code(4) = 0.0f; code(5) = 0.0f;
      } else if (u == 'a') {
        v(5) = 90.0f; v(6) = 90.0f;
        code(5) = 0.0f; code(6) = 0.0f;
      }
      break;
    }
    case 3:
      v(4) = v(5) = v(6) = 90.0f;
      code(4) = code(5) = code(6) = 0.0f;
      break;
    case 4:
    case 5:
      v(2) = v(1);
      v(4) = v(5) = v(6) = 90.0f;
      code(2) = code(1);
      code(4) = code(5) = code(6) = 0.0f;
      break;
    case 6:
    case 7:
      v(2) = v(1); v(3) = v(1);
      v(5) = v(4); v(6) = v(4);
      code(2) = code(1); code(3) = code(1);
      code(5) = code(4); code(6) = code(4);
      break;
    case 8: case 9: case 10: case 11: case 12:
      v(2) = v(1);
      v(4) = v(5) = 90.0f;
      v(6) = 120.0f;
      // G*12 is half of G*11 at gamma = 120, so F = 2 G*12 equals A and shares its codeword.
      code(2) = code(1); code(6) = code(1);
      code(4) = code(5) = 0.0f;
      break;
    case 13:
    case 14:
      v(2) = v(1); v(3) = v(1);
      v(4) = v(5) = v(6) = 90.0f;
      code(2) = code(1); code(3) = code(1);
      code(4) = code(5) = code(6) = 0.0f;
      break;
    default:
      break;
  }
  if (count) return;
  auto& cell = Cell_Work_Area.Working_Cell;
  korv::set_crystal_cell(korv::Vec3f{{v(1), v(2), v(3)}}, korv::Vec3f{{v(4), v(5), v(6)}}, cell, 'A');
  auto& c = Cell_Work_Area.Coef;
  c(1) = cell.GR(1, 1);
  c(2) = cell.GR(2, 2);
  c(3) = cell.GR(3, 3);
  c(4) = 2.0f * cell.GR(2, 3);
  c(5) = 2.0f * cell.GR(1, 3);
  c(6) = 2.0f * cell.GR(1, 2);
  if (!ph.Cell_Set) {
    ph.Cell = cell;
    ph.Cell_Set = true;
  }
}

void Set_Betas_From_Biso(const korv::Cell_Type& cell, float biso, float biso_code, korv::Vec<float, 6>& betas,
                         korv::Vec<float, 6>& codes) {
  const float q = 0.25f * biso;
  const auto& g = cell.GR;
  betas = korv::Vec<float, 6>{{q * g(1, 1), q * g(2, 2), q * g(3, 3), q * g(1, 2), q * g(1, 3), q * g(2, 3)}};
  if (std::fabs(biso_code) > 1.0e-5f) {
    // A bare 1 has number 0 and multiplier 1, which Number_Free_Codes takes as a request for a
    // number.
    codes = korv::Vec<float, 6>{{biso_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
  } else {
    codes = korv::Vec<float, 6>{};
  }
}

}  // namespace refine

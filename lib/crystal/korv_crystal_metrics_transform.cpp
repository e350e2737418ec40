#include "korv_crystal_metrics_transform.h"

#include <cctype>
#include <cmath>

#include "korv_crystal_metrics.h"
#include "korv_math_general.h"

namespace korv {
namespace {

// G' = T G T^T (T rows as vectors), single precision.
Mat3f transformed_metric(const Mat3f& t, const Mat3f& g) {
  Mat3f tg, out;
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) tg(i, k) = t(i, 1) * g(1, k) + t(i, 2) * g(2, k) + t(i, 3) * g(3, k);
  for (int i = 1; i <= 3; ++i)
    for (int l = 1; l <= 3; ++l) out(i, l) = tg(i, 1) * t(l, 1) + tg(i, 2) * t(l, 2) + tg(i, 3) * t(l, 3);
  return out;
}

Mat3f transposed(const Mat3f& m) {
  Mat3f t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
  return t;
}

// a = sqrt G(1,1), ..., alpha = acosd(G(2,3) / (b c)), ...
void parameters_from_metric(const Mat3f& g, Vec3f& len, Vec3f& ang) {
  for (int i = 1; i <= 3; ++i) len(i) = std::sqrt(g(i, i));
  ang(1) = acosd_sp(g(2, 3) / (len(2) * len(3)));
  ang(2) = acosd_sp(g(1, 3) / (len(1) * len(3)));
  ang(3) = acosd_sp(g(1, 2) / (len(1) * len(2)));
}

// A singular matrix (determinant 0, in double) takes the cell to no cell.
// Its angles can still look sound (a cosine of 1 gives 0 degrees, which
// set_crystal_cell reads as 90), so it is tested here.  A metric whose
// determinant is not positive or not finite is no cell either.
bool degenerate_setting(const Mat3f& mat, const Mat3f& g) {
  auto det3 = [](const Mat3f& x) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = x(i + 1, j + 1);
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double det_g = det3(g);
  return det3(mat) == 0.0 || !(std::isfinite(det_g) && det_g > 0.0);
}

constexpr float third = 0.33333334f;
constexpr float two_thirds = 0.6666667f;

}  // namespace

void change_setting_cell(const Cell_Type& cell, const Mat3f& m, Cell_Type& new_cell,
                         std::optional<std::string_view> matkind) {
  const bool it = matkind && matkind->size() >= 2 &&
                  (matkind->substr(0, 2) == "it" || matkind->substr(0, 2) == "IT");
  const Mat3f mat = it ? transposed(m) : m;
  const Mat3f g = transformed_metric(mat, cell.GD);
  Vec3f len, ang;
  parameters_from_metric(g, len, ang);
  set_crystal_cell(len, ang, new_cell);
  if (!Crys_Error_Flag && degenerate_setting(mat, g)) set_crys_error(" Bad cell parameters ");
}

void get_primitive_cell(std::string_view lattice, const Cell_Type& centred, Cell_Type& primitive, Mat3f& t) {
  char letter = ' ';
  for (char ch : lattice)
    if (ch != ' ') {
      letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      break;
    }
  switch (letter) {
    case 'A':
      t = Mat3f::from_rows({{1, 0, 0}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}});
      break;
    case 'B':
      t = Mat3f::from_rows({{0.5f, 0, 0.5f}, {0, 1, 0}, {-0.5f, 0, 0.5f}});
      break;
    case 'C':
      t = Mat3f::from_rows({{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}});
      break;
    case 'I':
      t = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}});
      break;
    case 'R':
      t = Mat3f::from_rows({{two_thirds, third, third}, {-third, third, third}, {-third, -two_thirds, third}});
      break;
    case 'F':
      t = Mat3f::from_rows({{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}});
      break;
    default:
      primitive = centred;
      t = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      return;
  }
  // New vectors in Cartesian components: v_i = sum_j T(i,j) (column j of
  // the crystal-to-Cartesian matrix).
  Vec3f v[3];
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k)
      v[i - 1](k) = t(i, 1) * centred.Cr_Orth_cel(k, 1) + t(i, 2) * centred.Cr_Orth_cel(k, 2) +
                    t(i, 3) * centred.Cr_Orth_cel(k, 3);
  auto dot = [](const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); };
  Vec3f len, ang;
  for (int i = 0; i < 3; ++i) len(i + 1) = std::sqrt(dot(v[i], v[i]));
  ang(1) = acosd_sp(dot(v[1], v[2]) / (len(2) * len(3)));
  ang(2) = acosd_sp(dot(v[0], v[2]) / (len(1) * len(3)));
  ang(3) = acosd_sp(dot(v[0], v[1]) / (len(1) * len(2)));
  set_crystal_cell(len, ang, primitive);
}

// Brute-force search in the stated order.  The determinant is the triple
// product (column 1 x column 2) . column 3, so the cross product of the
// first two columns is formed once per 125 candidates.  The match test is
// the sum of six non-negative terms against tol, so a prefix that already
// reaches tol rejects the candidate without changing which one wins.  The
// transformed cell is what set_crystal_cell would store: its lengths, and
// its angles with those below 1.0e-5 taken as 90.
void get_transfm_matrix(const Cell_Type& cella, const Cell_Type& cellb, Mat3f& trans, bool& ok,
                        std::optional<float> tol) {
  init_err_crys();
  ok = false;
  const float limit = tol ? *tol : 0.3f;
  const Vec3f& lb = cellb.cell_len;
  const Vec3f& ab = cellb.cell_ang;
  const Mat3f& g = cella.GD;

  Mat3f t;
  bool examined = false;
  int c[3][3];  // columns of the candidate, c[column][row]
  for (c[0][0] = -2; c[0][0] <= 2; ++c[0][0])
    for (c[0][1] = -2; c[0][1] <= 2; ++c[0][1])
      for (c[0][2] = -2; c[0][2] <= 2; ++c[0][2])
        for (c[1][0] = -2; c[1][0] <= 2; ++c[1][0])
          for (c[1][1] = -2; c[1][1] <= 2; ++c[1][1])
            for (c[1][2] = -2; c[1][2] <= 2; ++c[1][2]) {
              const int x0 = c[0][1] * c[1][2] - c[0][2] * c[1][1];
              const int x1 = c[0][2] * c[1][0] - c[0][0] * c[1][2];
              const int x2 = c[0][0] * c[1][1] - c[0][1] * c[1][0];
              if (x0 == 0 && x1 == 0 && x2 == 0) continue;
              for (c[2][0] = -2; c[2][0] <= 2; ++c[2][0])
                for (c[2][1] = -2; c[2][1] <= 2; ++c[2][1])
                  for (c[2][2] = -2; c[2][2] <= 2; ++c[2][2]) {
                    if (x0 * c[2][0] + x1 * c[2][1] + x2 * c[2][2] != 1) continue;
                    for (int j = 0; j < 3; ++j)
                      for (int i = 0; i < 3; ++i) t(i + 1, j + 1) = static_cast<float>(c[j][i]);
                    examined = true;
                    const Mat3f gp = transformed_metric(t, g);
                    float sum = 0.0f;
                    Vec3f len;
                    bool reject = false;
                    for (int i = 1; i <= 3 && !reject; ++i) {
                      len(i) = std::sqrt(gp(i, i));
                      sum += std::fabs(len(i) - lb(i));
                      reject = !(limit > sum);
                    }
                    if (reject) continue;
                    const float cosines[3] = {gp(2, 3) / (len(2) * len(3)), gp(1, 3) / (len(1) * len(3)),
                                              gp(1, 2) / (len(1) * len(2))};
                    for (int i = 1; i <= 3 && !reject; ++i) {
                      float a = acosd_sp(cosines[i - 1]);
                      if (a < 1.0e-5f) a = 90.0f;
                      sum += std::fabs(a - ab(i));
                      reject = !(limit > sum);
                    }
                    if (reject) continue;
                    trans = t;
                    ok = true;
                    return;
                  }
            }
  // Nothing matched: the last candidate examined, as the search leaves it.
  if (examined) trans = t;
}

}  // namespace korv

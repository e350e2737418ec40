/*
 * Reports and differentiates rigid groups that the set-up has already built. One path turns a
 * group's T and L components into matrices, diagonalizes them and prints eigenvalues with their
 * axes; the other gives the change of one atom's Cartesian position with the group angles and with
 * the atom's own internal values. The second path needs the rotation matrices and spherical
 * coordinates to match the current parameters.
 */
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_rigid_groups.h"

namespace refine {

namespace {

namespace io = korv::io;

// The six components come in the order 11, 22, 33, 12, 13, 23, so x(4) fills both places of 12.
korv::Mat3f symmetric(const korv::Vec<float, 6>& x, float scale) {
  return korv::Mat3f::from_rows({{scale * x(1), scale * x(4), scale * x(5)},
                                 {scale * x(4), scale * x(2), scale * x(6)},
                                 {scale * x(5), scale * x(6), scale * x(3)}});
}

constexpr const char* Eigen_Header = "    Eigen Value ---->    Eigen vector(Orth. syst.)";

// Column k of vectors belongs to values(k), hence the fixed second index in each printed row.
void list_tensor(const korv::Mat3f& e, const std::string& heading, int lun, int sum_lun, bool summary) {
  korv::Vec3f values{};
  korv::Mat3f vectors{};
  korv::matrix_diageigen(e, values, vectors);
  io::write_line(lun, heading);
  io::write_line(lun, Eigen_Header);
  if (summary) {
    io::write_line(sum_lun, heading);
    io::write_line(sum_lun, Eigen_Header);
  }
  for (int k = 1; k <= 3; ++k) {
    const std::string line =
        io::fmt("(3x,f10.4,a,3(1x,f10.5))", values(k), "   ----", vectors(1, k), vectors(2, k), vectors(3, k));
    io::write_line(lun, line);
    if (summary) io::write_line(sum_lun, line);
  }
}

// Derivatives of the local vector v(q) by the atom's kind, kept between
// calls for kinds that have none.
korv::Mat3f Local_Jacobian = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

}  // namespace

// The summary unit is written only when cycle equals last_cycle; the listing unit gets both
// tensors on each call.
void Analyse_TL_Tensors(std::string_view label, const korv::Vec<float, 6>& t, const korv::Vec<float, 6>& l, int group,
                        int listing_unit, int summary_unit, int cycle, int last_cycle) {
  const bool summary = cycle == last_cycle;
  const std::string lab = korv::fixed_text(label, 2);
  if (summary) {
    io::write_line(summary_unit, "");
    io::write_line(summary_unit, " => TL-tensors of RBG defined for the refined phase(s) below:");
    io::write_line(summary_unit, "");
  }
  list_tensor(symmetric(t, 100.0f),
              io::fmt("(a,i2,a,a,a)", " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.", group, "(", lab,
                      ")"),
              listing_unit, summary_unit, summary);
  // (180/pi)^2 in single precision: rad^2 to degrees^2.
  list_tensor(symmetric(l, 3282.8064f),
              io::fmt("(a,i2,a,a,a)", " => Diagonalization of L-tensor(degrees**2) of RBG no.", group, "(", lab, ")"),
              listing_unit, summary_unit, summary);
  if (summary) io::write_line(summary_unit, " ");
}

// Rows 1 to 3 of d are the derivatives by theta, phi and chi, rows 4 to 6 those by the three
// internal values; columns are x, y, z. The vector v is taken before the chi turn, since the
// rotation matrices already contain it.
void Group_Atom_Derivatives(int group, int atom, korv::Mat<float, 6, 3>& d) {
  const Rigid_Group_Type& g = Rigid_Groups[static_cast<size_t>(group - 1)];
  const float r = Group_Atom_Spherical(1, atom), th = Group_Atom_Spherical(2, atom), ph = Group_Atom_Spherical(3, atom);
  korv::Vec3f v{};
  korv::get_cart_from_spher_sp(r, th, ph, v);
  const float st = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
  switch (Job.Atoms(atom).Mag) {
    case 0:  // q = r, theta, phi
      // Columns are the derivatives by r, theta and phi. With r = 2, theta = 90 degrees and phi =
      // 0 they are (1,0,0), (0,0,-2) and (0,2,0).
      Local_Jacobian = korv::Mat3f::from_rows(
          {{st * cp, r * ct * cp, -r * st * sp}, {st * sp, r * ct * sp, r * st * cp}, {ct, -r * st, 0.0f}});
      break;
    case 1:
      Local_Jacobian = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      break;
    case 2: {  // q = rho, angle, z
      const float rho = Job.Atoms(atom).Values(9), a = Job.Atoms(atom).Values(10);
      Local_Jacobian = korv::Mat3f::from_rows(
          {{std::cos(a), -rho * std::sin(a), 0.0f}, {std::sin(a), rho * std::cos(a), 0.0f}, {0.0f, 0.0f, 1.0f}});
      break;
    }
    default:
      break;
  }
  const korv::Mat3f* dr[3] = {&g.d_rotation_theta, &g.d_rotation_phi, &g.d_rotation_chi};
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 3; ++i) {
      const korv::Mat3f& m = *dr[k - 1];
      d(k, i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
      // Chain rule: the rotation times column k of the local Jacobian.
      d(k + 3, i) = g.rotation(i, 1) * Local_Jacobian(1, k) + g.rotation(i, 2) * Local_Jacobian(2, k) +
                    g.rotation(i, 3) * Local_Jacobian(3, k);
    }
}

}  // namespace refine

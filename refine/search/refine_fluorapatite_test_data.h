// Fluorapatite, Ca5(PO4)3F in P 63/m (testdata/fluorapatite.cif), as the
// annealing tests search it: the cell, the X-ray form factors of its
// species and the distance of a found structure to the published one.
#pragma once

#include <algorithm>
#include <cmath>

#include "korv_crystallographic_symmetry.h"
#include "refine_job_model.h"

namespace refine::fluorapatite_test {

constexpr float kA = 9.371724f, kC = 6.885867f;

// X-ray form factors a1, b1, .., a4, b4, c (International Tables C,
// Table 6.1.1.4) of Ca, P, F, O.
constexpr float kCoef[4][9] = {
    {8.6266f, 10.4421f, 7.3873f, 0.6599f, 1.5899f, 85.7484f, 1.0211f, 178.437f, 1.3751f},
    {6.4345f, 1.9067f, 4.1791f, 27.157f, 1.78f, 0.526f, 1.4908f, 68.1645f, 1.1149f},
    {3.5392f, 10.2825f, 2.6412f, 4.2944f, 1.517f, 0.2615f, 1.0243f, 26.1476f, 0.2776f},
    {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f}};

// Smallest distance, per coordinate and modulo 1, from p to an image of q
// under the operators of the group.
inline float Orbit_Distance(const korv::Space_Group_Type& G, const float p[3], const float q[3]) {
  float best = 1.0f;
  for (int k = 1; k <= G.Multiplicity; ++k) {
    const auto& op = G.SymOp(k);
    float worst = 0.0f;
    for (int i = 1; i <= 3; ++i) {
      float v = op.Translation(i);
      for (int j = 1; j <= 3; ++j) v += static_cast<float>(op.Rotation(i, j)) * q[j - 1];
      const float d = std::fmod(std::abs(p[i - 1] - v), 1.0f);
      worst = std::max(worst, std::min(d, 1.0f - d));
    }
    best = std::min(best, worst);
  }
  return best;
}

// Distance of the seven atoms of phase 1 to the sites (records with x, y,
// z) up to the operators of the group and the cosets of its Euclidean
// normaliser (International Tables A, Table 15.2.1.4: P 6/mmm on a, b,
// c/2): the shift (0, 0, 1/2) and, with `mirror`, the mirror (y, x, z);
// O5 and O6, both O on 6h, may exchange sites.  The largest atom's
// distance of the best coset.
template <class Site>
float Structure_Distance(const Job_Model_Type& job, const Site (&sites)[7], bool mirror) {
  const korv::Space_Group_Type& G = job.Phases(1).SpG;
  float best = 1.0f;
  for (int m = 0; m <= (mirror ? 1 : 0); ++m)
    for (int shift = 0; shift <= 1; ++shift)
      for (int swap = 0; swap <= 1; ++swap) {
        float worst = 0.0f;
        for (int i = 1; i <= 7; ++i) {
          const auto& v = job.Atoms(i).Values;
          const float p[3] = {m ? v(2) : v(1), m ? v(1) : v(2), v(3) + 0.5f * static_cast<float>(shift)};
          int site = i;
          if (swap && i == 5) site = 6;
          if (swap && i == 6) site = 5;
          const Site& s = sites[site - 1];
          const float q[3] = {s.x, s.y, s.z};
          worst = std::max(worst, Orbit_Distance(G, p, q));
        }
        best = std::min(best, worst);
      }
  return best;
}

}  // namespace refine::fluorapatite_test

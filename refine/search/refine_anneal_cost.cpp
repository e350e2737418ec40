/*
 * Calculates the cost of one trial configuration of an annealing search: the misfit between
 * observed intensities and those calculated from the atoms' current values. The symmetry counts
 * and the size of the term table are set first, then the form factors of each atom and reflection
 * are tabulated, and Anneal_Cost can then run repeatedly on that table while atoms move. The table
 * rows and the summing of overlapped reflections both rely on reflections being taken from last
 * down to first. Failures return false with the text in data.message.
 */
#include "refine_anneal_cost.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "refine_messages.h"

namespace refine {

namespace {

constexpr float Two_Pi = 6.2831855f;
constexpr int Block_Max_Ops = 192;  // operators of the largest group, with centring
constexpr float Mott_Bethe = 0.023934f;  // m e^2 / (8 pi^2 eps0 h^2), in angstrom

// Profile parameter slot of scale factor n, at index n - 1. The slots are not contiguous: factor 5
// is in slot 5, factor 6 in slot 12 and factor 7 in slot 20.
constexpr int Scale_Slots[Search_Max_Scales] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

bool Fail(Anneal_Data& data, std::string text) {
  data.error = true;
  data.message = std::move(text);
  return false;
}

// q = (h, k, l) plus propagation vector nvk of the phase.
korv::Vec3f Scattering_Vector(const Refine_Phase_Type& ph, const Search_Reflection& rf) {
  korv::Vec3f q{{static_cast<float>(rf.h), static_cast<float>(rf.k), static_cast<float>(rf.l)}};
  // An nvk of 0, or one past the table, leaves the plain integer indices.
  if (rf.nvk >= 1 && rf.nvk <= ph.Kvec_Values.rows())
    for (int j = 1; j <= 3; ++j) q(j) += ph.Kvec_Values(rf.nvk, j);
  return q;
}

}  // namespace

// Returns 0 for a number out of range, which is no valid slot; Anneal_Cost checks the reflections'
// numbers before it indexes with the result.
int Scale_Factor_Slot(int n) { return n >= 1 && n <= Search_Max_Scales ? Scale_Slots[n - 1] : 0; }

void Set_Search_Symmetry(const korv::Space_Group_Type& g, Anneal_Data& data) {
  data.n_ops = std::max(g.Num_Ops, 1);
  data.centring = std::max(1, g.Centric_Code);
  // Code 0 gets centring 1, so the block sums cosines and sines, and the operator count is doubled
  // to take in the inverted operators from the list. With Num_Ops 4 and 8 listed operators, n_ops
  // is 8; the list's size caps it.
  if (g.Centric_Code == 0) data.n_ops = std::min(2 * data.n_ops, std::max(g.SymOp.size(), 1));
}

void Set_Phase_Search_Symmetry(const Refine_Phase_Type& phase, Anneal_Data& data) {
  if (phase.Isy == 0) {
    Set_Search_Symmetry(phase.SpG, data);
    return;
  }
  data.n_ops = std::max(phase.Nsym, 1);
  data.centring = std::max(1, phase.Cen);
}

// Checks the product in 64 bits, so that a large atom count times a large reflection count cannot
// overflow before the comparison. The table is allocated at full capacity and only ever grows, so
// a later, smaller problem reuses it.
bool Size_Term_Table(Anneal_Data& data, int nat, int nref, int capacity) {
  data.error = false;
  data.message.clear();
  data.too_big = 0;
  const long long need = static_cast<long long>(std::max(nat, 0)) * std::max(nref, 0);
  if (need > capacity) {
    // the caller shows the warning with the product, then this text
    data.too_big = need;
    return Fail(data, " To overcome this problem increase MaxPOINT above NATM x NREF in pravelin.dim");
  }
  if (data.terms.rows() < capacity) data.terms = korv::Array2<float>(capacity, 2, 0.0f);
  return true;
}

void Too_Big_Warning(const Anneal_Data& data) {
  if (data.too_big <= 0) return;
  // The message takes an int, so a larger product is shown as the largest int.
  const long long shown = std::min<long long>(data.too_big, std::numeric_limits<int>::max());
  Show_Message_Int(" W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =", static_cast<int>(shown),
                   0.0f, 1);
}

// Fills one row for each atom and reflection, at (last - r) * n + i: with 3 atoms and last = 10,
// atom 2 of reflection 8 is in row 8. Struct_Factor_Block_Sim finds its rows by the same formula,
// so it must be given the same last and atom count as here. The table must be filled again when
// the cell metric or the species change. An empty range succeeds and writes nothing.
bool Precompute_Atom_Reflection_Terms(const Refine_Phase_Type& phase, int last, int first,
                                      const korv::Vec<float, 9>& metric, Anneal_Data& data) {
  data.error = false;
  data.message.clear();
  const int n = data.atom_species.size();
  if (last < first) return true;
  if (first < 1 || last > data.refl.size()) return Fail(data, " => Reflection range outside the reflection list");
  if (static_cast<long long>(n) * (last - first + 1) > data.terms.rows())
    return Fail(data, " => W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF = " +
                          std::to_string(static_cast<long long>(n) * (last - first + 1)));
  // An array shorter than the atom list is replaced as a whole by zeros, and 0 means the atom has
  // no magnetic term.
  if (data.atom_mag_species.size() < n) data.atom_mag_species = korv::Array1<int>(n, 0);
  for (int i = 1; i <= n; ++i) {
    if (std::abs(data.atom_species(i)) > data.species.size())
      return Fail(data, " => Species number " + std::to_string(data.atom_species(i)) + " of atom " +
                            std::to_string(i) + " outside the species table");
    if (data.atom_mag_species(i) < 0 || data.atom_mag_species(i) > data.species.size())
      return Fail(data, " => Magnetic species number " + std::to_string(data.atom_mag_species(i)) + " of atom " +
                            std::to_string(i) + " outside the species table");
  }
  const float g11 = metric(1), g12 = metric(4), g22 = metric(5), g13 = metric(7), g23 = metric(8), g33 = metric(9);
  int e = 0;
  for (int r = last; r >= first; --r) {
    const korv::Vec3f q = Scattering_Vector(phase, data.refl(r));
    // This is (sin theta / lambda)^2 = 1 / (4 d^2), so a spacing of 2 angstrom gives 0.0625. Each
    // cross term is added once, so metric must hold the off-diagonal elements already doubled.
    const float s2 = 0.25f * (g11 * q(1) * q(1) + g22 * q(2) * q(2) + g33 * q(3) * q(3) + g12 * q(1) * q(2) +
                              g13 * q(1) * q(3) + g23 * q(2) * q(3));
    for (int i = 1; i <= n; ++i) {
      ++e;
      const int p = data.atom_species(i);
      float f = 0.0f;
      float ft = 0.0f;
      // The table is asked at 2000 s, that is 500 for s = 0.25. When it returns false the atom
      // falls back to the exponential sum below.
      const bool tabulated = data.table_lookup && p >= 1 && p <= data.table_species &&
                             data.table_lookup(p, 2000.0f * std::sqrt(s2), ft);
      if (tabulated) {
        f = ft + data.species(p).fp;  // a table holds the factor for the radiation as it is
      } else if (p >= 1) {
        const Search_Species& sp = data.species(p);
        const auto& c = sp.coef;
        f = sp.fp + c(9);
        // The coefficients alternate amplitude and exponent: t = 0 takes c(1) and c(2), t = 3
        // takes c(7) and c(8), and c(9) is the constant already added.
        for (int t = 0; t < 4; ++t) f += c(2 * t + 1) * std::exp(-c(2 * t + 2) * s2);
        if (data.electrons) {
          // Mott-Bethe: (Z - f) / s^2; below s^2 = 1e-6 the neutral-atom
          // limit sum a_i b_i (f(s) = f(0) - s^2 sum a_i b_i + ...).
          if (s2 > 1.0e-6f) {
            f = (sp.Z - f) * Mott_Bethe / s2;
          } else {
            float ab = 0.0f;
            for (int t = 0; t < 4; ++t) ab += c(2 * t + 1) * c(2 * t + 2);
            f = ab * Mott_Bethe;
          }
        }
      }
      data.terms(e, 1) = f;
      const int m = data.atom_mag_species(i);
      if (m != 0 && data.table_lookup && m <= data.table_species) {
        float fm = 0.0f;
        data.table_lookup(m, 2000.0f * std::sqrt(s2), fm);
        data.terms(e, 2) = fm;
      } else if (m != 0) {
        const auto& a = data.species(m).mag;
        data.terms(e, 2) = a(1) * std::exp(-a(2) * s2) + a(3) * std::exp(-a(4) * s2) + a(5) * std::exp(-a(6) * s2) + a(7);
      }
    }
  }
  return true;
}

// Sums the atoms over the operators and puts the intensity, times data.multiplier, in out.
// Anneal_Cost passes the reflection's own ff as out, which works because out is written last and
// ff is not read here. When positions is given it replaces the atoms' coordinates, while the other
// atom values still come from the job.
void Struct_Factor_Block_Sim(const Job_Model_Type& job, int phase, int last, int r, int offset, int nat,
                             const korv::Vec3f& q, float s2, Anneal_Data& data, float& out,
                             const std::vector<float>* positions) {
  const korv::Space_Group_Type& g = job.Phases(phase).SpG;
  // The smallest of the three keeps the loops inside both the operator list and the fixed stack
  // arrays.
  const int nops = std::min({data.n_ops, g.SymOp.size(), Block_Max_Ops});
  // With a centre at the origin the sines of x and -x cancel, so only the cosine sums are needed.
  const bool acentric = data.centring == 1;
  Search_Reflection& rf = data.refl(r);
  // q' = q R and the products q_j tau_j of every operator, once per
  // reflection (they do not depend on the atom).
  float qr[Block_Max_Ops][3], qt[Block_Max_Ops][3];
  for (int o = 1; o <= nops; ++o) {
    const korv::Sym_Oper_Type& op = g.SymOp(o);
    for (int j = 1; j <= 3; ++j) {
      qr[o - 1][j - 1] = q(1) * static_cast<float>(op.Rotation(1, j)) + q(2) * static_cast<float>(op.Rotation(2, j)) +
                         q(3) * static_cast<float>(op.Rotation(3, j));
      qt[o - 1][j - 1] = q(j) * op.Translation(j);
    }
  }
  // Step 1: the four sums.
  float A = 0.0f, B = 0.0f, A2 = 0.0f, B2 = 0.0f;
  const int base = (last - r) * nat;
  for (int i = 1; i <= nat; ++i) {
    const int a = offset + i;
    const auto& v = job.Atoms(a).Values;
    // Step 2.1-2.2: scattering factor and isotropic term.
    const float f = data.terms(base + i, 1);
    // v(4) is the B of exp(-B s^2), and v(5) scales the atom's whole contribution.
    const float t = v(5) * std::exp(-v(4) * s2);
    korv::Vec3f x{{v(1), v(2), v(3)}};
    // Packed triples counted from 0: y of atom 2 is element 3 * 1 + 2 - 1 = 4.
    if (positions)
      for (int j = 1; j <= 3; ++j) x(j) = (*positions)[static_cast<size_t>(3 * (i - 1) + j - 1)];
    // Step 2.3: sums over the operators.  An atom without anisotropic
    // terms has T = exp(0) = 1 exactly: the exponential is not taken.
    const bool aniso = v(13) != 0.0f || v(14) != 0.0f || v(15) != 0.0f || v(16) != 0.0f || v(17) != 0.0f ||
                       v(18) != 0.0f;
    float K = 0.0f, L = 0.0f;
    for (int o = 0; o < nops; ++o) {
      const float* qp = qr[o];
      float T = 1.0f;
      if (aniso) {
        // Using the rotated q gives each symmetry-equivalent atom its own factor without rotating
        // the tensor.
        const float arg = v(13) * qp[0] * qp[0] + v(14) * qp[1] * qp[1] + v(15) * qp[2] * qp[2] +
                          2.0f * (v(16) * qp[0] * qp[1] + v(17) * qp[0] * qp[2] + v(18) * qp[1] * qp[2]);
        T = std::exp(-arg);
      }
      // Equals 2 pi q . (R x + tau). For q = (1, 0, 0), the identity with tau_1 = 0.5 and x =
      // 0.25, the phase is 2 pi * 0.75, so the cosine is 0 and the sine is -1.
      const float phi =
          Two_Pi * (qp[0] * x(1) + qp[1] * x(2) + qp[2] * x(3) + qt[o][0] + qt[o][1] + qt[o][2]);
      if (acentric) {
        K += T * std::cos(phi);
        L += T * std::sin(phi);
      } else {
        K += T * std::cos(phi);
      }
    }
    // Steps 2.4-2.5: f'' of the species, in quadrature.
    const int p = std::abs(data.atom_species(i));
    const float fpp = p >= 1 && p <= data.species.size() ? data.species(p).fpp : 0.0f;
    A += K * f * t;
    A2 += K * fpp * t;
    if (acentric) {
      B += L * f * t;
      B2 += L * fpp * t;
    }
  }
  // Step 3: continue an earlier phase's sum (Irf 3, -4), or store F.
  if (data.Irf == 3 || data.Irf == -4) {
    A += rf.asfa;
    B += rf.bsfa;
  } else {
    rf.asfa = A - B2;
    rf.bsfa = A2 + B;
  }
  // Step 4: the Friedel average, or |F(h)|^2 itself.
  float I = A * A + B * B + A2 * A2 + B2 * B2;
  // The cross term turns the average over h and -h into |F(h)|^2. With A = 3, B = 4, A2 = 1 and B2
  // = 0 the average is 26 and the term adds 8, giving 34 = (A - B2)^2 + (A2 + B)^2.
  if (std::abs(data.Irf) == 4 && std::abs(data.ipow) < 2) I += 2.0f * (A2 * B - B2 * A);
  out = static_cast<float>(data.multiplier) * I;
}

void Struct_Factor_Modes_Sim(const Job_Model_Type& job, int phase, int last, int r, int offset, int nat,
                             const korv::Vec3f& q, float s2, Anneal_Data& data, float& out) {
  // The first reflection of a cost call builds the positions and the others reuse them.
  // Anneal_Cost clears the flag at each call, since otherwise a new trial would be calculated with
  // the old positions.
  if (!data.modes_built) {
    Build_Mode_Positions(job, phase, offset, nat, data.mode_positions);
    data.modes_built = true;
  }
  Struct_Factor_Block_Sim(job, phase, last, r, offset, nat, q, s2, data, out, &data.mode_positions);
}

namespace {

// Variance and factor q of an observation by weighting scheme Iwg.
void Observation_Weight(const Anneal_Data& d, float yobs, float ycalc, float sigma2, float s, bool cluster, float& v,
                        float& q) {
  q = 1.0f;
  const auto& w = d.w;
  switch (d.Iwg) {
    case 1:
      v = cluster ? d.cluster_mean_variance : d.mean_variance;
      break;
    case 2: {
      // P leans on the calculated value: yobs 100, ycalc 70 and sigma2 25 give P = 80 and v = 25 +
      // 0.04 * 6400 = 281.
      const float P = (yobs + 2.0f * ycalc) / 3.0f;
      v = sigma2 + 0.04f * P * P;
      break;
    }
    case 3: {
      const float P = w(6) * yobs + (1.0f - w(6)) * ycalc;
      v = sigma2 + w(4) + w(1) * P * w(1) * P + w(2) * P;
      // A cluster joins several reflections and has no single s, so the terms in s are left out
      // and q stays 1. For a reflection, a positive w(3) raises the weight with s, a negative one
      // gives a factor from 0 towards 1, and a value within 1e-4 of zero leaves it at 1.
      if (!cluster) {
        v += w(5) * s;
        if (w(3) > 1.0e-4f) q = std::exp(w(3) * s * s);
        else if (w(3) < -1.0e-4f) q = 1.0f - std::exp(w(3) * s * s);
      }
      break;
    }
    default:
      v = sigma2;
  }
}

}  // namespace

// Checks every index range before calculating, so a failed call leaves cost at 0 and the scales
// untouched. A successful call updates the reflections' ff and, with data.rescale, multiplies the
// scale slots in job, so the next trial starts from the scales this one left.
bool Anneal_Cost(int pattern, int phase, int offset, int last, int first, float sum_obs, float& cost,
                 Anneal_Data& data, bool plot, Job_Model_Type& job) {
  data.error = false;
  data.message.clear();
  cost = 0.0f;
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Phases.size())
    return Fail(data, " => Pattern or phase outside the job");
  const Refine_Phase_Type& ph = job.Phases(phase);
  const int nat = data.atom_species.size();
  if (first < 1 || last > data.refl.size() || last < first) return Fail(data, " => Reflection range outside the reflection list");
  if (offset < 0 || offset + nat > job.Atoms.size()) return Fail(data, " => Atoms of the phase outside the job");
  if (static_cast<long long>(nat) * (last - first + 1) > data.terms.rows())
    return Fail(data, " => The atom-reflection table does not hold the range");
  for (int r = last; r >= first; --r)
    if (std::abs(data.refl(r).icod) > Search_Max_Scales)
      return Fail(data, " => Scale-factor number " + std::to_string(data.refl(r).icod) + " of reflection " +
                            std::to_string(r) + " past " + std::to_string(Search_Max_Scales));
  if (data.use_clusters)
    for (const Search_Cluster& c : data.clusters) {
      // A cluster without weights is accepted and contributes 0 to the calculated side.
      const int n = static_cast<int>(c.weights.size());
      if (n > 0 && (c.start < first || c.start + n - 1 > last))
        return Fail(data, " => Cluster reflections " + std::to_string(c.start) + " to " + std::to_string(c.start + n - 1) +
                              " outside the phase's reflections");
    }
  // Only phase types 0 and 6 are calculated here, and the others need data.kernel to be installed.
  const bool own = ph.Jbt == 0 || ph.Jbt == 6;
  if (!own && !data.kernel) return Fail(data, " => No search kernel for this phase type");

  // The intensities, last down to first; mode positions once per call.
  data.modes_built = false;
  if (data.begin) data.begin();
  for (int r = last; r >= first; --r) {
    Search_Reflection& rf = data.refl(r);
    const korv::Vec3f q = Scattering_Vector(ph, rf);
    if (data.extinction && data.itypd != 2 && data.ipow == 0) rf.corr = data.extinction(r, q, rf.s * rf.s, rf.ff);
    if (!own) rf.ff = data.kernel(r, q, rf.s * rf.s);
    else if (ph.Jbt == 6) Struct_Factor_Modes_Sim(job, phase, last, r, offset, nat, q, rf.s * rf.s, data, rf.ff);
    else Struct_Factor_Block_Sim(job, phase, last, r, offset, nat, q, rf.s * rf.s, data, rf.ff);
  }

  auto& slots = job.Patterns(pattern).Phase(phase).Params.Values;
  if (!data.use_clusters) {
    // Per-reflection observations; the rescale first.
    if (data.rescale) {
      double S = 0.0;
      for (int r = last; r >= first; --r) {
        const Search_Reflection& rf = data.refl(r);
        if (rf.icod != 0) S += slots(Scale_Factor_Slot(std::abs(rf.icod))) * rf.corr * rf.ff;
      }
      // A zero sum (no scattering) leaves the scales as they are.
      if (S > 0.0)
        for (int n = 1; n <= Search_Max_Scales; ++n) slots(Scale_Slots[n - 1]) *= static_cast<float>(sum_obs / S);
    }
    if (plot) {
      // Room for one point per reflection is the upper limit, as overlapped reflections share a
      // point; plot_points tells how many entries are filled.
      const size_t cap = static_cast<size_t>(last - first + 1);
      data.plot_x.assign(cap, 0.0f);
      data.plot_obs.assign(cap, 0.0f);
      data.plot_calc.assign(cap, 0.0f);
      data.plot_points = 0;
    }
    double sum = 0.0;
    float ycalc = 0.0f;
    for (int r = last; r >= first; --r) {
      const Search_Reflection& rf = data.refl(r);
      if (rf.icod == 0) continue;
      ycalc += slots(Scale_Factor_Slot(std::abs(rf.icod))) * rf.corr * rf.ff;
      // A negative fobs marks a reflection overlapped with the next one taken, so its intensity
      // stays in ycalc until an observation closes the group. If reflection 5 has fobs -1 and
      // gives 30, and reflection 4 has fobs 100 and gives 60, then 90 is compared with 100. Going
      // upwards would attach contributions to the wrong observation.
      if (rf.fobs < 0.0f) continue;
      const float yobs = rf.fobs;
      if (data.chi_square) {
        float v = 0.0f, qf = 1.0f;
        Observation_Weight(data, yobs, ycalc, rf.sigma * rf.sigma, rf.s, false, v, qf);
        // An observation whose variance is not positive is left out of the sum, which avoids the
        // division, but n_obs is not reduced for it.
        if (v > 0.0f) sum += qf * (yobs - ycalc) * (yobs - ycalc) / v;
      } else {
        sum += std::abs(yobs - ycalc);
      }
      if (plot) {
        const size_t k = static_cast<size_t>(data.plot_points++);
        data.plot_x[k] = rf.s;
        data.plot_obs[k] = yobs;
        data.plot_calc[k] = ycalc;
      }
      ycalc = 0.0f;
    }
    // The divisor takes off the refined atom parameters the set-up counted.
    cost = data.chi_square ? static_cast<float>(sum / std::max(1, data.n_obs - data.refined_atom_params))
                           : static_cast<float>(100.0 * sum / sum_obs);
    return true;
  }

  // Cluster observations: scale = profile slot 1.
  auto cluster_sum = [&](const Search_Cluster& c, float scale) {
    const int n = static_cast<int>(c.weights.size());
    float y = 0.0f;
    // The weights are stored in reverse order of the reflections: with three of them, weights[2]
    // belongs to c.start and weights[0] to c.start + 2.
    for (int j = 0; j < n; ++j) y += c.weights[static_cast<size_t>(n - j - 1)] * scale * data.refl(c.start + j).ff;
    return y;
  };
  if (data.rescale) {
    double S = 0.0;
    for (const Search_Cluster& c : data.clusters) S += cluster_sum(c, slots(1));
    if (S > 0.0) slots(1) *= static_cast<float>(data.cluster_sum_obs / S);
  }
  if (plot) {
    data.plot_x.assign(data.clusters.size(), 0.0f);
    data.plot_obs.assign(data.clusters.size(), 0.0f);
    data.plot_calc.assign(data.clusters.size(), 0.0f);
    data.plot_points = static_cast<int>(data.clusters.size());
  }
  double sum = 0.0;
  for (size_t k = 0; k < data.clusters.size(); ++k) {
    Search_Cluster& c = data.clusters[k];
    // Kept in the cluster after any rescale, so it matches the scale now in slot 1.
    c.ycalc = cluster_sum(c, slots(1));
    if (data.chi_square) {
      float v = 0.0f, qf = 1.0f;
      Observation_Weight(data, c.yobs, c.ycalc, c.variance, 0.0f, true, v, qf);
      if (v > 0.0f) sum += (c.yobs - c.ycalc) * (c.yobs - c.ycalc) / v;
    } else {
      sum += std::abs(c.yobs - c.ycalc);
    }
    if (plot) {
      data.plot_x[k] = c.abscissa;
      data.plot_obs[k] = c.yobs;
      data.plot_calc[k] = c.ycalc;
    }
  }
  const int nclus = static_cast<int>(data.clusters.size());
  // Here the divisor takes off data.Nre, and the percentage is relative to data.cluster_sum_obs
  // instead of the sum_obs argument.
  cost = data.chi_square ? static_cast<float>(sum / std::max(1, nclus - data.Nre))
                         : static_cast<float>(100.0 * sum / data.cluster_sum_obs);
  return true;
}

}  // namespace refine

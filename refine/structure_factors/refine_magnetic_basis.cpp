/*
 * Computes the magnetic intensity of one reflection from basis-function coefficients and, when
 * asked, adds its parameter derivatives. Two thin entry points feed one kernel: one brings a table
 * of form factors and gets the value alone, the other has them evaluated and may add to DERIV. The
 * kernel's first pass over the atoms sums the complex vector F and leaves per-atom sums in the
 * shared storage BW. The part of F perpendicular to Q is then formed, and a second pass turns the
 * stored sums into derivatives by the chain rule. Magnetic_Kernel_Phases has to be set for the
 * phase beforehand.
 */
#include "refine_magnetic_basis.h"

#include <cmath>
#include <complex>
#include <cstdlib>

#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

using cf = std::complex<float>;
constexpr float TWOPI = 6.2831855f;
constexpr int NB = Magnetic_Max_Basis;

// Per-call working storage, grown to the largest phase met and then reused:
// per atom e_j, W_j, P_nj (9 complex 3-vectors); per atom and operator E_js
// and U_js.
struct Basis_Work {
  std::vector<float> e, e0;  // e_j and e_j / Occ
  std::vector<char> used;
  // W is an atom's operator sum without e_j, P the same sum for each basis function without its
  // coefficient. E and U keep the operators apart, because a position derivative weights each
  // operator by its own H R_s.
  std::vector<cf> W, P, E, U;
  std::vector<float> HS;  // 3 per operator
  std::vector<float> HT;
  void size(int nat, int nsym) {
    const size_t a = static_cast<size_t>(nat), s = static_cast<size_t>(nsym);
    // Buffers only grow and are not cleared, so numbers of earlier calls stay in them; the kernel
    // must write an entry before it reads it.
    if (e.size() < a) {
      e.resize(a);
      e0.resize(a);
      used.resize(a);
      W.resize(3 * a);
      P.resize(3 * NB * a);
    }
    // The product of atoms and operators is tested because the kernel addresses E and U as j nsym
    // + o with the nsym of the call: room for 10 atoms with 8 operators also serves 20 atoms with
    // 4.
    if (E.size() < a * s) {
      E.resize(a * s);
      U.resize(3 * a * s);
    }
    if (HT.size() < s) {
      HT.resize(s);
      HS.resize(3 * s);
    }
  }
};
Basis_Work BW;

// The coefficient of slot k: C1 .. C6 in slots 6 .. 11, C7 .. C9 in 13 .. 15.
int coefficient_slot(int n) { return n <= 6 ? 5 + n : 6 + n; }

// A null table selects the full call: opt.Ik may give the vector number, Magnetic_Form_Factor
// gives g and derivatives may be added. With a table, the vector number comes from IHKL, g from
// the table, and DERIV is left alone. The early returns leave Fc2 at 0 and store no structure
// factor.
void basis_kernel(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt, int iref0, const float* table,
                  size_t table_size) {
  Fc2 = 0.0f;
  const int p = c.Ipat, ph = c.Iph, nat = c.Nat, nsym = c.Nsym;
  if (ph < 1 || ph > Magnetic_Kernel_Phases.size() || nat < 0) return;
  const Magnetic_Kernel_Phase& K = Magnetic_Kernel_Phases(ph);
  const Refine_Phase_Type& P = Job.Phases(ph);
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  auto& RA = Run_Arrays;
  const int nbas = P.N_Bas;
  // Floats per operator in Bas_Real and Bas_Imag, laid out as operator, set, function, component.
  // With nbas 2 and 3 sets it is 18, so operator index 1, Mag 2, function index 1, component 2 is
  // at 18 + 6 + 3 + 2 = 29.
  const size_t per_op = 3 * static_cast<size_t>(std::max(nbas, 0)) * static_cast<size_t>(K.Reps);
  // 1. propagation-vector number
  int ik = table != nullptr ? -1 : opt.Ik;
  if (ik < 0) {
    const auto& I = RA.IHKL;
    ik = c.Iref >= 1 && c.Iref <= I.extent(1) && p >= 1 && p <= I.extent(2) ? I(c.Iref, p) : 0;
  }
  const int nvk = std::abs(P.Nvk);
  const float s2 = c.Stl2;
  // These tests guard the unchecked indexing of the flat tables further down. Writing !(s2 > 0)
  // turns away NaN as well as zero, which would make q4 infinite.
  if (!K.Basis || nbas < 1 || nbas > NB || nsym < 1 || nsym > K.N_Ops || ik < 0 || ik > nvk ||
      static_cast<size_t>(ik) >= K.K_Equiv.size() || ms.Bas_Real.size() < per_op * static_cast<size_t>(nsym) ||
      !(s2 > 0.0f))
    return;
  const bool has_imag = ms.Bas_Imag.size() >= per_op * static_cast<size_t>(nsym);
  // 2. effective Cen
  const int jbt = std::abs(P.Jbt);
  // Settle cen before p0, which depends on it. An effective value of 1 keeps the imaginary part of
  // F in the intensity; 2 drops it.
  int cen = c.Cen == 1 ? 1 : 2;
  if ((jbt == 10 || jbt == 15) && K.Inversion_Time_Reversal == -1) cen = 1;
  // 3. - 5. coefficient factor, signs, magnetic constant
  const bool equiv = K.K_Equiv[static_cast<size_t>(ik)] != 0;
  const float w = nvk == 0 ? 1.0f : (P.Hel == 1 ? 0.5f : (equiv ? 1.0f : 0.5f));
  float sigma = -1.0f;
  // With nvk 2, vector 1 has sigma -1 and vector 2 has +1, unless vector 2 is marked equivalent,
  // which keeps -1. For nvk 0 the test 0 > 0 fails and sigma stays -1.
  if (ik > nvk / 2) sigma = equiv ? -1.0f : 1.0f;
  const float tau = opt.Minus ? -sigma : sigma;
  const double p0 = (jbt == 10 || jbt == 15) && cen == 2 ? 0.5 * Mag_Scatt_Length : Mag_Scatt_Length;
  // 6. domain
  const korv::Mat3i* Dr = opt.Dom_Rot;
  // The domain matrix acts either on the indices (mode T) or on the moments, not on both. Moving
  // the atom positions is a separate choice, made by passing Dom_Trans.
  const bool rotate_h = Dr != nullptr && (opt.Dom_Mode == 'T' || opt.Dom_Mode == 't');
  const bool rotate_m = Dr != nullptr && !rotate_h;
  const bool move = Dr != nullptr && opt.Dom_Trans != nullptr;
  float h[3] = {c.Hvec(1), c.Hvec(2), c.Hvec(3)};
  // Row vector times D, h'_i = sum_k H_k D(k, i), so that h'.x equals H.(D x).
  if (rotate_h)
    for (int i = 0; i < 3; ++i) h[i] = (*Dr)(1, i + 1) * c.Hvec(1) + (*Dr)(2, i + 1) * c.Hvec(2) + (*Dr)(3, i + 1) * c.Hvec(3);
  auto apply_D = [&](const cf* v, cf* out) {
    for (int i = 0; i < 3; ++i)
      out[i] = rotate_m ? static_cast<float>((*Dr)(i + 1, 1)) * v[0] + static_cast<float>((*Dr)(i + 1, 2)) * v[1] +
                              static_cast<float>((*Dr)(i + 1, 3)) * v[2]
                        : v[i];
  };
  // 8. cell of the phase in the pattern
  const auto& cp = Job.Patterns(p).Phase(ph).Cell_Par;
  korv::Vec3f len{{cp(1), cp(2), cp(3)}}, ang{{cp(4), cp(5), cp(6)}};
  // A pattern cell with a length that is not positive is replaced as a whole, lengths and angles
  // together, so that the metric does not mix two cells.
  if (!(len(1) > 0.0f && len(2) > 0.0f && len(3) > 0.0f)) {
    len = P.Cell.cell_len;
    ang = P.Cell.cell_ang;
  }
  constexpr float DEG = 0.017453292f;
  const float ca = std::cos(ang(1) * DEG), cb = std::cos(ang(2) * DEG), cg = std::cos(ang(3) * DEG);

  BW.size(nat, nsym);
  // H R_s and H t_s; operator 1 is the identity
  for (int o = 0; o < nsym; ++o) {
    // K.R is read by columns: the three entries from 3 i are column i of R_s, which makes the sum
    // the row product H R_s.
    const float* R = &K.R[9 * static_cast<size_t>(o)];
    const float* t = &K.T[3 * static_cast<size_t>(o)];
    for (int i = 0; i < 3; ++i)
      BW.HS[3 * o + i] = o == 0 ? h[i] : h[0] * R[3 * i] + h[1] * R[3 * i + 1] + h[2] * R[3 * i + 2];
    BW.HT[o] = o == 0 ? 0.0f : h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
  }
  cf c_n[NB];
  for (int n = 0; n < nbas; ++n) c_n[n] = P.Real_Imag_Ind(n + 1) == 0 ? cf(1.0f, 0.0f) : cf(0.0f, -sigma);

  const bool derivs = table == nullptr && RA.Param.N_Refined > 0 && std::abs(Job.Options.Cry) < 2 && !K.No_Atom_Codes;
  // Decides the partner of a negative Vek below. With nvk 4 and Vek -1 the atom contributes to
  // vectors 1 and 3 when pairs is set, otherwise to 1 and 2; a positive Vek admits its own vector
  // only.
  const bool pairs = P.Minus_K || (!P.Nvk_Sign_Flag.empty() && (P.Nvk_Sign_Flag[0] == 'Y' || P.Nvk_Sign_Flag[0] == 'y'));
  cf F[3] = {0.0f, 0.0f, 0.0f};
  for (int j = 0; j < nat; ++j) {
    const int a = c.Iat0 + j + 1;
    Refine_Atom_Type& at = Job.Atoms(a);
    BW.used[static_cast<size_t>(j)] = 0;
    if (at.N_t == 0 || at.N_t == 2) continue;
    if (at.Vek != 0) {
      const int v = std::abs(at.Vek);
      const int v2 = at.Vek > 0 ? v : (pairs ? v + nvk / 2 : v + 1);
      if (ik != v && ik != v2) continue;
    }
    const int q = p <= Species.Atom_Magnetic_Species.extent(2) ? std::abs(Species.Atom_Magnetic_Species(a, p)) : 0;
    if (at.Mag < 1 || at.Mag > K.Reps || q < 1) continue;
    // A reference into the job's atom, since the next step changes the stored MagPh. Truncation
    // goes toward zero: 2.25 becomes 0.25 and -1.25 becomes -0.25, which leaves the phase factor
    // unchanged.
    auto& x = at.Values;
    // 7. the magnetic phase of a refined MagPh is kept to its fractional
    // part (the reduction gives the same value at every call of a cycle)
    if (at.Numbers(12) != 0) x(12) -= std::trunc(x(12));
    float g = 0.0f;
    if (table != nullptr) {
      // One row of nat entries per reflection, counted from Iref up to iref0. With iref0 12, Iref
      // 10 and nat 4, the second atom (j = 1) reads entry 2 * 4 + 2 = 10. An entry outside the
      // table drops the atom.
      const long e = static_cast<long>(iref0 - c.Iref) * nat + j + 1;
      if (e < 1 || static_cast<size_t>(e) > table_size) continue;
      g = table[e - 1];
    } else {
      g = Magnetic_Form_Factor(p, q, s2);
    }
    // 1. scalars
    const float T = std::exp(-x(4) * s2);
    const double e0 = p0 * T * g;
    // Occ enters only here; e0 stays without it and serves as the factor for the Occ derivative.
    const float ej = static_cast<float>(static_cast<double>(x(5)) * e0);
    BW.used[static_cast<size_t>(j)] = 1;
    BW.e0[static_cast<size_t>(j)] = static_cast<float>(e0);
    BW.e[static_cast<size_t>(j)] = ej;
    float an[NB];
    for (int n = 0; n < nbas; ++n) an[n] = w * x(coefficient_slot(n + 1));
    float r[3] = {x(1), x(2), x(3)};
    if (move)
      for (int i = 0; i < 3; ++i)
        r[i] = (*Dr)(i + 1, 1) * x(1) + (*Dr)(i + 1, 2) * x(2) + (*Dr)(i + 1, 3) * x(3) + (*opt.Dom_Trans)(i + 1);
    cf* Wj = &BW.W[3 * static_cast<size_t>(j)];
    cf* Pj = &BW.P[3 * NB * static_cast<size_t>(j)];
    for (int i = 0; i < 3; ++i) Wj[i] = 0.0f;
    if (derivs)
      for (int i = 0; i < 3 * NB; ++i) Pj[i] = 0.0f;
    const size_t base_q = static_cast<size_t>(at.Mag - 1) * 3 * static_cast<size_t>(nbas);
    // 3. operators
    for (int o = 0; o < nsym; ++o) {
      const float* hs = &BW.HS[3 * o];
      const float phi = TWOPI * (hs[0] * r[0] + hs[1] * r[1] + hs[2] * r[2] + sigma * x(12) + BW.HT[o]);
      const cf E(std::cos(phi), std::sin(phi));
      cf V[3] = {0.0f, 0.0f, 0.0f};
      const size_t base = static_cast<size_t>(o) * per_op + base_q;
      for (int n = 0; n < nbas; ++n) {
        cf Bn[3];
        for (int i = 0; i < 3; ++i) {
          const size_t at_i = base + 3 * static_cast<size_t>(n) + static_cast<size_t>(i);
          // Without a complete imaginary table the basis functions count as real. The sign follows
          // tau, which opt.Minus flips, while c_n and the phase keep sigma.
          Bn[i] = cf(ms.Bas_Real[at_i], has_imag ? -tau * ms.Bas_Imag[at_i] : 0.0f);
        }
        for (int i = 0; i < 3; ++i) V[i] += an[n] * c_n[n] * Bn[i];
        if (derivs) {
          cf DB[3], CB[3] = {c_n[n] * Bn[0], c_n[n] * Bn[1], c_n[n] * Bn[2]};
          apply_D(CB, DB);
          for (int i = 0; i < 3; ++i) Pj[3 * n + i] += DB[i] * E;
        }
      }
      cf U[3];
      apply_D(V, U);
      for (int i = 0; i < 3; ++i) {
        // F takes e_j at once, W does not: the Biso, Occ and MagPh derivatives are W times
        // different scalar factors.
        F[i] += ej * U[i] * E;
        Wj[i] += U[i] * E;
      }
      if (derivs) {
        const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nsym) + static_cast<size_t>(o);
        BW.E[k] = E;
        for (int i = 0; i < 3; ++i) BW.U[3 * k + i] = U[i];
      }
    }
  }

  // the magnetic intensity factor in the metric of the cell
  const float av[3] = {len(1), len(2), len(3)};
  // 1 / |Q|^2, because |Q| = 2 sin theta / lambda and so |Q|^2 = 4 s2. For s2 = 0.0625, |Q|^2 is
  // 0.25 and q4 is 4.
  const float q4 = 0.25f / s2;
  // F has components along the unit vectors of a, b and c, so its squared length needs the cosines
  // between the axes, and its product with Q is the sum of h_i F_i / a_i.
  const float gm[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
  const bool imag = cen == 1;
  float Q = 0.0f, Kre = 0.0f, Kim = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      Q += gm[i][k] * (F[i].real() * F[k].real() + (imag ? F[i].imag() * F[k].imag() : 0.0f));
    Kre += h[i] / av[i] * F[i].real();
    Kim += h[i] / av[i] * F[i].imag();
  }
  // Removes the squared component along Q, which leaves |F_perp|^2.
  Q -= (Kre * Kre + (imag ? Kim * Kim : 0.0f)) * q4;
  const float m2 = static_cast<float>(K.Sf_Mult2);
  Fc2 = m2 * Q;
  // Both parts of F are stored, also when cen is 2 and the imaginary part does not enter Fc2. A
  // call with Iref below 1 stores nothing.
  if (c.Iref >= 1) {
    const cf Ms[3] = {F[0] * K.Sf_Mult, F[1] * K.Sf_Mult, F[2] * K.Sf_Mult};
    Store_Magnetic_Structure_Factor(p, c.Iref, Ms);
  }
  if (!derivs) return;

  // derivatives: dQ/dRe F_c and dQ/dIm F_c
  float GR[3], GI[3];
  // Gradient of Q with respect to the real and imaginary components of F; the factor 2 comes from
  // the quadratic form with its symmetric metric. GI is zero for cen 2, so the derivatives match
  // the value computed above.
  for (int i = 0; i < 3; ++i) {
    GR[i] = 2.0f * (gm[i][0] * F[0].real() + gm[i][1] * F[1].real() + gm[i][2] * F[2].real() - h[i] / av[i] * Kre * q4);
    GI[i] = imag ? 2.0f * (gm[i][0] * F[0].imag() + gm[i][1] * F[1].imag() + gm[i][2] * F[2].imag() -
                           h[i] / av[i] * Kim * q4)
                 : 0.0f;
  }
  auto dQ = [&](const cf* G) {
    float d = 0.0f;
    for (int i = 0; i < 3; ++i) d += GR[i] * G[i].real() + GI[i] * G[i].imag();
    return d;
  };
  auto& D = RA.Param.DERIV;
  const int nref = RA.Param.N_Refined;
  const cf I(0.0f, 1.0f);
  for (int j = 0; j < nat; ++j) {
    // Atoms skipped in the first pass have stale buffer entries and must be skipped here too.
    if (!BW.used[static_cast<size_t>(j)]) continue;
    const Refine_Atom_Type& at = Job.Atoms(c.Iat0 + j + 1);
    const float ej = BW.e[static_cast<size_t>(j)];
    const cf* Wj = &BW.W[3 * static_cast<size_t>(j)];
    const cf* Pj = &BW.P[3 * NB * static_cast<size_t>(j)];
    for (int v = 1; v <= 15; ++v) {
      const int n = at.Numbers(v);
      if (n <= 0 || n > nref || n > D.size()) continue;
      cf G[3] = {0.0f, 0.0f, 0.0f};
      if (v <= 3) {
        // d/dr_i of every operator term; through the domain's D for a moved atom
        cf Gr[3][3] = {};
        for (int o = 0; o < nsym; ++o) {
          const size_t k = static_cast<size_t>(j) * static_cast<size_t>(nsym) + static_cast<size_t>(o);
          // Differentiating exp(i phi) brings down i times 2 pi (H R_s)_i, which differs between
          // operators, so the sum has to be redone from the stored E and U.
          const cf EU = I * BW.E[k];
          for (int i = 0; i < 3; ++i)
            for (int l = 0; l < 3; ++l) Gr[i][l] += TWOPI * BW.HS[3 * o + i] * EU * BW.U[3 * k + l];
        }
        for (int i = 0; i < 3; ++i) {
          // The derivative of r_i by x_v. For r = D x + t this is D(i, v), so one refined
          // coordinate can move all three components; without a move it is 1 on the diagonal.
          const float d = move ? static_cast<float>((*Dr)(i + 1, v)) : (i == v - 1 ? 1.0f : 0.0f);
          for (int l = 0; l < 3; ++l) G[l] += ej * d * Gr[i][l];
        }
      } else if (v == 4) {
        for (int l = 0; l < 3; ++l) G[l] = -s2 * ej * Wj[l];
      } else if (v == 5) {
        // the product without Occ: no division by a zero occupancy
        for (int l = 0; l < 3; ++l) G[l] = BW.e0[static_cast<size_t>(j)] * Wj[l];
      } else if (v == 12) {
        for (int l = 0; l < 3; ++l) G[l] = TWOPI * sigma * I * ej * Wj[l];
      } else {
        // Inverse of coefficient_slot: slot 6 gives C1, slot 11 gives C6 and slot 13 gives C7.
        // Slot 12 is MagPh and was handled above.
        const int nb = v <= 11 ? v - 5 : v - 6;
        if (nb > nbas) continue;
        for (int l = 0; l < 3; ++l) G[l] = w * ej * Pj[3 * (nb - 1) + l];
      }
      // Adds instead of assigning, so slots and atoms tied to one parameter number sum their
      // contributions, each with its own codeword multiplier.
      D(n) += at.Codes(v) * m2 * dQ(G);
    }
  }
}

}  // namespace

void Struct_Factor_Magnetic_Basis(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt) {
  basis_kernel(c, Fc2, opt, 0, nullptr, 0);
}

// The table replaces only the form factors: the call still reduces a refined MagPh in the job,
// uses the shared storage and stores F when Iref is at least 1. opt.Ik is ignored.
void Struct_Factor_Magnetic_Basis_Value(const Kernel_Call& c, int iref0, const std::vector<float>& form_factors,
                                        float& Fc2, const Magnetic_Call_Options& opt) {
  basis_kernel(c, Fc2, opt, iref0, form_factors.data(), form_factors.size());
}

}  // namespace refine

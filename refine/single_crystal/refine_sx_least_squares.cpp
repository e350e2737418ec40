#include "refine_sx_least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_anneal_cost.h"
#include "refine_corrections.h"
#include "refine_crystal_kernel.h"
#include "refine_flipping_ratio.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_magnetic_basis.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_mode_kernels.h"
#include "refine_modulated_kernel.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_kernel.h"
#include "refine_reflections.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"
#include "refine_run_setup.h"
#include "refine_scatterers.h"

namespace refine {

float SX_Stl2(int p, int ph, const korv::Vec3f& H) {
  const korv::Array1<float>& v = Job.Patterns(p).Phase(ph).Params.Values;
  const int a = Slot_Cell_A;
  return 0.25f * (v(a) * H(1) * H(1) + v(a + 1) * H(2) * H(2) + v(a + 2) * H(3) * H(3) + v(a + 3) * H(2) * H(3) +
                  v(a + 4) * H(1) * H(3) + v(a + 5) * H(1) * H(2));
}

namespace {

// Work copies of DERIV for the weighted sums of several kernel calls (kept
// between calls: no allocation per reflection once sized).
std::vector<float> Deriv_Base, Deriv_Sum;

// Deriv_Base = DERIV(1..n), Deriv_Sum = 0 (both grown to n + 1 once).
void keep_base_derivatives(const korv::Array1<float>& DERIV, int n) {
  if (static_cast<int>(Deriv_Base.size()) < n + 1) {
    Deriv_Base.resize(static_cast<size_t>(n) + 1);
    Deriv_Sum.resize(static_cast<size_t>(n) + 1);
  }
  for (int j = 1; j <= n; ++j) {
    Deriv_Base[j] = DERIV(j);
    Deriv_Sum[j] = 0.0f;
  }
}

// Magnetic values of the last evaluation per domain (first and opposite
// chirality) and their population-weighted total, for the domain listing.
struct Domain_Results {
  int nd = 0;
  bool chirality = false;
  float F1[korv::Max_Mag_Domains] = {}, F2[korv::Max_Mag_Domains] = {};
  double total = 0.0;
};
Domain_Results Last_Domains;

// What the value-only kernels of a simulation pass read for one phase: the
// block's reflections as the search kernels' records with their
// atom-by-reflection term table (terms false when it could not be built:
// the refinement kernels stand in), and the magnetic form factor of atom j
// at slot g in entry (top - g) Nat + j of form_factors.
struct SX_Value_Tables {
  int first = 0, top = 0;
  bool terms = false;
  Anneal_Data data;
  std::vector<float> form_factors;
};

Kernel_Call sx_call(int p, int g, int ph, const korv::Vec3f& H, float s2) {
  const Refine_Phase_Type& phase = Job.Phases(ph);
  Kernel_Call c;
  c.Ipat = p;
  c.Iref = g;
  c.Iph = ph;
  c.Nsym = phase.Nsym;
  c.Nat = phase.Nat;
  for (int q = 1; q < ph; ++q) c.Iat0 += Job.Phases(q).Nat;
  c.Cen = phase.Cen;
  c.Hvec = H;
  c.Stl2 = s2;
  return c;
}

bool has_domain_set(const Refine_Phase_Type& phase) {
  return phase.Magdom_Index >= 1 && phase.Magdom_Index <= static_cast<int>(Job.Magnetic_Domains.size());
}

// One call of the phase's magnetic kernel (Hel 2 helical, Isy -2 basis
// functions, else the general one) for domain matrix D (null: none) and
// translation t, opposite chirality when minus; the value-only twins when
// vt is given.  The refinement moves the domains of the general kernel
// alone; the value passes (simulation, search) give every kernel the
// translation.  The magnetic part of a fundamental of a crystal+magnetic
// phase takes the basis-function or the general kernel (by Isy alone),
// never the helical one.
float magnetic_call(const Kernel_Call& c, const Refine_Phase_Type& phase, int kv, bool minus, const korv::Mat3i* D,
                    const korv::Vec3f* t, char kind, SX_Value_Tables* vt, bool fundamental = false,
                    bool general = false) {
  Magnetic_Call_Options o;
  o.Ik = kv;
  o.Minus = minus;
  o.Dom_Rot = D;
  o.Dom_Mode = kind;
  if (vt) o.Dom_Trans = t;
  float f = 0.0f;
  if (phase.Hel == 2 && !fundamental && !general) {
    Struct_Factor_Helical(c, f, o);
  } else if (phase.Isy == -2 && !general) {
    if (vt)
      Struct_Factor_Magnetic_Basis_Value(c, vt->top, vt->form_factors, f, o);
    else
      Struct_Factor_Magnetic_Basis(c, f, o);
  } else {
    o.Dom_Trans = t;
    if (vt)
      Struct_Factor_Magnetic_Value(c, vt->top, vt->form_factors, f, o);
    else
      Struct_Factor_Magnetic(c, f, o);
  }
  return f;
}

// The magnetic procedure: the two chiralities mixed by Chir_frac, or the
// population-weighted sum over the phase's domain set (with the opposite
// chirality when the set has it) and the populations' derivatives.  A
// fundamental (magnetic part of a crystal+magnetic phase) takes one call
// without a set, and with one the first-chirality populations alone, with
// no population derivatives.  The magnetic wave of a modulated phase
// (modulated) takes the general kernel and no domain set.
float magnetic_procedure(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives, bool fundamental,
                         SX_Value_Tables* vt, bool modulated = false) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  const int n = std::min(ra.Param.N_Refined, DERIV.size());
  const int kv = ra.IHKL(g, p);
  const Kernel_Call c = sx_call(p, g, ph, H, s2);
  keep_base_derivatives(DERIV, n);
  // one kernel call weighted by w: its derivatives join the weighted sum
  auto weighted = [&](double w, bool minus, const korv::Mat3i* D, const korv::Vec3f* t, char kind) {
    const float f = magnetic_call(c, phase, kv, minus, D, t, kind, vt, fundamental, modulated);
    for (int j = 1; j <= n; ++j) {
      Deriv_Sum[j] += static_cast<float>(w) * (DERIV(j) - Deriv_Base[j]);
      DERIV(j) = Deriv_Base[j];
    }
    return f;
  };
  auto add_param = [&](int par, double mult, double d) {
    if (par >= 1 && par <= n) Deriv_Sum[par] += static_cast<float>(mult * d);
  };
  const Phase_Pattern_Params& pp = Job.Patterns(p).Phase(ph).Params;
  double F = 0.0;
  if (modulated || !has_domain_set(phase)) {
    if (fundamental || !phase.Pcr.Kvec_Chiral) {
      F = weighted(1.0, false, nullptr, nullptr, 'N');
    } else {
      // 1. no domain set: the two chiralities mixed by Chir_frac
      const double x = pp.Values(Slot_Chir_Frac);
      const float Fa = weighted(1.0 - x, false, nullptr, nullptr, 'N');
      const float Fb = weighted(x, true, nullptr, nullptr, 'N');
      F = (1.0 - x) * Fa + x * Fb;
      add_param(pp.Numbers(Slot_Chir_Frac), pp.Codes(Slot_Chir_Frac), static_cast<double>(Fb) - Fa);
    }
  } else {
    // 2. a domain set: the population-weighted sum over its domains, with
    // the opposite chirality when the set has it
    const Magdom_Refine_Type& md = Job.Magnetic_Domains[static_cast<size_t>(phase.Magdom_Index - 1)];
    const korv::Magnetic_Domain_Type& d = md.Domain;
    const int nd = std::clamp(d.domain_count, 0, korv::Max_Mag_Domains);
    const bool chiral = d.chirality && !fundamental;
    const char kind = d.twin ? 'T' : 'N';
    Domain_Results& r = Last_Domains;
    r.nd = nd;
    r.chirality = chiral;
    for (int i = 1; i <= nd; ++i) {
      const korv::Mat3i& D = d.domain_matrices(i);
      const korv::Vec3f t{{d.domain_translations(1, i), d.domain_translations(2, i), d.domain_translations(3, i)}};
      const korv::Vec3f* tp = d.xyz_form ? &t : nullptr;
      r.F1[i - 1] = weighted(d.populations(1, i), false, &D, tp, kind);
      F += r.F1[i - 1] * static_cast<double>(d.populations(1, i));
      if (chiral) {
        r.F2[i - 1] = weighted(d.populations(2, i), true, &D, tp, kind);
        F += r.F2[i - 1] * static_cast<double>(d.populations(2, i));
      }
    }
    // 3. population derivatives: the last population is not independent
    if (nd >= 1 && !fundamental) {
      auto par = [&](int k, int i) { return static_cast<int>(std::lround(md.Lpop(k, i))); };
      if (chiral) {
        const double L = r.F2[nd - 1];
        for (int i = 1; i <= nd; ++i) {
          add_param(par(1, i), md.Mpop(1, i), r.F1[i - 1] - L);
          add_param(par(2, i), md.Mpop(2, i), r.F2[i - 1] - L);
        }
      } else {
        const double L = r.F1[nd - 1];
        for (int i = 1; i < nd; ++i) add_param(par(1, i), md.Mpop(1, i), r.F1[i - 1] - L);
      }
    }
    r.total = F;
  }
  for (int j = 1; j <= n; ++j) DERIV(j) = Deriv_Base[j] + (derivatives ? Deriv_Sum[j] : 0.0f);
  if (g >= 1 && g <= ra.Mag_Int.extent(1) && p >= 1 && p <= ra.Mag_Int.extent(2)) ra.Mag_Int(g, p) = static_cast<float>(F);
  return static_cast<float>(F);
}

// A symmetry-mode magnetic phase (Jbt -6) or a phase given by its magnetic
// space group (Isy 2) over its domain set: the magnetic part of each
// domain (the kernels' Ik 1) weighted by its first-chirality population,
// and the nuclear part (Ik 0) of the last domain, for the parts the
// reflection has (IHKL 0 nuclear, 1 magnetic, 2 both).  Jbt -6 populations
// get their derivatives (the last one dependent), magnetic-group ones none.
float group_domains(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives, SX_Value_Tables* vt) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  const int n = std::min(ra.Param.N_Refined, DERIV.size());
  const int kv = ra.IHKL(g, p);
  const Kernel_Call c = sx_call(p, g, ph, H, s2);
  const Magdom_Refine_Type& md = Job.Magnetic_Domains[static_cast<size_t>(phase.Magdom_Index - 1)];
  const korv::Magnetic_Domain_Type& d = md.Domain;
  const int nd = std::clamp(d.domain_count, 0, korv::Max_Mag_Domains);
  const bool modes = phase.Jbt == -6;
  keep_base_derivatives(DERIV, n);
  auto call = [&](int ik, int i, float& fn, float& fm) {
    const korv::Vec3f t{{d.domain_translations(1, i), d.domain_translations(2, i), d.domain_translations(3, i)}};
    Modes_Magnetic_Options o;
    o.Ik = ik;
    o.Dom_Rot = &d.domain_matrices(i);
    o.Dom_Trans = d.xyz_form ? &t : nullptr;
    o.Dom_Mode = d.twin ? 'T' : 'N';
    o.Value_Only = vt != nullptr;
    fn = fm = 0.0f;
    if (modes && vt)
      Struct_Factor_Modes_Magnetic_Value(c, fn, fm, o);
    else if (modes)
      Struct_Factor_Modes_Magnetic(c, fn, fm, o);
    else if (vt)
      Struct_Factor_Crystal_Magnetic_Value(c, fn, fm, o);
    else
      Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
  };
  // weight w of the derivatives the last call added
  auto weigh = [&](double w) {
    for (int j = 1; j <= n; ++j) {
      Deriv_Sum[j] += static_cast<float>(w) * (DERIV(j) - Deriv_Base[j]);
      DERIV(j) = Deriv_Base[j];
    }
  };
  Domain_Results& r = Last_Domains;
  r.nd = nd;
  r.chirality = false;
  double M = 0.0;
  float N = 0.0f, fm = 0.0f;
  if (kv != 0)
    for (int i = 1; i <= nd; ++i) {
      call(1, i, N, fm);
      r.F1[i - 1] = fm;
      M += static_cast<double>(fm) * d.populations(1, i);
      weigh(d.populations(1, i));
    }
  N = 0.0f;
  if ((kv == 0 || kv == 2) && nd >= 1) {
    call(0, nd, N, fm);
    weigh(1.0);
  }
  if (modes && kv != 0 && nd >= 1) {
    const double L = r.F1[nd - 1];
    for (int i = 1; i < nd; ++i) {
      const int par = static_cast<int>(std::lround(md.Lpop(1, i)));
      if (par >= 1 && par <= n) Deriv_Sum[par] += static_cast<float>(md.Mpop(1, i) * (r.F1[i - 1] - L));
    }
  }
  r.total = M;
  for (int j = 1; j <= n; ++j) DERIV(j) = Deriv_Base[j] + (derivatives ? Deriv_Sum[j] : 0.0f);
  if (g >= 1 && g <= ra.Mag_Int.extent(1) && p >= 1 && p <= ra.Mag_Int.extent(2)) ra.Mag_Int(g, p) = static_cast<float>(M);
  return N + static_cast<float>(M);
}

// What the flipping-ratio kernel reads beyond the job model: the beam
// polarisations and the nuclear-structure-factor flag of the .int file,
// and the phase's occupancy normalisation (1 until the set-up derives it).
Flipping_Options flipping_options(int ph) {
  Flipping_Options o;
  o.P_Plus = Integrated_State.polarp;
  o.P_Minus = Integrated_State.polarm;
  o.Nuclear_From_File = Integrated_State.Nuclear_SF_Flag != 0;
  const float v = Job.Phases(ph).First_Site_Factor;
  o.V_occ = v > 0.0f ? v : 1.0f;
  return o;
}

// Nuclear F^2 of a crystal phase: the block kernel of the simulation when
// its tables are built, else the crystal kernel.
float nuclear_value(int p, int g, int ph, const korv::Vec3f& H, float s2, SX_Value_Tables* vt) {
  float f = 0.0f;
  if (vt && vt->terms) {
    const int n = vt->top - vt->first + 1;
    int offset = 0;
    for (int q = 1; q < ph; ++q) offset += Job.Phases(q).Nat;
    Struct_Factor_Block_Sim(Job, ph, n, g - vt->first + 1, offset, Job.Phases(ph).Nat, H, s2, vt->data, f);
    return f;
  }
  Struct_Factor_Crystal(sx_call(p, g, ph, H, s2), f);
  return f;
}

// The value of phase types outside the magnetic procedure and the
// crystal+magnetic fundamentals: the value-only twin where there is one
// (crystal, rigid body, modes, magnetic modes, magnetic group), else the
// kernel of the profile engine.
float other_value(int p, int g, int ph, const korv::Vec3f& H, float s2, SX_Value_Tables* vt) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const int kv = ra.IHKL(g, p);
  if (vt) {
    const Kernel_Call c = sx_call(p, g, ph, H, s2);
    auto keep_magnetic = [&](float m) {
      if (g >= 1 && g <= ra.Mag_Int.extent(1) && p <= ra.Mag_Int.extent(2)) ra.Mag_Int(g, p) = m;
    };
    float f = 0.0f, fm = 0.0f;
    Modes_Magnetic_Options o;
    o.Ik = kv;
    o.Value_Only = true;
    switch (phase.Jbt) {
      case 0:
        if (!vt->terms) break;
        keep_magnetic(0.0f);
        return nuclear_value(p, g, ph, H, s2, vt);
      case 4:
        Struct_Factor_Rigid_Body_Value(c, f);
        keep_magnetic(0.0f);
        return f;
      case 6:
        if (!vt->terms) break;
        {
          int offset = 0;
          for (int q = 1; q < ph; ++q) offset += Job.Phases(q).Nat;
          Struct_Factor_Modes_Sim(Job, ph, vt->top - vt->first + 1, g - vt->first + 1, offset, phase.Nat, H, s2,
                                  vt->data, f);
        }
        keep_magnetic(0.0f);
        return f;
      case -6:
        Struct_Factor_Modes_Magnetic_Value(c, f, fm, o);
        keep_magnetic(fm);
        return f + fm;
      case 10:
      case -10:
        if (phase.Isy != 2) break;
        Struct_Factor_Crystal_Magnetic_Value(c, f, fm, o);
        keep_magnetic(fm);
        return f + fm;
      default:
        break;
    }
  }
  return Reflection_F2_By_Kernel_Quietly(p, g, ph, H, s2, kv);
}

// One line of the domain listing (_mdom.hkl, headed by the run set-up) for
// a phase with a domain set, in the first cycle of a pattern with Hkl 10:
// H, the population-weighted magnetic total, the value of every domain of
// the set and, when the set has chirality, of every opposite-chirality
// domain.  A value the reflection's evaluation did not compute (a
// fundamental, a modulated phase, the opposite chirality of a magnetic
// fundamental) is written as zero, never as the previous reflection's.
void write_domain_line(int p, int ph, const korv::Vec3f& H) {
  const Refine_Phase_Type& phase = Job.Phases(ph);
  if (!has_domain_set(phase) || Job.Patterns(p).Hkl != 10 || Current_Cycle != 1 ||
      !korv::io::unit_connected(Mdom_Unit))
    return;
  const korv::Magnetic_Domain_Type& d = Job.Magnetic_Domains[static_cast<size_t>(phase.Magdom_Index - 1)].Domain;
  const int nd = std::clamp(d.domain_count, 0, korv::Max_Mag_Domains);
  const Domain_Results& r = Last_Domains;
  std::string l = korv::io::fmt("(3f7.2,f10.4)", H(1), H(2), H(3), r.total);
  for (int i = 0; i < nd; ++i) l += korv::io::fmt("(f10.4)", i < r.nd ? r.F1[i] : 0.0f);
  if (d.chirality)
    for (int i = 0; i < nd; ++i) l += korv::io::fmt("(f10.4)", i < r.nd && r.chirality ? r.F2[i] : 0.0f);
  korv::io::write_line(Mdom_Unit, l);
}

// A fundamental of a crystal+magnetic phase: the nuclear part (when asked)
// and the magnetic part of a phase described without propagation vectors,
// or with "Mag" on the symmetry line (magnetic contributions on
// fundamentals).
float crystal_magnetic_fundamental(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives,
                                   bool nuclear, SX_Value_Tables* vt) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const float N = nuclear ? nuclear_value(p, g, ph, H, s2, vt) : 0.0f;
  const auto& ms = phase.Pcr.Magnetic_Symmetry;
  const bool magnetic = (ms.MagMat > 0 && phase.Nvk == 0) || phase.Pcr.Mag_Word == 1;
  float M = 0.0f;
  if (magnetic) {
    M = magnetic_procedure(p, g, ph, H, s2, derivatives, true, vt);
  } else if (g >= 1 && g <= ra.Mag_Int.extent(1) && p <= ra.Mag_Int.extent(2)) {
    ra.Mag_Int(g, p) = 0.0f;
  }
  return N + M;
}

// A modulated phase (Jbt +-15): the modulated structure for the average
// reflections and the satellites of a displacive wave, plus the magnetic
// part of a vector that carries a magnetic wave when the phase has magnetic
// matrices.
float modulated_value(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives, SX_Value_Tables* vt) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const int kv = ra.IHKL(g, p);
  auto flag = [&](const korv::Array1<int>& f) { return kv >= f.lbound() && kv <= f.ubound() && f(kv) != 0; };
  float N = 0.0f, M = 0.0f;
  if (kv == 0 || flag(phase.Modulation_K_Flag)) Struct_Factor_Modulated(sx_call(p, g, ph, H, s2), N);
  if (flag(phase.Magnetic_K_Flag) && phase.Pcr.Magnetic_Symmetry.MagMat > 0)
    M = magnetic_procedure(p, g, ph, H, s2, derivatives, false, vt, true);
  else if (g >= 1 && g <= ra.Mag_Int.extent(1) && p >= 1 && p <= ra.Mag_Int.extent(2))
    ra.Mag_Int(g, p) = 0.0f;
  return N + M;
}

// The dispatch of SX_Struct_Factor; with vt the value-only kernels of the
// simulation and no derivatives.
float sx_dispatch(int p, int g, int ph, const korv::Vec3f& H, float s2, SX_Value_Tables* vt) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const int kv = ra.IHKL(g, p);
  const int jbt = std::abs(phase.Jbt);
  Last_Domains = Domain_Results{};
  float F = 0.0f;
  if (jbt == 10 && phase.Pattern(p).itypd == 2) {
    // flipping ratios: the ratio itself (the kernel keeps the magnetic part)
    Struct_Factor_Form_Models(sx_call(p, g, ph, H, s2), F, flipping_options(ph));
  } else if (jbt == 1 || (jbt == 10 && kv != 0 && phase.Isy != 2)) {
    F = magnetic_procedure(p, g, ph, H, s2, vt == nullptr, false, vt);
  } else if (jbt == 10 && phase.Isy != 2) {
    // a fundamental: the nuclear part, except for an observation of the
    // magnetic part alone (ICOD and IWW <= 0) in the refinement
    const bool nuclear = vt != nullptr || ra.ICOD(g, p) > 0 || ra.IWW(g, p) > 0;
    F = crystal_magnetic_fundamental(p, g, ph, H, s2, vt == nullptr, nuclear, vt);
  } else if (jbt == 15) {
    F = modulated_value(p, g, ph, H, s2, vt == nullptr, vt);
  } else if ((phase.Jbt == -6 || (jbt == 10 && phase.Isy == 2)) && has_domain_set(phase)) {
    F = group_domains(p, g, ph, H, s2, vt == nullptr, vt);
  } else {
    F = other_value(p, g, ph, H, s2, vt);
  }
  return F;
}

float sx_struct_factor(int p, int g, int ph, const korv::Vec3f& H, float s2, SX_Value_Tables* vt) {
  const float F = sx_dispatch(p, g, ph, H, s2, vt);
  write_domain_line(p, ph, H);
  return F;
}

}  // namespace

float SX_Magnetic_Domains(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives) {
  return magnetic_procedure(p, g, ph, H, s2, derivatives, false, nullptr);
}

float SX_Crystal_Magnetic_Fundamental(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives) {
  return crystal_magnetic_fundamental(p, g, ph, H, s2, derivatives, true, nullptr);
}

float SX_Struct_Factor(int p, int g, int ph, const korv::Vec3f& H, float s2) {
  return sx_struct_factor(p, g, ph, H, s2, nullptr);
}

void SX_Clear_Domain_Results() {
  Last_Domains = Domain_Results{};
}

void SX_Domain_Listing_Line(int p, int ph, const korv::Vec3f& H) { write_domain_line(p, ph, H); }

namespace {

// Variance of a compared observation (weighting scheme iwg).
double variance(int iwg, const Refine_Pattern_Type& pat, float mean_var, double fo, double ic, double sig, double s,
                double& q) {
  q = 1.0;
  double v = sig * sig;
  if (iwg == 1) {
    v = mean_var;
  } else if (iwg == 2) {
    const double P = (fo + 2.0 * ic) / 3.0;
    v = sig * sig + 0.01 * P * P;
  } else if (iwg == 3) {
    const auto& w = pat.WGHT.Par;  // a, b, c, d, e, f
    const double P = w(6) * fo + (1.0 - w(6)) * ic;
    v = sig * sig + w(4) + w(5) * s + (w(1) * P) * (w(1) * P) + w(2) * P;
    if (w(3) < -1.0e-4f) q = 1.0 - std::exp(w(3) * s * s);
    else if (w(3) > 1.0e-4f) q = std::exp(w(3) * s * s);
  }
  return v;
}

}  // namespace

namespace {

SX_Pass_Sums sx_pass(int p, int npar, bool normal_equations, bool domains) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  korv::Array1<double>& VX = ra.Param.VX;
  korv::Array2<double>& RJAC = ra.RJAC;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const int nph = Job.Options.Nph;
  const int maxr = Run_Dimensions.MaxREFLX;
  npar = std::clamp(npar, 0, DERIV.size());
  // With twin domains the pattern weight is not applied.
  const float w_pat = domains || Job.Patterns.size() == 1 ? 1.0f : pat.W_PAT;
  SX_Pass_Sums sums;
  // per-pass work vectors: the cluster sum and the structural derivatives
  std::vector<double> D(static_cast<size_t>(npar) + 1, 0.0);
  std::vector<float> W(static_cast<size_t>(npar) + 1, 0.0f);
  // Normal matrix in blocks: the weighted derivative vectors of up to
  // Block clusters are kept as rows of B (parameter-major, Block per
  // parameter), then RJAC(j, l) += sum_b B(j, b) D(l, b) once per block.
  constexpr int Block = 16;
  std::vector<double> Bw(static_cast<size_t>(npar + 1) * Block, 0.0), Bd(Bw.size(), 0.0);
  int nb = 0;
  auto flush = [&] {
    if (nb == 0) return;
    for (int l = 1; l <= npar; ++l) {
      const double* dl = &Bd[static_cast<size_t>(l) * Block];
      for (int j = 1; j <= l; ++j) {
        const double* wj = &Bw[static_cast<size_t>(j) * Block];
        double sum = 0.0;
        for (int b = 0; b < nb; ++b) sum += wj[b] * dl[b];
        RJAC(j, l) += sum;
      }
    }
    nb = 0;
  };
  int T = 0;
  for (int ph = 1; ph <= nph; ++ph) T += Job.Phases(ph).Pattern(p).Int_NRef;

  auto clear_deriv = [&] {
    for (int j = 1; j <= npar; ++j) DERIV(j) = 0.0f;
  };
  // D += S (CORR W + DERIV): W the kernel's derivatives, DERIV those of
  // Extinction_Factor, which are already d(CORR FF).
  auto add_scaled = [&](double S, double corr, double x) {
    for (int j = 1; j <= npar; ++j) D[j] += x * S * (corr * W[j] + DERIV(j));
  };
  auto add_to = [&](const Phase_Pattern_Params& pp, int slot, double d) {
    const int n = pp.Numbers(slot);
    if (n >= 1 && n <= npar) D[n] += pp.Codes(slot) * d;
  };
  // Twin domains: S = Scale X(m), X(m) the fraction in slot
  // Scale_Slot_Table(m + 1), the last one 1 - sum of the others.
  int nd = 0;
  auto fraction = [&](const Phase_Pattern_Params& pp, int m) -> double {
    if (nd == 0) return pp.Values(Scale_Slot_Table[m + 1]);
    if (m < nd) return pp.Values(Scale_Slot_Table[m + 1]);
    double x = 1.0;
    for (int q = 1; q < nd; ++q) x -= pp.Values(Scale_Slot_Table[q + 1]);
    return x;
  };
  auto scale_of = [&](const Phase_Pattern_Params& pp, int k) -> double {
    return domains ? pp.Values(1) * fraction(pp, k) : pp.Values(Scale_Slot_Table[k]);
  };
  // derivatives of S f with respect to the scales (f the unscaled term)
  auto add_scale_deriv = [&](const Phase_Pattern_Params& pp, int k, double x, double f) {
    if (!domains) {
      add_to(pp, Scale_Slot_Table[k], x * f);
      return;
    }
    const double scale = pp.Values(1);
    add_to(pp, 1, x * fraction(pp, k) * f);
    if (nd == 0 || k < nd) {
      add_to(pp, Scale_Slot_Table[k + 1], x * scale * f);
    } else {
      for (int q = 1; q < nd; ++q) add_to(pp, Scale_Slot_Table[q + 1], -x * scale * f);
    }
  };
  int beyond = 0;  // observations of a domain the phase does not have

  for (int ph = 1; ph <= nph; ++ph) {
    const Pattern_Phase_Type& pph = pat.Phase(ph);
    if (std::abs(pph.Irf) != 4) continue;
    const Refine_Phase_Type& phase = Job.Phases(ph);
    const Phase_Pattern_Type& st = phase.Pattern(p);
    const Phase_Pattern_Params& pp = pph.Params;
    const int nref = st.Int_NRef;
    if (nref < 1) continue;
    const int first = Integrated_Block_First(p, ph), last = first + nref - 1;
    const float x_half = pp.Values(Slot_Lambda_Half);
    const int n_half = pp.Numbers(Slot_Lambda_Half);
    const bool half = n_half != 0 || x_half > 1.0e-4f;
    const bool flipping = std::abs(phase.Jbt) == 10 && st.itypd == 2;
    // RMuc above 0.9: the variances take the phase's chi^2 of the last
    // R-factor pass, whatever its value (1 before the first pass)
    const bool chi_scaled = pph.RMuc > 0.9f;
    const double chi2_factor = st.Chi2_Int_Stored ? st.Chi2_Int : 1.0;
    nd = std::clamp(phase.N_Domains, 0, 24);
    const int max_index = domains ? (nd > 0 ? nd : 23) : 24;
    int companions = 0;
    std::fill(D.begin(), D.end(), 0.0);
    double Ic = 0.0;
    for (int g = last; g >= first; --g) {
      const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
      const int kv = ra.IHKL(g, p);
      korv::Vec3f H{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
      if (kv >= 1 && kv <= phase.Kvec_Values.extent(1))
        for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(kv, i);
      const float s2 = SX_Stl2(p, ph, H);
      float lambda = st.Lambda;
      const int icod = std::abs(ra.ICOD(g, p)), iww = std::abs(ra.IWW(g, p));
      if (icod > max_index || iww > max_index) {
        // left out; an observation that would close a cluster drops it
        ++beyond;
        if (ra.FOBS(g, p) >= 0.0f) {
          std::fill(D.begin(), D.end(), 0.0);
          Ic = 0.0;
        }
        continue;
      }
      double S = 0.0, G = 0.0;
      clear_deriv();
      if (icod == 0 && !half) {
        ra.FF(g, p) = 0.0f;
        ra.CORR(g, p) = 1.0f;
      } else if (icod != 0) {
        // a flipping ratio is its own calculated value: CORR keeps the
        // kernel's y0 (1 without an extinction model) for the listing
        if (flipping) ra.CORR(g, p) = 1.0f;
        const float f2 = SX_Struct_Factor(p, g, ph, H, s2);
        ra.FF(g, p) = f2;
        for (int j = 1; j <= npar; ++j) W[j] = DERIV(j);
        clear_deriv();
        if (flipping) {
          S = 1.0;
          for (int j = 1; j <= npar; ++j) D[j] += W[j];
        } else {
          S = scale_of(pp, icod);
          if (pph.Jtyp == -1) lambda = ra.REFS(g, 5, p);
          Extinction_Factor(p, g, ph, H, s2, lambda);
          add_scaled(S, ra.CORR(g, p), 1.0);
          add_scale_deriv(pp, icod, 1.0, static_cast<double>(ra.CORR(g, p)) * f2);
        }
      } else {
        ra.FF(g, p) = 0.0f;
        ra.CORR(g, p) = 1.0f;
        S = scale_of(pp, iww);
      }
      // lambda/2 companion in the slots below the pattern's observations
      if (half && iww != 0) {
        const int gc = maxr - T - (++companions);
        if (gc >= 1) {
          korv::Vec3f H2{{2.0f * H(1), 2.0f * H(2), 2.0f * H(3)}};
          const float s2h = SX_Stl2(p, ph, H2);
          ra.IREFS(gc, p) = Pack_Reflection_Code(2 * c.h, 2 * c.k, 2 * c.l, 1, ph);
          ra.IHKL(gc, p) = 0;
          ra.ICOD(gc, p) = iww;
          ra.IWW(gc, p) = 0;
          ra.REFS(gc, 6, p) = 0.0f;
          clear_deriv();
          const float f2h = SX_Struct_Factor(p, gc, ph, H2, s2h);
          ra.FF(gc, p) = f2h;
          for (int j = 1; j <= npar; ++j) W[j] = DERIV(j);
          clear_deriv();
          Extinction_Factor(p, gc, ph, H2, s2h, 0.5f * lambda);
          const double y = ra.CORR(gc, p);
          add_scaled(S, y, x_half);
          add_scale_deriv(pp, icod != 0 ? icod : iww, x_half, y * f2h);
          if (n_half >= 1 && n_half <= npar) D[n_half] += pp.Codes(Slot_Lambda_Half) * y * S * f2h;
          G = y * x_half * f2h;
        }
      }
      Ic += S * (G + static_cast<double>(ra.FF(g, p)) * (flipping ? 1.0f : ra.CORR(g, p)));
      // cluster rule: a negative Fo keeps the cluster open
      const double fo = ra.FOBS(g, p), sig = ra.SIGM(g, p);
      if (!Observed_Integrated(fo, sig, pph.RMub, false)) {  // Fo >= RMub sigma, ratios too
        if (fo >= 0.0) {
          std::fill(D.begin(), D.end(), 0.0);
          Ic = 0.0;
        }
        continue;
      }
      double q = 1.0;
      double V = variance(pat.Iwg, pat, st.Mean_Variance, fo, Ic, sig, ra.REFS(g, 4, p), q);
      if (chi_scaled) V *= chi2_factor;
      V = std::max(V, 1.0e-10);
      const double w = q * pph.RMua / V;
      const double r = fo - Ic;
      sums.Chi2 += w * r * r;
      ++sums.N_Used;
      if (normal_equations) {
        const double wt = w * w_pat;
        for (int j = 1; j <= npar; ++j) {
          const double gj = wt * D[j];
          VX(j) += gj * r;
          Bw[static_cast<size_t>(j) * Block + nb] = gj;
          Bd[static_cast<size_t>(j) * Block + nb] = D[j];
        }
        if (++nb == Block) flush();
      }
      std::fill(D.begin(), D.end(), 0.0);
      Ic = 0.0;
    }
  }
  flush();
  clear_deriv();
  if (beyond > 0)
    Show_Message_Int(" WARNING: observations with a scale or domain index the phase has not, left out:", beyond, 0.0f,
                     1);
  // an extinction correction fixed to 1 in this pass or before
  if (Run_Warning_Pending) Show_Message(Run_Warning_Line);
  return sums;
}

}  // namespace

SX_Pass_Sums SX_Intensities_LSQ(int p, int npar, bool normal_equations) {
  return sx_pass(p, npar, normal_equations, false);
}

SX_Pass_Sums SX_Intensities_LSQ_Domains(int p, int npar, bool normal_equations) {
  return sx_pass(p, npar, normal_equations, true);
}

namespace {

// Phases a value pass visits, the observation's H and s2, and DERIV cleared
// after each kernel call (nothing is accumulated).
template <class Visit>
void value_pass(int p, Visit&& visit) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  for (int ph = 1; ph <= Job.Options.Nph; ++ph) {
    if (std::abs(pat.Phase(ph).Irf) != 4 && Job.Options.Cry != 4) continue;
    const Refine_Phase_Type& phase = Job.Phases(ph);
    const int nref = phase.Pattern(p).Int_NRef;
    if (nref < 1) continue;
    const int first = Integrated_Block_First(p, ph), last = first + nref - 1;
    visit(ph, true, 0, korv::Vec3f{}, 0.0f);
    for (int g = last; g >= first; --g) {
      const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
      const int kv = ra.IHKL(g, p);
      korv::Vec3f H{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
      if (kv >= 1 && kv <= phase.Kvec_Values.extent(1))
        for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(kv, i);
      visit(ph, false, g, H, SX_Stl2(p, ph, H));
      for (int j = 1; j <= DERIV.size(); ++j) DERIV(j) = 0.0f;
    }
  }
}

}  // namespace

void Simulate_Flipping_Ratios(int p, float* ratios) {
  Run_Arrays_Type& ra = Run_Arrays;
  const int maxr = Run_Dimensions.MaxREFLX;
  int T = 0;
  for (int ph = 1; ph <= Job.Options.Nph; ++ph) T += Job.Phases(ph).Pattern(p).Int_NRef;
  double So = 0.0, Sc = 0.0, Ic = 0.0;
  int companions = 0, current = 0;
  auto finish = [&] {
    if (current >= 1 && ratios) ratios[current] = Sc > 0.0 ? static_cast<float>(So / Sc) : 0.0f;
  };
  value_pass(p, [&](int ph, bool start, int g, const korv::Vec3f& H, float s2) {
    const Pattern_Phase_Type& pph = Job.Patterns(p).Phase(ph);
    const Phase_Pattern_Params& pp = pph.Params;
    const Refine_Phase_Type& phase = Job.Phases(ph);
    const bool half = pp.Numbers(Slot_Lambda_Half) != 0 || pp.Values(Slot_Lambda_Half) > 1.0e-4f;
    if (start) {
      finish();
      current = ph;
      So = Sc = Ic = 0.0;
      companions = 0;
      return;
    }
    const int icod = std::min(std::abs(ra.ICOD(g, p)), 24), iww = std::min(std::abs(ra.IWW(g, p)), 24);
    float lambda = phase.Pattern(p).Lambda;
    double S = 0.0;
    const bool flipping = std::abs(phase.Jbt) == 10 && phase.Pattern(p).itypd == 2;
    if (icod != 0) {
      if (flipping) ra.CORR(g, p) = 1.0f;
      const float f2 = SX_Struct_Factor(p, g, ph, H, s2);
      ra.FF(g, p) = f2;
      if (flipping) {
        S = 1.0;
        if (Job.Options.Cry == 4) ra.FOBS(g, p) = f2;
      } else {
        S = pp.Values(Scale_Slot_Table[icod]);
        if (pph.Jtyp == -1) lambda = ra.REFS(g, 5, p);
        Extinction_Factor(p, g, ph, H, s2, lambda);
      }
    } else {
      ra.FF(g, p) = 0.0f;
      ra.CORR(g, p) = 1.0f;
      S = half ? pp.Values(Scale_Slot_Table[iww]) : 0.0;
    }
    if (half && iww != 0) {
      const int gc = maxr - T - (++companions);
      if (gc >= 1) {
        const korv::Vec3f H2{{2.0f * H(1), 2.0f * H(2), 2.0f * H(3)}};
        const float s2h = SX_Stl2(p, ph, H2);
        ra.IHKL(gc, p) = 0;
        ra.ICOD(gc, p) = iww;
        ra.IWW(gc, p) = 0;
        ra.FF(gc, p) = SX_Struct_Factor(p, gc, ph, H2, s2h);
        Extinction_Factor(p, gc, ph, H2, s2h, 0.5f * lambda);
      }
    }
    Ic += S * ra.FF(g, p) * (flipping ? 1.0f : ra.CORR(g, p));
    const double fo = ra.FOBS(g, p);
    // the starting-scale sums take Fo >= RMub sigma, flipping ratios too
    if (Observed_Integrated(fo, ra.SIGM(g, p), pph.RMub, false)) {
      So += fo;
      Sc += Ic;
      Ic = 0.0;
    } else if (fo >= 0.0) {
      Ic = 0.0;
    }
  });
  finish();
  // a pending extinction warning, as after a least-squares pass
  if (Run_Warning_Pending) Show_Message(Run_Warning_Line);
}

namespace {

// The value-only kernels' tables of phase ph for its block first .. top of
// pattern p (Precompute_Atom_Reflection_Terms; a table larger than MaxPOINT
// is refused with its warning, and the refinement kernels stand in).
void build_value_tables(int p, int ph, int first, int top, SX_Value_Tables& vt) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Pattern_Phase_Type& pph = Job.Patterns(p).Phase(ph);
  const Species_Tables_Type& S = Species;
  const int nat = std::max(phase.Nat, 0), n = top - first + 1;
  int offset = 0;
  for (int q = 1; q < ph; ++q) offset += Job.Phases(q).Nat;
  vt.first = first;
  vt.top = top;
  vt.terms = false;
  Anneal_Data& d = vt.data;
  d.refl = korv::Array1<Search_Reflection>(n);
  vt.form_factors.assign(static_cast<size_t>(n) * static_cast<size_t>(nat), 0.0f);
  for (int g = first; g <= top; ++g) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
    Search_Reflection& rf = d.refl(g - first + 1);
    rf.h = c.h;
    rf.k = c.k;
    rf.l = c.l;
    rf.nvk = ra.IHKL(g, p);
    korv::Vec3f H{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
    if (rf.nvk >= 1 && rf.nvk <= phase.Kvec_Values.extent(1))
      for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(rf.nvk, i);
    const float s2 = SX_Stl2(p, ph, H);
    rf.s = std::sqrt(std::max(s2, 0.0f));
    for (int j = 1; j <= nat; ++j) {
      const int a = offset + j;
      const int q = a <= S.Atom_Magnetic_Species.extent(1) && p <= S.Atom_Magnetic_Species.extent(2)
                        ? S.Atom_Magnetic_Species(a, p)
                        : 0;
      if (q >= 1) vt.form_factors[static_cast<size_t>(top - g) * nat + static_cast<size_t>(j) - 1] = Magnetic_Form_Factor(p, q, s2);
    }
  }
  Set_Search_Species(p, d);
  d.atom_species = korv::Array1<int>(nat, 0);
  d.atom_mag_species = korv::Array1<int>(nat, 0);
  for (int j = 1; j <= nat && offset + j <= S.Atom_Species.extent(1); ++j) d.atom_species(j) = S.Atom_Species(offset + j, p);
  Set_Phase_Search_Symmetry(phase, d);
  d.Irf = pph.Irf;
  d.ipow = phase.Pattern(p).ipow;
  d.electrons = std::abs(pph.Jtyp) == 4;
  d.multiplier = ph <= Crystal_Kernel_Phases.size() ? Crystal_Kernel_Phases(ph).M2 : 1;
  d.modes_built = false;
  const auto& v = pph.Params.Values;
  const korv::Vec<float, 9> metric = Search_Metric(v);
  // the block kernel serves crystal, mode and crystal+magnetic phases
  const int jbt = std::abs(phase.Jbt);
  if (!(phase.Jbt == 0 || phase.Jbt == 6 || (jbt == 10 && phase.Isy != 2))) return;
  vt.terms = Size_Term_Table(d, nat, n, Run_Dimensions.MaxPOINT) &&
             Precompute_Atom_Reflection_Terms(phase, n, 1, metric, d);
  if (!vt.terms) {
    Too_Big_Warning(d);
    Show_Message(d.message);
  }
}

}  // namespace

korv::Vec<float, 9> Search_Metric(const korv::Array1<float>& v) {
  korv::Vec<float, 9> metric{};
  metric(1) = v(Slot_Cell_A);
  metric(5) = v(Slot_Cell_A + 1);
  metric(9) = v(Slot_Cell_A + 2);
  metric(8) = v(Slot_Cell_A + 3);
  metric(7) = v(Slot_Cell_A + 4);
  metric(4) = v(Slot_Cell_A + 5);
  return metric;
}

void Set_Search_Species(int p, Anneal_Data& d) {
  const Species_Tables_Type& S = Species;
  for (int j = 1; j <= Search_Max_Species && j <= S.Species_Coeff.extent(2); ++j) {
    Search_Species& sp = d.species(j);
    for (int c = 1; c <= 9; ++c) sp.coef(c) = S.Species_Coeff(c, j, p);
    sp.Z = S.Species_Coeff(11, j, p);
    sp.fp = S.Species_Fp(j, p);
    sp.fpp = S.Species_Fpp(j, p);
  }
}

void Simulate_SX_Intensities(int p) {
  Run_Arrays_Type& ra = Run_Arrays;
  static SX_Value_Tables vt;  // kept between calls: sized once for the largest block
  value_pass(p, [&](int ph, bool start, int g, const korv::Vec3f& H, float s2) {
    const Refine_Phase_Type& phase = Job.Phases(ph);
    if (start) {
      const int first = Integrated_Block_First(p, ph);
      build_value_tables(p, ph, first, first + phase.Pattern(p).Int_NRef - 1, vt);
      return;
    }
    const Pattern_Phase_Type& pph = Job.Patterns(p).Phase(ph);
    const bool flipping = std::abs(phase.Jbt) == 10 && phase.Pattern(p).itypd == 2;
    if (flipping) ra.CORR(g, p) = 1.0f;
    ra.FF(g, p) = sx_struct_factor(p, g, ph, H, s2, &vt);
    if (flipping) return;
    const float lambda = pph.Jtyp == -1 ? ra.REFS(g, 5, p) : phase.Pattern(p).Lambda;
    Extinction_Factor(p, g, ph, H, s2, lambda);
  });
  if (Run_Warning_Pending) Show_Message(Run_Warning_Line);
}

namespace {
SX_Value_Tables Search_Tables;  // of the phase being searched
}  // namespace

void Begin_Search_Values(int p, int ph, int first, int top) { build_value_tables(p, ph, first, top, Search_Tables); }

float Search_Value(int p, int g, int ph, const korv::Vec3f& H, float s2) {
  return sx_dispatch(p, g, ph, H, s2, &Search_Tables);
}

float Monte_Carlo_Value(int p, int g, int ph, const korv::Vec3f& H, float s2) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const int kv = ra.IHKL(g, p);
  const Kernel_Call c = sx_call(p, g, ph, H, s2);
  auto keep = [&](float m) {
    if (g >= 1 && g <= ra.Mag_Int.extent(1) && p >= 1 && p <= ra.Mag_Int.extent(2)) ra.Mag_Int(g, p) = m;
  };
  // The magnetic value: helical, basis functions, the two chiralities
  // mixed by the chirality fraction, or one general call; no domains.
  auto magnetic = [&](int ik) {
    if (phase.Hel != 2 && phase.Isy != -2 && phase.Pcr.Kvec_Chiral) {
      const float x = Job.Patterns(p).Phase(ph).Params.Values(Slot_Chir_Frac);
      const float plus = magnetic_call(c, phase, ik, false, nullptr, nullptr, 'N', &Search_Tables);
      const float minus = magnetic_call(c, phase, ik, true, nullptr, nullptr, 'N', &Search_Tables);
      return (1.0f - x) * plus + x * minus;
    }
    return magnetic_call(c, phase, ik, false, nullptr, nullptr, 'N', &Search_Tables);
  };
  switch (phase.Jbt) {
    case 1:
    case -1: {
      const float f = magnetic(kv);
      keep(f);
      return f;
    }
    case 4:
    case -4: {
      // the refinement's kernel: its set-up (banner, centres of mass, .ort
      // echo) as in the cycles, no derivatives at |Cry| 2
      float f = 0.0f;
      Struct_Factor_Rigid_Body(c, f);
      keep(0.0f);
      return f;
    }
    case 10:
    case -10: {
      if (kv != 0) {
        const float f = magnetic(kv);
        keep(f);
        return f;
      }
      const float N = nuclear_value(p, g, ph, H, s2, &Search_Tables);
      const auto& ms = phase.Pcr.Magnetic_Symmetry;
      // k = 0: the basis-function or general kernel by Isy, never the
      // helical one (as the cycles' fundamentals)
      const float M = ms.MagMat >= 1 && phase.Isy != 0 && phase.Nvk == 0
                          ? magnetic_call(c, phase, 0, false, nullptr, nullptr, 'N', &Search_Tables, true)
                          : 0.0f;
      keep(M);
      return N + M;
    }
    default:  // cones (Jbt 5, -5) and the types the search leaves to the value kernels
      return sx_dispatch(p, g, ph, H, s2, &Search_Tables);
  }
}

}  // namespace refine

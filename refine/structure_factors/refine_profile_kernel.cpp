#include "refine_profile_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "refine_crystal_kernel.h"
#include "refine_magnetic_basis.h"
#include "refine_magnetic_conical.h"
#include "refine_magnetic_kernel.h"
#include "refine_mode_kernels.h"
#include "refine_modulated_kernel.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_profile_reflections.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

// Phases whose type has no kernel, told once per run.
std::vector<int> refused_phases;

}  // namespace

namespace {

float kernel_f2(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec, bool tell_no_kernel) {
  const Refine_Phase_Type& ph = Job.Phases(p);
  Kernel_Choice_Input in;
  in.Jbt = ph.Jbt;
  in.Isy = ph.Isy;
  in.Mag_Description = ph.Hel;
  in.Kvec_Index = kvec;
  in.Nvk = ph.Nvk;
  const auto& ms = ph.Pcr.Magnetic_Symmetry;
  in.Has_Magnetic = ms.MagMat != 0 || ms.N_Time_Reversal > 0;
  in.Kvec_Magnetic = kvec >= 0 && kvec <= ph.Magnetic_K_Flag.ubound() && ph.Magnetic_K_Flag(kvec) != 0;
  const Kernel_Choice k = Choose_Kernel(in);
  if (k.First == Kernel_Kind::None) {
    const int j = std::abs(ph.Jbt);
    if (j == 2 || j == 3) return Run_Arrays.FF(u, t);  // profile matching keeps its intensity
    // A phase type without a kernel gives no intensity rather than a value
    // left from elsewhere.
    bool told = !tell_no_kernel;
    for (int q : refused_phases) told = told || q == p;
    if (!told) {
      refused_phases.push_back(p);
      Show_Message(" => No structure-factor kernel for the Jbt of phase " + std::to_string(p) +
                   ": its reflections get no intensity");
    }
    auto& mi = Run_Arrays.Mag_Int;
    if (u >= 1 && u <= mi.extent(1) && t >= 1 && t <= mi.extent(2)) mi(u, t) = 0.0f;
    return 0.0f;
  }
  int iat0 = 0;
  for (int q = 1; q < p; ++q) iat0 += Job.Phases(q).Nat;
  Kernel_Call c;
  c.Ipat = t;
  c.Iref = u;
  c.Iph = p;
  c.Nsym = ph.Nsym;
  c.Nat = ph.Nat;
  c.Iat0 = iat0;
  c.Cen = ph.Cen;
  c.Hvec = hkl;
  c.Stl2 = s2;
  float mode_mag = 0.0f;  // magnetic part of a Jbt -6 or magnetic-group phase
  auto run = [&](Kernel_Kind kind, float& f2) {
    f2 = 0.0f;
    if (kind == Kernel_Kind::Crystal) {
      // the routine modes (1 neutrons, 5 X-rays) of crystal phases: the lean kernel
      const int mode = Job.Patterns(t).Calc_Mode;
      if (ph.Jbt == 0 && (mode == 1 || mode == 5))
        Struct_Factor_Crystal_Routine(c, f2);
      else
        Struct_Factor_Crystal(c, f2);
    } else if (kind == Kernel_Kind::Crystal_Magnetic) {
      // the phase's magnetic space group: both parts, the magnetic one kept apart
      float fn = 0.0f, fm = 0.0f;
      Modes_Magnetic_Options o;
      o.Ik = kvec < 0 ? 0 : kvec;
      Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
      f2 = fn;
      mode_mag += fm;
    } else if (kind == Kernel_Kind::Modulated) {
      // A satellite of a vector that carries only a magnetic modulation
      // has no nuclear part: the displaced structure is periodic in the
      // supercell of the displacive vectors, which leaves that vector out.
      bool magnetic_only = kvec >= 1 && kvec <= ph.Magnetic_K_Flag.ubound() && ph.Magnetic_K_Flag(kvec) != 0 &&
                           !(kvec <= ph.Modulation_K_Flag.ubound() && ph.Modulation_K_Flag(kvec) != 0);
      for (int j = 1; j <= ph.Nat && magnetic_only; ++j) {
        const Refine_Atom_Type& a = Job.Atoms(iat0 + j);
        for (int w = 1; w <= std::min(a.Nki, Max_Atom_Waves); ++w)
          if (a.Dvek(w) == kvec) magnetic_only = false;
      }
      if (magnetic_only) {
        auto& RA = Run_Arrays;
        const int irf = Job.Patterns(t).Phase(p).Irf;
        if (irf != 3 && irf != -4 && u >= 1 && u <= RA.ASFA.extent(1) && t <= RA.ASFA.extent(2))
          RA.ASFA(u, t) = RA.BSFA(u, t) = 0.0f;
      } else {
        Struct_Factor_Modulated(c, f2);
      }
    } else if (kind == Kernel_Kind::Modes) {
      Struct_Factor_Modes(c, f2);
    } else if (kind == Kernel_Kind::Modes_Magnetic) {
      // nuclear and magnetic parts; the magnetic one is kept apart below
      float fn = 0.0f, fm = 0.0f;
      Modes_Magnetic_Options o;
      o.Ik = kvec < 0 ? 0 : kvec;
      Struct_Factor_Modes_Magnetic(c, fn, fm, o);
      f2 = fn;
      mode_mag += fm;
    } else if (kind == Kernel_Kind::Rigid_Body) {
      Struct_Factor_Rigid_Body(c, f2);
    } else if (kind == Kernel_Kind::Magnetic || kind == Kernel_Kind::Magnetic_Basis || kind == Kernel_Kind::Helical) {
      Magnetic_Call_Options o;
      o.Ik = kvec < 0 ? 0 : kvec;
      if (kind == Kernel_Kind::Magnetic)
        Struct_Factor_Magnetic(c, f2, o);
      else if (kind == Kernel_Kind::Helical)
        Struct_Factor_Helical(c, f2, o);
      else
        Struct_Factor_Magnetic_Basis(c, f2, o);
      return true;
    } else if (kind == Kernel_Kind::Conical) {
      // the integer indices: h + k less the reflection's propagation vector
      int hint[3];
      for (int i = 1; i <= 3; ++i) {
        const float kv = kvec >= 1 && kvec <= ph.Kvec_Values.extent(1) ? ph.Kvec_Values(kvec, i) : 0.0f;
        hint[i - 1] = static_cast<int>(std::lround(hkl(i) - kv));
      }
      Struct_Factor_Conical(c, hint, f2, kvec < 0 ? 0 : kvec);
      return true;
    }
    return false;
  };
  float f1 = 0.0f, f2 = 0.0f;
  const bool mag1 = run(k.First, f1);
  const bool mag2 = k.Second != Kernel_Kind::None && run(k.Second, f2);
  // the magnetic part of the intensity factor, kept apart
  auto& mi = Run_Arrays.Mag_Int;
  if (u >= 1 && u <= mi.extent(1) && t >= 1 && t <= mi.extent(2))
    mi(u, t) = (mag1 ? f1 : 0.0f) + (mag2 ? f2 : 0.0f) + mode_mag;
  return f1 + f2 + mode_mag;
}

}  // namespace

float Reflection_F2_By_Kernel(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec) {
  return kernel_f2(t, u, p, hkl, s2, kvec, true);
}

float Reflection_F2_By_Kernel_Quietly(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec) {
  return kernel_f2(t, u, p, hkl, s2, kvec, false);
}

bool Reflection_F2_Shared(int t, int p) {
  // The kernels whose working storage is their thread's own: profile
  // matching, the crystal kernel on atoms (no form-factor objects) and the
  // magnetic kernel of moments.
  const Refine_Phase_Type& ph = Job.Phases(p);
  const int j = std::abs(ph.Jbt);
  if (j == 2 || j == 3) return true;
  if (ph.Jbt == 0) {
    int iat0 = 0;
    for (int q = 1; q < p; ++q) iat0 += Job.Phases(q).Nat;
    for (int a = iat0 + 1; a <= iat0 + ph.Nat; ++a)
      if (Species.Atom_Species(a, t) < 0) return false;
    return true;
  }
  return j == 1 && ph.Hel != 2 && ph.Isy != -2;
}

void Install_Profile_Structure_Factor() {
  Reflection_Structure_Factor = &Reflection_F2_By_Kernel;
  Reflection_Structure_Factor_Shared = &Reflection_F2_Shared;
  refused_phases.clear();
  Reset_Rigid_Body_Gate();  // a new run sets its rigid-body groups up afresh
}

}  // namespace refine

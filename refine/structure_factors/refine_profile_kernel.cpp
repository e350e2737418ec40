#include "refine_profile_kernel.h"

#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_profile_reflections.h"
#include "refine_run_arrays.h"

namespace refine {

float Reflection_F2_By_Kernel(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec) {
  const Refine_Phase_Type& ph = Job.Phases(p);
  Kernel_Choice_Input in;
  in.Jbt = ph.Jbt;
  in.Isy = ph.Isy;
  in.Mag_Description = ph.Hel;
  in.Kvec_Index = kvec;
  in.Nvk = ph.Nvk;
  const Kernel_Choice k = Choose_Kernel(in);
  if (k.First == Kernel_Kind::None) return Run_Arrays.FF(u, t);
  if (k.First != Kernel_Kind::Crystal && k.First != Kernel_Kind::Crystal_Magnetic) return 0.0f;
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
  float f2 = 0.0f;
  Struct_Factor_Crystal(c, f2);
  return f2;
}

void Install_Profile_Structure_Factor() { Reflection_Structure_Factor = &Reflection_F2_By_Kernel; }

}  // namespace refine

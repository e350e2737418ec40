// The LaMnO3 (Pnma) neutron job of the single-crystal and Laue tests: the
// published structure, one pattern and phase of integrated intensities
// (Irf 4), the species and the crystal kernel set up.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_test_lamno3.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_laue_corrections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"

namespace refine::lamno3_sx_test {

constexpr double B_of_U = 8.0 * M_PI * M_PI;
constexpr double A = 5.7327, B = 7.67381, C = 5.53544;

struct Site {
  const char* label;
  const char* typ;
  double x, y, z, occ, biso;
};
// The published structure; occupancies are site multiplicity / 8.
inline constexpr Site Published[] = {{"La1", "La", 0.04820, 0.25, -0.00784, 0.5, B_of_U * 0.00216},
                          {"Mn2", "Mn", 0.0, 0.0, 0.5, 0.5, B_of_U * 0.0023},
                          {"O3", "O", 0.48775, 0.25, 0.07436, 0.5, B_of_U * 0.00334},
                          {"O4", "O", 0.30530, 0.03865, 0.72484, 1.0, B_of_U * 0.00376}};

// The refined values: (atom, slot) with slots 1..3 x, y, z and 4 B; the
// scale (parameter 12) last.
struct Refined {
  int atom, slot;
};
inline constexpr Refined Free[] = {{1, 1}, {1, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};

// The job with room for max_reflections reflections and npar refined
// parameters, npatt patterns alike; G receives the group.
inline void Build_Job(korv::Space_Group_Type& G, int max_reflections, int npar, int npatt = 1) {
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  korv::Set_Magnetic_Form_Tables();
  Create_Species_Tables();
  Deallocate_Run_Arrays();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = npatt;
  Run_Dimensions.MaxPOINT = 400;
  Run_Dimensions.MaxREFLX = max_reflections;
  Run_Dimensions.MaxPARAM = npar;
  Run_Dimensions.MaxOVERL = 4;
  Job = Job_Model_Type{};
  const int nat = 4;
  ASSERT_TRUE(Create_Job_Model(Job, npatt, 1, nat));
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
  Job.Options.Nph = 1;
  G = korv::test::space_group("P n m a");
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Nat = nat;
  ph.SpG = G;
  ph.Nsym = G.Num_Ops;
  ph.Cen = G.Centric_Code == 2 ? 2 : 1;
  korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell,
                         'A');
  for (int n = 1; n <= npatt; ++n) {
    Refine_Pattern_Type& pat = Job.Patterns(n);
    pat.Int = 1;
    pat.Iwg = 0;
    Pattern_Phase_Type& pp = pat.Phase(1);
    pp.Jtyp = 1;  // neutrons
    pp.Irf = 4;
    pp.RMua = 1.0f;
    pp.RMub = 0.0f;
    pp.Contribution = 1;
    pp.Params.Values(Slot_Cell_A) = float(1.0 / (A * A));
    pp.Params.Values(Slot_Cell_A + 1) = float(1.0 / (B * B));
    pp.Params.Values(Slot_Cell_A + 2) = float(1.0 / (C * C));
  }
  for (int i = 1; i <= nat; ++i) {
    const Site& t = Published[i - 1];
    Refine_Atom_Type& at = Job.Atoms(i);
    korv::set_text(at.Label, t.label);
    korv::set_text(at.Typ, t.typ);
    at.Values(1) = float(t.x);
    at.Values(2) = float(t.y);
    at.Values(3) = float(t.z);
    at.Values(4) = float(t.biso);
    at.Values(5) = float(t.occ);
  }
  korv::io::open_unit_memory(7);
  for (int n = 1; n <= npatt; ++n) {
    Begin_Pattern_Species(n);
    Set_Scattering_Coefficients(n, 1, nat, 0, 3, 1);
  }
  const float m = float(G.Multiplicity) / float(G.Num_Ops);
  Set_Crystal_Kernel_Phase(1, G.Num_Ops, m, int(std::lround(m * m)), false);
  Run_Arrays.Param.N_Refined = npar;
  Message_Unit = 6;
  Message_Sink = [](std::string_view) {};
  Pattern_File_Source = [](int n) {
    if (n < 1 || n > Job.Patterns.size()) return Pattern_File_Ref{};
    Refine_Pattern_Type& p = Job.Patterns(n);
    return Pattern_File_Ref{&p.Data_File_Name, &p.Data_File_Ext, &p.IRF_File_Name, p.Int};
  };
  korv::set_text(Control_File_Code, "job");
}

// The Laue block of pattern 1 for the raw file `file`: the incident
// spectrum of the synthetic sets (0.8-2.4 A, normalised at 1.6 A), with its
// coefficients c1 and c2 when `coefficients` (else flat), the
// sin(theta)/lambda range 0.05-0.42 and histogram bins of 0.01.
inline void Set_Laue_Block(const std::string& file, bool coefficients, int p = 1) {
  namespace laue = korv::test::lamno3;
  Refine_Pattern_Type& pat = Job.Patterns(p);
  pat.Laue.Laue_Files = {file};
  pat.Laue.Inc_Spect = 1;
  pat.Laue.Lambda_min = float(laue::Lmin);
  pat.Laue.Lambda_max = float(laue::Lmax);
  pat.Laue.Lambda_norm = float(laue::Lnorm);
  pat.Laue.Delta_SinT_Lamb = 0.01f;
  pat.Thmin = 0.05f;
  pat.Thmax = 0.42f;
  if (coefficients) {
    pat.Pattern_Values(Slot_Flux1) = float(laue::C1);
    pat.Pattern_Values(Slot_Flux1 + 1) = float(laue::C2);
  }
}

// The end of a Laue test: units 6 and 7 closed, the sinks reset, the run
// arrays freed.
inline void End_Laue_Job() {
  korv::io::close_unit(7);
  korv::io::close_unit(6);
  Message_Sink = nullptr;
  Pattern_File_Source = nullptr;
  Deallocate_Run_Arrays();
}

}  // namespace refine::lamno3_sx_test

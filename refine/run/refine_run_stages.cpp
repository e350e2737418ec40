#include "refine_run_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_control_file_body.h"
#include "refine_control_file_model_routines.h"
#include "refine_control_file_rigid_bodies.h"
#include "refine_control_file_stages.h"
#include "refine_exports.h"
#include "refine_final_output.h"
#include "refine_integrated_intensities.h"
#include "refine_integrated_r_factors.h"
#include "refine_laue.h"
#include "refine_run_setup.h"
#include "refine_sx_least_squares.h"
#include "refine_form_factor_models.h"
#include "refine_background_setup.h"
#include "refine_codeword_listing.h"
#include "refine_magnetic_kernel.h"
#include "refine_model_descriptions.h"
#include "refine_microstructure.h"
#include "refine_peak_shapes.h"
#include "refine_corrections.h"
#include "refine_preferred_orientation.h"
#include "refine_profile_tof.h"
#include "refine_profile_hooks.h"
#include "refine_phase_symmetry_listing.h"
#include "refine_profile_background.h"
#include "refine_profile_files.h"
#include "refine_profile_kernel.h"
#include "refine_run_cycles.h"
#include "refine_final_output.h"
#include "refine_lsq_statistics.h"
#include "refine_run_search.h"
#include "refine_resolution.h"
#include "refine_variance_correction.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

bool model_type(std::string_view t) {
  return t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP";
}

// The orbital or multipole model record of atom ia (its Spc), null when the
// atom has none.
Form_Model_Record* model_record(int ia) {
  if (ia < 1 || ia > Job.Atoms.size()) return nullptr;
  const Refine_Atom_Type& a = Job.Atoms(ia);
  if (!model_type(korv::trimmed(a.Typ)) || a.Spc < 1 || a.Spc > static_cast<int>(Job.Form_Models.size()))
    return nullptr;
  return &Job.Form_Models[static_cast<std::size_t>(a.Spc - 1)];
}

// The radial model and the local axes of a multipole or orbital model.
void model_record_lines(const Refine_Atom_Type& a, const Form_Model_Record& r) {
  constexpr int out = 7;
  auto w = [&](const std::string& l) { korv::io::write_line(out, l); };
  const std::string_view t = korv::trimmed(a.Typ);
  std::string radial;
  int n = 1;
  if (t == "MULT") {
    radial = " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):";
    n = 6;
  } else if (t == "DISP") {
    radial = " Radial Model (np, ns):";
    n = 2;
  } else {
    radial = " Radial Model (n):";
  }
  for (int i = 1; i <= n; ++i) radial += korv::io::fmt("(i3)", r.Exponents(i));
  w(radial);
  if (r.Frame_By_Atoms % 2 != 0) {
    w(" Local cartesian axes obtained from the following info: ");
    w(" -> V1 V2  Atoms 1->4 : " + korv::fixed_text(r.Frame_Text, 80));
  } else {
    w(" Rotation to local cartesian axes: ");
    w(" -> Angle: " + korv::io::fmt("(f10.4)", r.Frame_Angle));
    w("    -> Axis: " + korv::io::fmt("(3f10.4)", r.Frame_Axis(1), r.Frame_Axis(2), r.Frame_Axis(3)));
  }
}

// The form-factor record of atom ia to the listing: the spherical-harmonics
// record of a SASH atom, the radial model and local axes of a model atom
// (Spc addresses either).  The atoms of a crystal listing indent the
// spherical-harmonics lines by two blanks, those of a crystal and magnetic
// phase do not.
void form_factor_record_lines(int ph, int ia) {
  constexpr int out = 7;
  if (!korv::io::unit_connected(out) || ia < 1 || ia > Job.Atoms.size()) return;
  const Refine_Atom_Type& a = Job.Atoms(ia);
  if (const Form_Model_Record* m = model_record(ia)) {
    model_record_lines(a, *m);
    return;
  }
  if (korv::trimmed(a.Typ) != "SASH" || a.Spc < 1 || a.Spc > Pcr_Body.N_Sash ||
      a.Spc > static_cast<int>(Pcr_Body.Sash.size()))
    return;
  const Refine_Sash_Type& r = Pcr_Body.Sash[static_cast<std::size_t>(a.Spc - 1)];
  auto w = [&](const std::string& l) { korv::io::write_line(out, l); };
  bool crystal_listing = true;
  if (ph >= 1 && ph <= Job.Phases.size()) {
    const Refine_Phase_Type& f = Job.Phases(ph);
    const int jbt = std::abs(f.Jbt);
    crystal_listing = f.Jbt == 0 || jbt == 2 || jbt == 6 || f.Isy == 2;
  }
  const std::string indent = crystal_listing ? "  " : "";
  w(indent + "Symmetry Adapted Spherical Harmonics: " + korv::fixed_text(r.Sash_Kind, 4) +
    korv::io::fmt("(a,i3)", "   Number of coefficients: ", r.N_Terms));
  w(indent + "Transformation matrix to local cartesian axes: ");
  for (int i = 1; i <= 3; ++i)
    w(std::string(15, ' ') + korv::io::fmt("(3f10.4)", r.Local_Frame(i, 1), r.Local_Frame(i, 2), r.Local_Frame(i, 3)));
  // The index tuples, two blanks after each, at most 12 to a line.
  const bool ylmp = korv::trimmed(r.Sash_Kind) == "ylmp";
  const int per = ylmp ? 3 : 2;
  const std::string head = indent + (ylmp ? "Indices of ylmp (l,m,p): " : "Indices of Klj (l,j): ");
  std::string terms = head;
  const int n = std::min(r.N_Terms, Max_Sash_Terms);
  for (int t = 1; t <= n; ++t) {
    for (int i = 1; i <= per; ++i) terms += korv::io::fmt("(i3)", r.Terms(i, t));
    terms += "  ";
    if (t % 12 == 0 && t < n) {
      w(terms);
      terms = std::string(head.size(), ' ');
    }
  }
  w(terms);
}

// The reciprocal metric of the phase as the microstructure terms take it:
// A, B, C on the diagonal, F (1,2), E (1,3), D (2,3) with Q = 1/d^2.
korv::Mat3f reciprocal_metric(int ph) {
  const korv::Mat3f& g = Job.Phases(ph).Cell.GR;
  korv::Mat3f m{};
  m(1, 1) = g(1, 1);
  m(2, 2) = g(2, 2);
  m(3, 3) = g(3, 3);
  m(1, 2) = 2.0f * g(1, 2);
  m(1, 3) = 2.0f * g(1, 3);
  m(2, 3) = 2.0f * g(2, 3);
  return m;
}

// The terms of a reflection at its generation: the profile engine's hkl
// shift, resolution widths, strain and size terms and the preferred
// orientation of the reflection.
Reflection_Hooks setup_reflection_hooks() {
  Reflection_Hooks h;
  h.HKL_Peak_Shifts = [](int p, int n, int w, const korv::Vec3f& hp, int ph, float arg, float q2) {
    float delta = 0.0f;
    HKL_Peak_Shifts(p, n + 1, w, hp, ph, arg, delta, q2, reciprocal_metric(ph));
    return delta;
  };
  h.IRF_Instrument_Widths = [](int p, int w, int i, float t, float a, float b, float c) {
    IRF_Instrument_Widths(p, w, i, t, a, b, c);
  };
  h.IRF_Table_Interpolate = [](int p, int i, float d) { IRF_Table_Interpolate(p, i, d); };
  h.STRAIN = [](int p, int i, const korv::Vec3f& hp, int ph, float q2) {
    float s = 0.0f;
    STRAIN(p, i, hp, ph, s, q2, reciprocal_metric(ph));
    return s;
  };
  h.Size_Broadening = [](int p, int i, int w, const korv::Vec3f& hp, int ph, float q2) {
    float ls = 0.0f;
    Size_Broadening(p, i, w, hp, ph, ls, q2, reciprocal_metric(ph), nullptr, Run_Arrays.IHKL(i, p));
    return ls;
  };
  // the |F|^2 of a profile-matching phase of atoms, once the run's kernels exist
  h.Struct_Factor_Crystal = [](int p, int ph, const korv::Vec3f&, float, int) {
    Want_First_Intensities(p, ph);
    return 1.0f;
  };
  h.Preferred_Orientation = [](int p, int w, int i, int ph, float s2, const korv::Vec3f& hp) {
    const Refine_Pattern_Type& pat = Job.Patterns(p);
    float intensity = 1.0f;
    const float q = 4.0f * s2;
    if (pat.Uni == 2) {
      Preferred_Orientation_Energy(p, i, ph, q, s2, hp, reciprocal_metric(ph), intensity, 0);
    } else if (pat.Uni == 1) {
      Preferred_Orientation_TOF(p, i, ph, q, s2, hp, reciprocal_metric(ph), intensity, 0, pat.Iabscor,
                                TOF_Absorption_Coefficients, pat.Pattern_Values(Pattern_Slot_Bank),
                                pat.Phase(ph).Cell_Volume(1));
    } else if (pat.Uni == 0) {
      const float sint = std::sqrt(std::max(s2, 0.0f)) * pat.Pattern_Lambda(w == 2 ? 2 : 1);
      Preferred_Orientation(p, w == 2 ? 2 : 1, i, ph, q, s2, hp, reciprocal_metric(ph), sint, intensity, 0);
    }
  };
  return h;
}

}  // namespace

Setup_Hooks Refinement_Setup_Hooks() {
  Setup_Hooks h;
  // The numerical profile as the peak-shape code 8 reads it.
  h.Read_Numerical_Profile = [] {
    Read_Numerical_Profile();
    const Numerical_Profile_File_Type& f = Numerical_Profile_File;
    Numerical_Profile.nx = f.n;
    Numerical_Profile.np = f.m;
    for (int j = 1; j <= f.m; ++j) Numerical_Profile.Tth(j) = f.Position(j);
    for (int i = 1; i <= f.n; ++i) {
      Numerical_Profile.X(i) = f.X(i);
      for (int j = 1; j <= f.m; ++j) Numerical_Profile.P(i, j) = f.Y(i, j);
    }
  };
  h.Read_Intensity_Corrections = [](int p) { Read_Intensity_Corrections(p); };
  h.Read_Additional_Background_Profiles = [] { Read_Additional_Background_Profiles(); };
  h.Set_Initial_Background = [] { Set_Initial_Background(); };
  h.Write_Phase_Symmetry = [](int ph, int lun) {
    Operator_Matrices mag, dep;
    Basis_Vectors basis;
    Phase_Operator_Matrices(Job.Phases(ph), mag, dep, basis);
    Write_Phase_Symmetry(ph, lun, Job, &mag, &dep, &basis);
  };
  h.Apply_Variance_Correction = [](int p, int n) { Apply_Variance_Correction(p, n); };
  h.Write_Codeword_Listing = [](int ph, int p) { Write_Codeword_Listing(ph, p); };
  h.Write_Size_Model_Description = [](int model) { Write_Size_Model_Description(model); };
  h.Write_Strain_Model_Description = [](int model) { Write_Strain_Model_Description(model); };
  h.Write_IRF_Listing = [](int p) { Write_IRF_Listing(p); };
  h.Begin_Pattern_Species = [](int p) { Begin_Pattern_Species(p); };
  h.Set_Scattering_Coefficients = [](int p, int ph, int nat, int nsc, int col, int rad) {
    Set_Scattering_Coefficients(p, ph, nat, nsc, col, rad);
  };
  h.Rigid_Body_Angles_To_Radians = [](int ph) { Rigid_Body_Angles_To_Radians(ph); };
  h.Layer_Coordinates_To_Fractions = [](int ph) { Scale_Layer_Coordinates(ph, true); };
  h.Write_Form_Factor_Model = form_factor_record_lines;
  // The local axes of a model atom: by named atoms or by angle and axis;
  // the rotation found is kept with the record.
  h.Form_Factor_Axes = [](int, int ia, Form_Factor_Axes_Type& axes) {
    const Form_Model_Record* r = model_record(ia);
    if (!r) return false;
    axes.From_Atoms = r->Frame_By_Atoms % 2 != 0;
    axes.Atoms = r->Frame_Text;
    axes.Angle = r->Frame_Angle;
    axes.Axis = r->Frame_Axis;
    return true;
  };
  h.Store_Form_Factor_Axes = [](int, int ia, const korv::Mat3f& rotation) {
    if (Form_Model_Record* r = model_record(ia)) r->Local_Frame = rotation;
  };
  // A user-supplied magnetic form factor (MPOL) is the <j0> Gaussian sum of
  // its species; a model atom gives the real part of its model form factor
  // along the local z axis.
  h.Initial_Form_Factor = [](int p, int ia, float s2, float& f) {
    if (model_record(ia)) {
      float im = 0.0f;
      Form_Factor_By_Model_Value(p, ia, s2, korv::Vec3f{{0.0f, 0.0f, 1.0f}}, f, im);
      return true;
    }
    if (ia < 1 || ia > Job.Atoms.size() || korv::trimmed(Job.Atoms(ia).Typ) != "MPOL") return false;
    const auto& m = Species.Atom_Magnetic_Species;
    if (ia > m.extent(1) || p < 1 || p > m.extent(2) || m(ia, p) >= 0) return false;
    float im = 0.0f;
    Form_Factor_Gaussian_Sum_Value(p, -m(ia, p), ia, s2, f, im);
    return true;
  };
  h.Read_Integrated_Intensities = [](int p, int ph) { Read_Integrated_Intensities(p, ph); };
  h.Read_Laue_Raw_Intensities = [](int p, int ph) { Read_Laue_Raw_Intensities(p, ph); };
  h.Laue_Wavelength_Histogram = [] { Laue_Wavelength_Histogram(); };
  h.Simulate_Flipping_Ratios = [](int p, float* ratios) { Simulate_Flipping_Ratios(p, ratios); };
  h.Reflections = setup_reflection_hooks();
  return h;
}

Run_Stages Refinement_Run_Stages() {
  Install_Model_Routines();
  Install_Resolution_Reader();
  Default_Setup_Hooks = Refinement_Setup_Hooks();
  Run_Stages stages = With_Run_Setup(Control_File_Run_Stages());
  // Each run reports the problems of the form-factor models afresh.
  stages.Run_Setup = [] {
    Reset_Form_Model_Messages();
    Reset_Laue_Read_Marks();  // every run reads its Laue files
    Clear_Magnetic_Structure_Factors();  // no M of an earlier run is listed
    Run_Setup();
  };
  Install_Profile_Structure_Factor();
  stages.LSQ_Cycles = Refinement_LSQ_Cycles;
  stages.Simulated_Annealing = Refinement_Simulated_Annealing;
  stages.Monte_Carlo_Search = Refinement_Monte_Carlo;
  Install_Final_Output(stages);
  Output_Hooks.Point_Background = [](int i, int p) { return Point_Background_Value(i, p); };
  // the maximum-entropy records of integrated patterns (|Fou| 6)
  Integrated_MEM.Data = [](int ph, int p) { return Write_MEM_Data(ph, p); };
  Integrated_MEM.Line = [](int h, int k, int l, float fr, float fi, float sigma, std::string_view tail) {
    MEM_Data_Line(h, k, l, fr, fi, sigma, tail);
  };
  Integrated_MEM.Close = [] { Close_MEM_Data(); };
  // the final R-factors of integrated patterns; the other calls as before
  Output_Hooks.Neighbour = [](std::string_view call) {
    int p = 0, ph = 0;
    if (call.rfind("Integrated_R_Factors ", 0) == 0 &&
        std::sscanf(std::string(call).c_str(), "Integrated_R_Factors %d %d", &p, &ph) == 2) {
      Integrated_R_Factors(p, ph, 1, ph >= 1 && ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0);
    } else if (call.rfind("Laue_R_Factors ", 0) == 0 &&
               std::sscanf(std::string(call).c_str(), "Laue_R_Factors %d %d", &p, &ph) == 2) {
      Laue_R_Factors(p, ph, 1, ph >= 1 && ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0);
    } else if (!Run_Export(call)) {
      Unconnected_Hook(call);
    }
  };
  Output_Hooks.Spin_Density_Terms = [](int p, int ph, int offset, int atoms, const korv::Vec3f& h, float s2, float& A,
                                       float& B) {
    const Refine_Phase_Type& f = Job.Phases(ph);
    const float v = f.First_Site_Factor;
    korv::Vec<float, 2> mod_phase{}, ab{};
    // A normalisation of 0 would give no number: the factors are then
    // normalised by 1.
    Atom_Spin_Density_Terms(p, ph, f.Nsym, atoms, offset, f.Cen, h, s2, v != 0.0f ? v : 1.0f, mod_phase, &ab);
    A = ab(1);
    B = ab(2);
  };
  // the chi-square of pattern 1 after the run (a series prints it per file)
  stages.Job_Values = [values = stages.Job_Values] {
    Run_Job_Values v = values ? values() : Run_Job_Values{};
    if (Pattern_Fit_Statistics.size() >= 1 && Pattern_Fit_Statistics(1).N_Points > 0)
      v.Chi2 = Pattern_Fit_Statistics(1).all_points.Chi2;
    else
      v.Chi2 = Final_Run_Values.Final_Chi2;
    return v;
  };
  // the series of the console and the windowed program are their own
  stages.Sequential_Runs = [](std::string_view) { Unconnected_Hook("Sequential_Runs"); };
  return stages;
}

}  // namespace refine

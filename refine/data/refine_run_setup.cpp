#include "refine_run_setup.h"

#include "korv_chemical_tables.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

namespace refine {

Setup_State_Type Setup_State;
Setup_Hooks Default_Setup_Hooks;

namespace setup {

void out(std::string_view line) {
  if (korv::io::unit_connected(Out)) korv::io::write_line(Out, line);
}
void sum(std::string_view line) {
  if (korv::io::unit_connected(Sum)) korv::io::write_line(Sum, line);
}
void both(std::string_view line) {
  out(line);
  sum(line);
}

std::string Listed_Title(std::string_view title) {
  std::string t(title);
  if (t.size() >= 4 && t.compare(0, 4, "COMM") == 0) return t.substr(4);
  return t;
}

int npatt() { return Run_Dimensions.NPATT; }
int nph() { return Job.Options.Nph; }
int atom_offset(int ph) {
  int n = 0;
  for (int i = 1; i < ph; ++i) n += Job.Phases(i).Nat;
  return n;
}

namespace {

// Closes what the set-up opened when a stop ends the run: the .sym file
// keeps what was written to it; what was written to the magnetic-domain
// file is dropped (an older file stays as it was).
void close_setup_files() {
  if (Setup_State.Sym_Opened && korv::io::unit_connected(Sym_Unit)) Close_Run_Unit(Sym_Unit);
  if (Setup_State.Rpa_Opened && korv::io::unit_connected(Rpa_Unit)) Close_Run_Unit(Rpa_Unit);
  if (Setup_State.Mdom_Opened && korv::io::unit_connected(Mdom_Unit)) korv::io::abandon_unit(Mdom_Unit);
  Setup_State.Mdom_Opened = false;
  for (int u : {12, 24, 25, 43, 53, 93, 94}) {
    if (korv::io::unit_connected(u)) Close_Run_Unit(u);
  }
  Setup_State.Sym_Opened = Setup_State.Rpa_Opened = false;
}

// The .sym file is complete once the phases are listed: an early return
// closes it as the end of the set-up does.
void close_sym() {
  if (korv::io::unit_connected(Sym_Unit) && Setup_State.Sym_Opened) Close_Run_Unit(Sym_Unit);
  Setup_State.Sym_Opened = false;
}

void setup_steps(const Setup_Hooks& hooks) {
  const Run_Options_Type& opt = Job.Options;
  // 1. Scattering tables, then the codes decoded and encoded back.
  korv::Set_Element_Table();
  korv::Set_Anomalous_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Magnetic_Form_Tables();
  Decode_Codewords(Job, Run_Arrays.Param, Run_Dimensions.MaxPARAM);
  Encode_Codewords(Job);
  // 2. Data files and title.
  Data_File_Lines();
  Title_Line();
  // 3. First pattern loop.
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& pat = Job.Patterns(p);
    if (pat.Npr == 8 && !Setup_State.Numerical_Profile_Read) {
      if (hooks.Read_Numerical_Profile) hooks.Read_Numerical_Profile();
      Setup_State.Numerical_Profile_Read = true;
    }
    if (pat.Cor != 0 && hooks.Read_Intensity_Corrections) hooks.Read_Intensity_Corrections(p);
    Pattern_Conditions(p);
  }
  // 4 to 6. Global search, output files and options.
  Global_Search_Lines();
  Open_Output_Files();
  Output_Option_Lines();
  // 7 to 12. Instrument, cycles, backgrounds, scattering factors, resolution.
  if (opt.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Job.Patterns(p).Int == 0) Instrument_Lines(p);
    }
  }
  Cycle_Lines();
  if (opt.Cry == 0) {
    for (int p = 1; p <= npatt(); ++p) {
      if (Job.Patterns(p).Int == 0) Background_And_Excluded(p);
    }
  }
  for (int p = 1; p <= npatt(); ++p) {
    if (Job.Patterns(p).Nsc != 0) Scattering_Factor_Lines(p);
  }
  for (int p = 1; p <= npatt(); ++p) {
    if (Job.Patterns(p).Res != 0 && hooks.Write_IRF_Listing) hooks.Write_IRF_Listing(p);
  }
  Refined_Count_Line();
  // 13. Third pattern loop: global parameters and the points.
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& pat = Job.Patterns(p);
    if (pat.Int != 0 && pat.Uni != 10) continue;
    Pattern_Global_Lines(p);
    Load_Pattern_Points(p, hooks);
    Check_Point_Counts(p);
  }
  // 14, 15. Additional background profiles and the starting background.
  bool more = false;
  for (int p = 1; p <= npatt(); ++p) more = more || Job.Patterns(p).MORE == 2 || Job.Patterns(p).MORE == 3;
  if (more && hooks.Read_Additional_Background_Profiles) hooks.Read_Additional_Background_Profiles();
  if (hooks.Set_Initial_Background) hooks.Set_Initial_Background();
  // 16. Radiation index.
  Set_Radiation_Index();
  // 17. Phases.
  for (int ph = 1; ph <= nph(); ++ph) {
    Phase_Conditions(ph);
    if (hooks.Layer_Coordinates_To_Fractions) hooks.Layer_Coordinates_To_Fractions(ph);
    Phase_Atoms(ph, hooks);
    const int jbt = std::abs(Job.Phases(ph).Jbt);
    if (jbt != 2 && jbt != 3) Set_Up_Cell_Content(ph);
    bool first = true;
    for (int p = 1; p <= npatt(); ++p) {
      if (Job.Patterns(p).Phase(ph).Contribution == 0) continue;
      List_Phase_Pattern_Parameters(ph, p);
      Phase_Pattern_Models(ph, p, hooks);
      if (first) Phase_Metric(ph, hooks);
      first = false;
    }
    Phase_Vectors_And_Constraints(ph);
    Phase_Reflections(ph, hooks);
    korv::set_epsg_default();
  }
  // 18. Laue wavelength histogram.
  bool laue = false;
  for (int p = 1; p <= static_cast<int>(Job.Patterns.size()); ++p) laue = laue || Job.Patterns(p).Uni == 10;
  if (laue && hooks.Laue_Wavelength_Histogram) hooks.Laue_Wavelength_Histogram();
  // 19, 20. Codes decoded again; phases without refined atoms.
  if (!Second_Decoding()) {
    close_sym();
    return;
  }
  Mark_Phases_Without_Atom_Codes(Job);
  // 21, 22. Limits and global-search settings.
  if (opt.Nre != 0) Limit_Lines();
  if (opt.Cry == 2 || opt.Cry == 3) Global_Search_Settings();
  // 23, 24. Names of the varied parameters; end of the preliminaries.
  Parameter_Names();
  out("  ");
  Show_Message(" => End of preliminary calculations !");
  // 25. A pattern calculation ends here.
  for (int p = 1; p <= npatt(); ++p) {
    if (std::abs(Job.Patterns(p).Job) >= 2) {
      close_sym();
      return;
    }
  }
  // 26, 27. Holes, zero counts, capacity and scales.
  if (std::abs(opt.Cry) < 2) Hole_Check();
  if (opt.Cry == 0) Zero_Count_Repair();
  Point_Capacity_And_Scales(hooks);
  // 28, 29. The .sym file closed, the tables released.
  if (opt.Sym == 1) close_sym();
  korv::Remove_Element_Table();
  korv::Remove_Anomalous_Table();
  korv::Remove_Magnetic_Form_Tables();
  korv::Remove_Xray_Form_Table();
  out(" ");
  // 30. Calculation modes.
  Set_Calculation_Modes();
  Calculation_Mode_Lines();
}

}  // namespace
}  // namespace setup

void Run_Setup(const Setup_Hooks& hooks) {
  Setup_State = Setup_State_Type{};
  try {
    setup::setup_steps(hooks);
  } catch (...) {
    setup::close_setup_files();
    throw;
  }
}

void Run_Setup() { Run_Setup(Default_Setup_Hooks); }

Run_Stages With_Run_Setup(Run_Stages stages) {
  stages.Run_Setup = [] { Run_Setup(); };
  return stages;
}

}  // namespace refine

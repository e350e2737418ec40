/*
 * Overwrites the counts, flags, codes and values of a job model and of the run arrays with a fixed
 * start. Reset_Model_Data runs six steps, and each writes the fields it names in place, over the
 * patterns, phases and atoms the model already has; none of them changes how many there are. A
 * field that no step names keeps its value, so a new field needs a line here if it must not carry
 * over to the next reading. Besides their arguments the steps write the shared run error,
 * Codeword_State and Cell_Work_Area, so resetting one model also clears these for any other.
 */
#include "refine_model_defaults.h"

#include "korv_text.h"
#include "refine_cell_constraints.h"
#include "refine_codewords.h"
#include "refine_file_codes.h"

namespace refine {

namespace {

// An array without elements is skipped and stays empty; nothing is sized here. One with bounds 0
// to 20 gets v in all 21 places.
template <class A, class T>
void zero_if(A& a, const T& v) {
  if (a.size() > 0) a.fill(v);
}

}  // namespace

void Reset_Job_Items(Job_Model_Type& job) {
  Run_Error_Flag = false;  // the file-opening error state
  Run_Error_Message = korv::blank_text(512);
  auto& o = job.Options;
  // One phase is in use from here on, however many the model holds: loops bounded by Nph then see
  // phase 1 alone.
  o.Nph = 1;
  o.Pcr = 1;
  o.NCY = 1;
  o.Mat = o.NLI = o.Rpa = o.Dum = o.Ias = o.Fou = o.Cry = o.Nre = 0;
  o.N_Refined = 0;
  for (auto& p : job.Patterns) {
    p.Ioc = 1;
    p.Ipr = p.Ppl = p.Ls1 = p.Ls2 = p.Ls3 = p.Sym = p.Hkl = p.Nsc = p.Anm = 0;
  }
  for (auto& a : job.Atoms) {
    a.Atom_Sf_Index.fill(0);
    a.Typ = korv::blank_text(4);
  }
  // Slot 97 is the last one with a fixed meaning in Phase_Param_Name. The further parameters of a
  // phase and its per-reflection values are numbered from 98 on, so this has to be back at 97
  // before a new file adds its own.
  for (auto& ph : job.Phases) ph.Last_Phase_Slot = 97;
}

void Reset_Pattern_Items(Job_Model_Type& job) {
  for (int ip = 1; ip <= job.Patterns.size(); ++ip) {
    auto& p = job.Patterns(ip);
    p.Job = 2;
    p.Npr = 7;
    p.Prf = 1;
    p.Iabscor = 2;
    p.Nor = p.Iwg = p.Ilo = p.Res = p.Ste = p.Sho = p.Uni = p.Cor = p.Nba = p.Nex = p.Ins = p.Const_Step = 0;
    p.Thmin = 1.0f;
    p.Step = 0.02f;
    p.Thmax = 150.0f;
    p.Bkpos = 40.0f;
    p.Wdt = 8.0f;
    p.Cthm = 0.91f;
    p.muR = {};
    p.AsyLim = 0.0f;
    p.Rpolarz = p.Width_Par_X = p.Width_Par_Y = p.Excl_Margin_Factor = 0.0f;
    p.PSD = p.Sent0 = p.TwoThetaBank = p.Dtt1 = p.Dtt2 = p.Dtt1t = p.Dtt2t = 0.0f;
    p.Tsamp = p.FWINDOW = p.Plot_Min = p.Plot_Max = 0.0f;
    p.Var_Factor = 1.0f;
    p.Ymax = p.Data_Range_Min = p.Data_Range_Max = p.Sigma_Factor = 0.0f;
    // Sums and agreement figures add up or stay from the last run. The list is written out by
    // hand, so a new figure of the pattern is cleared only if its address is added.
    for (float* v : {&p.SumYdif_All,     &p.Residual_All,     &p.SumYcal_All,      &p.SumYobs_All,
                     &p.SumwYobsSQ_All,  &p.Rp_Conv_All,      &p.Rp_All,           &p.Rwp_All,
                     &p.Rwp_Conv_All,    &p.Deviance_All,     &p.Dev_Corr_All,     &p.DW_Stat_All,
                     &p.SumYnet_All,     &p.SumwYnetSQ_All,   &p.SCOR,             &p.SumYdif_Bragg,
                     &p.Residual_Bragg,  &p.SumYcal_Bragg,    &p.SumYobs_Bragg,    &p.SumwYobsSQ_Bragg,
                     &p.Rp_Conv_Bragg,   &p.Rp_Bragg,         &p.Rwp_Bragg,        &p.Rwp_Conv_Bragg,
                     &p.Deviance_Bragg,  &p.Dev_Corr_Bragg,   &p.DW_Stat_Bragg,    &p.SumYnet_Bragg,
                     &p.SumwYnetSQ_Bragg, &p.Rexp_All,        &p.Rexp_Bragg,       &p.DW_Exp_All,
                     &p.Dev_Star_All,    &p.DW_Exp_Bragg,     &p.Dev_Star_Bragg,   &p.NSigma_GoF_Bragg,
                     &p.NSigma_GoF_All,  &p.N_Minus_P_All,    &p.N_Minus_P_Bragg,  &p.Chi2_All,
                     &p.Chi2_Bragg}) {
      *v = 0.0f;
    }
    p.U_Lambda = p.V_Lambda = p.W_Lambda = {};
    // Pattern 1 alone starts with a wavelength pair, at intensities 1 to 0.5. The others start at
    // zero.
    if (ip == 1) {
      p.Pattern_Lambda = korv::Vec<float, 2>{{1.54056f, 1.54439f}};
      p.Ratio = korv::Vec<float, 2>{{1.0f, 0.5f}};
    } else {
      p.Pattern_Lambda = {};
      p.Ratio = {};
    }
    p.LowT.fill(0.0f);
    p.HighT.fill(0.0f);
    p.Bkg_Pos.fill(0.0f);
    p.Resolution.Kind = 0;
    p.Resolution.Values.fill(0.0f);
  }
  // These are options of the whole job, set once after the loop, so they are also set for a model
  // without patterns.
  auto& o = job.Options;
  o.Plot_Pattern = 1;
  o.Eps = 0.1f;
  o.Relax = korv::Vec<float, 4>{{1.0f, 1.0f, 1.0f, 1.0f}};
}

void Reset_Phase_Items(Job_Model_Type& job) {
  for (int iph = 1; iph <= job.Phases.size(); ++iph) {
    auto& ph = job.Phases(iph);
    ph.Nat = ph.Dis = ph.Jbt = ph.Isy = ph.Str = ph.Furth = ph.More = 0;
    ph.Jvi = ph.Jdi = ph.Hel = ph.Sol = ph.Mom = ph.Ter = ph.Nvk = 0;
    ph.Minus_K = false;
    ph.Modes.Max_Amplitude = ph.Modes.Max_Magnetic_Amplitude = 2.0f;
    ph.Pcr.Hkl_File_Phase = 1;
    ph.Kvec_Values.fill(0.0f);
    ph.Kvec_Codes.fill(0.0f);
    ph.Kvec_Numbers.fill(0);
    for (auto& pp : ph.Pattern) pp.Reflection_Block = 1;
    // The codeword tables have room for Max_Code_Phases phases, while the model may hold more.
    // Without this test a later phase would index past their end.
    if (iph <= Max_Code_Phases) {
      Codeword_State.Atom_Line_Kind(iph) = 0;
      Codeword_State.No_Atom_Codes(iph) = false;
    }
  }
  for (auto& a : job.Atoms) a.N_t = 0;
  for (auto& p : job.Patterns) {
    for (auto& pp : p.Phase) {
      pp.Npr = 0;
      pp.Irf = 0;
    }
  }
}

void Reset_Phase_Pattern_Items(Job_Model_Type& job, Run_Arrays_Type& ra) {
  for (int ip = 1; ip <= job.Patterns.size(); ++ip) {
    auto& p = job.Patterns(ip);
    for (int iph = 1; iph <= p.Phase.size(); ++iph) {
      auto& pp = p.Phase(iph);
      pp.Contribution = 0;
      for (int i = 1; i <= 3; ++i) pp.Pref_Dir(i, 1) = 0.0f;
      pp.Brind = pp.RMua = pp.RMub = pp.RMuc = 0.0f;
      // Only phase 1 of pattern 1 gets 2; each other pair of pattern and phase gets 0.
      pp.Jtyp = (ip == 1 && iph == 1) ? 2 : 0;
      pp.Nsp_Ref = 0;
    }
    p.Cor_Val.fill(1.0f);
    p.Cor_Count = 1;
    p.Cor_Type = 1;
  }
  for (auto& ph : job.Phases) {
    ph.N_Domains = 0;
    ph.ATZ = 0.0f;
    ph.Max_dst_dist = 2.5f;
    for (auto& pp : ph.Pattern) pp.Ph_Shift = 0.0f;
    ph.Cation_Names.fill(korv::Fixed_Text<4>(""));
    ph.Anion_Names.fill(korv::Fixed_Text<4>(""));
    // Assigning a fresh object restores whatever defaults the restraint type declares, so its
    // fields need no list here. The number of restraints stays.
    for (auto& d : ph.Distances) d = Distance_Restraint_Type{};
    for (auto& a : ph.Angles) a = Angle_Restraint_Type{};
    for (auto& m : ph.Moments) m = Moment_Restraint_Type{};
  }
  zero_if(ra.SPEC_REF, false);
}

// The arrays are grouped by type, because a braced list of pointers in a range-for must deduce a
// single type. An array of another element type needs a line of its own.
void Reset_Slots_And_Texts(Job_Model_Type& job, Run_Arrays_Type& ra) {
  auto& par = ra.Param;
  zero_if(par.NAMPAR, korv::Fixed_Text<20>(""));
  for (auto* a : {&par.ILI, &par.NUMPAR, &par.JPOUT, &par.IANA}) zero_if(*a, 0);
  for (auto* a : {&par.SHF, &par.VLIM1, &par.VLIM2, &par.DERIV, &par.DVX, &par.VALX, &par.SVALX}) zero_if(*a, 0.0f);
  zero_if(par.VL_Ch, false);
  zero_if(par.VX, 0.0);
  zero_if(ra.RJAC, 0.0);
  for (auto* a : {&ra.IREFS, &ra.MLT, &ra.ICOD, &ra.IHKL, &ra.KR_First, &ra.KR_Last, &ra.IWW}) zero_if(*a, 0);
  zero_if(ra.Code_ph, std::int8_t{0});
  for (auto* a : {&ra.FF, &ra.FHASEN, &ra.HALFL, &ra.HALFG, &ra.GAM, &ra.GGI, &ra.CCI, &ra.ALFI, &ra.BETI, &ra.SL_I,
                  &ra.DL_I, &ra.ASFA, &ra.BSFA, &ra.FOBS, &ra.SIGM, &ra.CORR, &ra.TXV, &ra.Y, &ra.VAR, &ra.YC, &ra.BK,
                  &ra.Mag_Int, &ra.Shift_Coef}) {
    zero_if(*a, 0.0f);
  }
  zero_if(ra.REFS, 0.0f);
  zero_if(ra.Mhv, 0.0);
  zero_if(ra.extraSXinfo, korv::Fixed_Text<60>(""));
  for (auto& a : job.Atoms) {
    a.Values.fill(0.0f);
    a.Codes.fill(0.0f);
    a.Numbers.fill(0);
    a.Typ = korv::blank_text(4);
  }
  for (auto& p : job.Patterns) {
    p.Pattern_Values.fill(0.0f);
    p.Pattern_Codes.fill(0.0f);
    p.Pattern_Numbers.fill(0);
    for (auto& pp : p.Phase) {
      pp.Params.Values.fill(0.0f);
      pp.Params.Codes.fill(0.0f);
      pp.Params.Numbers.fill(0);
    }
  }
  // The starting values have to follow the fills above, which would wipe them. By the names of
  // Phase_Param_Name they are the scale (slot 1), U, V and W (3 to 5) and X (15). Their codes stay
  // zero, so none of them is refined. A model without a pattern or phase skips the block.
  if (job.Patterns.size() >= 1 && job.Patterns(1).Phase.size() >= 1) {
    auto& v = job.Patterns(1).Phase(1).Params.Values;
    v(1) = 0.001f;
    v(3) = 0.004133f;
    v(4) = -0.007618f;
    v(5) = 0.006255f;
    v(15) = 0.018961f;
  }
  for (auto& ph : job.Phases) {
    // Each line is blanked but the number of lines stays, so an old command cannot be taken for a
    // new one.
    for (auto& l : ph.Phase_Commands) l = korv::blank_text(132);
    ph.Extra_Par_Name.fill(korv::blank_text(14));
    for (auto& pp : ph.Pattern) pp.Reflection_File = korv::blank_text(512);
  }
}

void Reset_Work_Storage(Job_Model_Type& job) {
  Cell_Work_Area = Cell_Work_Area_Type{};
  for (auto& ph : job.Phases) {
    ph.Cell = korv::Cell_Type{};
    ph.Cell_Set = false;
    ph.Magdom_Index = 0;  // a phase without domains in the next file has none
  }
  // The domains and the Magdom_Index of each phase must go together: an index of 1 left behind
  // would point into an empty list.
  job.Magnetic_Domains.clear();
  for (auto& p : job.Patterns) {
    p.Resolution.Values.fill(0.0f);
  }
}

void Reset_Model_Data(Job_Model_Type& job, Run_Arrays_Type& ra) {
  Reset_Job_Items(job);
  Reset_Pattern_Items(job);
  Reset_Phase_Items(job);
  Reset_Phase_Pattern_Items(job, ra);
  Reset_Slots_And_Texts(job, ra);
  Reset_Work_Storage(job);
}

}  // namespace refine

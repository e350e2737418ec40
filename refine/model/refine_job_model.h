// The refinement job model: what the control-file reader fills, the writer
// writes back and the runs read.  One record per slot: a pattern record per
// pattern, a phase record per phase, an atom record per atom of the common
// atom list (the atoms of phase 1 first, then those of phase 2, ...).
//
// Items of one phase in one pattern live twice over, by who moves them: the
// ones that belong to the pattern's view of its phases sit in the pattern
// record (Refine_Pattern_Type::Phase(iph)), the ones that belong to the
// phase's data sets per pattern in the phase record
// (Refine_Phase_Type::Pattern(ipat)).  Deleting or copying a slot moves whole
// records, and then the positions of the other kind across the records.
//
// The tables hold as many slots as the job needs (Create_Job_Model sizes them
// from its counts); the limits of Job_Limits are checked, not storage sizes.
#pragma once

#include <array>

#include <cstdint>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_text.h"

namespace refine {

// Limits of a job, checked before a count is stored.  The control-file
// editor's build holds at most 7 patterns.
struct Job_Limits {
  int Max_Patterns = 80;
  int Max_Phases = 16;
  int Max_Atoms = 830;  // over all phases
  bool operator==(const Job_Limits&) const = default;
};
inline constexpr int Editor_Max_Patterns = 7;

// Inner sizes of the records (the reader checks its counts against them).
inline constexpr int N_Pattern_Params = 300;     // refinable values of a pattern
inline constexpr int N_Phase_Params = 1800;      // refinable values of a phase in a pattern
inline constexpr int N_Atom_Params = 128;        // refinable values of an atom line
inline constexpr int Max_Excluded_Regions = 30;
inline constexpr int Max_Bkg_Points = 277;       // Bkg_Pos holds one more
inline constexpr int Max_Sf_Species = 30;        // additional scattering factors
inline constexpr int Max_Sf_Entries = 60;
inline constexpr int Max_Cor_Points = 150;       // intensity-correction table
inline constexpr int Max_Pref_Axes = 5;
inline constexpr int Max_Spectrum_Points = 260;   // histogram of an incident spectrum
inline constexpr int Max_Operators = 384;        // listed operators of a phase
inline constexpr int Max_Kvectors = 384;
inline constexpr int Max_Atom_Waves = 15;  // modulation waves of an atom (slots 7w+12 .. 7w+18 <= 123)
inline constexpr int Max_Restraints = 500;       // per kind of soft constraint
inline constexpr int Max_Command_Lines = 20;
inline constexpr int Max_Symmetry_Lines = 7680;
inline constexpr int Max_Shift_Conditions = 10;
inline constexpr int Max_Size_Lines = 10;
inline constexpr int Max_BV_Ions = 30;           // cation and anion names
inline constexpr int BV_Names_Per_Line = 16;     // names on a bond-valence names line
inline constexpr int Max_Linear_Restraints = 30;
inline constexpr int Max_Restraint_Coefs = 10;

// Weighting record of a pattern: the refine flag and six parameters.
struct WGHT_Type {
  bool Refine = false;  // the weighting line ends in "refine" (else "fixed")
  korv::Vec<float, 6> Par{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
  bool operator==(const WGHT_Type&) const = default;
};

// Refinable values of one phase in one pattern: values, codewords
// (10 x parameter number + multiplier, sign kept), parameter numbers.
struct Phase_Pattern_Params {
  korv::Array1<float> Values = korv::Array1<float>(N_Phase_Params, 0.0f);
  korv::Array1<float> Codes = korv::Array1<float>(N_Phase_Params, 0.0f);
  korv::Array1<int> Numbers = korv::Array1<int>(N_Phase_Params, 0);
  bool operator==(const Phase_Pattern_Params&) const = default;
};

// A phase as a pattern sees it: one per phase slot inside each pattern record.
struct Pattern_Phase_Type {
  korv::Vec<float, 7> PVII_Coef{};  // Pearson VII auxiliary coefficients 1..7
  int Nsp_Ref = 0;
  int Jtyp = 0;
  int Contribution = 0;             // 1 when the phase contributes to the pattern
  float RMua = 0.0f, RMub = 0.0f, RMuc = 0.0f;
  korv::Array2<float> Pref_Dir = korv::Array2<float>(4, Max_Pref_Axes, 0.0f);  // Pr1..Pr3 = (1..3, 1)
  int Npr = 0;                      // profile function of the phase in the pattern
  int Phase_Ref_Count = 0;          // reflections of the phase in the pattern
  int Irf = 0;
  float R_Bragg = 0.0f;
  float Brind = 0.0f;
  float Cur_Shape1 = 0.0f, Cur_Shape2 = 0.0f;
  korv::Vec<float, 6> Cell_Par{};   // a, b, c, alpha, beta, gamma
  korv::Vec<float, 3> Cell_Volume{};  // volume, its variance, a third value
  float Layer_Tau = 0.0f;           // absorption term of the phase as a layer (Ilo 5, 6)
  // special reflections (Nsp_Ref of them): h, k, l and the propagation-vector number
  std::vector<std::array<int, 4>> Special_Reflections;
  Phase_Pattern_Params Params;
  bool operator==(const Pattern_Phase_Type&) const = default;
};

inline constexpr int Max_Content_Pairs = 30;
inline constexpr int Max_Switch_Values = 12;
inline constexpr int Max_Special_Reflections = 200;  // at least; a group may ask for more
inline constexpr int Base_Phase_Param_Count = 97;

// A special reflection of a phase in a pattern.
struct Special_Reflection_Type {
  int h = 0, k = 0, l = 0, nvk = 0;
  bool operator==(const Special_Reflection_Type&) const = default;
};

// Items of a phase in one pattern that only the control-file reader and
// writer use; they live in the phase's record of the pattern so that they
// move with it.
struct Pcr_Phase_Pattern_Type {
  std::string Hkl_File;                                // FILE_HKL of a Jbt 3 phase
  korv::Array2<float> PO_Axes = korv::Array2<float>(3, Max_Pref_Axes, 0.0f);
  std::vector<Special_Reflection_Type> Special;        // Nsp_Ref entries
  korv::Vec<float, Max_Pref_Axes> PO_Axis_Norm2{};     // squared lengths in the reciprocal metric
  bool operator==(const Pcr_Phase_Pattern_Type&) const = default;
};

// Items of a phase that only the control-file reader and writer use; they
// live in the phase record so that they move with it.
// The Shubnikov group of a phase. Equal when what identifies the group
// agrees: its numbers and symbols, translations and operators.
struct Phase_Magnetic_Group_Type {
  korv::Magnetic_Space_Group_Type Group;
  bool operator==(const Phase_Magnetic_Group_Type& o) const;
};

// The operators of a phase whose symmetry the control file lists, with
// their magnetic and displacement matrices, basis functions and
// time-reversal values.  A matrix is held as the signed position of +-R in
// the rotation table of searchop (its sign the sign of R).
struct Pcr_Magnetic_Symmetry_Type {
  int MagMat = 0;        // matrices per operator; Isy -2: the representations, negative with imaginary parts
  int First_Rep = 0;     // representations of the earlier phases of the job
  int N_Ops = 0;         // listed operators
  int N_Read = 0;        // operators read, centring copies included
  std::vector<int> Op_Rot_Index;      // (k): signed table position of the rotation
  std::vector<int> Op_Rotation;       // (9, k): rows of the rotation
  std::vector<float> Op_Translation;  // (3, k)
  std::vector<int> Mag_Rot_Index;     // (m, k), m = 1..8
  std::vector<float> Mag_Phase;
  std::vector<int> Dep_Rot_Index;     // (m, k), m = 1..8
  std::vector<float> Dep_Phase;
  std::vector<float> Bas_Real, Bas_Imag;  // (3, N_Bas, |representations|, k)
  korv::Vec<int, 25> Time_Reversal{};
  int N_Time_Reversal = 0;
  bool operator==(const Pcr_Magnetic_Symmetry_Type&) const = default;
};

struct Pcr_Phase_Type {
  bool Mag_Only = false, Mag_Merge = false, Save_Mag_Strf = false, Content_Given = false;
  int Content_Count = 0;
  std::vector<std::string> Content_Symbol;  // 2 characters each
  std::vector<int> Content_Number, Content_Z;
  korv::Vec<int, 3> NN_Grid{};
  int Layer_Order = 0;
  int Sym_Kind = 0;                 // 0 symbol, 1 Hall symbol, 2 operators
  int Mag_Word = 0;
  int Hkl_File_Phase = 1;
  bool Kvec_Chiral = false;
  int Phase_Param_Count = Base_Phase_Param_Count;
  Phase_Magnetic_Group_Type Magnetic_Group;  // read from its Shubnikov-group lines
  Pcr_Magnetic_Symmetry_Type Magnetic_Symmetry;  // operators listed in the file
  std::vector<std::string> TLS_Names;  // one per TLS line (Furth of a rigid-body phase), 14 characters
  bool operator==(const Pcr_Phase_Type&) const = default;
};
// The data sets of a phase in one pattern: one per pattern slot inside each
// phase record.
struct Phase_Pattern_Type {
  float Ph_Shift = 0.0f;
  float Sym_Code_Value = 0.0f;      // set with the symmetry codes, read by reflection generation
  int naxes = 0, N_Int_steps = 0;   // multi-axial preferred orientation
  int ipow = 0, itypd = 0;          // itypd 2: flipping ratios
  int Int_NObs = 0, Int_NRef = 0, Int_NFund = 0, Int_NSat = 0;
  int Num_ScaleFact = 0;
  float SumF2 = 0.0f, SumF = 0.0f;
  float SumF2_Fund = 0.0f, SumF_Fund = 0.0f;
  float SumFlip = 0.0f, SumFlipW = 0.0f;
  float SumF2_Sat = 0.0f, SumF_Sat = 0.0f;
  float SumF2w = 0.0f, SumF2w_Fund = 0.0f, SumF2w_Sat = 0.0f;
  float Mean_Variance = 0.0f;
  float Lambda = 0.0f;              // wavelength of the integrated-intensity data
  float Chi2_Int = 0.0f;
  bool Chi2_Int_Stored = false;     // an R-factor pass has set Chi2_Int
  // the last agreement factors of the integrated data (%), and the
  // observations they compare
  float RF_Int = 0.0f, RF2w_Int = 0.0f;
  int N_Eff_Int = 0;
  float D_Limit = 0.0f;             // smallest d-spacing allowed (0: none)
  int Int_Data_Type = 0;            // integrated intensities: 1 F^2, 2 and -2 peak clusters (CW, TOF)
  std::string Reflection_File = korv::blank_text(512);
  int Reflection_Block = 1;
  Pcr_Phase_Pattern_Type Pcr;  // the control file's own items
  bool operator==(const Phase_Pattern_Type&) const = default;
};

// Single-crystal and Laue set-up of a pattern.
struct Laue_Setup_Type {
  int Laue_Sets = 0;        // also SXtal_Sets
  int Inc_Spect = 0;
  int Abs_Model = 0;
  int Det_Eff = 0;
  float Delta_SinT_Lamb = 0.0f;
  int Spect_Table = 0, Spect_Poly = 0, Spect_Count = 0;
  korv::Array1<float> Spect_X = korv::Array1<float>(Max_Cor_Points, 0.0f);
  korv::Array1<float> Spect_Value = korv::Array1<float>(Max_Cor_Points, 0.0f);
  // as the control file gives them: intensity files, the wavelength range
  // and normalisation of the spectrum, its file or histogram wavelengths
  std::vector<std::string> Laue_Files;
  float Lambda_min = 0.0f, Lambda_max = 0.0f, Lambda_norm = 0.0f;
  std::string Spectrum_File;
  korv::Array1<float> Spectrum_Wavelengths = korv::Array1<float>(Max_Spectrum_Points, 0.0f);
  bool Multiphase_Sets = false;
  bool operator==(const Laue_Setup_Type&) const = default;
};

// Values the resolution-file reader keeps for a pattern.
struct Resolution_Setup_Type {
  int Kind = 0;
  korv::Array1<float> Values = korv::Array1<float>(30, 0.0f);
  bool operator==(const Resolution_Setup_Type&) const = default;
};

// What the instrument resolution file gave a pattern.
inline constexpr int IRF_Max_Rows = 400;
struct Instrument_Resolution_Type {
  // U .. Z per wavelength (index 1 Lambda1, 2 Lambda2); for Res -1 the fourth
  // and fifth are Eta-inst and X-inst.
  korv::Vec<float, 2> U_inst{}, V_inst{}, W_inst{}, X_inst{}, Y_inst{}, Z_inst{};
  float Sig2_i = 0, Sig1_i = 0, Sig0_i = 0, Gamma2_i = 0, Gamma1_i = 0, Gamma0_i = 0;
  float Alpha0_i = 0, Beta0_i = 0, Alpha1_i = 0, Beta1_i = 0;  // Beta1_i is Kappa_i for Npr 13
  float Alpha0t_i = 0, Beta0t_i = 0, Alpha1t_i = 0, Beta1t_i = 0;
  float TOF_Min = 0, TOF_Max = 0;
  int N_Rows = 0;
  korv::Array2<float> Table = korv::Array2<float>(IRF_Max_Rows, 8, 0.0f);  // Table(row, column)
  bool IRF_Wave_Given = false, IRF_Polar_Given = false, IRF_Range_Given = false, IRF_Cthm_Given = false;
  bool IRF_Asym_Given = false, IRF_AlfBet_Table = false, IRF_SigGam_Table = false, IRF_Shift_Table = false;
  std::string Title = std::string(132, ' ');  // title of the file this pattern was read from
  bool operator==(const Instrument_Resolution_Type&) const = default;
};

inline constexpr int Max_Back_Profiles = 10;
// Items of a pattern that only the control-file reader and writer use; they
// live in the pattern record so that they move with it.
struct Pcr_Pattern_Type {
  std::string Vary_Line = korv::blank_text(512);
  std::string Fix_Line = korv::blank_text(512);
  bool Vary_Present = false;
  bool Fix_Present = false;
  bool Bkg_Special = false;     // Nba 1 with sign +1, or 2, 3 with sign -1
  bool Alt_Angle_Form = false;  // Job 1 or 3, or Ilo 3 or -2
  std::string Spr_File_Name = korv::blank_text(512);
  int Ratio_Negative = 0;       // the file held Ratio negative
  int N_Back_Profiles = 0;
  korv::Array1<std::string> Back_Profile_Files = korv::Array1<std::string>(Max_Back_Profiles, korv::blank_text(9));
  // Rows of the coefficient-form scattering-factor table read before each
  // entry's coefficient line, and their total.
  korv::Array1<int> Sfac_Table_Rows = korv::Array1<int>(Max_Sf_Species, 0);
  int Sfac_Table_Count = 0;
  bool Xray = false;            // set by the run set-up
  // Values of the instrument resolution file, and what it gave.
  float IRF_Zero = 0, IRF_Dtt1 = 0, IRF_Dtt2 = 0, IRF_TwoTheta_Bank = 0;
  float IRF_Zerot = 0, IRF_Dtt1t = 0, IRF_Dtt2t = 0, IRF_Xcross = 0, IRF_Wcross = 0;
  bool IRF_Gives_Lambda = false, IRF_Gives_Cthm = false, IRF_Gives_Rpolarz = false;
  bool operator==(const Pcr_Pattern_Type&) const = default;
};
struct Refine_Pattern_Type {
  // files
  std::string IRF_File_Name = korv::blank_text(512);
  std::string Data_File_Name = korv::blank_text(512);
  std::string Data_File_Ext = korv::blank_text(6);
  // job items and output flags
  int Calc_Mode = 0;
  // Without the optimisations (Calc_Mode 0): the mode whose lean profile
  // routines give the general routines' values for this pattern (10: every
  // contributing phase has Npr 7; 1: the routine phases of modes 1 and 5),
  // 0 for the general routines.
  int Lean_Mode = 0;
  bool Bkg_Refinable = false, Bkg_Heights_Refined = false, Bkg_From_File = false;
  bool Bkg_Recalc = false;  // background recomputed at every cycle (set before the first)
  int Ipr = 0, Ppl = 0, Ioc = 0, Ls1 = 0, Ls2 = 0, Ls3 = 0, Hkl = 0, Fou = 0;
  int UVW_Lambda2 = 0;
  int Nsc = 0, Job = 0, Npr = 0, Prf = 0, Nor = 0, Iwg = 0, Ilo = 0;
  int Bkg_Sign = 1;         // sign of Nba as written; Nba holds its magnitude
  int Res = 0, Ste = 0, Iabscor = 0, Ana = 0, MORE = 0, Uni = 0, Cor = 0;
  int Const_Step = 0, Nba = 0, Nex = 0, Ins = 0, Numor = 0;
  int Anm = 0, Int = 0, Sym = 0, Sho = 0;
  float W_PAT = 0.0f;
  float Tsamp = 0.0f;       // sample temperature
  float FWINDOW = 0.0f;
  float Thmin = 0.0f;
  float Plot_Min = 0.0f;    // 2Th1/TOF1
  float Plot_Max = 0.0f;    // 2Th2/TOF2
  float Step = 0.0f, Thmax = 0.0f;
  float Var_Factor = 1.0f;  // VAR ~ Var_Factor * Y, set by the data readers
  float Ymax = 0.0f;        // largest observed intensity, set by the data readers
  float Data_Range_Min = 0.0f, Data_Range_Max = 0.0f;  // x limits of the data (active above 1.0)
  // instrument
  korv::Vec<float, 2> muR{};  // muR, 2nd-muR
  float Cthm = 0.0f, Rpolarz = 0.0f, AsyLim = 0.0f, Bkpos = 0.0f, Wdt = 0.0f;
  float Width_Par_X = 0.0f, Width_Par_Y = 0.0f, Excl_Margin_Factor = 0.0f;
  float PSD = 0.0f, Sent0 = 0.0f, Sigma_Factor = 1.0f, TwoThetaBank = 0.0f;
  float Dtt1 = 0.0f, Dtt2 = 0.0f, Dtt1t = 0.0f, Dtt2t = 0.0f;
  korv::Vec<float, 2> Ratio{}, U_Lambda{}, V_Lambda{}, W_Lambda{}, Pattern_Lambda{};
  // excluded regions and background points
  korv::Array1<float> LowT = korv::Array1<float>(Max_Excluded_Regions, 0.0f);
  korv::Array1<float> HighT = korv::Array1<float>(Max_Excluded_Regions, 0.0f);
  korv::Array1<float> Bkg_Pos = korv::Array1<float>(Max_Bkg_Points + 1, 0.0f);
  // intensity-correction table
  int Cor_Count = 0, Cor_Type = 0;
  float Cor_Param = 0.0f;
  korv::Array1<float> Cor_Pos = korv::Array1<float>(Max_Cor_Points, 0.0f);
  korv::Array1<float> Cor_Val = korv::Array1<float>(Max_Cor_Points, 0.0f);
  // working values and agreement statistics
  int First_Contrib_Refl = 0, Last_Contrib_Refl = 0;
  int N_Points_All = 0, N_Points_Bragg = 0;
  float SumYdif_All = 0, Residual_All = 0, SumYcal_All = 0, SumYobs_All = 0, SumwYobsSQ_All = 0;
  float Rp_Conv_All = 0, Rp_All = 0, Rwp_All = 0, Rwp_Conv_All = 0, Deviance_All = 0;
  float Dev_Corr_All = 0, DW_Stat_All = 0, SumYnet_All = 0, SumwYnetSQ_All = 0, SCOR = 0;
  float SumYdif_Bragg = 0, Residual_Bragg = 0, SumYcal_Bragg = 0, SumYobs_Bragg = 0, SumwYobsSQ_Bragg = 0;
  float Rp_Conv_Bragg = 0, Rp_Bragg = 0, Rwp_Bragg = 0, Rwp_Conv_Bragg = 0, Deviance_Bragg = 0;
  float Dev_Corr_Bragg = 0, DW_Stat_Bragg = 0, SumYnet_Bragg = 0, SumwYnetSQ_Bragg = 0;
  float Rexp_All = 0, Rexp_Bragg = 0, DW_Exp_All = 0, Dev_Star_All = 0, DW_Exp_Bragg = 0, Dev_Star_Bragg = 0;
  float NSigma_GoF_Bragg = 0, NSigma_GoF_All = 0, N_Minus_P_All = 0, N_Minus_P_Bragg = 0;
  float Chi2_All = 0, Chi2_Bragg = 0;
  // additional scattering factors
  korv::Array1<int> Sf_Type = korv::Array1<int>(Max_Sf_Species, 0);
  korv::Array1<int> Sf_NTab = korv::Array1<int>(Max_Sf_Species, 0);
  korv::Array2<float> Sf_Coef = korv::Array2<float>(Max_Sf_Entries, Max_Sf_Species, 0.0f);
  korv::Array2<float> Sf_Abscissa = korv::Array2<float>(Max_Sf_Entries, Max_Sf_Species, 0.0f);
  korv::Array1<float> Sf_Par1 = korv::Array1<float>(Max_Sf_Species, 0.0f);
  korv::Array1<float> Sf_Par2 = korv::Array1<float>(Max_Sf_Species, 0.0f);
  korv::Array1<float> Sf_Entry1 = korv::Array1<float>(Max_Sf_Entries, 0.0f);
  korv::Array1<float> Sf_Entry2 = korv::Array1<float>(Max_Sf_Entries, 0.0f);
  korv::Array1<std::string> Sf_Symbol = korv::Array1<std::string>(Max_Sf_Species, korv::blank_text(4));
  // refinable pattern values
  korv::Array1<float> Pattern_Values = korv::Array1<float>(N_Pattern_Params, 0.0f);
  korv::Array1<float> Pattern_Codes = korv::Array1<float>(N_Pattern_Params, 0.0f);
  korv::Array1<int> Pattern_Numbers = korv::Array1<int>(N_Pattern_Params, 0);
  int Pattern_Flag = 1;     // 1 refined, 0 excluded
  int NPTS = 0;             // data points
  // set-ups kept per pattern
  Laue_Setup_Type Laue;
  Resolution_Setup_Type Resolution;
  Instrument_Resolution_Type Instrument;  // the resolution file's values
  WGHT_Type WGHT;
  // the phases as this pattern sees them, one per phase slot
  korv::Array1<Pattern_Phase_Type> Phase;
  Pcr_Pattern_Type Pcr;  // the control file's own items
  bool operator==(const Refine_Pattern_Type&) const = default;
};

// A soft distance constraint, a soft angle constraint, a soft moment constraint.
struct Distance_Restraint_Type {
  korv::Vec<korv::Fixed_Text<6>, 2> Atoms{};
  int Symop = 0;
  korv::Vec3f Trans{};
  float Dobs = 0.0f, Sigma = 0.0f, Dcalc = 0.0f;
  korv::Vec<int, 2> Atom_Index{};
  bool operator==(const Distance_Restraint_Type&) const = default;
};
struct Angle_Restraint_Type {
  korv::Vec<int, 3> Atom_Index{};
  korv::Vec<korv::Fixed_Text<6>, 3> Atoms{};
  korv::Vec<int, 2> Symop{};
  korv::Vec<float, 6> Trans{};  // of the second and third atoms
  float Ang_obs = 0.0f, Sigma = 0.0f, Ang_calc = 0.0f;
  bool operator==(const Angle_Restraint_Type&) const = default;
};
struct Moment_Restraint_Type {
  korv::Fixed_Text<6> Atom{};
  float Mobs = 0.0f, Sigma = 0.0f;
  bool operator==(const Moment_Restraint_Type&) const = default;
};

// Space groups compare by their symbols, centrings and operators (the
// library's record has no comparison of its own).
bool operator==(const korv::Space_Group_Type& a, const korv::Space_Group_Type& b);

// Symmetry modes of a phase (Jbt +-6): displacive and magnetic polarisation
// vectors, occupational functions, the amplitude counts and the mode
// selection.  The amplitudes are positions 98 .. of the phase's parameters
// in pattern 1 (labels in Extra_Par_Name), displacive first, then magnetic,
// then occupational.
inline constexpr int Max_Mode_Amplitudes = N_Phase_Params - Base_Phase_Param_Count;  // 1703
struct Mode_Vector_Type {
  int Nm = 0;
  korv::Fixed_Text<6> Atm{};
  korv::Fixed_Text<12> Irrep{};
  korv::Vec3f V{};  // along the cell axes
  float Coeff = 0.0f;
  bool operator==(const Mode_Vector_Type&) const = default;
};
struct Scalar_Mode_Type {
  int No = 0;
  korv::Fixed_Text<6> Atm{};
  korv::Fixed_Text<12> Irrep{};
  float Occ_funct = 0.0f;
  bool operator==(const Scalar_Mode_Type&) const = default;
};
struct Symmetry_Modes_Type {
  std::vector<Mode_Vector_Type> Vector_Modes, Magnetic_Modes;
  std::vector<Scalar_Mode_Type> Scalar_Modes;
  int M_Modes_Count = 0;  // the M_MODES count as read: a negative one reads no lines and is written as read
  int N_amplitudes = 0, N_magnetic_amplitudes = 0, N_occupational_amplitudes = 0;
  std::vector<int> Mode_Selection;  // per displacive amplitude: 1, 0, -1 (the first also +-2)
  float Max_Amplitude = 0.0f, Max_Magnetic_Amplitude = 0.0f;
  bool Max_Amplitude_Given = false, Max_Magnetic_Amplitude_Given = false;
  bool Magnetic_Amplitudes_Refined = false, Occupational_Amplitudes_Refined = false;
  bool operator==(const Symmetry_Modes_Type&) const = default;
};

struct Refine_Phase_Type {
  // phase header
  int Nat = 0, Dis = 0, Ang = 0, Mom = 0, Jbt = 0;
  int Isy = 0, Str = 0, Furth = 0, More = 0;
  int Jvi = 0, Jdi = 0, Hel = 0, Sol = 0, Ter = 0, N_Domains = 0;
  int Nvk = 0;
  float ATZ = 0.0f;
  int Strain_Model = 0, Size_Model = 0, ModS = 0;
  // magnetic-symmetry headers
  int Nsym = 0, Cen = 0, Laue = 0, Ireps = 0, N_Bas = 0, DepMat = 0;
  // switches and counts not written in the control file
  int Sym_Factor_Sq = 0;        // normalisation factors of the phase's symmetry
  bool Reflections_Kept_Out = false;  // no pattern in use takes the phase: no reflections in the lists
  float Sym_Factor = 0.0f;
  int Beta_Switch = 0;         // anisotropic-displacement header lines
  int Setup_Flag = 0;
  int Time_Reversal = 0;       // magnetic symmetry by time-reversal operations
  int N_Sym_Lines = 0;    // lines of Sym_Lines in use
  int Sf_Setup_Flag = 0;
  int Kvec_Equiv_Switch = 0;   // a k equivalent to -k
  korv::Vec<int, 3> Calc_Flags{};
  int N_Command_Lines = 0;     // lines of Phase_Commands in use
  korv::Vec<int, 2> Profile_Flags{};
  korv::Mat3f Multi_Cell_Matrix{};  // M of (a',b',c') = (a,b,c).M
  korv::Vec3f Multi_Cell_Origin{};
  int Extinction_Switch = 0;
  int Laue_Number = 0;         // Laue class number of the space group
  int Last_Phase_Slot = 0;
  int Magdom_Index = 0;
  int Eff_Moment = 0;
  int Layer_Axis = 0;
  float Layer_Period = 0.0f;
  int Special_Code_Base = 0;
  bool Cell_Set = false;
  bool Magnetic_Group = false, Shubnikov_Given = false, Group_From_Generators = false;
  int Second_K_Option = 0;
  // symmetry and cell
  korv::Space_Group_Type SpG;
  korv::Cell_Type Cell;
  int Hall_Switch = 0;         // read from a Hall symbol
  korv::Vec<int, 2> LSQ_Pair{};
  // magnetic-symmetry tables over the listed operators
  korv::Array1<int> Mag_Op_Table1 = korv::Array1<int>(Max_Operators, 0);
  korv::Array1<int> Mag_Op_Table2 = korv::Array1<int>(Max_Operators, 0);
  korv::Array1<float> Time_Inv = korv::Array1<float>(Max_Operators + 1, 0.0f);
  korv::Array2<float> Mag_Matrix = korv::Array2<float>(8, Max_Operators, 0.0f);
  korv::Array2<float> Disp_Matrix = korv::Array2<float>(8, Max_Operators, 0.0f);
  korv::Array2<float> Basis_Real = korv::Array2<float>(8, Max_Operators, 0.0f);
  korv::Array2<float> Basis_Imag = korv::Array2<float>(8, Max_Operators, 0.0f);
  korv::Array2<float> Mag_Op_Vec1 = korv::Array2<float>(Max_Operators, 3, 0.0f);
  korv::Array2<float> Mag_Op_Vec2 = korv::Array2<float>(Max_Operators, 3, 0.0f);
  korv::Array2<float> Mag_Op_Pairs = korv::Array2<float>(Max_Operators + 1, 2, 0.0f);
  korv::Vec<int, 12> Real_Imag_Ind{};  // real(0)/imaginary(1) indicators of basis coefficients
  // propagation vectors: values, codewords, parameter numbers (3 per vector)
  korv::Array2<float> Kvec_Values = korv::Array2<float>(Max_Kvectors, 3, 0.0f);
  korv::Array2<float> Kvec_Codes = korv::Array2<float>(Max_Kvectors, 3, 0.0f);
  korv::Array2<int> Kvec_Numbers = korv::Array2<int>(Max_Kvectors, 3, 0);
  // propagation vectors (0..) that carry magnetic moments or modulation waves
  korv::Array1<int> Magnetic_K_Flag = korv::Array1<int>(0, Max_Kvectors, 0);
  korv::Array1<int> Modulation_K_Flag = korv::Array1<int>(0, Max_Kvectors, 0);
  // UB-matrix and zero-shift switches
  bool UB_mat = false;
  int Zero_Shift_Switch = 0;
  // cell matrices, orientation, microstructure
  float Occ_Scale = 0.0f;
  float Cone_Axis_Phi = 0.0f, Cone_Axis_Theta = 0.0f;
  korv::Vec3f Cone_Axis{}, Cone_Perp_1{}, Cone_Perp_2{};
  korv::Mat3f Phase_Orth_Cr{}, Phase_Orth_Cr_T{}, Phase_Cr_Orth{}, UB_matrix{};
  korv::Vec<float, 4> Strain_Axis{}, Size_Axis{}, Shift_Axis{};
  korv::Array2<int> Shift_Integers = korv::Array2<int>(5, Max_Shift_Conditions, 0);
  int N_Shift_Zero_Hkl = 0;
  korv::Array2<float> Size_Line_Values = korv::Array2<float>(5, Max_Size_Lines, 0.0f);
  korv::Array2<int> Size_Hkl_Cond = korv::Array2<int>(3, Max_Size_Lines, 0);
  int N_Size_Lines = 0;
  int Size_Cond_Zero_Count = 0;  // selective size lines with n1 = n2 = n3 = 0
  int Ext_Model = 0;
  float First_Site_Factor = 0.0f;  // Multip Occ/m of the first site, from the set-up
  // direct-cell limits (1 lower, 2 upper; a, b, c, alpha, beta, gamma) kept
  // by the limits conversion of the set-up for the control-file writer
  korv::Array2<float> Cell_Limits = korv::Array2<float>(2, 6, 0.0f);
  // bond valence
  int N_cations = 0, N_anions = 0;
  float Max_dst_dist = 0.0f, Max_dst_angles = 0.0f, BV_Tolerance = 0.0f;
  std::string Bond_Valence_Calc = korv::blank_text(3);
  korv::Array1<korv::Fixed_Text<4>> Cation_Names = korv::Array1<korv::Fixed_Text<4>>(Max_BV_Ions, korv::Fixed_Text<4>(""));
  korv::Array1<korv::Fixed_Text<4>> Anion_Names = korv::Array1<korv::Fixed_Text<4>>(Max_BV_Ions, korv::Fixed_Text<4>(""));
  // soft constraints, Dis, Ang and Mom places in use
  std::vector<Distance_Restraint_Type> Distances;
  std::vector<Angle_Restraint_Type> Angles;
  std::vector<Moment_Restraint_Type> Moments;
  float Dist_Sum_W = 0.0f, Dist_Rms = 0.0f;
  float Ang_Sum_W = 0.0f, Ang_Rms = 0.0f;
  float Mom_Sum_W = 0.0f, Mom_Rms = 0.0f;
  // texts
  std::string Phase_Name = korv::blank_text(164);
  std::string Space_Group_Symbol = korv::blank_text(20);
  std::string Nvk_Sign_Flag = "N";
  bool Minus_K = false;        // Nvk was negative in the file: the k list is completed with -k
  std::vector<std::string> Phase_Commands;   // lines of 132 characters, at most 20
  std::vector<std::string> Sym_Lines;    // lines of 256 characters, at most 7680
  korv::Array1<std::string> Extra_Par_Name = korv::Array1<std::string>(N_Phase_Params, korv::blank_text(14));
  std::string Cell_Info = korv::blank_text(80);
  Pcr_Phase_Type Pcr;  // the control file's own items
  Symmetry_Modes_Type Modes;
  // the phase's data sets, one per pattern slot
  korv::Array1<Phase_Pattern_Type> Pattern;
  bool operator==(const Refine_Phase_Type&) const = default;
};

struct Refine_Atom_Type {
  std::string Label = korv::blank_text(6);
  std::string Typ = korv::blank_text(4);
  std::string Comment = korv::blank_text(80);
  int Mag = 0, Vek = 0;
  korv::Array1<float> Mag_Table = korv::Array1<float>(Max_Operators, 0.0f);
  korv::Array1<float> Vek_Table = korv::Array1<float>(Max_Operators, 0.0f);
  int In = 0, Fin = 0, N_t = 0, Nki = 0;
  // modulation waves (Nki of them): contributing flag and propagation vector
  korv::Vec<int, Max_Atom_Waves> Dep{}, Dvek{};
  int Export_Index = 0;        // filled by the run set-up, read by the exports
  int Spc = 0;
  int Icod = 0;                // form-factor code of the atom line
  int Mult = 0;                // site multiplicity, from the set-up
  float Occ_Multiplier = 0.0f; // atoms of the site per first-site unit, from the set-up
  float Cov_Radius = 0.0f;     // covalent radius (A), from the set-up
  float Atom_Fermi_Length = 0.0f;
  // refinable values: values, codewords, parameter numbers
  korv::Array1<float> Values = korv::Array1<float>(N_Atom_Params, 0.0f);
  korv::Array1<float> Codes = korv::Array1<float>(N_Atom_Params, 0.0f);
  korv::Array1<int> Numbers = korv::Array1<int>(N_Atom_Params, 0);
  // scattering-factor entry and magnetic form-factor entry, per pattern slot
  korv::Array2<int> Atom_Sf_Index;
  bool operator==(const Refine_Atom_Type&) const = default;
};

// A limited parameter, a linear restraint.
struct Parameter_Limit_Type {
  int Number = 0;
  float Step = 0.0f;
  int Boundary = 0;
  float Step_Negative = 0.0f;
  bool operator==(const Parameter_Limit_Type&) const = default;
};
struct Linear_Restraint_Type {
  std::string Name = korv::blank_text(8);
  int N_Coef = 0;
  float Value = 0.0f, Sigma = 0.0f, Calc = 0.0f;
  korv::Vec<float, Max_Restraint_Coefs> Coef{};
  korv::Vec<int, Max_Restraint_Coefs> Param{};
  bool operator==(const Linear_Restraint_Type&) const = default;
};

// Job-wide items.
struct Run_Options_Type {
  std::string Title = korv::blank_text(150);
  // The user's comment lines between the title and the first data line, as
  // read (without the lines the writer makes itself there): written back in
  // their order after the writer's own.
  std::vector<std::string> Head_Comments;
  float Chi2_Recorded = 1.0e8f;
  bool Echo_On = false;
  int Echo_Unit = 0;
  bool Single_Layout = true;
  // the job line
  int Nph = 0, Dum = 0, Ias = 0, Nre = 0, Cry = 0;
  bool Opt = false, Aut = false;
  int Mat = 0, Pcr = 0, NLI = 0, Rpa = 0, Sym = 0, Sho = 0, Fou = 0;
  // cycles and relaxation
  int NCY = 1;
  float Eps = 0.1f;
  korv::Vec<float, 4> Relax{};  // R_at, R_an, R_pr, R_gl
  int N_Refined = 0;            // refined parameters as the file states them
  bool Codes_Decoded = false;
  bool Slots_Decoded = false;  // decoded by Decode_Codewords_Max (Codes_Decoded left as it was)
  // limits of the refined parameters
  std::vector<Parameter_Limit_Type> Limits;  // Nre entries
  std::vector<int> Has_Limits;               // per refined parameter
  std::vector<float> Lower_Limit, Upper_Limit;
  std::vector<std::string> Param_Name;       // 20 characters
  // global search
  int NCyclM = 0, Nsolu = 0, Num_Ref = 0, Nscalef = 0;
  float T_ini = 0.0f, Anneal = 0.0f, Accept = 0.0f;
  bool Accept_Negative = false;
  int NumTemps = 0, NumThCyc = 0, InitConf = 0, NAlgor = 0, ISwap = 0, Var_Real_Imag = 0;
  korv::Vec<int, 8> Seed_Random{};
  korv::Vec<int, 12> Real_Imag_Switch{};
  // single-crystal calculations
  float Lambda = 0.0f;
  int itypd = 0, ipow = 0;
  float Polarp = 0.0f, Polarm = 0.0f;
  korv::Mat3f UB_matrix{};
  bool UB_Given = false;
  // linear restraints (NLI)
  std::vector<Linear_Restraint_Type> Linear_Restraints;
  // plot range
  int Plot_Pattern = 1;
  bool operator==(const Run_Options_Type&) const = default;
};

// A phase's magnetic domains as refined: the populations live in Domain;
// per population (1, or 2 the chirality population) and domain, Mpop holds
// the codeword (after decoding the multiplier) and Lpop the parameter number.
struct Magdom_Refine_Type {
  korv::Magnetic_Domain_Type Domain;
  korv::Mat<float, 2, korv::Max_Mag_Domains> Mpop{};
  korv::Mat<float, 2, korv::Max_Mag_Domains> Lpop{};
  bool operator==(const Magdom_Refine_Type& o) const;
};

// A point of a profile-intensity file: the reflections NRef1 .. NRef2
// contributing to it (N_Contrib of them, NRef2 >= NRef1 - 1), counted from
// the end of the reflection store as Top_Index_First, Top_Index_Last
// (MaxREFLX - NRef + 1), and its intensities; its contributions stand in
// Spr_Profile_Type::jLPC_x_Omega from Contrib_Offset (0-based) on.
struct Spr_Point_Type {
  int NRef1 = 0, NRef2 = 0;
  float yobs = 0.0f, sigma2 = 0.0f, ycal = 0.0f, backg = 0.0f, Position = 0.0f;
  int N_Contrib = 0, Top_Index_First = 0, Top_Index_Last = 0;
  long Contrib_Offset = 0;
  bool operator==(const Spr_Point_Type&) const = default;
};

// The points of the profile-intensity file of a global search, with their
// contributions in one array; the mean variance is over the points kept.
struct Spr_Profile_Type {
  std::vector<Spr_Point_Type> Points;
  std::vector<float> jLPC_x_Omega;
  int Spr_Points = 0;
  float Spr_Sum_Yobs = 0.0f, Spr_Mean_Sigma2 = 0.0f;
  bool operator==(const Spr_Profile_Type&) const = default;
};

// The form-factor model of an atom typed MULT, DIPO, QUAD, HXAP or DISP in
// a magnetic phase: the integers of its radial functions and its local
// frame, given either by a rotation (angle, degrees, and axis) or by a line
// naming two integers and four atoms.  Records are numbered over all phases
// in file order; the atom's Spc holds its number.
struct Form_Model_Record {
  int Frame_By_Atoms = 0;  // -1: Frame_Text names the atoms of the frame
  std::string Frame_Text = korv::blank_text(80);
  // MULT: ns1, ns2, n1 .. n4; DIPO, QUAD, HXAP: n and the radial model;
  // DISP: np, ns and the radial model.
  korv::Vec<int, 6> Exponents{};
  float Frame_Angle = 0.0f;
  korv::Vec3f Frame_Axis{{0.0f, 0.0f, 1.0f}};
  // L: crystal-frame Cartesian vectors to the local frame, set by the run
  // set-up (identity until then).
  korv::Mat3f Local_Frame = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  bool operator==(const Form_Model_Record&) const = default;
};

// The job: options, and the pattern, phase and atom slots.
struct Job_Model_Type {
  Job_Limits Limits;
  Run_Options_Type Options;
  korv::Array1<Refine_Pattern_Type> Patterns;
  korv::Array1<Refine_Phase_Type> Phases;
  korv::Array1<Refine_Atom_Type> Atoms;  // phase after phase
  std::vector<Magdom_Refine_Type> Magnetic_Domains;  // Refine_Phase_Type::Magdom_Index counts from 1
  Spr_Profile_Type Spr;  // profile points of a global search
  std::vector<Form_Model_Record> Form_Models;  // atoms' Spc counts from 1
  bool operator==(const Job_Model_Type&) const = default;
};

// The program's job model.
extern Job_Model_Type Job;

// Makes job an empty job with npatt pattern, nph phase and natoms atom slots,
// each count checked against limits.  On a count out of its limit returns
// false with a message in *why (when given) and leaves job as it was.
bool Create_Job_Model(Job_Model_Type& job, int npatt, int nph, int natoms, const Job_Limits& limits = {},
                      std::string* why = nullptr);

// Gives job at least n pattern (phase, atom) slots, keeping the existing ones
// and growing the per-pattern positions of every phase and atom (the
// per-phase positions of every pattern) to match.  False, and nothing
// changed, when n passes the job's limit.
bool Ensure_Pattern_Slots(Job_Model_Type& job, int n);
bool Ensure_Phase_Slots(Job_Model_Type& job, int n);
bool Ensure_Atom_Slots(Job_Model_Type& job, int n);

// Positions of the phase's atoms displaced by its symmetry modes: per atom,
// its stored x, y, z plus, for every displacive mode entry whose label equals
// the atom's label, Coeff * V(j) * amplitude(mode number); the amplitude of
// mode n is the phase's parameter 97 + n in pattern 1.
void Build_Mode_Positions(const Job_Model_Type& job, int phase, int offset, int nat, std::vector<float>& positions);

}  // namespace refine

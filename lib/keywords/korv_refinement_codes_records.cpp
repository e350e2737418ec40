/*
 * Defines the process-wide state that the readers, the code setters and the reports share, and the
 * name tables behind three lookup functions. The parameter table is one object, and Param_Value,
 * Param_Name and the other column names are references into it, so a write through either is seen
 * through the other. The counts start at zero and the restraint lists unallocated, so reports stay
 * empty until a reader has filled them.
 */
#include "korv_refinement_codes_records.h"

#include <array>

namespace korv {

bool Parser_Error_Flag = false;
std::string Parser_Error_Message = blank_text(150);

void Init_Err_Refinement_Codes() { clear_error(Parser_Error_Flag, Parser_Error_Message); }

void set_parser_error(std::string_view text) { set_error(Parser_Error_Flag, Parser_Error_Message, text); }

int Num_Refinable = 0;
int Max_Refinable = 0;
Refinable_Parameter_Table_Type Refinable_Parameter_Table;
// These references bind to the column objects, not to their storage, so they stay valid when a
// column grows.
Array1<float>& Param_Value = Refinable_Parameter_Table.value;
Array1<float>& Param_Sigma = Refinable_Parameter_Table.sigma;
Array1<float>& Param_Shift = Refinable_Parameter_Table.shift;
Array1<std::string>& Param_Name = Refinable_Parameter_Table.name;
Array2<float>& Param_Bounds = Refinable_Parameter_Table.bounds;
Array1<int>& Param_Condition = Refinable_Parameter_Table.condition;
Array1<int>& Param_Owner = Refinable_Parameter_Table.owner;
int Relation_Count = 0;

bool Distance_Restraints_Allocated = false;
bool Angle_Restraints_Allocated = false;
bool Torsion_Restraints_Allocated = false;
Array1<Distance_Restraint_Type> Distance_Restraint_List;
Array1<Angle_Restraint_Type> Angle_Restraint_List;
Array1<Torsion_Restraint_Type> Torsion_Restraint_List;
int Distance_Restraint_Count = 0;
int Angle_Restraint_Count = 0;
int Torsion_Restraint_Count = 0;

namespace {

// The position is the parameter number the reports pass in: 4 is B_, 5 is Occ_, 6 to 11 are B11_
// to B23_, 13 to 15 Xc_ to Zc_. Reordering the list would relabel their rows.
constexpr std::array<std::string_view, Num_Atom_Code_Names> atom_code_names = {
    "X_",  "Y_",  "Z_",  "B_",     "Occ_", "B11_", "B22_", "B33_",  "B12_",  "B13_", "B23_",
    "Bns_", "Xc_", "Yc_", "Zc_", "Theta_", "Phi_", "Chi_", "Th_L_", "Th_T_", "Th_S_"};

// Unlike the names in the other two tables, these keys keep a trailing blank.
constexpr std::array<std::string_view, Num_Atom_Option_Keys> atom_option_keys = {
    "XYZ ", "OCC ", "BIS ", "BAN ", "ALL ", "CEN ", "ORI ", "THE "};

constexpr std::array<std::string_view, Num_NonAtomic_Names> nonatomic_names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell",   "Up",     "Vp",
    "Wp",     "Xp",     "Yp",     "Xfract", "Size",    "Gsize",  "Strain",  "LStrain", "Qbroad", "Qdamp",
    "delta1", "delta2", "Lratio", "Sharpf", "Sratio",  "Zero",   "Diff1",   "Diff2",  "eta",    "sig2",
    "sig1",   "sig0",   "gamm2",  "gamm1",  "gamm0",   "alph0",  "alph1",   "beta0",  "beta1",  "kappa",
    "Bover",  "Abs1",   "Abs2",   "Extinct", "BCExt1", "BCExt2", "Ext11",   "Ext22",  "Ext33",  "Ext12",
    "Ext13",  "Ext23",  "S400",   "S040",   "S004",    "S220",   "S202",    "S022",   "S211",   "S121",
    "S112",   "S310",   "S301",   "S130",   "S103",    "S013",   "S031",    "Sizh2",  "Sizk2",  "Sizl2",
    "Siz2hk", "Siz2hl", "Siz2kl", "kx",     "ky",      "kz",     "bkg",     "bkg_",   "kx_",    "ky_",
    "kz_",    "Sc_",    "sycos",  "sysin",  "Dom_",    "sycos_", "sysin_"};

}  // namespace

// The range is tested before k - 1 becomes an index, so 0 or 22 gives an empty view. The view
// points at a literal and stays valid for the whole run.
std::string_view Atom_Code_Name(int k) {
  return k >= 1 && k <= Num_Atom_Code_Names ? atom_code_names[static_cast<size_t>(k - 1)] : std::string_view{};
}

std::string_view Atom_Option_Key(int k) {
  return k >= 1 && k <= Num_Atom_Option_Keys ? atom_option_keys[static_cast<size_t>(k - 1)] : std::string_view{};
}

std::string_view NonAtomic_Name(int k) {
  return k >= 1 && k <= Num_NonAtomic_Names ? nonatomic_names[static_cast<size_t>(k - 1)] : std::string_view{};
}

}  // namespace korv

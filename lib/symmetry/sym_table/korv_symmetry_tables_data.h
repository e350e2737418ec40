// Constant data behind the space-group tables of korv_symmetry_tables.
//
// The arrays are defined in the korv_symmetry_tables_data_*.cpp sources, which
// tools/gen_symmetry_tables.py writes from the files in data/.  Every text is
// padded with blanks to its field width, so a fill copies it as it stands.
#pragma once

namespace korv::symmetry_tables_data {

inline constexpr int spgr_info_rows = 612;
inline constexpr int wyckoff_info_rows = 273;
inline constexpr int system_equiv_rows = 230;
inline constexpr int it_gen_rows = 230;

// The sorted operator codes of the Hall symbol of each settings row, written
// by tools/gen_setting_keys.py: row r (1 ..) has the codes
// setting_key_first[r - 1] .. setting_key_first[r] - 1 of setting_key_codes.
extern const int setting_key_first[spgr_info_rows + 1];
extern const unsigned long long setting_key_codes[];

struct Spgr_Info_Const {
  int N;
  char HM[13];
  char Hall[17];
  int Laue;
  int Pg;
  int Asu[6];
  char Setting_Code[6];
};

struct Wyckoff_Info_Const {
  char HM[13];
  int Num_Orbit;
  const char* Orbit[26];  // entries after Num_Orbit are null
};

struct System_Equiv_Const {
  char Schoenflies[7];
  char ML[18];
  char KO[19];
  char BC[33];
  char ZA[19];
};

extern const Spgr_Info_Const spgr_info_constants[spgr_info_rows];
extern const Wyckoff_Info_Const wyckoff_info_constants[wyckoff_info_rows];
extern const System_Equiv_Const system_equiv_constants[system_equiv_rows];
// Entry n: short symbol in characters 1-10, ": ", the generators (no trailing blanks).
extern const char* const it_gen_constants[it_gen_rows];

}  // namespace korv::symmetry_tables_data

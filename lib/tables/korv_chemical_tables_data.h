// Constant data behind the tables of korv_chemical_tables.
//
// The arrays are defined in the korv_chemical_tables_data_*.cpp sources, which
// tools/gen_chemical_tables.py writes from the files in data/.  Texts are
// padded with blanks to their field width, so a set-up copies them as they
// stand.  Entry i - 1 of an array is record i of its table.
#pragma once

#include <cstddef>
#include <string>

namespace korv::chemical_tables_data {

inline constexpr int element_rows = 108;
inline constexpr int xray_form_rows = 214;
inline constexpr int anomalous_rows = 98;
inline constexpr int wavelength_rows = 7;
inline constexpr int j0_rows = 119;
inline constexpr int j2_rows = 97;
inline constexpr int j4_rows = 97;
inline constexpr int j6_rows = 39;

struct Element_Const {
  char Symbol[3];
  char Name[13];
  int Z;
  float Atomic_Weight;
  float Covalent_Radius;
  float Second_Radius;
  float Atomic_Volume;
  int Oxidation_States[5];
  float Ionic_Radii[5];
  float Fermi_Length;
  float Incoherent_Cross_Section;
  float Absorption_Cross_Section;
};

struct Xray_Form_Const {
  char Label[5];
  int Z;
  float a[4];
  float b[4];
  float c;
};

struct Anomalous_Const {
  char Symbol[3];
  float fp[5];
  float fpp[5];
};

struct Xray_Wavelength_Const {
  char Symbol[3];
  float Kalpha[2];
  float Kbeta;
};

struct Magnetic_Form_Const {
  char Label[5];
  float Coeff[7];
};

// Copies a padded constant text into a record field of the same width; once
// the field has its length this reuses its storage.
template <std::size_t M>
inline void copy_text(std::string& field, const char (&src)[M]) {
  field.assign(src, M - 1);
}

extern const Element_Const element_constants[element_rows];
extern const Xray_Form_Const xray_form_constants[xray_form_rows];
extern const Anomalous_Const anomalous_constants[anomalous_rows];
extern const Xray_Wavelength_Const wavelength_constants[wavelength_rows];
extern const Magnetic_Form_Const j0_constants[j0_rows];
extern const Magnetic_Form_Const j2_constants[j2_rows];
extern const Magnetic_Form_Const j4_constants[j4_rows];
extern const Magnetic_Form_Const j6_constants[j6_rows];

}  // namespace korv::chemical_tables_data

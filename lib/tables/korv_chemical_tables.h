// korv_chemical_tables: compiled-in chemical and scattering tables.
//
//   Element_Table         108 records of element data (elements 1..105, then
//                         BS boron-11, ZE zero scatterer, D deuterium)
//   Xray_Form_Table       214 four-Gaussian X-ray form-factor records
//   Anomalous_Table       98 records of f' and f'' at five anodes (record Z
//                         for Z = 1..97, record 98 the zero scatterer)
//   Xray_Wavelengths      7 anodes: K-alpha1, K-alpha2 and K-beta (constant)
//   Magnetic_j0/j2/j4/j6  radial-integral coefficients of magnetic ions
//
// Each growable table is absent (empty) until its set-up routine fills it and
// absent again after its removal routine.  A set-up allocates only when the
// table is absent and rewrites every record on every call; a removal frees a
// present table and does nothing otherwise.  The element table is also set
// up by the first lookup that needs it; the other tables only by their own
// set-up routines.  Users read the tables directly and copy what they need
// before a table is freed; the find_ routines are the searches they share.
//
// Keys: element symbols are stored in capitals, X-ray labels and anomalous
// symbols in lower case, magnetic labels in capitals, all blank-padded.
// Units: radii in angstrom, Fermi lengths in 1e-12 cm, cross-sections in barn,
// form-factor amplitudes in electrons, exponents in angstrom^2.
//
// The module keeps no error state: a lookup that finds nothing gives its
// not-found value.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

inline constexpr int Num_Element_Table = 108;
inline constexpr int Num_Xray_Form_Table = 214;
inline constexpr int Num_Anomalous_Table = 98;
inline constexpr int Num_Xray_Wavelengths = 7;
inline constexpr int Num_Magnetic_j0 = 119;
inline constexpr int Num_Magnetic_j2 = 97;
inline constexpr int Num_Magnetic_j4 = 97;
inline constexpr int Num_Magnetic_j6 = 39;

// ---------------------------------------------------------------------------
// Element table

struct Element_Info_Type {
  std::string Symbol = blank_text(2);  // capitals, blank-padded ("H ", "FE")
  std::string Name = blank_text(12);
  int Z = 0;
  float Atomic_Weight = 0.0f;             // g/mol
  float Covalent_Radius = 0.0f;           // 0 where none
  float Second_Radius = 0.0f;             // van der Waals radius; 0 where none
  float Atomic_Volume = 0.0f;             // cm^3/mol; 0 where none
  Vec<int, 5> Oxidation_States{};         // from slot 1 on; empty slots 0
  Vec<float, 5> Ionic_Radii{};            // radius of the state in the same slot
  float Fermi_Length = 0.0f;              // bound coherent length, real part
  float Incoherent_Cross_Section = 0.0f;
  float Absorption_Cross_Section = 0.0f;  // for 2200 m/s neutrons
};

extern Array1<Element_Info_Type> Element_Table;  // 1..108 when present

void Set_Element_Table();
void Remove_Element_Table();

// Lookups by chemical symbol (the first two characters of symbol, blank-
// padded, in any case).  The table is set up when absent.  Not found: 0, but
// 1.4 for the covalent radius.  All except the weight and volume lookups blank
// a second character that is not a letter, so "C1" and "C+" read as carbon.
void Get_Atomic_Weight(std::string_view symbol, float& weight);
void Get_Atomic_Volume(std::string_view symbol, float& volume);
void Get_Covalent_Radius(std::string_view symbol, float& radius);
void Get_Fermi_Length(std::string_view symbol, float& length);
void Get_Incoherent_Cross_Section(std::string_view symbol, float& cross_section);
void Get_Absorption_Cross_Section(std::string_view symbol, float& cross_section);
// The radius of the first slot whose oxidation state equals valence; 0 when
// none (a valence of 0 meets an empty slot and also gives 0).
void Get_Ionic_Radius(std::string_view symbol, int valence, float& radius);

// The chemical symbol made from an atom label: its first two characters, the
// second blanked when it is one of "1234567890+-.", then written as capital
// and small letter ("Fe12" -> "Fe", "O2-" -> "O ", "OW1" -> "Ow").  symbol
// keeps its length.  When z is given, it receives the atomic number of the
// symbol's record (the table set up when absent) and is left unchanged when
// the symbol is not in the table; without z the table is not touched.
void Get_Chemical_Symbol(std::string_view label, std::string& symbol, int* z = nullptr);

// ---------------------------------------------------------------------------
// X-ray form factors: f(s) = sum_i a_i exp(-b_i s^2) + c, s = sin(theta)/lambda
// (International Tables Vol. C, Table 6.1.1.4).

struct Xray_Form_Type {
  std::string Label = blank_text(4);  // lower case: "fe+3", "cv  ", "ze  "
  int Z = 0;                          // atomic number of the (neutral) element
  Vec<float, 4> a{};
  Vec<float, 4> b{};
  float c = 0.0f;
};

extern Array1<Xray_Form_Type> Xray_Form_Table;  // 1..214 when present

void Set_Xray_Form_Table();
void Remove_Xray_Form_Table();

// Record of a scattering symbol: lower-cased, blank-padded or cut to four
// characters and compared with Label in all four; 0 when no record matches
// or the table is absent.
int find_xray_form(std::string_view symbol);

// ---------------------------------------------------------------------------
// Anomalous scattering: columns 1..5 are Cr, Fe, Cu, Mo and Ag K-alpha.

struct Anomalous_Scatt_Type {
  std::string Symbol = blank_text(2);  // lower case: "h ", "fe", "ze"
  Vec<float, 5> fp{};                  // f'
  Vec<float, 5> fpp{};                 // f''
};

struct Xray_Wavelength_Type {
  std::string Symbol = blank_text(2);  // anode, capitals: "CU"
  Vec<float, 2> Kalpha{};              // K-alpha1, K-alpha2
  float Kbeta = 0.0f;
};

extern Array1<Anomalous_Scatt_Type> Anomalous_Table;  // 1..98 when present
// CR, FE, CU, MO, AG (the anodes of columns 1..5), CO, NI; never changes.
extern const Array1<Xray_Wavelength_Type> Xray_Wavelengths;

void Set_Anomalous_Table();
void Remove_Anomalous_Table();

// Record of atomic number z: z for 1..97, 0 for any other number (98 is not
// californium's record but the zero scatterer's) or when the table is absent.
int find_anomalous_by_z(int z);
// Record of a chemical symbol: lower-cased, its first two characters compared
// with Symbol of records 1..98; 0 when none matches or the table is absent.
int find_anomalous_by_symbol(std::string_view symbol);

// ---------------------------------------------------------------------------
// Magnetic form factors (International Tables Vol. C, section 4.4.5):
//   <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D
//   <jl>(s) = s^2 (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D), l = 2, 4, 6
// Record k of Magnetic_j0 is record k of Magnetic_j2 and Magnetic_j4 for
// k <= 97, and record k - 58 of Magnetic_j6 for k = 59..97.

struct Magnetic_Form_Type {
  std::string Label = blank_text(4);  // capitals: "MFE3", "FE3 "
  Vec<float, 7> Coeff{};              // A, a, B, b, C, c, D
};

extern Array1<Magnetic_Form_Type> Magnetic_j0;  // 1..119 when present
extern Array1<Magnetic_Form_Type> Magnetic_j2;  // 1..97
extern Array1<Magnetic_Form_Type> Magnetic_j4;  // 1..97
extern Array1<Magnetic_Form_Type> Magnetic_j6;  // 1..39

void Set_Magnetic_Form_Tables();
void Remove_Magnetic_Form_Tables();

// Record of an ion label in Magnetic_j0: upper-cased, blank-padded or cut to
// four characters; the first equal record (JHO2 gives 111); 0 when none
// matches or the table is absent.
int find_magnetic_j0(std::string_view label);

}  // namespace korv

// korv_structure_factors, records and module state: the error pair, the
// ready flag, the work tables of one reflection list and space group, the
// species form factors of one atom list and the species scattering record.
//
// Radiation modes of the set-ups and of the list calculations are read by
// one rule (Radiation_Of): leading blanks skipped, case ignored, the first
// three characters "XRA", "ELE", "NUC" or "NEU"; a shorter text such as "X"
// names no radiation.  Anything else is an error.  The single-reflection
// routine takes the letters X, E and N besides these words.
//
// Units: s = sin(theta)/lambda in 1/angstrom, B in angstrom^2, anisotropic
// terms as dimensionless beta, Fermi lengths in 1e-12 cm, X-ray form factors
// in electrons, electron scattering factors in angstrom.  The module state is
// process-global and unguarded: call the module from one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_chemical_tables.h"

namespace korv {

// Error pair (message of 150 characters, blank-padded).  Set-up routines and
// the calculation routines that refuse their input clear it on entry.
extern bool StrFac_Error_Flag;
extern std::string StrFac_Error_Message;

// Set by a successful Init_Structure_Factors or Set_Form_Factors and never
// cleared: a failed set-up leaves it as it was (its error pair tells).
extern bool StrFac_Ready;

enum class Radiation { Unknown, Xray, Electron, Neutron };

// The radiation of a mode text; an absent mode is X-rays.
Radiation Radiation_Of(std::optional<std::string_view> mode);

// The work tables of one reflection list, atom list and space group.
// AF0, OTF, Aj, Bj: (n_at, n_ref); HR, HTR: (n_op, n_ref); AFP, AFPP: (n_at).
// AF0, AFP and AFPP carry the factor m = (2 for a centre at the origin) x
// NumLat of the group they were filled for; LF removes the reflections that
// the centring forbids.
struct Structure_Factor_Tables {
  Array2<float> AF0;
  Array1<float> AFP;
  Array1<float> AFPP;
  Array2<Vec3i> HR;
  Array2<float> HTR;
  Array2<float> OTF;
  Array2<float> Aj;
  Array2<float> Bj;
  // 1 for a reflection that the lattice centring allows, 0 for one it forbids
  // (n_ref); the final sums are multiplied by it.
  Array1<float> LF;
  Radiation radiation = Radiation::Unknown;  // of the last set-up
  // Scratch of the thermal and geometric steps: one row per atom.
  Array1<float> xs, ys, zs, occs, bisos;
};
extern Structure_Factor_Tables StrFac_Tables;

// X-ray species of an atom list (Set_Form_Factors): one species per record
// of the X-ray form-factor table, numbered by their first atom; AFP and AFPP
// one entry per atom (X-rays: f' and f''; neutrons: AFP the Fermi length).
// These are apart from the work tables: neither set-up disturbs the other.
struct Species_Form_Factors {
  Radiation radiation = Radiation::Unknown;  // of the last successful set-up
  int Num_Species = 0;
  Array1<int> Species_Index;  // (n_at)
  Array2<float> Species_A;    // (4, Num_Species)
  Array2<float> Species_B;    // (4, Num_Species)
  Array1<float> Species_C;    // (Num_Species)
  Array1<float> Species_Z;    // (Num_Species)
  Array1<float> AFP;
  Array1<float> AFPP;
};
extern Species_Form_Factors StrFac_Species;

// Scattering data of the chemical species of an atom list, or user additions
// (Read_Scattering_Additions: 0 means "not given").  The per-entry arrays all
// have Count entries.
struct Species_Scatter_Type {
  int Count = 0;
  Array1<std::string> Symb;  // 6 characters
  Array1<float> Br;          // Fermi length, real part, 1e-12 cm
  Array1<float> Bi;          // imaginary part
  Array1<float> Dfp;         // f'
  Array1<float> Dfpp;        // f''
  Array1<Xray_Form_Type> Xcoef;
};

}  // namespace korv

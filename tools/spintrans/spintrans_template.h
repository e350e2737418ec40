// Spintrans, the control file of one magnetic structure: a one-pattern,
// one-phase starting file for constant-wavelength powder data whose phase
// carries the crystal and the magnetic structure (the magnetic space group
// in the BNS setting, the atoms with their moments), and the instrument
// settings of an optional inst_pcr.inf in the current directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry_records.h"

namespace spintrans {

// Instrument settings of the template.
struct Pcr_Settings {
  float lambda = 1.56f;
  float thmin = 2.0f, step = 0.02f, thmax = 130.0f;
  float u = 0.176002f, v = -0.197806f, w = 0.091452f, x = 0.0f, y = 0.030076f;
  std::vector<std::string> warnings;  // lines whose values went back to the defaults
};

// The settings of the lines of a settings file: each line (180 characters
// read) left-adjusted and lower-cased; its first word (at most 15
// characters) is the key, the rest free-format numbers: "lambda" one,
// "thrange" Thmin Step Thmax, "uvwxy" U V W X Y.  A key whose values cannot
// be read goes back to its defaults; other keys are ignored; a later line
// overrides an earlier one.
Pcr_Settings Read_Pcr_Settings_Text(std::string_view text);

// The defaults, or the settings of inst_pcr.inf in the current directory
// when that file exists.
Pcr_Settings Read_Inst_Pcr_Settings();

// Writes the whole control file on unit (open for writing) for the stem
// (without its directory, used in the titles), the cell, the magnetic space
// group and the atoms, with the settings of inst_pcr.inf.
void Write_Magnetic_PCR_Template(std::string_view stem, int unit, const korv::Cell_Type& cell,
                                 const korv::Magnetic_Space_Group_Type& group,
                                 const korv::Magnetic_Atom_List_Type& atoms);

// The same with the settings given.
void Write_Magnetic_PCR_Template(std::string_view stem, int unit, const korv::Cell_Type& cell,
                                 const korv::Magnetic_Space_Group_Type& group,
                                 const korv::Magnetic_Atom_List_Type& atoms, const Pcr_Settings& settings);

}  // namespace spintrans

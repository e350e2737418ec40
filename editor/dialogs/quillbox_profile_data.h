// The profile data dialog (300, pages 304, 303, 109) of one pattern: its
// data file and format, radiation and wavelengths, scattering variable,
// range and step, and peak shape.
#pragma once

#include "korv_arrays.h"
#include "korv_chemical_tables.h"

namespace quillbox {

// The anodes of list 1207, entries 2 .. 8 (Cr, Fe, Cu, Mo, Ag, Co, Ni): the
// library's X-ray wavelengths.
extern const korv::Array1<korv::Xray_Wavelength_Type>& Anode_Table;
// Entry of list 1207 for a wavelength: the anode whose K-alpha1 lies within
// 0.0001 A, else 1 (user defined).
int Anode_Entry(float lambda1);

// Ins of format entry 1 .. 16, Job of radiation entry 1 .. 6, Npr of peak
// shape entry 1 .. 14, and the entries of the codes (0: none).
int Format_Ins(int entry);
int Format_Entry(int ins);
int Radiation_Job(int entry);
int Radiation_Entry(int job);
int Peak_Shape_Npr(int entry);
int Peak_Shape_Entry(int npr);

// Dialog 300 for pattern p.  OK checks every field that the user changed
// and stores those (a refused OK stores nothing and leaves the dialog
// open); Cancel stores nothing.  A cancelled Browse keeps the name shown.
void Pattern_Data_File_Dialog(int p);

}  // namespace quillbox

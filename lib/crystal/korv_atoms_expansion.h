// korv_atoms, expansion of atom lists over a space group and merging of
// density peaks with an atom list.
//
// Positions are reduced to [0, 1) (modulo_lat) and compared with wrap-around:
// two positions are the same when every component of d - nint(d), d their
// difference, is within epsg.  So 0.99999 and 0.00001 are one position.
#pragma once

#include "korv_arrays.h"
#include "korv_atoms_records.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Every distinct image of every active atom.  Operators used: all
// Multiplicity operators when conventional is true; otherwise Num_Ops, or
// 2 Num_Ops when Centric_Code = 2.  The first image of an atom is a copy of
// it with x reduced to [0, 1); new images are copies labelled label_k
// (k = 2, 3, ...), active, mult 1; occ of an image adds up the occ of every
// operator that maps the atom onto it.
void Extend_Atom_List(const Space_Group_Type& group, const Atom_List_Type& atoms, Atom_List_Type& extended,
                      bool conventional);

// peaks(1..4, k): x, y, z and height of peak k (n_peaks is cut to the columns
// of peaks).  An atom within 0.25 angstrom of an image of a peak (the last
// such peak in peak order) is marked with the peak's number in chem_symbol
// (I2); merged holds the marked atoms, the unmarked atoms, then every peak no
// atom explains as a pseudo-atom "Pk_k" (k = natoms + the count of such
// peaks so far, in four characters: Pk_**** beyond 9999), chem_symbol
// "**", occ = height, mult = get_multip_pos.
void Add_Peaks_To_Atom_List(const Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                            const Array2<float>& peaks, const Space_Group_Type& group, Atom_List_Type& merged);

}  // namespace korv

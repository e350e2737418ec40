// korv_refinement_codes, refinement instructions of magnetic atoms and of
// magnetic-domain populations: fix, vary and equal lines.
//
// The codes of a magnetic atom address its component k = n_sk.  A fix or
// vary line is cut into pieces at the whole option words Rxyz (real parts,
// option 1), Ixyz (imaginary parts, 2), Mxyz (both, 3) and Magd (domain
// populations, 4), any case; a piece without option names parameters by
// magnetic code names glued to atom labels:
//   Rx_ Ry_ Rz_ Ix_ Iy_ Iz_ (Cartesian parts), Rm_ Rphi_ Rth_ Im_ Iphi_ Ith_
//   (the same parameters, valued from the spherical arrays), MagPh_ (phase),
//   C1_ .. C9_ (basis coefficients; C10_ .. C12_ are not selectable).
// An equal line after a line whose last piece was Magd ties populations,
// otherwise parameters of magnetic atoms.
#pragma once

#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_magnetic_symmetry.h"
#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

inline constexpr int Num_Magnetic_Code_Names = 25;
std::string_view Magnetic_Code_Name(int k);  // trimmed, "" outside 1..25

// Reads lines n_ini..n_end; an error of a fix or vary line ends the reading,
// after an error of an equal line it goes on and the first error stays.
void Read_Magnetic_Instructions(const File_Lines_Type& lines, int n_ini, int n_end, Magnetic_Atom_List_Type& atoms,
                                Magnetic_Domain_Type& domains);

// Pieces as Split_Atom_Line does with the four magnetic option words.
void Split_Magnetic_Line(std::string_view line, int& n, Array1<std::string>& pieces);

void Read_Magnetic_Atom_Piece(int option, std::string_view key, std::string_view piece,
                              Magnetic_Atom_List_Type& atoms);
void Set_Magnetic_Atom_Codes(int option, std::string_view key, int atom, int code_name, float low, float high,
                             float step, int condition, Magnetic_Atom_List_Type& atoms);
void Read_Magnetic_Atom_Equal(std::string_view text, Magnetic_Atom_List_Type& atoms);

// Populations named in a Magd piece get codes in domain order (bounds 0..1,
// step 0.01, condition 1); an empty piece selects every population.
void Read_Domain_Piece(int option, std::string_view key, std::string_view piece, Magnetic_Domain_Type& domains);
void Set_Domain_Codes(int option, std::string_view key, int domain, int chirality, float low, float high, float step,
                      int condition, Magnetic_Domain_Type& domains);
// The population of running number index (chirality fastest).
void Set_Domain_Codes_By_Index(int option, std::string_view key, int index, float low, float high, float step,
                               int condition, Magnetic_Domain_Type& domains);
void Read_Domain_Equal(std::string_view text, Magnetic_Domain_Type& domains);

}  // namespace korv

// korv_refinement_codes, refinement instructions of crystal atoms: fix, vary
// and equal lines and the restraint lines among the lines of a keyword file.
//
// Instruction line: left-adjusted, read on its first 132 characters; blank
// lines and lines starting with "!" are skipped, "!" starts a comment; the
// instruction is the first four characters in lower case ("fix ", "fixe",
// "vary", "equa", "afix", "dfix", "tfix").  A fix or vary line is cut into
// pieces at the option words xyz, occ, bis, ban, all, cen, ori, the (whole
// words, any case); the first four characters of a piece give its option:
//   xyz 1, occ 2, biso 3, bani 4, all 5, cent 6, orie 7, ther 8, else 0.
// A piece then holds label words (a code name glued to an atom label, X_Fe1,
// or a label alone) each followed by up to four numbers: lower bound (also
// the upper), upper bound, step, condition.  Labels are compared whole,
// letter case ignored.
#pragma once

#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_refinement_codes_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

// Cuts line (the instruction word already removed) into pieces at the
// first whole-word occurrence of each option key; the text before the first
// key, if any, is the first piece.  n is the number of pieces the line
// gives; at most pieces.size() are stored (132 characters each, the rest
// blanked).  The pieces keep the letter case of the line.
void Split_Atom_Line(std::string_view line, int& n, Array1<std::string>& pieces);

// Option number (0..8) of a piece, from its first four characters.
int Atom_Option_Number(std::string_view piece);

// Code-name number of a word: 0 when it has no "_", 1..21 for a known code
// name (the text up to the first "_", case ignored), -1 for an unknown one.
// label = the first six characters after the "_" (of the word when there is
// none).
int Atom_Code_Name_Number(std::string_view word, std::string& label);

// Position of the first atom whose label equals label (trailing blanks and
// letter case ignored); 0 when none.
int Find_Atom_Label(std::string_view label, const Atom_List_Type& atoms);

// Reads lines n_ini..n_end.  An error of a fix or vary line ends the reading,
// and so does, without an error, a piece with the option cent, orie or ther;
// after an equal or restraint line the reading goes on whatever it reported,
// and its error stays until a later fix, vary or equal line clears it.
void Read_Refinement_Instructions(const File_Lines_Type& lines, int n_ini, int n_end, Atom_List_Type& atoms,
                                  const Space_Group_Type& group);

// One piece of a fix ("fix") or vary ("var") line, the option word removed.
void Read_Atom_Piece(int option, std::string_view instruction, std::string_view piece, Atom_List_Type& atoms,
                     const Space_Group_Type& group);

// Fixes or codes the parameters of atom atom_number that option (1..8) or,
// for option 0, code-name number nb select.
void Set_Atom_Codes(int option, std::string_view instruction, int atom_number, int nb, float low, float high,
                    float step, int condition, Atom_List_Type& atoms, const Space_Group_Type& group);

// An EQUAL line (the keyword removed): the first parameter named is the
// father; each further one takes its code, with the factor that may follow
// it (default the father's multiplier).  A parameter that already carries
// the father's code is left as it is.
void Read_Atom_Equal(std::string_view text, Atom_List_Type& atoms);

}  // namespace korv

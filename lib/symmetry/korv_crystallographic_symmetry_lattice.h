// korv_crystallographic_symmetry, lattice letters and centring vectors.
//
// Lattice codes 1-8: P A B C I R F Z.  latsym makes a lattice letter the
// module's current lattice (Current_Lattice_*, records header); "Z" (or "X")
// takes the centring vectors given by the caller.  The three naming routines
// keep no state:
//   get_lattice_type       strict: any unconventional vector gives "Z"
//   max_conv_lattice_type  lenient: unconventional vectors are skipped
//   get_centring_vectors   removes duplicates and null vectors, closes the
//                          list under addition modulo 1, then names it
// Vectors are compared in twelfths (nint(12 u), no reduction to the cell,
// components within 1e-4 of a twelfth) by the first two, by the sum of
// absolute differences (< 0.0006) by the third.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Bravais texts by lattice code 1..8 ("  P: { 000 }", ...), 51-character
// fields (trailing blanks not stored).
extern const Vec<std::string_view, 8> Bravais_Texts;

// Sets the current lattice from the first character of Text that is neither
// "-" nor blank ("-P 2ybc" gives P).  For Z or X both NVec and Vectors
// (3 x NVec at least) are needed; they are copied unchanged after the null
// translation.  Clears the error state on entry; errors:
//   "Unconventional Lattice Symbol Z needs centring vectors"
//   "Wrong Lattice Symbol " + letter
//   " Too many centring vectors for a Z lattice: " + NVec (more than 191;
//     the current lattice is then left with the null translation only)
//   "Wrong Lattice Symbol (blank)" for a text of blanks and minus signs
void latsym(std::string_view Text, std::optional<int> NVec = std::nullopt, const Array2<float>* Vectors = nullptr);

// Lattice letter of NVec centring vectors (columns 1..NVec of Vectors):
// "P" for none, "Z" for more than 3 or any unconventional vector.  Letter
// keeps its length (an empty Letter becomes one character long).
void get_lattice_type(int NVec, const Array2<float>& Vectors, std::string& Letter);

// Largest conventional lattice letter among the vectors; unconventional
// vectors are skipped ("P" when nothing matches).
void max_conv_lattice_type(int NVec, const Array2<float>& Vectors, std::string& Letter);

// Cleans the list (duplicates and null vectors removed), closes it under
// addition modulo 1 and names it (P A B C I R F, else Z).  Vectors must have
// 3 rows; appended vectors go into columns NVec+1..; the closure stops at the
// array's last column or at Max_Latt_Vectors - 1 vectors (the list is then
// incomplete and named "Z"; Closed, when given, is set false; a vector whose
// multiples alone overflow stops the closure at once).  The multiples of a
// vector are tried up to its order modulo 1, and each sweep pairs only new
// vectors, so the work is bounded by the size of the closed list.  NVec is
// cut to the columns present.
void get_centring_vectors(int& NVec, Array2<float>& Vectors, std::string& Letter, bool* Closed = nullptr);

}  // namespace korv

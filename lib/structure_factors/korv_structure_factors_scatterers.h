// korv_structure_factors, species: the form factors of the species of an
// atom list for one radiation (Set_Form_Factors), the species scattering
// record with user additions ("B_", "DELT_", "XCOEFF_" lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_structure_files_lines.h"
#include "korv_structure_factors_records.h"

namespace korv {

// StrFac_Species for the atoms: X-ray or electron species (one per record of
// the X-ray form-factor table, numbered by their first atom), f' and f'' of
// the anomalous column nearest to lambda (X-rays), or Fermi lengths
// (neutrons).  Clears the error pair on entry; an unknown mode is an error.
// The work tables of Init_Structure_Factors are not touched.
void Set_Form_Factors(const Atom_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt,
                      std::optional<float> lambda = std::nullopt, std::optional<int> unit = std::nullopt);

// The X-ray (electrons: no anomalous terms) and neutron workers of
// Set_Form_Factors.
void Set_Xray_Species(const Atom_List_Type& atoms, std::optional<float> lambda = std::nullopt,
                      bool electrons = false, std::optional<int> unit = std::nullopt);
void Set_Neutron_Species(const Atom_List_Type& atoms, std::optional<int> unit = std::nullopt);

// record with n cleared entries (none for n <= 0).
void Allocate_Species_Scatter(int n, Species_Scatter_Type& record);

// The addition lines of lines(1..nlines): "B_<symbol> Br Bi", "DELT_<symbol>
// f' f''", "XCOEFF_<symbol> a1 a2 a3 a4 b1 b2 b3 b4 c" (code names in any
// case, the symbol as written, up to the first blank).  One entry per line,
// as many as there are; a line without its numbers fails (ok false, message).
void Read_Scattering_Additions(const File_Lines_Type& lines, Species_Scatter_Type& additions, bool& ok,
                               std::string& message);

// One entry per chemical species of the atoms: Fermi length, f' and f'' of
// the anomalous column nearest to lambda, X-ray form-factor record; user
// additions (matched by Symb, the scattering symbol) replace the values they
// give.  An atom without a tabulated Fermi length, or a species without a
// form-factor record, ends the call (ok false) before the additions are
// looked at.  Each atom gets its normalised chemical symbol and atomic number
// (type_number) as it is met, also when a later one fails; on success the
// atomic number of its form-factor record and its species number
// (table_index(1)).  Messages keep the length of the caller's field.
void Collect_Species_Scattering(Atom_List_Type& atoms, Species_Scatter_Type& record, bool& ok, std::string& message,
                                std::optional<float> lambda = std::nullopt, std::optional<int> unit = std::nullopt,
                                const Species_Scatter_Type* additions = nullptr);

}  // namespace korv

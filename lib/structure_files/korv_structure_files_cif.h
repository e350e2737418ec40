// korv_structure_files, CIF files: data-block locator, item readers, atom
// reader and structure reader.
//
// The text of a range is split into CIF 1.1 tokens (Hall, Allen & Brown,
// Acta Cryst. A47 (1991) 655; IUCr CIF 1.1 syntax): blank-separated words,
// '...' and "..." strings (a quote closes only before a blank or the line
// end), ;-text fields (a line beginning with ";" opens and closes one), and
// "#" comments outside strings.  Data names match without regard to case;
// a data name inside a comment or a text field is not an item.  Values may be
// quoted or not; "?" (unknown) and "." (inapplicable) count as absent.  Where
// a data name occurs twice in a range, the first occurrence is taken.
//
// Item readers take the lines and a range n_ini..n_end (n_end limited to the
// size of the array).  An absent item leaves its default; n_ini is moved to
// the line of the (last searched) data name found, and is left unchanged
// when none is found.  The item readers do not clear the module error pair;
// the few failures they report (a missing cell length, arrays too small,
// unknown coordinates) set it.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// Data blocks of lines(1..nlines): a block starts at a line that, left-
// adjusted, begins with "data_" (exact case) and does not contain
// "data_global"; it runs to the line before the next one or to the last
// line.  names(k) is the text after "data_"; ranges(1,k), ranges(2,k) its
// first and last line.  Stops at the capacity of names/ranges and reports it.
void Locate_CIF_Blocks(const Array1<std::string>& lines, int nlines, int& nblocks, Array1<std::string>& names,
                       Array2<int>& ranges);

// As above, for the file of that name.  Error: "No lines were readen for
// <file> !!".
void Locate_CIF_Blocks(std::string_view filename, int& nblocks, Array1<std::string>& names, Array2<int>& ranges);

// cell(1..6) = a, b, c, alpha, beta, gamma, each read as value(su); stdev,
// when given, their standard uncertainties.  An absent or unreadable value
// keeps its default (lengths 1.0, angles 90); nothing is reported.  n_ini
// ends at the line of _cell_angle_gamma when present.
void Read_CIF_Cell(const Array1<std::string>& lines, int& n_ini, int& n_end, Vec<float, 6>& cell,
                   Vec<float, 6>* stdev = nullptr);

// _chemical_name_common, else _chemical_name_systematic; blank when absent.
void Read_CIF_Chemical_Name(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& name);

// _chemical_formula_sum split into element symbols (as written) and counts
// ('C6 H12 O6' gives C 6, H 12, O 6; 'Fe2 O3' gives Fe 2, O 3; a symbol
// without a number counts 1).  Stops at the capacity of elem (or of
// counts); nothing is reported.
void Read_CIF_Chemical_Formula(const Array1<std::string>& lines, int& n_ini, int& n_end, int& n_elem,
                               Array1<std::string>& elem, Array1<float>* counts = nullptr);

// _symmetry_space_group_name_Hall, else (when that one is absent or has no
// value) _space_group_name_Hall.
void Read_CIF_Hall_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& hall);

// _symmetry_space_group_name_H-M, else _space_group_name_H-M_alt.  A
// trailing origin or axes letter becomes a setting suffix (R -3 m R ->
// R -3 m:R, F d -3 m Z -> F d -3 m, R -3 :H -> R -3).  Otherwise the symbol
// is returned as written ("P42/mnm" stays so).  The newer name is read only
// when the older one is absent or has nothing on its line.
void Read_CIF_HM_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& hm);

// _diffrn_radiation_wavelength (Angstrom); default 0.71073.
void Read_CIF_Wavelength(const Array1<std::string>& lines, int& n_ini, int& n_end, float& lambda);

// _diffrn_ambient_pressure, given in kPa, returned in GPa; defaults 0 and 1.0e-5.
void Read_CIF_Pressure(const Array1<std::string>& lines, int& n_ini, int& n_end, float& p, float& sigp);

// _diffrn_ambient_temperature (K); defaults 298 and 1.
void Read_CIF_Temperature(const Array1<std::string>& lines, int& n_ini, int& n_end, float& t, float& sigt);

// The operators of _symmetry_equiv_pos_as_xyz, else of
// _space_group_symop_operation_xyz (a loop or a single item), quoted or not;
// an unquoted row written with blanks ("x, y, z" on its own line) is one
// operator, and a quoted one after other words ("1 'x, y, z'") the quoted
// text alone.  ops(1..nop), each set to the caller's length; stops at the
// capacity of ops and reports it.  n_ini ends at the line after the loop.
void Read_CIF_Symmetry_Operators(const Array1<std::string>& lines, int& n_ini, int& n_end, int& nop,
                                 Array1<std::string>& ops);

// _publ_section_title; a text field gives its lines joined by blanks.
void Read_CIF_Title(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& title);

// _cell_formula_units_Z; default 0.
void Read_CIF_Z(const Array1<std::string>& lines, int& n_ini, int& n_end, int& z);

// The atoms of the first atom-site loop of the range (the loop holding
// _atom_site_fract_x), and the anisotropic U of the first loop holding
// _atom_site_aniso_label, rows matched to atoms on whole labels.  Fields:
// label, chem_symbol (Fe3+ -> Fe, CL1 -> Cl), scatt_symbol (first 4
// characters of the type symbol), x and x_std, occ (1 when absent or
// unknown), u_eq and biso (B = 8 pi^2 U), u_type "u_ij", th_type "aniso"
// with u and u_std for atoms of the anisotropic loop.  Errors (atoms
// left empty): " Error reading atoms" (no loop, no x/y/z column, no row),
// " => Unknown or unreadable coordinate of atom <label>".  n_ini ends at the
// line that ends the atom rows (comment lines passed over; n_end + 1 when
// the range runs out), or at the last anisotropic row's line.
void Read_CIF_Atoms(const Array1<std::string>& lines, int& n_ini, int& n_end, int& natoms, Atom_List_Type& atoms);

// Cell, space group and atoms of data block `block` (default 1, numbered as
// Locate_CIF_Blocks does; a file without data_ lines is one block).  The
// symmetry-operator loop, when there is one, defines the group: where the
// Hermann-Mauguin (else Hall) symbol gives the same operators its group is
// kept, where it gives others the loop's group is used and
// StructFiles_Warning names both; without a loop (or with one that builds
// no group, also warned) the symbol's group.  An R symbol without axes on a
// cell of rhombohedral metric (a = b = c, alpha = beta = gamma, not 90) is
// taken on rhombohedral axes.  Occupancies become occ x mult / M, isotropic U
// becomes B = 8 pi^2 U, anisotropic U_ij become beta_ij.  Clears the error
// pair; errors: no such block, no cell, a cell the cell routine refuses, no
// atom loop, an atom with an unknown ("?" or ".") coordinate, a loop whose
// values do not fill its rows (the line named; the rows before it are kept),
// no symmetry, a space group that cannot be built.
void Read_CIF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame = std::nullopt,
                        std::optional<int> block = std::nullopt);

}  // namespace korv

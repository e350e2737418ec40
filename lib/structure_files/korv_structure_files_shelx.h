// korv_structure_files, SHELX instruction (.ins) and result (.res) files.
//
// Item readers, called in this order with one n_ini (1 at the start):
// Read_Shelx_Title, Read_Shelx_Cell, Read_Shelx_Latt, Read_Shelx_Symm,
// Read_Shelx_Content, Read_Shelx_Fvar, then Read_Shelx_Atoms.  An instruction
// is the first word of a line (its first four letters, any case); REM lines
// and lines beginning with "!" are comments.  A successful search (the line
// found, its numbers read, whatever their count) sets n_ini to the line
// found.  The item readers leave the module error pair alone, but for a LATT
// number beyond the integers.
//
// Read_Shelx_File reads the whole structure: cell, space group (generated from
// SYMM, LATT) and atoms; it clears the error pair and sets it when there is no
// usable CELL line or the space group cannot be built.
//
// Reading stops at the first HKLF or END instruction.  Coded values follow
// the SHELXL convention (SHELXL manual, "Atom parameters and free variables"):
// a value 10m + p with |p| < 5 means p for m = 0 (free) and m = 1 (fixed),
// p * fv(m) for m > 1, and for -(10m + p), p * (1 - fv(m)).  An occupation
// below -10 refers to free variable m with 10m < |occ| < 10(m+1):
// (|occ| - 10m) * (1 - fv(m)).
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// Room of the reader's lists.
inline constexpr int shelx_max_species = 15;
inline constexpr int shelx_max_fvar = 15;
inline constexpr int shelx_max_ops = 192;

// title = the text after TITL (cut to title's length), blank without one.
void Read_Shelx_Title(const Array1<std::string>& lines, int& n_ini, int n_end, std::string& title);

// cell(1..6) = a, b, c, alpha, beta, gamma from a CELL line of exactly 7
// numbers (wavelength first); std(1..6) and Z from a ZERR line of 7 numbers
// searched from the CELL line on.  Outputs 0 when their line is missing.
void Read_Shelx_Cell(const Array1<std::string>& lines, int& n_ini, int n_end, Vec<float, 6>& cell,
                     Vec<float, 6>* std = nullptr, float* wave = nullptr, int* z = nullptr);

// latt = the LATT code (1 without a LATT line of exactly one number).  A
// LATT number beyond the integers sets the module error pair, naming its
// line, and leaves latt 1.
void Read_Shelx_Latt(const Array1<std::string>& lines, int& n_ini, int n_end, int& latt);

// symm(1..n_symm) = the texts of the SYMM lines in file order (all elements
// blanked first; stops at symm's capacity).  n_ini = the line after the last
// SYMM line, 1 without any.
void Read_Shelx_Symm(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_symm,
                     Array1<std::string>& symm);

// n_elem species symbols from SFAC (each cut to its element's length; stops at
// capacity); with cont, cont(1..min(15, size)) = the UNIT numbers, then zeros.
void Read_Shelx_Content(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_elem,
                        Array1<std::string>& elem_type, Array1<float>* cont = nullptr);

// Free variables of FVAR (fvar(1) the overall scale); without FVAR n_fvar = 1
// and every element 1.0.  Stops at fvar's capacity.
void Read_Shelx_Fvar(const Array1<std::string>& lines, int& n_ini, int n_end, int& n_fvar, Array1<float>& fvar);

// The atoms of lines n_ini..n_end (up to HKLF/END); instructions, REM lines
// and Q-peaks are passed over.  Coded coordinates, occupations and Uiso are
// decoded with fvar(1..n_fvar); a Uiso from -5 to -0.5 rides on the previous
// atom that is not H (factor times its U_eq).  Species number n gives
// elem_type(n) (first character upper, second lower); out of range gives a blank
// symbol.
void Read_Shelx_Atoms(const Array1<std::string>& lines, int n_ini, int n_end, int n_fvar, const Array1<float>& fvar,
                      const Array1<std::string>& elem_type, const Cell_Type& cell, Atom_List_Type& atoms);

// The complete structure of lines(1..nlines).  Anisotropic U become beta
// (u_type "beta"); every atom gets its site multiplicity and Biso = 8 pi^2 U.
// frame: Cartesian frame letter of the cell ('A' without one).  Errors,
// naming the file's line: a cell the cell routine refuses, a LATT number
// beyond the integers, a line that looks like an atom but does not read as
// one (the atoms that do read are kept).
void Read_Shelx_File(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                     Atom_List_Type& atoms, char frame = 'A');

// Last line a SHELX reader parses: the first END or HKLF instruction (the
// SHELXL manual ends a file there), else nlines.
int Shelx_Last_Line(const Array1<std::string>& lines, int nlines);

}  // namespace korv

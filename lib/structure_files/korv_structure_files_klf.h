// korv_structure_files, keyword (.klf) files: item readers and
// Read_KLF_Structure.
//
// A keyword is matched on the first word of its own line (left-adjusted,
// any letter case, the word beginning with the keyword: "wavelength" matches
// "wave"); a keyword further along a line (a TITLE mentioning "cell") does
// not count.  Lines whose first non-blank character is "!" are comments.
// Line ranges n_ini..n_end are left unchanged; n_end is limited to the size
// of the line array.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// cell(1..6) = a, b, c, alpha, beta, gamma from one CELL line; line keeps the
// text after the keyword.  Errors: " Error reading the CELL keyword",
// " Error reading the Cell Parameters".
void Read_KLF_Cell_Line(std::string& line, Vec<float, 6>& cell);

// The six numbers of the CELL line of the range (no deviations accepted).
// Error: " Bad Cell Parameters...".
void Read_KLF_Cell_Values(const Array1<std::string>& lines, int& n_ini, int& n_end, Vec<float, 6>& cell);

// The cell record from the CELL line, with its standard deviations; frame
// letter default 'A'.  Error " Bad Cell Parameters..." leaves cell untouched.
void Read_KLF_Cell(const Array1<std::string>& lines, int& n_ini, int& n_end, Cell_Type& cell,
                   std::optional<char> frame = std::nullopt);

// WAVE: lambda1 [lambda2 [ratio]]; defaults 1.54056, 1.54056, 0.  No error.
void Read_KLF_Wavelength(const Array1<std::string>& lines, int& n_ini, int& n_end, float& lambda1,
                         float& lambda2, float& ratio);

// RNGSL: [stl_min] stl_max; defaults 0 and 1.  No error.
void Read_KLF_Stl_Range(const Array1<std::string>& lines, int& n_ini, int& n_end, float& stl_min,
                        float& stl_max);

// The text after SPGR (else SPACEG), or after SUBG when subgroup is given,
// cut to spg_symb's length.  Error " Problems reading the Space Group
// symbol/number".
void Read_KLF_Space_Group_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& spg_symb,
                                 std::optional<bool> subgroup = std::nullopt);

// TRANS: twelve numbers (matrix by rows, then origin) or a setting text
// such as a-b,a+b,c;1/2,0,0.  Lines beginning with "#" are passed over.
// Errors: " Bad matrix/origin setting...", " Bad matrix/origin setting in
// string: <text> -> <reason>".
void Read_KLF_Transformation(const Array1<std::string>& lines, int& n_ini, int& n_end, Mat3f& trans,
                             Vec3f& orig);

// One ATOM line: label (the whole word, up to 20 characters), symbol, x y z
// [Biso [occ [moment [charge]]]], values
// with optional deviations, "#" starting a free text kept in info.  line
// keeps the text after the third word.
void Read_KLF_Atom_Line(std::string& line, Atom_Type& atom);

// U_IJ / B_IJ / BETA line: the six values 11 22 33 12 13 23 with deviations;
// kind is "u_ij", "b_ij" or "beta".
void Read_KLF_Aniso_Line(const std::string& line, Atom_Type& atom, std::string_view kind);

// The ATOM lines (keyword in column 1) of the range, each optionally followed
// by its anisotropic line, into atoms.atom(1..); stops at the array's
// capacity and reports it.  The error pair is cleared on entry and holds the
// first failing line's message: a later good line does not clear it.
void Read_KLF_Atoms(const Array1<std::string>& lines, int& n_ini, int& n_end, Atom_List_Type& atoms);

// As Read_KLF_Atoms, the labels (12 characters), tag 0 and coordinates of
// the atoms read; stops at the capacity of the smallest array and reports it.
void Read_KLF_Atom_Points(const Array1<std::string>& lines, int& n_ini, int& n_end, Point_List_Type& points);

// The job keywords (TITLE, PATT_, PHASE_, CMDL at their line starts) of
// the range.  Does not clear the error pair; a PATT_ line that cannot be
// read as a word and five numbers ends the reading and sets it
// (" Error reading the pattern line: <line>"), FindFMT's state giving the
// cause.  Time of flight: TOF = dtt1 d + dtt2 d^2 is solved for d.
void Read_KLF_Job_Info(const Array1<std::string>& lines, int& n_ini, int& n_end, Job_Info_Type& job);

// Cell, space group and atoms of phase iphase (default 1; PHASE_ lines start
// phase blocks).  Atoms get their multiplicity, a default occupancy of
// mult/Multiplicity when none is given, and anisotropic values (and their
// deviations) converted to beta.  The cell is overwritten only when the CELL
// line is good.  A phase number outside the file's blocks is an error, and
// so is a symbol or a GEN/SYMM list from which no group can be built (" =>
// The space group could not be built: <reason>", no atoms).  When job is
// given it is read from the phase's range.
void Read_KLF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame = std::nullopt,
                        std::optional<int> iphase = std::nullopt, Job_Info_Type* job = nullptr);

}  // namespace korv

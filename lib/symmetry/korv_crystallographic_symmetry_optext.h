// korv_crystallographic_symmetry, operator texts and symmetry codes: reading
// and writing "x,y,z" forms.
//
// Field i of an operator text is row i of the rotation with component i of
// the translation ("-x+y,-x,z+2/3").  Numbers are written by get_fraction_2dig
// (korv_string_utilities) without blanks: "+1", "-1/2", "+11/12", "+0.1234".
// Out texts keep the length the caller gave them (blank-padded, cut).
//
// Symmetry code: "_N" or "_N.abc" with a, b, c the lattice shift plus 5
// ("_2.456" is operator 2 shifted by (-1,0,1)); operator 1 unshifted is blank.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Reads an operator text from position Start (1-based) into Rot and, when
// given, Tr.  Clears the error state; sets it with " Blank operator field",
// " Invalid character... <c> in operator string" or, unless Check is false,
// " The above operator is wrong: <Text>" for a singular rotation.
void read_xsym(std::string_view Text, int Start, Mat3i& Rot, Vec3f* Tr = nullptr,
               std::optional<bool> Check = std::nullopt);

// Reads a magnetic operator text "u,-v,w,+1" (optionally led by "msym" or
// "dsym"): Rot from the u v w fields, TimeInv from the text after the last
// ",".  Check (false when absent) rejects a singular Rot.
void read_msymm(std::string_view Text, Mat3i& Rot, int& TimeInv, std::optional<bool> Check = std::nullopt);

// Ok when the rotation of a generator text is integral with determinant +-1.
// Summary, when given, receives the kind of element ("2 or 21") followed by
// "  [undet. loc.]".
void check_generator(std::string_view Text, bool& Ok, std::string* Summary = nullptr);

// Operator text of an integer rotation and a translation: "-y,x-y,z+1/3".
void get_symsymbi(const Mat3i& Rot, const Vec3f& Tr, std::string& Text);

// The same text into out (no padding, cut at cap characters), its length
// returned; no heap use.
int symsymbi_chars(const Mat3i& Rot, const Vec3f& Tr, char* out, int cap);

// Operator text of a real matrix and a translation: "x/2+y/2,-x/2+y/2,z".
void get_symsymbr(const Mat3f& Mat, const Vec3f& Tr, std::string& Text);

// "( 1/2,0, 1/4)": the three fractions, "+" turned into blanks.
void get_transl_symbol(const Vec3f& Tr, std::string& Text);

// "(0,0,0; a,b,c)", or "(a,b,c; 0,0,0)" when MatrixFirst is given (its value
// is not read).
void get_trasfm_symbol(const Mat3i& Mat, const Vec3f& Origin, std::string& Text,
                       std::optional<bool> MatrixFirst = std::nullopt);

// N and Shift of a symmetry code ("_2.456", "2.456", "_12"); a blank code
// gives N = 1, Shift = 0.  A code whose number parts do not read also gives
// N = 1 and Shift = 0.
void read_symtrans_code(std::string_view Code, int& N, Vec3f& Shift);

// Symmetry code of operator N with the lattice shift nint(Shift).
void write_symtrans_code(int N, const Vec3f& Shift, std::string& Code);

}  // namespace korv

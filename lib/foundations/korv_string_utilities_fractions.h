// korv_string_utilities: fractions and transformation symbols.
//
//   get_fraction_1dig, get_fraction_2dig   a real as '+1/2', '-3', '+0.100'
//   frac_trans_1dig, frac_trans_2dig       a vector as '(1/2,0,-1/4)'
//   read_fract                             such a text back to a real
//   get_num_string                         '-a+2b-1/2c' to its coefficients
//   get_mat_from_symb                      'a+b,a-b,c' to a 3 x 3 matrix
//   get_transf                             'a-b,a+b,c;1/2,0,0' to matrix and origin
//   get_symb_from_mat                      a matrix back to 'a-b,a+b,c'
//
// Fractions are recognised within the general-mathematics tolerance epsg
// (zbelongn, negligibler).  Out texts are written into the caller's field,
// blank-padded or cut at its length; the one-digit family needs 8 characters
// per number, the two-digit family 10.  A code names the three axes of a
// linear combination by one letter each ("abc", "xyz").
//
// get_mat_from_symb and get_transf clear the module's error pair on entry;
// read_fract and get_num_string only set it; the others never touch it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// x as an integer ('+2', '-3', '0'), a fraction n/m ('+1/2', '-1/4') with n
// in 1..9 and m in 2..9, else a decimal ('+0.100', '-0.1000').
void get_fraction_1dig(float x, std::string& text);
// The same with n and m up to 24 and the decimals '+0.0400', '-0.3333'.
void get_fraction_2dig(float x, std::string& text);

// '(x,y,z)' with each component as get_fraction_1dig / _2dig writes it,
// without a leading "+".
void frac_trans_1dig(const Vec3f& v, std::string& text);
void frac_trans_2dig(const Vec3f& v, std::string& text);

// The number a text holds: an integer, a decimal, a fraction p/q, a lone
// sign ("+" 1, "-" -1) or nothing (1).  A text that does not read, or reads
// to a value that is not finite ('1/0'), gives 0 and the error
// " The provided symbol is illegal: " with the offending text.
void read_fract(std::string_view text, float& value);

// v(k) = coefficient of the code letter k in one linear combination of at
// most three terms ('-a+2b-1/2c' gives (-1, 2, -0.5)); terms without a code
// letter are skipped, a text of more than three terms reads as (0, 0, 0).  A
// letter used twice is an error.
void get_num_string(std::string_view text, Vec3f& v, std::string_view code);

// Row i = coefficients of component i of three comma-separated linear
// combinations; a missing component gives a row of zeros.
void get_mat_from_symb(std::string_view text, Mat3f& mat, std::string_view code);

// Matrix and origin of a transformation symbol: a matrix part and an origin
// part, in either order, joined by a separator.  code is three letters and
// the separator (default "abc;").  Parentheses, letter case and leading
// blanks of text do not matter; the code letters are matched in lower case.
// Errors name the faulty part: no separator (results unchanged), a bad
// matrix part (reading goes on), an origin part without exactly two commas
// (origin unchanged), an origin component that does not read or is empty.
void get_transf(std::string_view text, Mat3f& mat, Vec3f& origin, std::optional<std::string_view> code = std::nullopt);

// The symbol of a matrix whose elements are integers or fractions p/q with p
// and q up to 24: 'a-b,a+b,c'; a zero row gives an empty component.
void get_symb_from_mat(const Mat3f& mat, std::string& text, std::string_view code);

}  // namespace korv

// korv_string_utilities: the free-format line reader.
//
//   init_findfmt        starts the reading of a file (line counter, messages)
//   inc_linenum         counts lines that the caller read by itself
//   FindFMT             reads the next data line of a unit and builds the
//                       format text that reads its items column by column
//   sgetftmfield, treatnumerfield, treatmcharfield, buildfmt, findfmt_err
//                       the steps of FindFMT
//   NumCol_from_NumFmt  columns covered by a numeric format text
//
// The caller describes the items of a line by a field-type string, one
// character per item: I integer, F real, 1..9 a word of at most 1..9
// characters, A..E a word of at most 10..14 characters (either case).
// FindFMT skips blank lines and lines whose first non-blank character is "!"
// or "#", measures each item and builds a text such as "(i4,f5.0,tr1,a3)";
// the caller reads the values with korv::io::read_fmt and that text.
//
// The reader keeps its own state (not the module's error pair), in
// korv_string_utilities_records.h; the control-file reader writes it too, so
// it is public and plain.  Only
// NumCol_from_NumFmt reports through the module's error pair.
//
// Tabs are taken as blanks before an item (a tab before a numeric item is
// turned into a blank in the line, so that the built format reads it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_string_utilities_records.h"

namespace korv {

// Result codes of FindFMT_Error_Code.
inline constexpr int findfmt_ok = 0;
inline constexpr int findfmt_end_of_file = -1;    // codes below -1: -100 - read status
inline constexpr int findfmt_blank_fields = 1;
inline constexpr int findfmt_read_error = 2;      // set by callers only
inline constexpr int findfmt_point_in_integer = 3;
inline constexpr int findfmt_doubled_mark = 4;    // second point, sign after sign, doubled exponent letter
inline constexpr int findfmt_exponent_opens_integer = 5;
inline constexpr int findfmt_invalid_field = 6;
inline constexpr int findfmt_invalid_character = 7;
inline constexpr int findfmt_empty_field = 8;
inline constexpr int findfmt_format_too_long = 9;
inline constexpr int findfmt_separator_missing = 10;
inline constexpr int findfmt_incomplete_exponent = 11;
inline constexpr int findfmt_incomplete_number = 12;

// The message-table entry of a code (48 characters, blank-padded): codes
// -2..12; every code below -1 gives the entry of -2; codes above 12 a blank text.
std::string findfmt_error_text(int code);

// FindFMT_Line_Number = nline (0 when absent); messages emptied.  The code is kept.
void init_findfmt(std::optional<int> nline = std::nullopt);

// FindFMT_Line_Number += n.
void inc_linenum(int n);

// Reads the next data line of unit Lun into aLine (cut or padded to its
// length, left-adjusted); with Lun < 1 aLine is taken as given.  FMTstring
// (keeping its length) gets the format text of the items described by
// FMTfields.  idebug > 0 names a unit that gets every line read.  Sets
// FindFMT_Error_Code and, on failure, FindFMT_Messages (afresh for every
// failure); after a failure FMTstring is unfinished and must not be used.
void FindFMT(int Lun, std::string& aLine, std::string_view FMTfields, std::string& FMTstring,
             std::optional<int> idebug = std::nullopt);

// i += 1; ifield = field code of FMTfields(i): -1 integer, -2 real, 49..62
// a text item of at most ifield - 48 characters; 0 when i > n, or 0 with
// FindFMT_Error_Code = 6 for an invalid character.
void sgetftmfield(int& ifield, std::string_view FMTfields, int& i, int n);

// Measures the numeric item (ifield -1 or -2) after position iPos of
// aLine(1..L): iPos ends at its last character (L + 1 at the end of the
// line, the offending character on an error); nCar counts the columns taken.
void treatnumerfield(int ifield, std::string& aLine, int L, int& iPos, int& nCar);

// Measures the text item after position iPos: ifield becomes its width + 48,
// nCar the number of blanks before it.
void treatmcharfield(int& ifield, std::string_view aLine, int L, int& iPos, int& nCar);

// Appends one descriptor and a comma after position iFMT of FMTstring (never
// past its length: code 9 when it does not fit).
void buildfmt(int ifield, int nCar, int& iFMT, std::string& FMTstring);

// FindFMT_Messages = the message of the current code, the quoted line and
// (iPos >= 1) a caret under aLine(iPos).
void findfmt_err(std::string_view aLine, int iPos);

// n_col = number of text columns covered by a numeric format text such as
// "(3F10.4,2I5)".  Error "Illegal format string passed to subroutine:
// NumCol_from_NumFmt" (the pair is not cleared on entry).
void NumCol_from_NumFmt(std::string_view Str, int& n_col);

}  // namespace korv

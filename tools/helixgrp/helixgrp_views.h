// Helixgrp's views without the window: the current magnetic group built
// from a symbol or number in a setting, its general information, its
// operators, its full database entry, the family and crystal-system lists
// of the database, the orbit of an atom with its moment, and the output
// file Spinlore.txt.  Report texts have their lines separated by CR LF, as
// the window's output field shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "helixgrp_metrics.h"
#include "korv_crystal_metrics_records.h"
#include "korv_magnetic_symmetry_records.h"

namespace helixgrp {

inline constexpr int Magnetic_Group_Count = 1651;
inline constexpr const char* Output_File_Name = "Spinlore.txt";

// What the program keeps from one button to the next.
struct Helixgrp_State {
  korv::Magnetic_Space_Group_Type current;  // blank until the first successful Go!
  korv::Cell_Type cell;                     // of the last Metrics Data
  std::string report;                       // the text of the output field
  std::string output;                       // what Spinlore.txt holds while it is open
  bool file_output_on = false;
  bool file_not_yet_opened = true;
  std::string output_error;                 // why the file could not be written ("" while it could)
};

// The report text without its trailing blanks, then line without its
// trailing blanks, then CR LF; cut at the report's capacity.
void Append_Line(std::string& report, std::string_view line);

// The check-box step after every message: the box ticked for the first
// time creates the output file (an old one is replaced) with its banner;
// cleared while the file is open closes it for good.  A file that cannot
// be created gives its message in error (once) and no output.  The file is
// written whole each time it grows, so that it holds every view copied
// before (or, when a write fails, what it held before that write).
void Check_Output_File(Helixgrp_State& s, bool ticked, std::string& error);
// The report, trailing blanks removed, as lines of the output file while
// file output is on; a write that fails leaves its reason in output_error.
void Append_Report_To_File(Helixgrp_State& s);

// The fields of the General Information box.
struct General_Info {
  int number = 0;
  std::string bns_symbol, og_symbol, crystal_system, point_group, lattice, centrosymmetry;
  int multiplicity = 0;
};

// The current group's fields, and its setting and centring vectors as the
// report.
General_Info Show_General_Info(Helixgrp_State& s);

// Go!: the group of group_field (BNS symbol, OG symbol or number 1..1651) in
// the setting of setting_field (blanks removed) becomes the current group
// when it builds.  A blank group field gives its message and nothing else
// (shown false); otherwise the general information is shown again in both
// cases, the failure's message in errors, and while file output is on the
// previous report and then the new one go to the output file.
struct Go_Outcome {
  bool shown = false;
  std::vector<std::string> errors;
  General_Info info;
};
Go_Outcome Go(Helixgrp_State& s, std::string_view group_field, std::string_view setting_field);

// Symbol Operators: every operator of the current group with its time
// inversion and its symmetry element (primed when the operator reverses
// time) as the report, copied to the output file while file output is on.
void List_Symmetry_Operators(Helixgrp_State& s);

// Full Info + Wyckoff: the database entry of group number in the setting
// of setting_field (its first 11 characters "a,b,c;0,0,0": the standard
// one), in its OG description when og, copied to the output file while
// file output is on.  False with the message in error
// for a number outside 1..1651 or a setting that does not decode (the
// report then unchanged).
bool Full_Group_Info(Helixgrp_State& s, int number, std::string_view setting_field, bool og, std::string& error);

// The BNS (or OG) family of text, a family number or a symbol of the
// database, as the report.
void List_Family_Groups(std::string& report, std::string_view text, bool og = false);

// The groups of crystal system 1..7 (triclinic .. cubic) of the type
// choice 1..5 (all, types 1 to 4), as the report.
void List_Magnetic_Groups(std::string& report, int system, int type_choice);

// Orbit of an Atom: six reals x y z mx my mz from field; the moment made
// to fit the site's magnetic symmetry, then every position of the orbit
// with its moment as the report, copied to the output file while file
// output is on.  False (report and file unchanged) when the field does not
// hold six numbers.
bool Show_Magnetic_Orbit(Helixgrp_State& s, std::string_view field);

}  // namespace helixgrp

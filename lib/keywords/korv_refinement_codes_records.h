// korv_refinement_codes, records and module state: the refinable-parameter
// table that an optimizer varies, the relation count, the error pair, the
// restraint lists, the code-name tables and the non-atomic parameter lists.
//
// Coding convention of every model this module codes: a refinable quantity
// carries a code and a multiplier next to its value.  Code 0 = fixed; code k
// (1..Num_Refinable) = the quantity is multiplier x Param_Value(k).  Tied
// quantities (site symmetry, EQUAL lines) share a code, each with its own
// multiplier.  Removing an entry lowers every higher code by one in every
// model that shares the table, so codes stay dense.
//
// The state is process-global and unguarded: call the module from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

// ---------------------------------------------------------------- errors
// Cleared when a reader or code setter starts; set at the first error
// (message of 150 characters, blank-padded).
extern bool Parser_Error_Flag;
extern std::string Parser_Error_Message;
void Init_Err_Refinement_Codes();
void set_parser_error(std::string_view text);

// ---------------------------------------------------- refinable parameters
// The refinable-parameter table: entries 1..Num_Refinable are in use; every
// vector has Max_Refinable entries.  Init_Refinable_Vectors sizes them;
// appending past the capacity grows them (Max_Refinable follows).  The
// readers and the programs name its columns Param_Value, Param_Name, ...
struct Refinable_Parameter_Table_Type {
  Array1<float> value;
  Array1<float> sigma;
  Array1<float> shift;
  Array1<std::string> name;  // 20 characters
  Array2<float> bounds;      // (3, Max_Refinable): low, high, step
  Array1<int> condition;
  Array1<int> owner;         // atom number, or position in a list
};
extern Refinable_Parameter_Table_Type Refinable_Parameter_Table;
extern int Num_Refinable;
extern int Max_Refinable;
extern Array1<float>& Param_Value;
extern Array1<float>& Param_Sigma;
extern Array1<float>& Param_Shift;
extern Array1<std::string>& Param_Name;
extern Array2<float>& Param_Bounds;
extern Array1<int>& Param_Condition;
extern Array1<int>& Param_Owner;

// Relations made by the EQUAL readers.
extern int Relation_Count;

// ------------------------------------------------------------ code names
// Parameters of atoms and molecules, numbered 1..21.
inline constexpr int Num_Atom_Code_Names = 21;
std::string_view Atom_Code_Name(int k);        // trimmed, "" outside 1..21
// Option keys of fix and vary lines ("XYZ ", "OCC ", ...), 1..8.
inline constexpr int Num_Atom_Option_Keys = 8;
std::string_view Atom_Option_Key(int k);

// -------------------------------------------------------------- restraints
struct Distance_Restraint_Type {
  float observed = 0.0f;
  float calculated = 0.0f;
  float sigma = 0.0f;
  Vec<int, 2> atom_index{};
  Vec<std::string, 1> symmetry_code{{blank_text(8)}};
  std::uintptr_t read_with = 0;  // identity of the atom list the line was read with
};

struct Angle_Restraint_Type {
  float observed = 0.0f;
  float calculated = 0.0f;
  float sigma = 0.0f;
  Vec<int, 3> atom_index{};
  Vec<std::string, 2> symmetry_code{{blank_text(8), blank_text(8)}};
  std::uintptr_t read_with = 0;
};

struct Torsion_Restraint_Type {
  float observed = 0.0f;
  float calculated = 0.0f;
  float sigma = 0.0f;
  Vec<int, 4> atom_index{};
  Vec<std::string, 3> symmetry_code{{blank_text(8), blank_text(8), blank_text(8)}};
  std::uintptr_t read_with = 0;
};

// A list is absent (not allocated) or holds at least one record; records
// 1..count are filled.  A reader that finds the list full grows it.
extern bool Distance_Restraints_Allocated;
extern bool Angle_Restraints_Allocated;
extern bool Torsion_Restraints_Allocated;
extern Array1<Distance_Restraint_Type> Distance_Restraint_List;
extern Array1<Angle_Restraint_Type> Angle_Restraint_List;
extern Array1<Torsion_Restraint_Type> Torsion_Restraint_List;
extern int Distance_Restraint_Count;
extern int Angle_Restraint_Count;
extern int Torsion_Restraint_Count;

// ------------------------------------------------- non-atomic parameters
struct NonAtomic_Parameter_Type {
  float value = 0.0f;
  float sigma = 0.0f;
  int code = 0;
  float multiplier = 0.0f;
  std::string name = blank_text(20);
};

struct NonAtomic_Parameter_List_Type {
  int num_params = 0;
  Array1<NonAtomic_Parameter_Type> params;
};

// Names at which gfix and gvary lines are cut into pieces, 1..87.
inline constexpr int Num_NonAtomic_Names = 87;
std::string_view NonAtomic_Name(int k);  // trimmed

}  // namespace korv

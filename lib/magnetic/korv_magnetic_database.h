// korv_magnetic_database: the 1651 magnetic (Shubnikov) space groups in their
// BNS and OG descriptions, with the cubic and hexagonal point operators.
//
// The tables are read from magnetic_data.txt in the Docs folder of the suite
// directory named by the environment variable PRAVELIN, or from the binary
// cache magnetic_data.bin in the current directory.  Each group's lists are
// sized from the counts the file gives; every count is checked against the
// capacity constants below, and a count beyond one is a load error.
//
// Matrices are (row, column): x'_i = sum_j R(i,j) x_j.  In the files the
// point-operator matrices come row by row, the OG-BNS matrix and the Wyckoff
// matrices column by column.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace korv {

// Capacities of the database.
inline constexpr int Magnetic_Point_Op_Max = 48;
inline constexpr int Magnetic_Point_Op_Hex_Max = 24;
inline constexpr int Magnetic_Group_Max = 1651;
inline constexpr int Magnetic_Op_Max = 96;
inline constexpr int Magnetic_Lattice_Max = 6;
inline constexpr int Magnetic_Site_Max = 27;
inline constexpr int Magnetic_Position_Max = 96;

// One point operator of the database.
struct Magnetic_Point_Op_Type {
  std::string label = std::string(8, ' ');
  std::string xyz = std::string(10, ' ');
  Mat3i rotation{};
};

// One group of the database.  Per-operator lists hold op_count entries,
// lattice lists the lattice-vector count, site lists site_count entries and
// position lists (max positions of a site) x site_count.  The og_* lists of
// operators, lattice and positions are filled for type 4 only.
struct Magnetic_Group_Entry_Type {
  Vec<int, 2> bns_num{};
  std::string bns_label = std::string(12, ' ');
  std::string bns_symbol = std::string(14, ' ');
  Vec3i og_num{};
  std::string og_label = std::string(12, ' ');
  std::string og_symbol = std::string(14, ' ');
  int group_type = 0;
  Mat3i og_bns_matrix{};  // columns are the BNS basis vectors in OG axes
  Vec3i og_bns_origin{};
  int og_bns_denominator = 0;
  int op_count = 0;
  Array1<int> bns_op_point;   // (op_count)
  Array2<int> bns_op_trans;   // (3, op_count)
  Array1<int> bns_op_den;     // (op_count)
  Array1<int> bns_op_time;    // (op_count)
  int bns_lattice_count = 0;
  Array2<int> bns_lattice;    // (3, bns_lattice_count)
  Array1<int> bns_lattice_den;
  int site_count = 0;
  Array1<int> site_position_count;     // (site_count)
  Array1<int> site_multiplicity;       // (site_count)
  Array1<std::string> site_letter;     // (site_count), 1 character
  Array3<int> bns_site_trans;          // (3, positions, site_count)
  Array2<int> bns_site_den;            // (positions, site_count)
  Array2<Mat3i> bns_site_xyz;          // (positions, site_count)
  Array2<Mat3i> bns_site_mxyz;         // (positions, site_count)
  int og_lattice_count = 0;
  Array2<int> og_lattice;
  Array1<int> og_lattice_den;
  Array1<int> og_op_point;
  Array2<int> og_op_trans;
  Array1<int> og_op_den;
  Array1<int> og_op_time;
  Array3<int> og_site_trans;
  Array2<int> og_site_den;
  Array2<Mat3i> og_site_xyz;
  Array2<Mat3i> og_site_mxyz;
};

// One listed operator of a group, as a group is built from it: for a grey
// group (type 2) an operator of its list (point operator, translation
// numerators over den, time sign), for the others a general position
// (rotation xyz, moment matrix mxyz, translation numerators over den).
struct Magnetic_Listed_Op_Type {
  Mat3i xyz{};
  Mat3i mxyz{};
  Vec3i trans{};
  int den = 1;
  int point = 0;
  int time = 0;
};

// Module state.
extern Array1<Magnetic_Point_Op_Type> Magnetic_Point_Ops;      // (48)
extern Array1<Magnetic_Point_Op_Type> Magnetic_Point_Ops_Hex;  // (24)
extern Array1<Magnetic_Group_Entry_Type> Magnetic_Groups;      // (1651)
// The listed operators of every group in one table, made at the end of every
// completed load: those of entry n are Magnetic_Listed_Ops(k) for k from
// Magnetic_Listed_First(n) to Magnetic_Listed_First(n + 1) - 1 (none for an
// entry with no general position).  Empty while no load has completed.
extern Array1<Magnetic_Listed_Op_Type> Magnetic_Listed_Ops;
extern Array1<int> Magnetic_Listed_First;  // (Magnetic_Group_Max + 1)
extern bool MagDatabase_Allocated;
// True once a load (text or binary) has completed without error; cleared by
// Free_Magnetic_Database and at the start of every load.
extern bool MagDatabase_Loaded;
// Counts the loads begun and the frees: the tables change only then, so that
// what is made from them can be kept while the count stays the same.
extern unsigned long MagDatabase_Load_Count;
extern bool MagDatabase_Error_Flag;
extern std::string MagDatabase_Error_Message;  // always 256 characters

// Creates the tables (the group lists stay empty until a load) and sets
// MagDatabase_Allocated; does nothing when they exist.
void Allocate_Magnetic_Database();
// Releases the tables and clears MagDatabase_Allocated and MagDatabase_Loaded.
void Free_Magnetic_Database();
// Reads $PRAVELIN/Docs/magnetic_data.txt.  Every failure (no PRAVELIN, file
// missing, bad numbering, unreadable value, early end, a count beyond its
// capacity) sets MagDatabase_Error_Flag with a message naming it.
void Load_Magnetic_Database_Text();
// The same from the file at path (a suite folder found otherwise than by
// PRAVELIN): a missing or damaged file sets the flag as above.
void Load_Magnetic_Database_Text_File(const std::string& path);
// Writes the tables to magnetic_data.bin in the current directory (4-byte
// little-endian integers, texts at their field widths, the items of the text
// layout in its order).  Needs a completed load; reports through the flag.
void Save_Magnetic_Database_Binary();
// Reads magnetic_data.bin from the current directory, same checks as the
// text loader.
void Load_Magnetic_Database_Binary();

// The path the text loader opens: PRAVELIN, a separator unless it already ends
// with one, "Docs", a separator, "magnetic_data.txt".  Empty when PRAVELIN is
// unset or blank.
std::string magnetic_database_path();

// Why the suite's database file cannot be read, said before it is opened:
// "The magnetic database PATH cannot be read: a FIFO, not a regular file"
// (a folder, a device: whose read would wait or never end), or "...: N
// bytes, more than the M the memory at hand can hold" (M half the memory
// of the machine, or of the process's address-space limit: the file is
// read whole).  Empty when it
// can be read, when PRAVELIN is not set or the file is missing (the
// loader's own messages say so).
std::string Magnetic_Database_Refusal();

}  // namespace korv

// symmodes, the little group of k and its irreps.
//
// Coset representatives: the job's space group (from a symbol or a
// generator text, built by Set_SpaceGroup) as one Seitz matrix per distinct
// rotation, generated from its generators modulo lattice translations.
//
// Little group: the representatives whose rotation leaves k invariant up to
// a vector of the reciprocal lattice of the centred lattice (k R - k), a
// chain of generators (diagonal rotations first, then three-folds, proper
// two-folds, other proper rotations, then one improper element), and the
// irreps of G_k by the procedure of Zak, copied into the group tables.
// Listings go to the unit lun.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "symmodes_tables.h"
#include "symmodes_zak.h"

namespace symmodes {

struct Coset_List {
  Seitz_Array Coset_Array{};  // slots 1..ncoset, slot 1 the identity
  int ncoset = 0;
  int ngen = 0;                     // space-group generators
  std::array<Seitz, 50> gens{};     // 1..ngen
  std::array<int, 50> gen_slots{};  // slot of each generator in Coset_Array
  std::array<std::string, 49> texts{};
};

// Positions of every ch in text(1..length), 1-based; count 0 for length <= 0.
void Char_Positions(std::string_view text, char ch, int& count, std::array<int, 121>& positions, int length);

// Closure of gens(1..ngen) modulo lattice translations into M(1..order);
// false when it would exceed 48 distinct rotations.
bool Generate_Group(const std::array<Seitz, 50>& gens, int ngen, std::array<int, 50>& gen_slots, int& order,
                    Seitz_Array& M);

// Builds job.Job_Space_Group from group_text (generator text separated by
// ";" when generators_given, else symbol "ITC" when symbol is given, else
// with the Hall symbol preferred) and writes its information block to lun;
// gens(1..ngen) are its generators, the inversion added for centric groups.
// False, with the library's message, when the group cannot be built.
bool Space_Group_Generators(int lun, std::string_view group_text, bool generators_given, const std::string* symbol,
                            int& spg_number, int& ngen, std::array<Seitz, 50>& gens, std::string& message);

// Space group, its generator list and (unless list_switch is 1) the coset
// listing written to lun.
bool Coset_Representatives(int lun, std::string_view group_text, int list_switch, bool generators_given,
                           const std::string* symbol, Coset_List& out, std::string& message);

// State left by the little-group engine.
struct Little_Group_State {
  Coset_List cosets;
  Seitz_Array Group_Array{};  // G_k in the order of the chain, slot 1 the identity
  Seitz_Array Gk_List{};      // 1..order, in the order found
  std::array<std::array<bool, 6>, 49> Gk_Flags{};
  Generator_Positions Gen_First{};
  int ngen = 0;
  int order = 0;
  std::string Lattice_Symbol;
};
extern Little_Group_State little;

// Elements of G_k, generators (Gen_First(0..ngen), ngen, order) and the
// generator listing.
bool Get_Little_Group_Generators(int lun, const korv::Vec3f& k, std::string_view label, std::string& message);

// The whole engine for k; fills the group tables.  False, with message, when
// the space group cannot be built or the little group leaves the limits of
// the procedure of Zak.
bool Little_Group_Irreps(int lun, const korv::Vec3f& k, int list_switch, std::string_view label,
                         std::string_view group_text, int print_level, bool generators_given,
                         const std::string* symbol, std::string& message);

}  // namespace symmodes

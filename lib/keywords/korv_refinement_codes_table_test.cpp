/*
 * Checks that the parameter table and the codes held by models stay consistent when the table is
 * resized, extended and cut. Most removal cases start from Five, which fills five entries and
 * gives four atoms codes pointing at them. Parameter 3 is then removed, and both sides are
 * compared: codes in the models, and names, values, sigmas and shifts in the table. The table is
 * global, so each test resets it before building its models.
 */
#include "korv_refinement_codes_table.h"

#include <gtest/gtest.h>

#include "korv_refinement_codes_testing.h"

namespace korv {
namespace korv_refinement_codes_table_test {

using test::atoms_at;
using test::reset_refinement_codes;

TEST(RefinableTable, InitKeepsTheCountAndClearsTheEntries) {
  reset_refinement_codes(4);
  Append_Refinable_Parameter(0.25f, "X_Fe1", 0, 1, 0.01f, 2, 1);
  Append_Refinable_Parameter(0.5f, "Occ_Fe1", 0, 1, 0.01f, 0, 1);
  // Zero and negative sizes both leave no vectors, yet the count of 2 survives, because sizing and
  // counting are separate.
  for (int n : {0, -3}) {
    Init_Refinable_Vectors(n);
    EXPECT_EQ(Max_Refinable, 0);
    EXPECT_TRUE(Param_Value.empty());
    EXPECT_EQ(Num_Refinable, 2);
  }
  // The count is still 2 here although the entries it covers are blank; the old contents do not
  // come back.
  Init_Refinable_Vectors(5);
  EXPECT_EQ(Max_Refinable, 5);
  EXPECT_EQ(Num_Refinable, 2);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Param_Value(i), 0.0f);
    EXPECT_EQ(Param_Name(i), std::string(20, ' '));
    EXPECT_EQ(Param_Owner(i), 0);
    EXPECT_EQ(Param_Bounds(2, i), 0.0f);
  }
}

// Starts at capacity 2 so that the 40 appends force several reallocations. Entries 1 and 2 were
// written before the first of them and must come through unchanged.
TEST(RefinableTable, AppendingPastTheCapacityGrowsTheTable) {
  reset_refinement_codes(2);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(Append_Refinable_Parameter(0.01f * i, "B_O" + std::to_string(i), 0, 1, 0, 0, i), i);
  EXPECT_EQ(Num_Refinable, 40);
  EXPECT_GE(Max_Refinable, 40);
  EXPECT_FLOAT_EQ(Param_Value(1), 0.01f);
  EXPECT_FLOAT_EQ(Param_Value(40), 0.40f);
  EXPECT_EQ(std::string(trimmed(Param_Name(2))), "B_O2");
  EXPECT_EQ(Param_Owner(40), 40);
}

// Five entries: 3 is x of atom 2 and y of atom 4 (tied); 4 and 5 further on.
struct Five {
  Atom_List_Type atoms = atoms_at({{"A1", {}}, {"A2", {}}, {"A3", {}}, {"A4", {}}});
  // Copies the codes without appending, so a second model can refer to the same five entries
  // instead of adding five more.
  explicit Five(const Atom_List_Type& same_codes) : atoms(same_codes) {}
  Five() {
    // Values, sigmas, shifts and owners all derive from k, so after a move each field tells which
    // entry it came from.
    for (int k = 1; k <= 5; ++k) {
      Append_Refinable_Parameter(0.1f * k, "P" + std::to_string(k), 0, 0, 0, 0, k);
      Param_Sigma(k) = 0.001f * k;
      Param_Shift(k) = 0.01f * k;
    }
    atoms.atom(1).x_code(1) = 1;
    atoms.atom(1).x_mult(1) = 1;
    atoms.atom(1).occ_code = 2;
    atoms.atom(1).occ_mult = 1;
    atoms.atom(2).x_code(1) = 3;
    atoms.atom(2).x_mult(1) = 1;
    atoms.atom(4).x_code(2) = 3;
    // The multiplier of -1 ties y of atom 4 to x of atom 2 with the opposite sign; a removal has
    // to clear both.
    atoms.atom(4).x_mult(2) = -1;
    atoms.atom(3).u_code(6) = 4;
    atoms.atom(3).u_mult(6) = 1;
    atoms.atom(4).biso_code = 5;
    atoms.atom(4).biso_mult = 1;
  }
};

// Codes 1 and 2 lie below the removed 3 and stay, both uses of 3 become 0, and 4 and 5 become 3
// and 4.
void expect_after_removal_of_3(const Atom_List_Type& a) {
  EXPECT_EQ(a.atom(2).x_code(1), 0);
  EXPECT_EQ(a.atom(2).x_mult(1), 0.0f);
  EXPECT_EQ(a.atom(4).x_code(2), 0);
  EXPECT_EQ(a.atom(4).x_mult(2), 0.0f);
  EXPECT_EQ(a.atom(1).x_code(1), 1);
  EXPECT_EQ(a.atom(1).occ_code, 2);
  EXPECT_EQ(a.atom(3).u_code(6), 3);
  EXPECT_EQ(a.atom(4).biso_code, 4);
}

TEST(RefinableTable, RemovingAnEntryRenumbersAndMovesItsSigmaAndShift) {
  reset_refinement_codes(5);
  Five f;
  Fix_Atom_Code(3, f.atoms);
  expect_after_removal_of_3(f.atoms);
  EXPECT_EQ(Num_Refinable, 4);
  EXPECT_EQ(std::string(trimmed(Param_Name(3))), "P4");
  EXPECT_EQ(std::string(trimmed(Param_Name(4))), "P5");
  EXPECT_FLOAT_EQ(Param_Value(4), 0.5f);
  EXPECT_FLOAT_EQ(Param_Sigma(3), 0.004f);  // sigma and shift go with their entries
  EXPECT_FLOAT_EQ(Param_Shift(4), 0.05f);
  EXPECT_EQ(Param_Owner(3), 4);
  // Slot 5 still exists, as the capacity is unchanged, but it must be blank after its entry moved
  // to 4.
  EXPECT_EQ(std::string(trimmed(Param_Name(5))), "");
  EXPECT_EQ(Param_Value(5), 0.0f);
  EXPECT_EQ(Param_Sigma(5), 0.0f);
}

TEST(RefinableTable, RemovalRenumbersEveryModelSharingTheTable) {
  reset_refinement_codes(5);
  Five first;  // two phases on one table, numbers used in both
  Five second{first.atoms};
  // Gives the two phases different uses of parameter 3, so releasing it in one cannot pass for
  // releasing it in the other.
  first.atoms.atom(4).x_code(2) = 0;  // parameter 3 only in the second phase's atom 4 and the first's atom 2
  NonAtomic_Parameter_List_Type list;
  list.num_params = 1;
  list.params.resize(1);
  // The list never uses 3, so it shows that a sharing model is renumbered even when it holds
  // nothing to release.
  list.params(1).code = 5;
  list.params(1).multiplier = 1;
  Share_Refinable_Table(first.atoms);
  Share_Refinable_Table(second.atoms);
  Share_Refinable_Table(list);
  Fix_Atom_Code(3, first.atoms);
  expect_after_removal_of_3(second.atoms);
  EXPECT_EQ(first.atoms.atom(2).x_code(1), 0);
  EXPECT_EQ(first.atoms.atom(3).u_code(6), 3);
  EXPECT_EQ(first.atoms.atom(4).biso_code, 4);
  EXPECT_EQ(list.params(1).code, 4);
  EXPECT_EQ(Num_Refinable, 4);
  // The registries hold addresses of these locals, which end with the test.
  Unshare_All_Refinable_Table();
}

// With no user of 3, entry P3 stays and the count remains 5, while this list's 4 and 5 still drop
// to 3 and 4.
TEST(RefinableTable, RemovingANumberNobodyUsesOnlyLowersThisList) {
  reset_refinement_codes(5);
  Five f;
  f.atoms.atom(2).x_code(1) = 0;
  f.atoms.atom(4).x_code(2) = 0;
  Fix_Atom_Code(3, f.atoms);
  EXPECT_EQ(Num_Refinable, 5);
  EXPECT_EQ(std::string(trimmed(Param_Name(3))), "P3");
  EXPECT_EQ(f.atoms.atom(3).u_code(6), 3);
  EXPECT_EQ(f.atoms.atom(4).biso_code, 4);
  EXPECT_EQ(f.atoms.atom(1).occ_code, 2);
}

TEST(RefinableTable, DeleteOutsideTheTableDoesNothing) {
  reset_refinement_codes(3);
  Append_Refinable_Parameter(1.0f, "A", 0, 0, 0, 0, 1);
  // 2 is within the capacity of 3 but beyond the single entry in use, so it is refused like 0 and
  // -1.
  for (int n : {0, 2, -1}) Delete_Refinable_Parameter(n);
  EXPECT_EQ(Num_Refinable, 1);
  Delete_Refinable_Parameter(1);
  EXPECT_EQ(Num_Refinable, 0);
}

TEST(RefinableTable, InitRefinementCodesClearsCodesAndMultipliersOnly) {
  reset_refinement_codes(5);
  Five f;
  NonAtomic_Parameter_List_Type list;
  list.num_params = 2;
  list.params.resize(2);
  list.params(2).code = 3;
  list.params(2).multiplier = 1;
  list.params(2).value = 4.5f;
  Init_Refinement_Codes(nullptr, nullptr, nullptr, nullptr, nullptr, &list);
  EXPECT_EQ(list.params(2).code, 0);
  EXPECT_EQ(list.params(2).multiplier, 0.0f);
  EXPECT_EQ(list.params(2).value, 4.5f);
  EXPECT_EQ(f.atoms.atom(1).x_code(1), 1);  // not given: untouched
  Init_Refinement_Codes(&f.atoms);
  for (int k = 1; k <= 4; ++k) {
    const Atom_Type& a = f.atoms.atom(k);
    EXPECT_EQ(a.x_code, Vec3i{});
    EXPECT_EQ(a.x_mult, Vec3f{});
    EXPECT_EQ(a.u_code, (Vec<int, 6>{}));
    EXPECT_EQ(a.biso_code + a.occ_code, 0);
    EXPECT_EQ(a.biso_mult + a.occ_mult, 0.0f);
  }
  // Clearing codes leaves the table alone, so its five entries are still counted.
  EXPECT_EQ(Num_Refinable, 5);
}

}  // namespace korv_refinement_codes_table_test

}  // namespace korv

/*
 * Reads a small .flts fixture with refinement codes, loads it into the engine and checks the model
 * values copied there and the new item values written over them. Both tests begin with
 * load_with_codes, which resets the global model and engine state, so neither depends on the other
 * having run. Items are found by name because their order follows the renumbered codes.
 */
#include "layerfault_load.h"

#include <map>

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_reader.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_load_test {

// The close-packed fixture with codes on the items of the table below.
void load_with_codes() {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 3"});
  // Layer 2 repeats layer 1, so three layers give two distinct types and layer 3 is type 2. Its
  // third atom carries 71 on y and 81 on Occ, which become pos_y0302 and Occ0302.
  test::replace_line(lines, "LAYER 2 = 1",
                     {"LAYER 2 = 1", "LAYER 3", "  Lsym none", "  Atom O 2 0 0 0 1 1", "   0 0 0 0 0",
                      "  Atom O 2 0 0 0 1 1", "   0 0 0 0 0", "  Atom O 2 0 0 0.1 1 1", "   0 71 0 0 81"});
  test::replace_line(lines, "   0 0 0 0", {"   0 0 0 21"});  // cell_gamma
  // The FW codes 91 and 101 belong to the transition from layer 1 to 2, the code 31 to alpha from
  // layer 2 to 1.
  test::replace_section(lines, "TRANSITIONS",
                        {"  TABLE ALPHA", "  0.4 0.3 0.3", "  0.3 0.4 0.3", "  0.3 0.3 0.4", "  LT 0.4 0 0 1",
                         "   0 0 0 0", "  LT 0.3 0 0 1", "   0 0 0 0", "  FW 0.01 0.01 0.01 0 0 0", "   91 101 0 0 0 0",
                         "  LT 0.3 0 0 1", "   0 0 0 0", "  LT 0.3 0 0 1", "   31 0 0 0"});
  korv::test::write_lines(test::test_file(".flts"), lines);
  reset_program_state();
  reset_engine_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file(test::test_file(".flts"), ok); });
  ASSERT_TRUE(ok) << korv::trimmed(flts.read_error_text);
  LOAD_ENGINE_MODEL();
}

TEST(LayerfaultLoad, ModelIntoTheEngine) {
  load_with_codes();
  const Engine_State& e = engine;
  EXPECT_EQ(e.n_layers, 3);
  EXPECT_EQ(e.n_layer_types, 2);
  EXPECT_EQ(e.layer_kind(2), 1);
  EXPECT_EQ(e.layer_kind(3), 2);
  EXPECT_EQ(e.layer_n_atoms(2), 3);
  EXPECT_NEAR(e.cell_gamma, 2.0943951, 1e-6);
  // Model (j, i) from i to j becomes engine (i, j): layer 2 after layer 1.
  EXPECT_DOUBLE_EQ(e.alpha_ij(1, 2), model.alpha(2, 1));
  EXPECT_NEAR(e.alpha_ij(1, 2), 0.3, 1e-7);
  EXPECT_NEAR(e.C11(1, 2), 0.01, 1e-9);
  EXPECT_NEAR(e.atom_pos(3, 2)(3), 0.1, 1e-7);  // fractions until SCALE_ATOM_COORDS
  EXPECT_FALSE(e.atoms_scaled);
}

TEST(LayerfaultLoad, RefinedValuesReachTheirSlot) {
  load_with_codes();
  ASSERT_EQ(model.n_refined, 6);
  std::map<std::string, int> item;
  for (int L = 1; L <= model.n_refined; ++L) item[std::string(korv::trimmed(model.ref_name(L)))] = L;
  // Checked before use, since operator[] on a missing name would insert 0, and v is indexed from
  // 1.
  for (const char* name : {"cell_gamma", "pos_y0302", "Occ0302", "alpha0201", "FW_110102", "FW_220102"})
    ASSERT_EQ(item.count(name), 1u) << name;
  korv::Array1<float> v(300, 0.0f);
  // Given in degrees; the engine holds radians, so 1.5707963 is expected below.
  v(item["cell_gamma"]) = 90.0f;
  v(item["pos_y0302"]) = 0.25f;
  v(item["Occ0302"]) = 0.5f;
  v(item["alpha0201"]) = 0.35f;
  v(item["FW_110102"]) = 0.02f;
  v(item["FW_220102"]) = 0.03f;
  // Scaling first means the new y must arrive as 0.25 times 2 pi, not as a fraction.
  SCALE_ATOM_COORDS();
  APPLY_REFINED_VALUES(v);
  const Engine_State& e = engine;
  EXPECT_NEAR(e.cell_gamma, 1.5707963, 1e-6);
  EXPECT_NEAR(e.atom_pos(3, 2)(2), 0.25 * e.two_pi, 1e-6);  // y of atom 3 of layer type 2
  EXPECT_NEAR(e.atom_pos(3, 2)(1), 0.0, 1e-12);
  EXPECT_NEAR(e.atom_occ(3, 2), 0.5, 1e-7);
  EXPECT_NEAR(e.alpha_ij(2, 1), 0.35, 1e-7);  // layer 1 after layer 2
  EXPECT_NEAR(e.alpha_ij(1, 2), 0.3, 1e-7);   // untouched
  EXPECT_NEAR(e.C11(1, 2), 0.02, 1e-9);
  EXPECT_NEAR(e.C22(1, 2), 0.03, 1e-9);
  EXPECT_NEAR(e.C33(1, 2), 0.01, 1e-9);
  // The model keeps the values read.
  EXPECT_NEAR(model.cell_gamma, 2.0943951, 1e-6);
  EXPECT_NEAR(model.alpha(1, 2), 0.3, 1e-7);
  // No items: nothing changes.
  const double before = e.cell_gamma;
  // With a count of 0 the 60 below must be ignored.
  model.n_refined = 0;
  v(item["cell_gamma"]) = 60.0f;
  APPLY_REFINED_VALUES(v);
  EXPECT_EQ(e.cell_gamma, before);
}

}  // namespace layerfault_load_test

}  // namespace layerfault

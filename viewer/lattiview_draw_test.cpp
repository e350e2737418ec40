#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_gl.h"
#include "lattiview_atoms.h"
#include "lattiview_draw.h"
#include "lattiview_lvs.h"

namespace lattiview_draw_test {

using namespace lattiview;

// The calls a frame makes, as far as these tests look at them.
struct Log {
  std::vector<std::array<int, 4>> viewports;
  std::vector<std::array<double, 6>> orthos;
  int new_lists = 0, call_lists = 0;
  std::vector<std::array<float, 3>> translates;
  std::vector<std::array<float, 3>> text_at;  // last translation before each text
};
Log log_;
void t_viewport(int x, int y, int w, int h) { log_.viewports.push_back({x, y, w, h}); }
void t_ortho(double l, double r, double b, double t, double n, double f) { log_.orthos.push_back({l, r, b, t, n, f}); }
void t_new_list(unsigned, unsigned) { ++log_.new_lists; }
void t_call_list(unsigned) { ++log_.call_lists; }
void t_translate(float x, float y, float z) { log_.translates.push_back({x, y, z}); }
void t_text(const char*, int, int) { log_.text_at.push_back(log_.translates.back()); }
unsigned next_list = 1;
unsigned t_gen(int n) {
  unsigned l = next_list;
  next_list += static_cast<unsigned>(n);
  return l;
}

struct LattiviewDraw : ::testing::Test {
  korv::gl::Table table = korv::gl::counting_table();
  const korv::gl::Table* before = nullptr;
  void SetUp() override {
    log_ = Log{};
    table.viewport = t_viewport;
    table.ortho = t_ortho;
    table.new_list = t_new_list;
    table.call_list = t_call_list;
    table.translate = t_translate;
    table.text3d = t_text;
    table.gen_lists = t_gen;
    before = &korv::gl::current_table();
    korv::gl::use_table(table);
  }
  void TearDown() override { korv::gl::use_table(*before); }
};

TEST_F(LattiviewDraw, ViewportAndProjection) {
  Scene s;
  Read_LVS_Text(s, "CELL 5 6 7 90 90 90\nATOM Fe1 Fe 0 0 0\n", "t.lvs");
  Draw_State d;
  Draw_Settings set;
  Draw_Scene(s, d, set, 800, 600, false);
  ASSERT_EQ(log_.viewports.size(), 1u);
  EXPECT_EQ(log_.viewports[0], (std::array<int, 4>{0, -100, 800, 800}));
  ASSERT_EQ(log_.orthos.size(), 1u);
  EXPECT_NEAR(log_.orthos[0][0], -9.1, 1e-5);
  EXPECT_NEAR(log_.orthos[0][1], 9.1, 1e-5);
  EXPECT_NEAR(log_.orthos[0][3], 9.1, 1e-5);
  // A tall window centres the square along x.
  EXPECT_EQ(Scene_Viewport(600, 800), (std::array<int, 4>{-100, 0, 800, 800}));
  EXPECT_EQ(Scene_Viewport(500, 500), (std::array<int, 4>{0, 0, 500, 500}));
}

// A new view replays the lists and compiles none; a moved atom compiles
// them again.
TEST_F(LattiviewDraw, RotationReplaysListsOnly) {
  Scene s;
  Read_LVS_Text(s, "CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\n"
                   "CONN Na Cl 2.7 2.9\nPOLY Na1\n", "t.lvs");
  Draw_State d;
  Draw_Settings set;
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_GT(log_.new_lists, 0);
  log_ = Log{};
  s.view = Quaternion_From_Axis_Angle(30, Vec3f{{0, 1, 0}});
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_EQ(log_.new_lists, 0);
  EXPECT_EQ(d.compiled, 0);
  EXPECT_GT(log_.call_lists, 0);
  Vec3f moved{{0.1f, 0, 0}};
  Atom_Changes c;
  c.position = &moved;
  Modify_Scene_Atom(s, 1, c);
  log_ = Log{};
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_GT(log_.new_lists, 0);
  // The bonds were searched again: every first end is a position of the
  // moved atom.
  const auto& na = s.atoms[0];
  int bonds = 0;
  for (const auto& set2 : s.bonds[0].sets)
    for (int k = 1; k <= set2.count(); ++k) {
      if (set2.ends(1, k) == 0 && set2.ends(2, k) == 0 && set2.ends(3, k) == 0 && set2.ends(4, k) == 0) continue;
      bool found = false;
      for (int j = 1; j <= na.n; ++j)
        found = found || (std::fabs(set2.ends(1, k) - na.positions(1, j)) + std::fabs(set2.ends(2, k) - na.positions(2, j)) +
                              std::fabs(set2.ends(3, k) - na.positions(3, j)) < 1e-5f);
      EXPECT_TRUE(found);
      ++bonds;
    }
  EXPECT_GT(bonds, 0);
}

// The axis labels stand beyond the arrow tips: origin + 1.1 L along each
// axis, not at the unit vectors.
TEST_F(LattiviewDraw, AxisLabelsAtTheTips) {
  Scene s;
  Read_LVS_Text(s, "CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0 0 0\n", "t.lvs");
  Draw_State d;
  Draw_Settings set;
  Draw_Scene(s, d, set, 800, 600, false);
  ASSERT_EQ(log_.text_at.size(), 3u);
  const float o = -0.3f * 4, L = 2.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(log_.text_at[static_cast<size_t>(i)][static_cast<size_t>(j)], o + (i == j ? 1.1f * L : 0.0f), 1e-4)
          << i << j;
}

}  // namespace lattiview_draw_test

#include "curvidex_rescale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "curvidex_store.h"

namespace curvidex_rescale_test {

using namespace curvidex_classic;

curvidex_params two_theta_pattern(int patterns = 1) {
  curvidex_params p;
  p.dims = Store_Dimensions{4, 200, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = patterns;
  p.state.selection.chosen_curve = 1;
  for (int k = 1; k <= patterns; ++k) {
    p.store.nombre_de_points(k) = 161;
    p.store.trace_pattern(k) = 1;
    p.store.wavelength(k) = 1.5406f;
    for (int i = 1; i <= 161; ++i) {
      p.store.X(i, k) = 10.0f + 1.0f * (i - 1) * 0.9f;  // 10 .. 154 degrees
      p.store.Y(i, k) = static_cast<float>(k * (i % 17 + 1));
    }
  }
  return p;
}

TEST(CurvidexRescale, CoefficientsAndTheirTotals) {
  curvidex_params p = two_theta_pattern();
  const struct {
    const char *x, *y;
    float cx, cy;
  } cases[] = {{"2", "3", 2.0f, 3.0f},     {"0", "-2", 1.0f, 1.0f},   {"", " ", 1.0f, 1.0f},
               {"2e6", "4", 2.0e6f, 4.0f},  // any finite coefficient
               {"2", "0.5", 2.0f, 0.5f}};
  float tx = 1.0f, ty = 1.0f;
  for (const auto& c : cases) {
    enter_coef(p, 1, [&](const std::string&, std::string& x, std::string& y) {
      x = c.x;
      y = c.y;
      return true;
    });
    EXPECT_TRUE(p.state.command.dialog_ok);
    EXPECT_EQ(p.store.coef_mult_X(1), c.cx) << c.x;
    EXPECT_EQ(p.store.coef_mult_Y(1), c.cy) << c.y;
    tx *= c.cx;
    ty *= c.cy;
  }
  EXPECT_EQ(p.store.total_coef_mult_X(1), tx);  // 2 x 1 x 1 x 2 = 4
  EXPECT_EQ(p.store.total_coef_mult_Y(1), ty);
  const float x5 = p.store.X(5, 1), y5 = p.store.Y(5, 1);
  apply_coefficients(p, 1);
  EXPECT_EQ(p.store.X(5, 1), 2.0f * x5);
  EXPECT_EQ(p.store.Y(5, 1), 0.5f * y5);
  enter_coef(p, 1, [](const std::string&, std::string&, std::string&) { return false; });
  EXPECT_FALSE(p.state.command.dialog_ok);
  EXPECT_EQ(p.store.total_coef_mult_X(1), tx);
}

TEST(CurvidexRescale, NewWavelengthKeepsTheSpacings) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_nwl";
  std::filesystem::create_directories(dir);
  const struct {
    float lambda;
    bool all_kept;
  } cases[] = {{0.7f, true}, {3.0f, false}};
  for (const auto& c : cases) {
    curvidex_params p = two_theta_pattern();
    p.store.data_file_features(1).full_path = (dir / "run.12.dat").string();
    Conversion_Dialogs dlg;
    dlg.select_longueurdonde = [&](curvidex_params& q, int k) {
      q.store.wavelength(k) = c.lambda;
      q.arith.wavelength_ok = true;
      q.state.command.dialog_ok = true;
    };
    std::string nwl;
    ASSERT_TRUE(change_wave_length(p, dlg, nwl));
    EXPECT_EQ(p.state.selection.nb_patterns, 2);
    const int kept = p.store.nombre_de_points(2);
    EXPECT_EQ(kept == 161, c.all_kept) << kept;
    // Bragg's law: the d-spacing of each kept point is unchanged.
    for (int j = 1; j <= kept; j += 20) {
      const double d_new = c.lambda / (2.0 * std::sin(p.store.X(j, 2) * M_PI / 360.0));
      const double d_old = 1.5406 / (2.0 * std::sin(p.store.X(j, 1) * M_PI / 360.0));
      EXPECT_NEAR(d_new, d_old, 2e-5 * d_old) << j;
    }
    std::ifstream in(dir / "run.12.NWL");
    ASSERT_TRUE(in.good());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "! Powder Diffraction Pattern calculated from : " + (dir / "run.12.dat").string());
    EXPECT_EQ(p.store.data_file_features(2).short_name, "new_wave_length");
  }
  std::filesystem::remove_all(dir);
  // A refused wavelength adds nothing; a full store has no room.
  curvidex_params r = two_theta_pattern();
  std::string nwl;
  EXPECT_FALSE(change_wave_length(r, {}, nwl));
  EXPECT_EQ(r.state.selection.nb_patterns, 1);
  curvidex_params full = two_theta_pattern(4);
  EXPECT_FALSE(change_wave_length(full, {}, nwl));
  // The name is the whole path up to the last dot of the file's own name,
  // or ".NWL" alone (a folder's dot is not cut at: it would write in the
  // folder above, under a name cut from the folder's).
  const struct {
    const char *path, *name;
  } names[] = {{"/x/run.12.dat", "/x/run.12.NWL"}, {"/a/b.c/file", ".NWL"}, {"/a/b.c/f.dat", "/a/b.c/f.NWL"}, {"/x/data", ".NWL"},
               {"lamno3.xy", "lamno3.NWL"}};
  for (const auto& c : names) EXPECT_EQ(nwl_file_name(c.path), c.name) << c.path;
}

TEST(CurvidexRescale, NormalisationOfTheMaxima) {
  const struct {
    const char* text;
    float top;
  } cases[] = {{"", 1.0f}, {"0", 100.0f}, {"250", 250.0f}, {"1e12", 1.0e12f}};  // any finite rate
  for (const auto& c : cases) {
    curvidex_params p = two_theta_pattern(2);
    p.store.trace_pattern(2) = 0;
    ASSERT_TRUE(data_normalization(p, false, 0, 0, [&](const std::string&, std::string& t) {
      t = c.text;
      return true;
    }));
    float m1 = 0.0f;
    for (int i = 1; i <= 161; ++i) m1 = std::max(m1, p.store.Y(i, 1));
    EXPECT_FLOAT_EQ(m1, c.top) << c.text;
    EXPECT_EQ(p.store.Y(16, 2), 2.0f * 17.0f);  // not plotted: unchanged
  }
  // Zoomed: the maximum inside the zoom range, every point scaled.
  curvidex_params z = two_theta_pattern();
  for (int i = 1; i <= 161; ++i) z.store.Y(i, 1) = static_cast<float>(i);
  ASSERT_TRUE(data_normalization(z, true, 10.0f, 19.0f, [](const std::string&, std::string& t) {
    t = "100";
    return true;
  }));
  EXPECT_FLOAT_EQ(z.store.Y(11, 1), 100.0f);  // X = 19.0 is point 11
  EXPECT_FLOAT_EQ(z.store.Y(22, 1), 200.0f);
  // A pattern without a positive maximum is left alone.
  curvidex_params n = two_theta_pattern();
  for (int i = 1; i <= 161; ++i) n.store.Y(i, 1) = 0.0f;
  ASSERT_TRUE(data_normalization(n, false, 0, 0, [](const std::string&, std::string&) { return true; }));
  EXPECT_EQ(n.store.Y(1, 1), 0.0f);
  EXPECT_FALSE(data_normalization(n, false, 0, 0, [](const std::string&, std::string& t) {
    t = "abc";
    return true;
  }));
  // Cancel scales nothing and leaves dialog_ok clear, but goes on to the
  // extrema (true), where a rate that does not read ends at once (false).
  const struct {
    bool ok;
    const char* text;
    bool goes_on, dialog_ok;
    float top;
  } ends[] = {{false, "250", true, false, 17.0f}, {true, "abc", false, false, 17.0f}, {true, "250", true, true, 250.0f}};
  for (const auto& c : ends) {
    curvidex_params e = two_theta_pattern();
    EXPECT_EQ(data_normalization(e, false, 0, 0,
                                 [&](const std::string&, std::string& t) {
                                   t = c.text;
                                   return c.ok;
                                 }),
              c.goes_on)
        << c.ok << c.text;
    EXPECT_EQ(e.state.command.dialog_ok, c.dialog_ok);
    float top = 0.0f;
    for (int i = 1; i <= 161; ++i) top = std::max(top, e.store.Y(i, 1));
    EXPECT_FLOAT_EQ(top, c.top);
  }
}

}  // namespace curvidex_rescale_test

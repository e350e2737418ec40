// Special Wyckoff orbits derived from the operators against the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"
#include "korv_test_shell.h"
#include "tabulix_test_console.h"
#include "tabulix_wyckoff.h"

namespace tabulix {
namespace tabulix_wyckoff_test {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TabulixWyckoff, NormaliseFreeCoordinates) {
  const Own_Directory dir("NormaliseFreeCoordinates");
  korv::Vec3f ts{{0, 0, 0.25f}}, pt{{1, -1, 0}};
  korv::Vec3i ip{{1, 1, 0}};
  Normalise_Free_Coordinates(ts, pt, ip);  // x,-x,1/4 -> x,x,1/4
  EXPECT_EQ(pt, (korv::Vec3f{{1, 1, 0}}));
  EXPECT_EQ(ip, (korv::Vec3i{{1, 1, 0}}));
  korv::Vec3f ts2{{0.5f, 0, 0}}, pt2{{0, 2, 0}};
  korv::Vec3i ip2{{0, 1, 0}};
  Normalise_Free_Coordinates(ts2, pt2, ip2);  // 1/2,2x,0 -> 1/2,y,0
  EXPECT_EQ(pt2, (korv::Vec3f{{0, 1, 0}}));
  EXPECT_EQ(ip2, (korv::Vec3i{{0, 2, 0}}));
}

TEST(TabulixWyckoff, DecodePositionText) {
  const Own_Directory dir("DecodePositionText");
  korv::Vec3f ts, pt;
  korv::Vec3i ip;
  Decode_Position_Text("x,1/4,-z+1/2", ts, pt, ip);
  EXPECT_EQ(ip, (korv::Vec3i{{1, 0, 3}}));
  EXPECT_EQ(pt, (korv::Vec3f{{1, 0, -1}}));
  EXPECT_NEAR(ts(2), 0.25f, 1e-6);
  EXPECT_NEAR(ts(3), 0.5f, 1e-6);
}

TEST(TabulixWyckoff, SpecialOrbitCounts) {
  const Own_Directory dir("SpecialOrbitCounts");
  // Special positions of International Tables A: P 1 none, P -1 1a-1h,
  // P 1 2/m 1 a-n, P m m m A-Z (26 special ones).
  struct Case {
    const char* group;
    int orbits;
  } cases[] = {{"P 1", 0}, {"P -1", 8}, {"P 1 2/m 1", 14}, {"P 1 2 1", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    korv::Wyckoff_Type w;
    Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, c.orbits);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, c.orbits);
    EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");  // counts agree: nothing written
  }
}

TEST(TabulixWyckoff, EveryTabulatedSetting) {
  const Own_Directory dir("EveryTabulatedSetting");
  // itgen.spg with the 612 settings of the tables: "SPGR" in columns 1-4,
  // the symbol from column 12.
  korv::set_spgr_info();
  {
    std::ofstream f("itgen.spg");
    for (int i = 1; i <= korv::Num_Spgr_Info; ++i) f << "SPGR       " << korv::Spgr_Info(i).HM << "\n";
  }
  const Transcript t = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(t.screen, " Grupo Espacial: "), korv::Num_Spgr_Info);
  EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 1);
  // Every setting with a table holds the derived positions: a setting that
  // differs writes only the derived block, its table being empty (the tables
  // cover the standard settings and a part of the others).
  std::map<std::string, int> blocks;
  std::stringstream log(t.log);
  for (std::string l; std::getline(log, l);)
    if (l.rfind(" => Special Wyckoff Positions for ", 0) == 0) ++blocks[l];
  for (const auto& [heading, n] : blocks) {
    EXPECT_EQ(n, 1) << heading;
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(heading.substr(34), g);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, 0) << heading;
  }
  std::remove("itgen.spg");
}

TEST(TabulixWyckoff, BlankAnswerCreatesNoFile) {
  const Own_Directory dir("BlankAnswerCreatesNoFile");
  std::remove("Wyckoff_Positions.inf");
  Drive("\n", [] { Wyckoff_Compare_Group(); });
  std::ifstream in("Wyckoff_Positions.inf");
  EXPECT_FALSE(in.good());
  const Transcript t = Drive("P -1\n\n", [] { Wyckoff_Compare_Group(); });
  EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");
  EXPECT_EQ(t.log, "");
}

TEST(TabulixWyckoff, FileOfGroups) {
  const Own_Directory dir("FileOfGroups");
  std::ofstream("itgen.spg") << "SPGR       P -1\nspgr       P 1\n SPGR      P 1\nSPGR       P 1 2/m 1\n";
  const Transcript t = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(t.screen, " Grupo Espacial: "), 2);
  std::remove("itgen.spg");
  const Transcript none = Drive("\n", [] { Wyckoff_Compare_File(); });
  EXPECT_EQ(Count(none.screen, " The file ITGEN.SPG is not present or some problems are present\n"), 1);
}

}  // namespace tabulix_wyckoff_test

}  // namespace tabulix
namespace tabulix {
namespace tabulix_wyckoff_test {

// One line of a table of Wyckoff positions made by cctbx
// (testdata/capture_wyckoff_positions.py).
struct Reference_Position {
  int number = 0;
  std::string hall, letter, site, representative, spglib_letter;
  int multiplicity = 0;
  std::vector<korv::Sym_Oper_Type> operators;  // on the line of the general position
};

// The settings of a reference: group number and Hall symbol.
using Reference = std::map<std::pair<int, std::string>, std::vector<Reference_Position>>;

Reference read_reference(const std::string& path) {
  Reference groups;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) f.push_back(c);
    if (f.size() < 6) continue;
    Reference_Position r;
    r.number = std::atoi(f[0].c_str());
    r.hall = f[1];
    r.letter = f[2];
    r.multiplicity = std::atoi(f[3].c_str());
    r.site = f[4] == "-62m" ? "-6m2" : f[4];  // one class, two orientations
    r.representative = f[5];
    if (f.size() > 6) r.spglib_letter = f[6];
    if (f.size() > 7) {
      std::stringstream ops(f[7]);
      for (std::string op; std::getline(ops, op, ';');) {
        korv::Sym_Oper_Type o;
        korv::read_xsym(op, 1, o.Rotation, &o.Translation);
        r.operators.push_back(o);
      }
    }
    groups[{r.number, r.hall}].push_back(r);
  }
  return groups;
}

// The point of a position text at x, y, z = 0.1234, 0.2345, 0.3456.
korv::Vec3f generic_point(const std::string& text) {
  korv::Mat3i a{};
  korv::Vec3f t{};
  korv::read_xsym(text, 1, a, &t, false);
  const double u[3] = {0.1234, 0.2345, 0.3456};
  korv::Vec3f p;
  for (int i = 1; i <= 3; ++i) {
    double v = t(i);
    for (int j = 1; j <= 3; ++j) v += a(i, j) * u[j - 1];
    p(i) = float(v - std::floor(v));
  }
  return p;
}

// Whether p lies on the subspace of a position text modulo the lattice: the
// parameters taken in [0,1), the lattice shifts n that can bring p into the
// range of the text, and a least-squares solution for each.
bool on_position(const std::string& text, const korv::Vec3f& p) {
  korv::Mat3i a{};
  korv::Vec3f t{};
  korv::read_xsym(text, 1, a, &t, false);
  std::vector<int> cols;
  for (int j = 1; j <= 3; ++j)
    if (a(1, j) != 0 || a(2, j) != 0 || a(3, j) != 0) cols.push_back(j);
  int lo[3], hi[3];
  for (int i = 1; i <= 3; ++i) {
    double mn = t(i), mx = t(i);
    for (int j = 1; j <= 3; ++j) (a(i, j) < 0 ? mn : mx) += a(i, j);
    lo[i - 1] = int(std::floor(mn - p(i))) - 1;
    hi[i - 1] = int(std::ceil(mx - p(i))) + 1;
  }
  const size_t r = cols.size();
  for (int n1 = lo[0]; n1 <= hi[0]; ++n1)
    for (int n2 = lo[1]; n2 <= hi[1]; ++n2)
      for (int n3 = lo[2]; n3 <= hi[2]; ++n3) {
        const double b[3] = {p(1) + n1 - t(1), p(2) + n2 - t(2), p(3) + n3 - t(3)};
        // Normal equations M^T M u = M^T b, r <= 3, by Gauss elimination.
        double m[3][4] = {};
        for (size_t k = 0; k < r; ++k) {
          for (size_t l = 0; l < r; ++l)
            for (int i = 1; i <= 3; ++i) m[k][l] += a(i, cols[k]) * a(i, cols[l]);
          for (int i = 1; i <= 3; ++i) m[k][3] += a(i, cols[k]) * b[i - 1];
        }
        double u[3] = {};
        bool singular = false;
        for (size_t c = 0; c < r && !singular; ++c) {
          size_t piv = c;
          for (size_t k = c + 1; k < r; ++k)
            if (std::fabs(m[k][c]) > std::fabs(m[piv][c])) piv = k;
          if (std::fabs(m[piv][c]) < 1e-9) singular = true;
          for (int l = 0; l < 4 && !singular; ++l) std::swap(m[c][l], m[piv][l]);
          for (size_t k = 0; k < r && !singular; ++k) {
            if (k == c) continue;
            const double f = m[k][c] / m[c][c];
            for (int l = 0; l < 4; ++l) m[k][l] -= f * m[c][l];
          }
        }
        if (singular) continue;
        for (size_t k = 0; k < r; ++k) u[k] = m[k][3] / m[k][k];
        double res = 0;
        for (int i = 1; i <= 3; ++i) {
          double v = -b[i - 1];
          for (size_t k = 0; k < r; ++k) v += a(i, cols[k]) * u[k];
          res += v * v;
        }
        if (res < 1e-8) return true;
      }
  return false;
}

// Whether a group holds the given operators, translations modulo 1.
bool same_operators(const std::vector<korv::Sym_Oper_Type>& a, const korv::Space_Group_Type& b) {
  if (int(a.size()) != b.Multiplicity) return false;
  for (const korv::Sym_Oper_Type& op : a) {
    bool found = false;
    for (int j = 1; j <= b.Multiplicity && !found; ++j) {
      if (!(op.Rotation == b.SymOp(j).Rotation)) continue;
      found = true;
      for (int k = 1; k <= 3; ++k) {
        const float d = op.Translation(k) - b.SymOp(j).Translation(k);
        if (std::fabs(d - std::round(d)) > 1e-4f) found = false;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Whether p lies on one of the positions of orbit o, or on a centring
// translate of one (the orbit lists exclude the centring translations).
bool on_orbit(const korv::Space_Group_Type& g, const korv::Wyckoff_Orbit_Type& o, const korv::Vec3f& p) {
  for (int c = 1; c <= g.Num_Latt; ++c) {
    korv::Vec3f q;
    for (int i = 1; i <= 3; ++i) {
      const float v = p(i) - g.Latt_trans(i, c);
      q(i) = v - std::floor(v);
    }
    for (int k = 1; k <= o.Num_Positions; ++k)
      if (on_position(std::string(o.Positions(k).view()), q)) return true;
  }
  return false;
}

// Compares the derived positions of every group of the reference with it:
// as many special positions, and letter by letter the multiplicity, the
// point group of the site and the representative (a generic point of the
// reference's representative lies on a position of the derived orbit).
// Returns the number of settings that agree in everything.
int compare_with_reference(const Reference& groups) {
  int agree = 0;
  for (const auto& [setting, rows] : groups) {
    const int number = setting.first;
    SCOPED_TRACE("group " + std::to_string(number) + " " + rows.front().hall);
    // The tabulated setting of the number that holds the reference's
    // operators (Hall symbols may be written otherwise: "A 2 -2b" for
    // "A 2 -2c").
    korv::Space_Group_Type g;
    bool found = false;
    for (int i = 1; i <= korv::Num_Spgr_Info && !found; ++i) {
      if (korv::Spgr_Info(i).N != number) continue;
      korv::Set_SpaceGroup(korv::Spgr_Info(i).Hall, g);
      found = !korv::Symm_Error_Flag && same_operators(rows.front().operators, g);
    }
    EXPECT_TRUE(found) << "no setting holds the operators of " << rows.front().hall;
    if (!found) continue;
    EXPECT_EQ(g.Spg_Number, number);
    korv::Wyckoff_Type w;
    const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    bool same = t.log.empty() && w.Num_Orbit + 1 == int(rows.size());
    EXPECT_EQ(w.Num_Orbit + 1, int(rows.size()));
    EXPECT_EQ(t.log, "") << "the derived list differs from the table";
    for (const Reference_Position& r : rows) {
      if (r.site == "1") continue;  // the general position
      const int e = r.letter[0] - 'a' + 1;
      SCOPED_TRACE(r.letter + " " + r.representative);
      EXPECT_TRUE(e >= 1 && e <= w.Num_Orbit);
      if (e < 1 || e > w.Num_Orbit) {
        same = false;
        continue;
      }
      const korv::Wyckoff_Orbit_Type& o = w.Orbit(e);
      bool ok = o.Multiplicity == r.multiplicity && korv::trimmed(o.Site) == r.site;
      const korv::Vec3f p = generic_point(r.representative);
      const bool on = on_orbit(g, o, p);
      ok = ok && on && o.Num_Positions * g.Num_Latt == o.Multiplicity;
      EXPECT_EQ(o.Multiplicity, r.multiplicity);
      EXPECT_EQ(korv::trimmed(o.Site), r.site);
      EXPECT_EQ(o.Num_Positions * g.Num_Latt, o.Multiplicity);
      EXPECT_TRUE(on) << "derived representative " << korv::trimmed(o.Positions(1).view());
      // spglib's letter for the same point, in the origin it chooses: a
      // letter of the same multiplicity and site.
      if (r.spglib_letter.size() == 1 && r.spglib_letter[0] >= 'a' && r.spglib_letter[0] < 'a' + w.Num_Orbit) {
        const korv::Wyckoff_Orbit_Type& s = w.Orbit(r.spglib_letter[0] - 'a' + 1);
        EXPECT_EQ(s.Multiplicity, r.multiplicity) << "spglib letter " << r.spglib_letter;
        EXPECT_EQ(korv::trimmed(s.Site), r.site) << "spglib letter " << r.spglib_letter;
        ok = ok && s.Multiplicity == r.multiplicity && korv::trimmed(s.Site) == r.site;
      } else {
        ADD_FAILURE() << "spglib letter " << r.spglib_letter;
        ok = false;
      }
      same = same && ok;
    }
    if (same) ++agree;
  }
  return agree;
}

TEST(TabulixWyckoff, EveryGroupAgreesWithTheReferenceTable) {
  const Own_Directory dir("EveryGroupAgreesWithTheReferenceTable");
  korv::set_spgr_info();
  const Reference groups = read_reference(std::string(KORV_TEST_DATA_DIR) + "/wyckoff_positions.tsv");
  ASSERT_EQ(groups.size(), 230u);
  EXPECT_EQ(compare_with_reference(groups), 230);
  // Letters of International Tables A: Fm-3m a-l, Ia-3d a-h, P1 only a,
  // P-1 a-i (the last one the general position).
  const struct {
    int number;
    char last;
  } letters[] = {{225, 'l'}, {230, 'h'}, {1, 'a'}, {2, 'i'}};
  for (const auto& c : letters) {
    const auto at = groups.lower_bound({c.number, std::string()});
    ASSERT_TRUE(at != groups.end() && at->first.first == c.number);
    const auto& rows = at->second;
    EXPECT_EQ(int(rows.size()), c.last - 'a' + 1);
    EXPECT_EQ(rows.front().letter, std::string(1, c.last));
    EXPECT_EQ(rows.front().site, "1");
  }
}

TEST(TabulixWyckoff, SpotChecksOfKnownGroups) {
  const Own_Directory dir("SpotChecksOfKnownGroups");
  korv::set_spgr_info();
  // International Tables A: P 3 has three 3-fold axes 1a 0,0,z, 1b
  // 1/3,2/3,z, 1c 2/3,1/3,z (a position and its opposite are two orbits
  // when no inversion joins them); Fm-3m 8c 1/4,1/4,1/4 with site -43m;
  // Fd-3m (origin 2) 48f x,1/8,1/8 mm2; P 4_2/n (origin 2) 2a 1/4,1/4,1/4
  // -4 (on a 4_2 axis), 4c 0,0,0 -1.
  const struct {
    const char* group;
    int orbits;
    int index;
    int multiplicity;
    const char* site;
    const char* position;
  } cases[] = {
      {"P 3", 3, 3, 1, "3", "0.6667,0.3333,0.25"},   {"F m -3 m", 11, 3, 8, "-43m", "0.25,0.25,0.25"},
      {"-F 4vw 2vw 3", 8, 6, 48, "mm2", "0.3,0.125,0.125"}, {"-P 4bc", 6, 1, 2, "-4", "0.25,0.25,0.25"},
      {"-P 4bc", 6, 3, 4, "-1", "0,0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    korv::Wyckoff_Type w;
    Drive("", [&] { Compute_Wyckoff_Orbits(g, &w); });
    EXPECT_EQ(w.Num_Orbit, c.orbits);
    const korv::Wyckoff_Orbit_Type& o = w.Orbit(c.index);
    EXPECT_EQ(o.Multiplicity, c.multiplicity);
    EXPECT_EQ(korv::trimmed(o.Site), c.site);
    korv::Vec3f p;
    std::sscanf(c.position, "%f,%f,%f", &p(1), &p(2), &p(3));
    EXPECT_TRUE(on_orbit(g, o, p)) << korv::trimmed(o.Positions(1).view());
  }
}

TEST(TabulixWyckoff, DifferingListsGoToTheFileAndTheLog) {
  const Own_Directory dir("DifferingListsGoToTheFileAndTheLog");
  // The same count with one orbit changed, and one orbit fewer: both lists
  // are written, the table's first.
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P m m m", g);
  korv::Space_Group_Type changed = g, fewer = g;
  changed.Wyckoff.Orbit(1).Positions(1) = "0.1,0,0";
  fewer.Wyckoff.Num_Orbit -= 1;
  for (const korv::Space_Group_Type* h : {&changed, &fewer}) {
    korv::Wyckoff_Type w;
    const Transcript t = Drive("", [&] { Compute_Wyckoff_Orbits(*h, &w); });
    const std::string file = file_text("Wyckoff_Positions.inf");
    EXPECT_EQ(Count(file, " => Special Wyckoff Positions for "), 2);
    EXPECT_EQ(Count(t.log, " => Special Wyckoff Positions for "), 2);
    // The derived list still holds the 26 special positions of P m m m,
    // 1a 0,0,0 among them.
    EXPECT_EQ(w.Num_Orbit, 26);
    bool origin = false;
    for (int k = 1; k <= w.Num_Orbit; ++k) origin = origin || korv::trimmed(w.Orbit(k).Positions(1).view()) == "0,0,0";
    EXPECT_TRUE(origin);
  }
  const Transcript same = Drive("", [&] { Compute_Wyckoff_Orbits(g); });
  EXPECT_EQ(file_text("Wyckoff_Positions.inf"), "");
  EXPECT_EQ(same.log, "");
}

TEST(TabulixWyckoff, LiveOracle) {
  const Own_Directory dir("LiveOracle");
  // The reference made afresh by cctbx and spglib, when they are present.
  // a directory of this process: other runs of the suite may be at work
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("tabulix_wyckoff_oracle_" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  const std::string out = (tmp / "positions.tsv").string();
  using korv::test::shell_quoted;
  const std::string cmd = "/usr/bin/python3 -c 'import cctbx.sgtbx, spglib' > /dev/null 2>&1 && /usr/bin/python3 " +
                          shell_quoted(std::string(KORV_TEST_DATA_DIR) + "/capture_wyckoff_positions.py") + " > " +
                          shell_quoted(out) + " 2> " + shell_quoted((tmp / "err.txt").string());
  if (std::system(cmd.c_str()) != 0) {
    std::filesystem::remove_all(tmp);
    GTEST_SKIP() << "python3 with cctbx and spglib not present";
  }
  korv::set_spgr_info();
  const Reference groups = read_reference(out);
  std::filesystem::remove_all(tmp);
  ASSERT_EQ(groups.size(), 230u);
  EXPECT_EQ(compare_with_reference(groups), 230);
}

}  // namespace tabulix_wyckoff_test

}  // namespace tabulix

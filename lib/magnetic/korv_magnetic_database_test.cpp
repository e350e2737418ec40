// Tests of the magnetic database loaders against the installed Docs/magnetic_data.txt.
#include "korv_magnetic_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_database_test {

using korv::test::read_file;

namespace fs = std::filesystem;

const std::string Suite = KORV_SUITE_DIR;

// A suite directory holding Docs/magnetic_data.txt with the given text.
// (named relative to the working folder, so that the messages naming the
// file hold their reason whatever the clone's path)
std::string make_suite(const std::string& name, const std::string& text) {
  fs::path d = name;
  fs::create_directories(d / "Docs");
  std::ofstream(d / "Docs" / "magnetic_data.txt", std::ios::binary) << text;
  return d.string();
}

void load_from(const std::string& dir) {
  setenv("PRAVELIN", dir.c_str(), 1);
  Load_Magnetic_Database_Text();
}

std::string msg() { return std::string(trimmed(MagDatabase_Error_Message)); }

TEST(MagneticDatabase, LoadsAllGroupsWithTheirTypes) {
  load_from(Suite);
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_TRUE(MagDatabase_Loaded);
  int types[5] = {0, 0, 0, 0, 0};
  for (int k = 1; k <= Magnetic_Group_Max; ++k) ++types[Magnetic_Groups(k).group_type];
  EXPECT_EQ(types[1], 230);
  EXPECT_EQ(types[2], 230);
  EXPECT_EQ(types[3], 674);
  EXPECT_EQ(types[4], 517);
  // Point operators: labels with the matrices their coordinate forms give.
  EXPECT_EQ(trimmed(Magnetic_Point_Ops(5).label), "3xyz-1");
  EXPECT_EQ(trimmed(Magnetic_Point_Ops(5).xyz), "y,z,x");
  EXPECT_EQ(Magnetic_Point_Ops(5).rotation, Mat3i::from_rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(trimmed(Magnetic_Point_Ops_Hex(8).xyz), "x,x-y,-z");
  EXPECT_EQ(Magnetic_Point_Ops_Hex(8).rotation, Mat3i::from_rows({{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}));
  // Loading twice gives the same tables.
  Magnetic_Group_Entry_Type before = Magnetic_Groups(1000);
  Load_Magnetic_Database_Text();
  EXPECT_FALSE(MagDatabase_Error_Flag);
  EXPECT_EQ(Magnetic_Groups(1000).bns_site_mxyz, before.bns_site_mxyz);
  EXPECT_TRUE(MagDatabase_Allocated);
}

// Entries against the published BNS/OG numbers and symbols (ISO-MAG, Litvin).
TEST(MagneticDatabase, EntriesAgainstPublishedTables) {
  load_from(Suite);
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  struct Case {
    int seq;
    const char *bns, *bns_sym, *og, *og_sym;
    int type;
  } cases[] = {
      {1, "1.1", "P1", "1.1.1", "P1", 1},
      {2, "1.2", "P11'", "1.2.2", "P11'", 2},
      {3, "1.3", "P_S1", "1.3.3", "P_2s1", 4},
      {53, "10.46", "P2'/m'", "10.5.53", "P2'/m'", 3},
      {544, "62.446", "Pn'm'a", "62.6.507", "Pn'm'a", 3},
  };
  for (const Case& c : cases) {
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(c.seq);
    EXPECT_EQ(trimmed(e.bns_label), c.bns) << c.seq;
    EXPECT_EQ(trimmed(e.bns_symbol), c.bns_sym) << c.seq;
    EXPECT_EQ(trimmed(e.og_label), c.og) << c.seq;
    EXPECT_EQ(trimmed(e.og_symbol), c.og_sym) << c.seq;
    EXPECT_EQ(e.group_type, c.type) << c.seq;
  }
  // P_S1: the OG-to-BNS matrix read column by column is a,b,2c.
  EXPECT_EQ(Magnetic_Groups(3).og_bns_matrix, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}));
  EXPECT_EQ(Magnetic_Groups(3).og_lattice(3, 3), 2);
  // 10.44 P2'/m, site 2n: x,1/2,z with moment (0,my,0); matrices column by column.
  bool found = false;
  for (int k = 1; k <= Magnetic_Group_Max; ++k) {
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(k);
    if (trimmed(e.bns_label) != "10.44") continue;
    found = true;
    EXPECT_EQ(trimmed(e.bns_symbol), "P2'/m");
    ASSERT_GE(e.site_count, 2);
    EXPECT_EQ(e.site_letter(2), "n");
    EXPECT_EQ(e.bns_site_trans(2, 1, 2), 1);
    EXPECT_EQ(e.bns_site_den(1, 2), 2);
    EXPECT_EQ(e.bns_site_xyz(1, 2), Mat3i::from_rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(e.bns_site_mxyz(1, 2), Mat3i::from_rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
  }
  EXPECT_TRUE(found);
  // Every site: multiplicity = positions x centrings, in both descriptions.
  for (int k = 1; k <= Magnetic_Group_Max; ++k) {
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(k);
    for (int s = 1; s <= e.site_count; ++s)
      ASSERT_EQ(e.site_multiplicity(s), e.site_position_count(s) * (e.bns_lattice_count - 2)) << k << " " << s;
  }
}

TEST(MagneticDatabase, PathAndMissingVariable) {
  setenv("PRAVELIN", "/opt/suite/", 1);
  EXPECT_EQ(magnetic_database_path(), "/opt/suite/Docs/magnetic_data.txt");
  setenv("PRAVELIN", "/opt/suite", 1);
  EXPECT_EQ(magnetic_database_path(), "/opt/suite/Docs/magnetic_data.txt");
  setenv("PRAVELIN", "C:\\suite\\", 1);
  EXPECT_EQ(magnetic_database_path().rfind("C:\\suite\\Docs", 0), 0u);

  Free_Magnetic_Database();
  unsetenv("PRAVELIN");
  Load_Magnetic_Database_Text();
  EXPECT_TRUE(MagDatabase_Error_Flag);
  EXPECT_EQ(MagDatabase_Error_Message.size(), 256u);
  EXPECT_EQ(MagDatabase_Error_Message.rfind(" => The PRAVELIN environment variable is not defined! \r\n", 0), 0u);
  EXPECT_FALSE(MagDatabase_Allocated);

  load_from("/nonexistent-suite");
  EXPECT_TRUE(MagDatabase_Error_Flag);
  EXPECT_EQ(msg(), "     Error opening the data base: /nonexistent-suite/Docs/magnetic_data.txt");
  EXPECT_FALSE(MagDatabase_Loaded);
}

// Damaged files: each is reported through the flag, none passes as a load.
TEST(MagneticDatabase, DamagedFilesAreErrors) {
  const std::string good = read_file(Suite + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(good.empty());
  auto line_start = [&](int line) {  // offset of 1-based line
    size_t p = 0;
    for (int i = 1; i < line; ++i) p = good.find('\n', p) + 1;
    return p;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* expect;  // part of the message
    bool whole = false;  // the message is expect alone
  };
  std::string bad_first = good;
  bad_first.replace(line_start(1), 3, "  2");
  std::string bad_hex = good;
  bad_hex.replace(line_start(49), 3, "  0");
  // Group 1's operator count (line 75) beyond the capacity.
  std::string big = good;
  ASSERT_EQ(good.substr(line_start(75), 2), "1\n");
  big.replace(line_start(75), 1, "97");
  std::string cut = good.substr(0, good.size() / 2);
  std::string word = good;
  word.replace(line_start(76), 2, " x");
  Case cases[] = {
      {"first", bad_first, "Error in numbering of nonhexagonal point operators", true},
      {"hex", bad_hex, "Error in numbering of hexagonal point operators", true},
      {"big", big, "operator count 97 of group 1 outside 0..96"},
      {"cut", cut, "end of file"},
      {"word", word, "not an integer"},
  };
  for (const Case& c : cases) {
    load_from(make_suite(c.name, c.text));
    EXPECT_TRUE(MagDatabase_Error_Flag) << c.name;
    EXPECT_FALSE(MagDatabase_Loaded) << c.name;
    EXPECT_NE(msg().find(c.expect), std::string::npos) << c.name << ": " << msg();
    if (c.whole) {
      EXPECT_EQ(msg(), c.expect) << c.name;
    }
  }
  // Wrapping a statement over lines or joining it on one reads the same.
  std::string wrapped = good;
  size_t p = line_start(1);
  size_t q = wrapped.find("  1  0  0  0  1  0  0  0  1", p);
  wrapped.replace(q, 27, "  1  0  0\n  0  1  0\n  0  0  1");
  load_from(make_suite("wrapped", wrapped));
  EXPECT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_EQ(Magnetic_Point_Ops(1).rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_symbol), "Ia'-3'd'");
}

TEST(MagneticDatabase, BinaryCacheRoundTrip) {
  load_from(Suite);
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  Array1<Magnetic_Group_Entry_Type> saved = Magnetic_Groups;
  Save_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  // Size from the item sizes: 72 point operators of 58 bytes, per group
  // G1 72, counts 4, G3 52, operators 24, vectors 16, site lines 9, positions 88.
  size_t bytes = 72 * 58;
  for (int k = 1; k <= Magnetic_Group_Max; ++k) {
    const Magnetic_Group_Entry_Type& e = saved(k);
    const int d = e.group_type == 4 ? 2 : 1;
    int positions = 0;
    for (int s = 1; s <= e.site_count; ++s) positions += e.site_position_count(s);
    bytes += 72 + 4 + 4 * 3 * static_cast<size_t>(d);
    if (d == 2) bytes += 52;
    bytes += static_cast<size_t>(d) * (24u * static_cast<size_t>(e.op_count) +
                                       9u * static_cast<size_t>(e.site_count) + 88u * static_cast<size_t>(positions));
    bytes += 16u * static_cast<size_t>(e.bns_lattice_count + (d == 2 ? e.og_lattice_count : 0));
  }
  EXPECT_EQ(fs::file_size("magnetic_data.bin"), bytes);
  Free_Magnetic_Database();
  Load_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  for (int k = 1; k <= Magnetic_Group_Max; ++k) {
    const Magnetic_Group_Entry_Type& a = saved(k);
    const Magnetic_Group_Entry_Type& b = Magnetic_Groups(k);
    ASSERT_EQ(a.bns_symbol, b.bns_symbol) << k;
    ASSERT_EQ(a.og_bns_matrix, b.og_bns_matrix) << k;
    ASSERT_EQ(a.bns_op_trans, b.bns_op_trans) << k;
    ASSERT_EQ(a.bns_site_xyz, b.bns_site_xyz) << k;
    ASSERT_EQ(a.og_site_mxyz, b.og_site_mxyz) << k;
    ASSERT_EQ(a.site_letter, b.site_letter) << k;
  }
  // The point-operator numbers of the cache are read and left unchecked.
  {
    std::fstream f("magnetic_data.bin", std::ios::in | std::ios::out | std::ios::binary);
    const char seven[4] = {7, 0, 0, 0}, zero[4] = {0, 0, 0, 0};
    f.write(seven, 4);
    f.seekp(48 * 58);
    f.write(zero, 4);
  }
  Free_Magnetic_Database();
  Load_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_EQ(Magnetic_Point_Ops(1).rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  Save_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  // A save that fails part way (a full disk) keeps the whole older cache.
  const std::string cache = test::read_file("magnetic_data.bin");
  io::set_write_fault(static_cast<long long>(bytes / 3));
  Save_Magnetic_Database_Binary();
  io::set_write_fault(-1);
  EXPECT_TRUE(MagDatabase_Error_Flag);
  EXPECT_NE(msg().find("cannot write magnetic_data.bin: No space left on device"), std::string::npos) << msg();
  EXPECT_TRUE(test::read_file("magnetic_data.bin") == cache);
  // A count in the cache beyond its capacity (group 1's operator count, after
  // the point operators, its G1 line and its type) is an error, whatever the
  // bytes after it.
  for (const int bad : {97, -1, 1 << 30}) {
    {
      std::fstream f("magnetic_data.bin", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(72 * 58 + 72 + 4);
      const auto u = static_cast<std::uint32_t>(bad);  // little-endian two's complement
      char le[4];
      for (int b = 0; b < 4; ++b) le[b] = static_cast<char>((u >> (8 * b)) & 0xffu);
      f.write(le, 4);
    }
    Load_Magnetic_Database_Binary();
    EXPECT_TRUE(MagDatabase_Error_Flag) << bad;
    EXPECT_FALSE(MagDatabase_Loaded) << bad;
    EXPECT_NE(msg().find("operator count"), std::string::npos) << msg();
  }
  // A truncated cache is an error, not a load.
  fs::resize_file("magnetic_data.bin", bytes / 2);
  Load_Magnetic_Database_Binary();
  EXPECT_TRUE(MagDatabase_Error_Flag);
  EXPECT_FALSE(MagDatabase_Loaded);
}

// The OG description of a type-4 group gives the shared counts: its
// operator count, site count and site lines replace the BNS ones, also when
// they differ; and a group of an unknown type is read as it stands.  Group
// 3 (P_S1, lines 96-120): BNS site line 107, OG operator count 110 with its
// operators 111-112, OG site count 117, OG site line 118 with its positions
// 119-120.
TEST(MagneticDatabase, OgCountsReplaceTheSharedOnes) {
  const std::string good = read_file(Suite + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(good.empty());
  auto line_start = [&](int line) {
    size_t p = 0;
    for (int i = 1; i < line; ++i) p = good.find('\n', p) + 1;
    return p;
  };
  auto lines = [&](int first, int count, const std::string& with) {
    std::string t = good;
    t.replace(line_start(first), line_start(first + count) - line_start(first), with);
    return t;
  };
  ASSERT_EQ(good.substr(line_start(118), line_start(119) - line_start(118)), "2 2 \"a\"\n");
  ASSERT_EQ(good.substr(line_start(110), 2), "2\n");
  ASSERT_EQ(good.substr(line_start(117), 2), "1\n");
  const std::string identity = " 0  0  0  1  1  0  0  0  1  0  0  0  1  1  0  0  0  1  0  0  0  1\n";
  const std::string third = " 0  0  0  2  1  0  0  0  1  0  0  0  1  1  0  0  0  1  0  0  0  1\n";
  struct Case {
    const char* name;
    std::string text;
    int op_count, site_count, positions, multiplicity;
  };
  const Case cases[] = {
      {"og_multiplicity", lines(118, 1, "2 4 \"b\"\n"), 2, 1, 2, 4},
      {"og_fewer_operators", lines(110, 3, "1\n 1  0  0  0  1  1\n"), 1, 1, 2, 2},
      {"og_fewer_positions", lines(118, 3, "1 1 \"a\"\n" + identity), 2, 1, 1, 1},
      {"og_more_positions", lines(118, 1, "3 3 \"a\"\n" + third), 2, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_from(make_suite(std::string("og_") + c.name, c.text));
    ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(3);
    EXPECT_EQ(e.op_count, c.op_count);
    EXPECT_EQ(e.site_count, c.site_count);
    EXPECT_EQ(e.site_position_count(1), c.positions);
    EXPECT_EQ(e.site_multiplicity(1), c.multiplicity);
    EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  }
  // A second OG site, after the first one's positions.
  load_from(make_suite("og_more_sites", lines(117, 4, "2\n2 2 \"a\"\n" + identity + identity + "1 1 \"b\"\n" + third)));
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_EQ(Magnetic_Groups(3).site_count, 2);
  EXPECT_EQ(Magnetic_Groups(3).site_position_count(2), 1);
  EXPECT_EQ(Magnetic_Groups(3).site_letter(2), "b");
  EXPECT_EQ(Magnetic_Groups(3).og_site_den(1, 2), 2);

  // A type the tables do not know is kept as read (group 1's type, line 74).
  ASSERT_EQ(good.substr(line_start(74), 2), "1\n");
  load_from(make_suite("og_type_5", lines(74, 1, "5\n")));
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_EQ(Magnetic_Groups(1).group_type, 5);
  EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
}

// A zero denominator (a NaN translation printed as x,y,z) is refused; a
// symbol or label longer than its field keeps its leftmost characters, and
// nothing after the last of the 1651 groups is read, in the text file and
// in the binary cache alike.
// The forms of list-directed input: r*value for r equal values, r* and two
// commas for null values that leave their items as they were, and a slash
// that ends a statement there.  Group 1 is P1 (BNS 1.1, OG 1.1.1): one
// operator, the identity (point operator 1, no translation, denominator 1,
// time +1), and the three unit lattice translations.
TEST(MagneticDatabase, RepeatCountsNullValuesAndSlashes) {
  const std::string good = read_file(Suite + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(good.empty());
  auto line_start = [&](int line) {
    size_t p = 0;
    for (int i = 1; i < line; ++i) p = good.find('\n', p) + 1;
    return p;
  };
  auto line_of = [&](int line) { return good.substr(line_start(line), good.find('\n', line_start(line)) - line_start(line)); };
  ASSERT_EQ(line_of(73), "   1    1 \"1.1\" \"P1\"    1    1     1 \"1.1.1\" \"P1\"");
  ASSERT_EQ(line_of(76), " 1  0  0  0  1  1");
  ASSERT_EQ(line_of(78), " 1  0  0  1");
  auto with_line = [&](int line, const std::string& text) {
    std::string t = good;
    t.replace(line_start(line), line_of(line).size(), text);
    return t;
  };
  const std::string sentinel = "kept";
  struct Case {
    const char* name;
    std::string text;
    bool og_symbol_kept;   // the OG symbol of group 1 keeps the sentinel
    bool og_label_kept;    // and its OG label
  };
  const Case cases[] = {
      {"repeat", with_line(76, " 1  3*0  2*1"), false, false},
      {"repeat_lattice", with_line(78, " 1  2*0  1"), false, false},
      {"null_symbol", with_line(73, "   1    1 \"1.1\" \"P1\"    1    1     1 \"1.1.1\",,"), true, false},
      {"repeat_null", with_line(73, "   1    1 \"1.1\" \"P1\"    1    1     1 2*"), true, true},
      {"slash", with_line(73, "   1    1 \"1.1\" \"P1\"    1    1     1 / \"1.1.1\" \"P1\""), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables stay allocated between loads: mark the fields a null value
    // or a slash must leave alone.
    load_from(Suite);
    ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
    Magnetic_Groups(1).og_symbol = fixed_text(sentinel, Magnetic_Groups(1).og_symbol.size());
    Magnetic_Groups(1).og_label = fixed_text(sentinel, Magnetic_Groups(1).og_label.size());
    load_from(make_suite(std::string("forms_") + c.name, c.text));
    ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
    const Magnetic_Group_Entry_Type& g = Magnetic_Groups(1);
    EXPECT_EQ(trimmed(g.bns_label), "1.1");
    EXPECT_EQ(trimmed(g.bns_symbol), "P1");
    EXPECT_EQ(trimmed(g.og_symbol), c.og_symbol_kept ? sentinel : "P1");
    EXPECT_EQ(trimmed(g.og_label), c.og_label_kept ? sentinel : "1.1.1");
    ASSERT_EQ(g.op_count, 1);
    EXPECT_EQ(g.bns_op_point(1), 1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(g.bns_op_trans(k, 1), 0);
    EXPECT_EQ(g.bns_op_den(1), 1);
    EXPECT_EQ(g.bns_op_time(1), 1);
    ASSERT_EQ(g.bns_lattice_count, 3);
    for (int v = 1; v <= 3; ++v) {
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(g.bns_lattice(k, v), k == v ? 1 : 0);
      EXPECT_EQ(g.bns_lattice_den(v), 1);
    }
    // The statements after the edited one are read from their own lines.
    EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  }
  load_from(Suite);
}

TEST(MagneticDatabase, ZeroDenominatorsLongTextsAndTrailingContent) {
  const std::string good = read_file(Suite + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(good.empty());
  auto line_start = [&](int line) {
    size_t p = 0;
    for (int i = 1; i < line; ++i) p = good.find('\n', p) + 1;
    return p;
  };
  auto line_of = [&](int line) { return good.substr(line_start(line), good.find('\n', line_start(line)) - line_start(line)); };
  // Group 1 (P1): its G1 line 73, operator line 76 (point, t1 t2 t3, den,
  // time), lattice vectors on lines 78-80 (t1 t2 t3 den).
  ASSERT_EQ(line_of(76), " 1  0  0  0  1  1");
  ASSERT_EQ(line_of(78), " 1  0  0  1");
  auto edited = [&](int line, const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t p = t.find(from, line_start(line));
    EXPECT_LT(p, line_start(line + 1)) << from;
    t.replace(p, from.size(), to);
    return t;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* expect;
  };
  const Case cases[] = {
      {"zero_op_den", edited(76, " 1  0  0  0  1  1", " 1  0  0  0  0  1"), "denominator 0 of a BNS operator of group 1"},
      {"zero_latt_den", edited(78, " 1  0  0  1", " 1  0  0  0"), "denominator 0 of a BNS lattice vector of group 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_from(make_suite(std::string("silent_") + c.name, c.text));
    EXPECT_TRUE(MagDatabase_Error_Flag);
    EXPECT_FALSE(MagDatabase_Loaded);
    EXPECT_NE(msg().find(c.expect), std::string::npos) << msg();
  }
  const struct Loaded {
    const char* name;
    std::string text;
    const char *bns_label, *bns_symbol;
  } loaded[] = {
      {"long_symbol", edited(73, "\"P1\"", "\"P1234567890123X\""), "1.1", "P1234567890123"},
      {"long_label", edited(73, "\"1.1\"", "\"1.1.11111111111\""), "1.1.11111111", "P1"},
      {"trailing_text", good + "1652 extra group\n", "1.1", "P1"},
      {"trailing_nul", good + std::string(1, '\0'), "1.1", "P1"},
      {"trailing_lines", good + "\n\nextra\n", "1.1", "P1"},
      {"blank_end", good + "\n   \n\n", "1.1", "P1"},
  };
  for (const Loaded& c : loaded) {
    SCOPED_TRACE(c.name);
    load_from(make_suite(std::string("silent_") + c.name, c.text));
    ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
    EXPECT_TRUE(MagDatabase_Loaded);
    EXPECT_EQ(Magnetic_Groups(1).bns_label, fixed_text(c.bns_label, 12));
    EXPECT_EQ(Magnetic_Groups(1).bns_symbol, fixed_text(c.bns_symbol, 14));
    EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  }

  // The binary cache as written loads, and so does one with bytes after the
  // last group.  (In a folder of its own: the cache has a fixed name.)
  const fs::path here = fs::current_path();
  const fs::path dir = here / "silent_binary";
  fs::create_directories(dir);
  fs::current_path(dir);
  Save_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag) << msg();
  Load_Magnetic_Database_Binary();
  EXPECT_FALSE(MagDatabase_Error_Flag) << msg();
  { std::ofstream("magnetic_data.bin", std::ios::binary | std::ios::app) << "tail"; }
  Load_Magnetic_Database_Binary();
  EXPECT_FALSE(MagDatabase_Error_Flag) << msg();
  EXPECT_EQ(trimmed(Magnetic_Groups(1651).bns_label), "230.149");
  fs::current_path(here);
}

}  // namespace korv_magnetic_database_test

}  // namespace korv

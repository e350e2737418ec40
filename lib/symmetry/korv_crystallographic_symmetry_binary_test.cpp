// Binary exchange and copying of space-group records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "korv_crystallographic_symmetry.h"


namespace korv_crystallographic_symmetry_binary_test {
using namespace korv;

// A record of one operator, one lattice point and no Wyckoff orbit.
Space_Group_Type minimal_group() {
  // The texts are set with set_text, and the single lattice vector is zero. Setting_Choice,
  // Bravais_Lattice, Num_Generators and Wyckoff stay at their defaults. One lattice vector and one
  // operator fix the offsets that the tests below use as plain numbers.
  Space_Group_Type g;
  g.Spg_Number = 1;
  set_text(g.HM_Symbol, "P 1");
  set_text(g.Hall_Symbol, "P 1");
  set_text(g.Crystal_System, "Triclinic");
  set_text(g.Laue_Class, "-1");
  set_text(g.Point_Group, "1");
  set_text(g.Setting_Type, "hand made");
  set_text(g.Lattice_Letter, "P");
  set_text(g.Lattice_Symbol, "aP");
  g.Num_Latt = 1;
  g.Latt_trans = Array2<float>(3, 1, 0.0f);
  set_text(g.Centre_Text, "Acentric");
  g.Centric_Code = 1;
  g.Num_Ops = 1;
  g.Multiplicity = 1;
  g.SymOp = Array1<Sym_Oper_Type>(1);
  g.SymOp(1).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  g.SymopSymb = Array1<std::string>(1, fixed_text("x,y,z", 50));
  for (int i = 1; i <= 3; ++i) g.Asym_Unit(i, 2) = 1.0f;
  return g;
}

// Builds the value from the highest byte down, independently of the reader under test, so that a
// mistake shared by writer and reader would still show up.
int32_t le32(const std::string& b, size_t at) {
  uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(k)]);
  return static_cast<int32_t>(u);
}

float lef32(const std::string& b, size_t at) {
  const int32_t i = le32(b, at);
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}

// The string holds the block from its first byte, so an index into it is an offset within the
// block.
std::string bytes_of(const Space_Group_Type& g) {
  std::ostringstream os(std::ios::binary);
  write_bin_spacegroup(g, os);
  return os.str();
}

// Replaces the 32-bit integer at byte offset at.
void patch32(std::string& b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<char>((u >> (8 * k)) & 0xFFu);
}

// Compares the fields that the binary block carries; GHall_Symbol and an orbit's Site are left out
// because they are not written. The sizes are asserted before the loops that index by them. A
// failed ASSERT leaves this helper only, and the calling test runs on.
void expect_same_group(const Space_Group_Type& a, const Space_Group_Type& b) {
  EXPECT_EQ(a.Spg_Number, b.Spg_Number);
  EXPECT_EQ(a.HM_Symbol, b.HM_Symbol);
  EXPECT_EQ(a.Hall_Symbol, b.Hall_Symbol);
  EXPECT_EQ(a.Crystal_System, b.Crystal_System);
  EXPECT_EQ(a.Laue_Class, b.Laue_Class);
  EXPECT_EQ(a.Point_Group, b.Point_Group);
  EXPECT_EQ(a.Setting_Choice, b.Setting_Choice);
  EXPECT_EQ(a.Setting_Type, b.Setting_Type);
  EXPECT_EQ(a.Hexagonal, b.Hexagonal);
  EXPECT_EQ(a.Lattice_Letter, b.Lattice_Letter);
  EXPECT_EQ(a.Lattice_Symbol, b.Lattice_Symbol);
  EXPECT_EQ(a.Num_Latt, b.Num_Latt);
  EXPECT_EQ(a.Latt_trans, b.Latt_trans);
  EXPECT_EQ(a.Bravais_Lattice, b.Bravais_Lattice);
  EXPECT_EQ(a.Centre_Text, b.Centre_Text);
  EXPECT_EQ(a.Centric_Code, b.Centric_Code);
  EXPECT_EQ(a.Centre_Coord, b.Centre_Coord);
  EXPECT_EQ(a.Num_Ops, b.Num_Ops);
  EXPECT_EQ(a.Multiplicity, b.Multiplicity);
  EXPECT_EQ(a.Num_Generators, b.Num_Generators);
  ASSERT_EQ(a.SymOp.size(), b.SymOp.size());
  for (int i = 1; i <= a.SymOp.size(); ++i) {
    EXPECT_EQ(a.SymOp(i).Rotation, b.SymOp(i).Rotation) << i;
    EXPECT_EQ(a.SymOp(i).Translation, b.SymOp(i).Translation) << i;
  }
  EXPECT_EQ(a.SymopSymb, b.SymopSymb);
  EXPECT_EQ(a.Asym_Unit, b.Asym_Unit);
  ASSERT_EQ(a.Wyckoff.Num_Orbit, b.Wyckoff.Num_Orbit);
  for (int k = 1; k <= a.Wyckoff.Num_Orbit; ++k) {
    EXPECT_EQ(a.Wyckoff.Orbit(k).Num_Positions, b.Wyckoff.Orbit(k).Num_Positions);
    EXPECT_EQ(a.Wyckoff.Orbit(k).Representative, b.Wyckoff.Orbit(k).Representative);
    for (int p = 1; p <= a.Wyckoff.Orbit(k).Num_Positions; ++p)
      EXPECT_EQ(a.Wyckoff.Orbit(k).Positions(p), b.Wyckoff.Orbit(k).Positions(p));
  }
}

// Checks absolute offsets, which a round trip cannot do: if writer and reader changed together,
// reading back would still succeed while existing files became unreadable.
TEST(BinarySpaceGroup, MinimalRecordTakes465BytesInTheDocumentedLayout) {
  const Space_Group_Type g = minimal_group();
  const std::string b = bytes_of(g);
  // Header 327 + 12 N, one operator 98, Asym_Unit 24, Num_Orbit 4.
  ASSERT_EQ(b.size(), 465u);
  EXPECT_EQ(le32(b, 0), 1);
  EXPECT_EQ(b.substr(4, 20), fixed_text("P 1", 20));
  // The items before Hexagonal take 4 + 20 + 16 + 12 + 5 + 5 + 5 + 90 = 157 bytes.
  EXPECT_EQ(le32(b, 157), 0);  // Hexagonal false
  EXPECT_EQ(b.substr(161, 1), "P");
  EXPECT_EQ(le32(b, 164), 1);  // Num_Latt
  // This is offset 311; the three reals of Centre_Coord follow at 315, which puts Num_Ops at 327.
  EXPECT_EQ(le32(b, 168 + 12 + 51 + 80), 1);  // Centric_Code after Latt_trans, Bravais, Centre_Text
  EXPECT_EQ(le32(b, 327), 1);                 // Num_Ops after Centre_Coord
  EXPECT_EQ(le32(b, 331), 1);                 // Multiplicity
  // Rotation by columns, then translation and text.
  EXPECT_EQ(le32(b, 339), 1);
  // The second integer is element (2,1) and the fifth, 16 bytes in, is (2,2), since each column
  // has three entries.
  EXPECT_EQ(le32(b, 339 + 4), 0);
  EXPECT_EQ(le32(b, 339 + 16), 1);
  // The text follows nine integers and three reals, 36 + 12 = 48 bytes into the operator.
  EXPECT_EQ(b.substr(339 + 48, 50), fixed_text("x,y,z", 50));
  // The three minima come first, so the first maximum lies 12 bytes into Asym_Unit.
  EXPECT_FLOAT_EQ(lef32(b, 437 + 12), 1.0f);  // xmax of Asym_Unit
  EXPECT_EQ(le32(b, 461), 0);                  // Num_Orbit
}

TEST(BinarySpaceGroup, BuiltGroupsReadBackUnchanged) {
  for (const char* symbol : {"P 1 21/c 1", "F m -3 m", "R -3 c", "F d -3 m:1"}) {
    SCOPED_TRACE(symbol);
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    // GHall_Symbol and Site are given values on purpose: neither is in the block, so the record
    // read back must show the reset values instead.
    set_text(g.GHall_Symbol, "not carried");
    g.Wyckoff.Orbit(1).Site = fixed_text("-1", 6);
    const std::string b = bytes_of(g);
    std::istringstream is(b, std::ios::binary);
    Space_Group_Type r;
    // A leftover count from earlier use of the record must not survive the call.
    r.Multiplicity = 99;  // reset on entry
    bool ok = false;
    read_bin_spacegroup(r, is, ok);
    EXPECT_TRUE(ok);
    expect_same_group(g, r);
    EXPECT_EQ(r.GHall_Symbol, blank_text(90));
    EXPECT_EQ(r.Wyckoff.Orbit(1).Site, zero_text(6));
    EXPECT_EQ(r.Wyckoff.Orbit(1).Multiplicity, 0);
    // Representative is carried as stored: zero bytes from Set_SpaceGroup.
    EXPECT_EQ(r.Wyckoff.Orbit(1).Representative, zero_text(40));
    // The reader has to stop exactly at the end of the block, since a caller may have further data
    // behind it.
    EXPECT_EQ(is.peek(), std::char_traits<char>::eof());
  }
}

// Reading back cannot tell -1 from 1, as both give true, so the stored integer is examined
// directly.
TEST(BinarySpaceGroup, HexagonalIsWrittenAsMinusOne) {
  Space_Group_Type g = minimal_group();
  g.Hexagonal = true;
  EXPECT_EQ(le32(bytes_of(g), 157), -1);
}

TEST(BinarySpaceGroup, ShortFileGivesNotOkWithWhatWasRead) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1 21/c 1", g);
  ASSERT_FALSE(Symm_Error_Flag);
  const std::string b = bytes_of(g);
  // Cut inside the third operator: 339 bytes of header, two whole operators.
  std::istringstream is(b.substr(0, 339 + 2 * 98 + 20), std::ios::binary);
  Space_Group_Type r;
  // Starts as true, so the test shows that the reader itself sets the flag to false.
  bool ok = true;
  read_bin_spacegroup(r, is, ok);
  EXPECT_FALSE(ok);
  // The count and the array size are those announced by the file, not the number of operators
  // actually read: four are allocated though only two arrived whole.
  EXPECT_EQ(r.Multiplicity, 4);
  ASSERT_EQ(r.SymOp.size(), 4);
  EXPECT_EQ(r.SymopSymb(2), g.SymopSymb(2));
  EXPECT_EQ(r.SymOp(2).Rotation, g.SymOp(2).Rotation);
  EXPECT_FALSE(Symm_Error_Flag);  // the module error state is not touched
}

// Each count is set one above its limit, and two of them also to a huge value that would ask for a
// very large allocation if it were not checked first.
TEST(BinarySpaceGroup, CountsBeyondTheLimitsAreABadFile) {
  const Space_Group_Type g = minimal_group();
  const std::string good = bytes_of(g);
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  };
  // Offsets of Num_Latt, Multiplicity and Num_Orbit in the minimal record.
  const Case cases[] = {{"Num_Latt", 164, 193}, {"Num_Latt huge", 164, 0x7fffffff},
                        {"Multiplicity", 331, 385}, {"Multiplicity huge", 331, 100000000},
                        {"Num_Orbit", 461, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = good;
    // Only the count changes, so the fields in front of it still read normally and the failure
    // belongs to this value.
    patch32(b, c.offset, c.value);
    b.append(4000, '\0');  // enough bytes that only the check can stop the read
    std::istringstream is(b, std::ios::binary);
    Space_Group_Type r;
    bool ok = true;
    read_bin_spacegroup(r, is, ok);
    EXPECT_FALSE(ok);
    // These bounds also cover what the record holds after the failure: a refused count must not
    // have been stored or used to size an array.
    EXPECT_LE(r.Latt_trans.cols(), Max_Latt_Vectors);
    EXPECT_LE(r.SymOp.size(), Max_Sym_Ops);
    EXPECT_LE(r.Wyckoff.Num_Orbit, Max_Wyckoff_Orbits);
  }
  // An orbit of 49 positions.
  std::string b = good;
  // Num_Orbit is the last item of the minimal record, so bytes appended to the string are read as
  // its first orbit.
  patch32(b, 461, 1);
  std::string orbit(4 + 40, '\0');
  patch32(orbit, 0, 49);
  // All 49 texts are present in full, so a short stream cannot be the cause of the failure.
  b += orbit + std::string(49 * 40, ' ');
  std::istringstream is(b, std::ios::binary);
  Space_Group_Type r;
  bool ok = true;
  read_bin_spacegroup(r, is, ok);
  EXPECT_FALSE(ok);
  EXPECT_LE(r.Wyckoff.Orbit(1).Num_Positions, Max_Orbit_Positions);
}

// 400 is above Max_Sym_Ops, so the reader takes the path that measures the rest of the stream and
// accepts the count because the operators are really there.
TEST(BinarySpaceGroup, RecordOfMoreOperatorsThanTheLibraryBuildsReadsBack) {
  // A caller's record of 400 operators (a supercell of 400 translations
  // k/400 along a) is written whole and read back whole.
  Space_Group_Type g = minimal_group();
  g.Num_Ops = 400;
  g.Multiplicity = 400;
  g.SymOp = Array1<Sym_Oper_Type>(400);
  g.SymopSymb = Array1<std::string>(400, fixed_text("x,y,z", 50));
  for (int k = 1; k <= 400; ++k) {
    g.SymOp(k).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    g.SymOp(k).Translation = Vec3f{{static_cast<float>(k - 1) / 400.0f, 0.0f, 0.0f}};
  }
  const std::string b = bytes_of(g);
  // The minimal 465 bytes already contain one operator, hence 399 more of 98 bytes each.
  ASSERT_EQ(b.size(), 465u + 399u * 98u);
  std::istringstream is(b, std::ios::binary);
  Space_Group_Type r;
  bool ok = false;
  read_bin_spacegroup(r, is, ok);
  EXPECT_TRUE(ok);
  expect_same_group(g, r);
}

TEST(BinarySpaceGroup, CopyNonConventionalRoundsNearIntegralRotations) {
  NS_Space_Group_Type n;
  n.Spg_Number = 2;
  set_text(n.HM_Symbol, "P -1");
  n.Num_Latt = 1;
  n.Latt_trans = Array2<float>(3, 1, 0.0f);
  n.Num_Ops = 1;
  n.Multiplicity = 2;
  n.SymOp = Array1<NS_Sym_Oper_Type>(2);
  // Scaled by 100, 0.999 gives 99.9 and 1.4 gives 140. Both lie above 99.5, so the check lets them
  // through and rounding makes each of them 1.
  n.SymOp(1).Rotation = Mat3f::from_rows({{0.999f, 0, 0}, {0, 1.4f, 0}, {0, 0, 1}});
  n.SymOp(2).Rotation = Mat3f::from_rows({{-1.0004f, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  n.SymOp(2).Translation = Vec3f{{0.5f, 0.0f, 0.25f}};
  n.SymopSymb = Array1<std::string>(2, fixed_text("x,y,z", 50));
  Space_Group_Type g;
  copy_ns_spg_to_spg(n, g);
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(g.SymOp(1).Rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(g.SymOp(2).Rotation, Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  EXPECT_EQ(g.SymOp(2).Translation, n.SymOp(2).Translation);
  EXPECT_EQ(g.HM_Symbol, n.HM_Symbol);
  EXPECT_EQ(g.Multiplicity, 2);
  EXPECT_EQ(g.SymopSymb.size(), 2);
  // The fields that the copy does not assign must show their reset values, with Asym_Unit filled
  // with zeros.
  EXPECT_FALSE(g.Hexagonal);
  EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
  EXPECT_EQ(g.Asym_Unit, Array2<float>(3, 2, 0.0f));

  // 0.5 is neither near 0 nor near 1: no copy, a reset record.
  n.SymOp(2).Rotation(1, 2) = 0.5f;
  // The same target is used again, so the checks below show that the result of the first,
  // successful copy is wiped when the second one fails.
  copy_ns_spg_to_spg(n, g);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), "No copy was possible for SpgN to Spg");
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.SymOp.empty());
  EXPECT_EQ(g.Spg_Number, 0);
}

}  // namespace korv_crystallographic_symmetry_binary_test

// Hostile files through the magnetic readers: the magnetic CIF (after the
// bcc Fe fixture, I4/mm'm', 32 operators, Fe on 2a with its moment along c)
// and the database in its text form and its binary cache.  Each variant
// gives the clean result or a clear error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_hostile_test {

namespace fs = std::filesystem;

const std::string Data = std::string(KORV_TEST_DATA_DIR) + "/";
const std::string Suite = KORV_SUITE_DIR;

struct Mcif {
  Cell_Type cell;
  Magnetic_Space_Group_Type group;
  Magnetic_Atom_List_Type atoms;
  bool error = false;
  std::string message;
};

Mcif read_mcif(const std::string& name, const std::string& text) {
  setenv("PRAVELIN", Suite.c_str(), 1);
  test::write_file(name, text);
  Mcif r;
  Read_Magnetic_CIF(name, r.cell, r.group, r.atoms);
  r.error = MagSymmetry_Error_Flag;
  r.message = MagSymmetry_Error_Message;
  return r;
}

std::string differs(const Mcif& a, const Mcif& b) {
  for (int i = 1; i <= 3; ++i)
    if (a.cell.cell_len(i) != b.cell.cell_len(i) || a.cell.cell_ang(i) != b.cell.cell_ang(i)) return "cell";
  if (a.group.multiplicity != b.group.multiplicity || a.group.bns_number != b.group.bns_number) return "group";
  if (a.atoms.natoms != b.atoms.natoms) return "atom count";
  for (int i = 1; i <= a.atoms.natoms; ++i) {
    const Magnetic_Atom_Type &p = a.atoms.atom(i), &q = b.atoms.atom(i);
    if (!text_equal(p.label, q.label) || !(p.x == q.x) || !(p.skr == q.skr) || p.mult != q.mult)
      return "atom " + std::to_string(i);
  }
  return "";
}

TEST(HostileMagneticFiles, MagneticCifGivesTheCleanResultOrAnError) {
  test::Hostile_Format f;
  f.clean = test::read_file(Data + "mcif_fe_intermediate.mcif");
  ASSERT_FALSE(f.clean.empty());
  f.comment = "#";
  f.insert_after = 1;
  f.symbol = "\"I4/mm'm'\"";
  f.coordinate = {"Fe1 Fe3+ 0 0 0", "Fe1 Fe3+ 0 % 0"};
  f.length = {"_cell_length_a  2.8665", "_cell_length_a  %"};
  f.data_blank = "Fe1 Fe3+";
  f.truncate_at = "Fe1 0.0 0.0 2.22(2)";
  const Mcif clean = read_mcif("hostile_mcif_clean.mcif", f.clean);
  ASSERT_FALSE(clean.error) << clean.message;
  EXPECT_EQ(clean.group.multiplicity, 32);
  ASSERT_EQ(clean.atoms.natoms, 1);
  EXPECT_EQ(clean.atoms.atom(1).mult, 2);
  int k = 0;
  for (const test::Hostile_Case& c : test::hostile_cases(f)) {
    SCOPED_TRACE(c.name);
    const Mcif r = read_mcif("hostile_mcif_" + std::to_string(++k) + ".mcif", c.text);
    EXPECT_EQ(r.message.size(), 150u);
    if (c.read_as_text) continue;
    if (c.clean_required || !r.error) {
      EXPECT_FALSE(r.error) << r.message;
      EXPECT_EQ(differs(r, clean), "");
    } else {
      EXPECT_FALSE(trimmed(r.message).empty());
    }
  }
}

// The database text (9 MB, no comment lines) and the binary cache.  A
// variant loads all 1651 groups as the clean text does, or is an error that
// leaves the database unloaded.
TEST(HostileMagneticFiles, DatabaseTextAndBinaryGiveTheTablesOrAnError) {
  const std::string good = test::read_file(Suite + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(good.empty());
  setenv("PRAVELIN", Suite.c_str(), 1);
  Load_Magnetic_Database_Text();
  ASSERT_FALSE(MagDatabase_Error_Flag);
  const Magnetic_Group_Entry_Type last = Magnetic_Groups(1651);

  test::Hostile_Format f;
  f.clean = good;
  f.symbol = "\"P1\"";
  f.long_symbol_prefix = "";
  // Group 1: its operator count (line 75) and its operator line.
  f.counts = {{"\n1\n 1  0  0  0  1  1\n", "\n99999999999\n 1  0  0  0  1  1\n"},
              {"\n1\n 1  0  0  0  1  1\n", "\n-1\n 1  0  0  0  1  1\n"}};
  f.coordinate = {"\n1\n 1  0  0  0  1  1\n", "\n1\n 1  0  0  0  % 1\n"};
  f.data_blank = " 1  0  0  0  1  1";
  f.truncate_at = good.substr(good.size() - 40, 20);
  int k = 0;
  const fs::path here = fs::current_path();
  for (const test::Hostile_Case& c : test::hostile_cases(f, 4u << 20, false)) {
    SCOPED_TRACE(c.name);
    const fs::path dir = here / ("hostile_db_" + std::to_string(++k));
    fs::create_directories(dir / "Docs");
    test::write_file((dir / "Docs" / "magnetic_data.txt").string(), c.text);
    setenv("PRAVELIN", dir.c_str(), 1);
    Load_Magnetic_Database_Text();
    EXPECT_EQ(MagDatabase_Error_Message.size(), 256u);  // the message field of the database
    if (c.clean_required || !MagDatabase_Error_Flag) {
      EXPECT_FALSE(MagDatabase_Error_Flag) << MagDatabase_Error_Message;
      EXPECT_TRUE(MagDatabase_Loaded);
      EXPECT_EQ(Magnetic_Groups(1651).bns_site_mxyz, last.bns_site_mxyz);
    } else {
      EXPECT_FALSE(MagDatabase_Loaded);
      EXPECT_FALSE(trimmed(MagDatabase_Error_Message).empty());
    }
  }

  // The binary cache, written from the clean text in a folder of its own
  // (its name is fixed): empty, garbage, cut short, garbage appended.
  setenv("PRAVELIN", Suite.c_str(), 1);
  Load_Magnetic_Database_Text();
  const fs::path dir = here / "hostile_db_binary";
  fs::create_directories(dir);
  fs::current_path(dir);
  Save_Magnetic_Database_Binary();
  ASSERT_FALSE(MagDatabase_Error_Flag);
  const std::string bytes = test::read_file("magnetic_data.bin");
  const std::vector<std::pair<std::string, std::string>> binary = {
      {"empty", ""},
      {"garbage", test::garbage(1u << 16)},
      {"cut short", bytes.substr(0, bytes.size() - 3)},
  };
  for (const auto& [name, text] : binary) {
    SCOPED_TRACE(name);
    test::write_file("magnetic_data.bin", text);
    Load_Magnetic_Database_Binary();
    EXPECT_TRUE(MagDatabase_Error_Flag);
    EXPECT_FALSE(MagDatabase_Loaded);
  }
  // Nothing after the last group is read.
  for (const std::string& text : {bytes, bytes + test::garbage(100)}) {
    test::write_file("magnetic_data.bin", text);
    Load_Magnetic_Database_Binary();
    EXPECT_FALSE(MagDatabase_Error_Flag) << MagDatabase_Error_Message;
    EXPECT_EQ(Magnetic_Groups(1651).bns_site_mxyz, last.bns_site_mxyz);
  }
  fs::current_path(here);
}

}  // namespace korv_magnetic_hostile_test

}  // namespace korv

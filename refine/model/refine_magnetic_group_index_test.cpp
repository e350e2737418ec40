// The compiled-in index of the magnetic space groups against the magnetic
// database it was made from, and the numbering of groups by it.
#include "refine_magnetic_group_index_data.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_magnetic_database.h"
#include "korv_text.h"
#include "refine_listed_magnetic_group.h"

namespace refine {
namespace refine_magnetic_group_index_test {

std::string plain(std::string_view s) {
  std::string r;
  for (char ch : korv::trimmed(s))
    if (ch != ' ' && ch != '_') r += ch;
  return r;
}

// Every entry is the database's group of that serial number: its parent,
// its BNS symbol, its BNS number and its OG number and symbol, read by the library's own loader from
// the suite's text database.
TEST(MagneticGroupIndex, IsTheTextDatabaseGroupByGroup) {
  korv::Load_Magnetic_Database_Text_File(std::string(KORV_SUITE_DIR) + "/Docs/magnetic_data.txt");
  ASSERT_FALSE(korv::MagDatabase_Error_Flag) << korv::trimmed(korv::MagDatabase_Error_Message);
  ASSERT_EQ(korv::Magnetic_Groups.size(), Magnetic_Group_Index_Entries);
  for (int k = 1; k <= Magnetic_Group_Index_Entries; ++k) {
    const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(k);
    const Magnetic_Group_Index_Entry& x = Magnetic_Group_Index[k - 1];
    ASSERT_EQ(x.parent, e.bns_num(1)) << k;
    ASSERT_EQ(x.symbol, plain(e.bns_symbol)) << k;
    ASSERT_EQ(x.number, std::string(korv::trimmed(e.bns_label))) << k;
    ASSERT_EQ(x.og_number, std::string(korv::trimmed(e.og_label))) << k;
    ASSERT_EQ(x.og_symbol, std::string(korv::trimmed(e.og_symbol))) << k;
  }
}

// BNS numbers of the magnetic space-group tables (D. B. Litvin, Magnetic
// Group Tables, IUCr 2013): the symbol is matched within its parent, with or
// without subscript marks and blanks; a symbol under another parent, or one
// of no group, is not numbered and leaves the numbers alone.
TEST(MagneticGroupIndex, NumbersGroupsBySymbolWithinTheirParent) {
  struct Case {
    int parent;
    const char* symbol;
    const char* number;  // nullptr: not found
    int serial;
  } cases[] = {
      {1, "P1", "1.1", 1},           {1, "P11'", "1.2", 2},
      {2, "P-1", "2.4", 4},          {2, "P-1'", "2.6", 6},
      {14, "P2_1'/c'", "14.79", 0},  {14, "P 21'/c'", "14.79", 0},
      {62, "Pnma", "62.441", 0},     {62, "Pn'ma'", "62.448", 0},
      {61, "Pnma", nullptr, 0},      {62, "Pn''ma", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    korv::Magnetic_Space_Group_Type G;
    G.parent_number = c.parent;
    G.bns_symbol = korv::fixed_text(c.symbol, 34);
    G.bns_number = korv::fixed_text("none", 15);
    G.shubnikov_number = -7;
    ASSERT_EQ(Number_From_Magnetic_Database(G), c.number != nullptr);
    if (!c.number) {
      EXPECT_EQ(korv::trimmed(G.bns_number), "none");
      EXPECT_EQ(G.shubnikov_number, -7);
      continue;
    }
    EXPECT_EQ(korv::trimmed(G.bns_number), c.number);
    if (c.serial > 0) {
      EXPECT_EQ(G.shubnikov_number, c.serial);
    }
    EXPECT_EQ(Magnetic_Group_Index[G.shubnikov_number - 1].number, std::string(c.number));
  }
}

}  // namespace refine_magnetic_group_index_test
}  // namespace refine

// Formulas, formulas from atoms and compound densities.
#include <gtest/gtest.h>

#include <cmath>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_text.h"
#include "pdf_composition.h"
#include "pdf_pattern.h"

namespace pdf_composition_test {

korv::Atom_Type Atom(const char* symbol, float occ) {
  korv::Atom_Type a;
  korv::set_text(a.label, symbol);
  korv::set_text(a.chem_symbol, symbol);
  a.occ = occ;
  return a;
}

korv::Atom_List_Type List(const std::vector<korv::Atom_Type>& v) {
  korv::Atom_List_Type l;
  l.natoms = int(v.size());
  l.atom = korv::Array1<korv::Atom_Type>(l.natoms);
  for (int i = 1; i <= l.natoms; ++i) l.atom(i) = v[size_t(i - 1)];
  return l;
}

TEST(PdfComposition, Formulas) {
  struct Case {
    const char* formula;
    std::vector<std::string> symbols;
    std::vector<float> counts;
    int distinct;
  };
  const Case cases[] = {
      {"SiO2", {"Si", "O "}, {1, 2}, 2},
      {"NaCl", {"Na", "Cl"}, {1, 1}, 2},
      {"NACL", {"N ", "A ", "C ", "L "}, {1, 1, 1, 1}, 4},
      {"(H2O)2", {"H ", "O "}, {4, 2}, 2},
      {"Si O2", {"Si", "  ", "O "}, {1, 1, 2}, 3},
      {"2(SiO2)", {"Si", "O "}, {1, 2}, 2},
      {"O1.234567", {"O "}, {1.2345f}, 1},
      {"CH3CH3", {"C ", "H ", "C ", "H "}, {1, 3, 1, 3}, 2},
      {"Ca(OH)2", {"Ca", "O ", "H "}, {1, 2, 2}, 3},
      {"(SiO2)3(Al2O3)1.5", {"Si", "O ", "Al", "O "}, {3, 6, 3, 4.5f}, 3},
      {"Mg0.5Fe0.5SiO3", {"Mg", "Fe", "Si", "O "}, {0.5f, 0.5f, 1, 3}, 4},
  };
  for (const Case& c : cases) {
    std::vector<std::string> s;
    std::vector<float> n;
    int distinct = 0;
    ASSERT_TRUE(pdf::Read_Chemical_Formula(c.formula, s, n, 20, &distinct)) << c.formula;
    EXPECT_EQ(s, c.symbols) << c.formula;
    ASSERT_EQ(n.size(), c.counts.size()) << c.formula;
    for (size_t k = 0; k < n.size(); ++k) EXPECT_NEAR(n[k], c.counts[k], 1e-6) << c.formula;
    EXPECT_EQ(distinct, c.distinct) << c.formula;
  }
  // Refused: counts and multipliers that are no numbers, nested groups, too
  // many elements.
  for (const char* bad : {"Si1.2.3O2", "(SiO2)2Al", "((OH)2Ca)3", "HHeLiBeBCNOFNeNaMgAlSiPSClArKCaScTi"}) {
    std::vector<std::string> s;
    std::vector<float> n;
    pdf::init_err_pdf();
    EXPECT_FALSE(pdf::Read_Chemical_Formula(bad, s, n)) << bad;
    EXPECT_TRUE(pdf::PDF_Error_Flag) << bad;
  }
  // Pieces between parentheses: 20 are read, 21 are refused with the
  // screen's line (an empty first piece, then H and 1 ten times).
  std::string groups;
  for (int k = 0; k < 10; ++k) groups += "(H)1";
  std::vector<std::string> s;
  std::vector<float> n;
  pdf::init_err_pdf();
  EXPECT_FALSE(pdf::Read_Chemical_Formula(groups, s, n, 20));
  EXPECT_EQ(std::string(korv::trimmed(pdf::PDF_Error_Message)), " Formula is too long! Limited to  20 elements");
  EXPECT_TRUE(pdf::Read_Chemical_Formula(groups.substr(4), s, n, 20));  // 19 pieces
  EXPECT_EQ(n.size(), 9u);
}

// The element scan consumes its text: all of it, or up to the capacity's
// last symbol (the digits after that symbol are not yet scanned).
TEST(PdfComposition, ElementCountsConsumeTheText) {
  struct Case {
    const char* text;
    int capacity;
    std::vector<std::string> symbols;
    std::vector<float> counts;
    const char* rest;
  };
  const Case cases[] = {
      {"Mg0.5Fe0.5SiO3", 20, {"Mg", "Fe", "Si", "O "}, {0.5f, 0.5f, 1, 3}, ""},
      {"Mg0.5Fe0.5SiO3", 2, {"Mg", "Fe"}, {0.5f, 1}, "0.5SiO3"},
      {"2Si", 20, {"Si"}, {1}, ""},  // a count before the first symbol is dropped
  };
  for (const Case& c : cases) {
    std::string text = std::string(c.text) + "      ";
    const size_t length = text.size();
    std::vector<std::string> s{"Xx"};
    std::vector<float> n{9};
    int entries = -1;
    ASSERT_TRUE(pdf::Read_Element_Counts(text, s, n, c.capacity, &entries)) << c.text;
    EXPECT_EQ(s, c.symbols) << c.text;
    EXPECT_EQ(n, c.counts) << c.text;
    EXPECT_EQ(entries, int(c.symbols.size())) << c.text;
    EXPECT_EQ(text.size(), length) << c.text;
    EXPECT_EQ(std::string(korv::trimmed(text)), c.rest) << c.text;
  }
}

// Quartz, P 32 2 1, a = 4.9134, c = 5.4052 A (Levien et al., Am. Mineral.
// 65 (1980) 920): three SiO2 a cell, 0.0797 atoms/A^3 and 2.65 g/cm^3.
TEST(PdfComposition, DensitiesAndFormulaFromAtoms) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{4.9134f, 4.9134f, 5.4052f}}, korv::Vec3f{{90, 90, 120}}, cell);
  // Si on 3a and O on 6c of the six general positions.
  korv::Atom_List_Type quartz = List({Atom("Si", 3.0f / 6.0f), Atom("O", 6.0f / 6.0f)});
  float rho = 0, mass = 0;
  pdf::Get_Compound_Densities(quartz, 6, cell.cell_vol, rho, mass);
  double volume = 4.9134 * 4.9134 * 5.4052 * std::sqrt(3.0) / 2;  // a^2 c sin(120)
  EXPECT_NEAR(rho, 9 / volume, 1e-6);
  EXPECT_NEAR(rho, 0.0797, 1e-4);
  EXPECT_NEAR(mass, 2.65, 5e-3);
  // The mass density is 1.66058 sum(W occ m)/V, with the weights of the
  // element table.
  float w_si = 0, w_o = 0;
  korv::Get_Atomic_Weight("Si", w_si);
  korv::Get_Atomic_Weight("O", w_o);
  EXPECT_NEAR(mass, 1.66058 * (3 * w_si + 6 * w_o) / cell.cell_vol, 1e-5);
  EXPECT_EQ(pdf::Get_Formula_From_Atoms(quartz, 6), "Si3.000O6.000");
  EXPECT_EQ(pdf::Get_Formula_From_Atoms(List({Atom("Si", 1), Atom("O", 1), Atom("O", 1)}), 4), "Si4.000O8.000");
  pdf::Get_Compound_Densities(List({Atom("Fe", 0.5f), Atom("O", 0.5f)}), 4, 100.0f, rho, mass);
  EXPECT_NEAR(rho, 0.04, 1e-7);
  pdf::Get_Compound_Densities(korv::Atom_List_Type{}, 4, 100.0f, rho, mass);
  EXPECT_EQ(rho, 0.0f);
  EXPECT_EQ(mass, 0.0f);
}

}  // namespace pdf_composition_test

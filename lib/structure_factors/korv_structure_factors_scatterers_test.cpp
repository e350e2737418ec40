// Species form factors, the species scattering record with user additions,
// and the listings (golden files written by hand from the layouts).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_structure_factors.h"
#include "korv_structure_factors_testing.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_structure_factors_scatterers_test {

using sftest::atom;
using sftest::atom_list;
using sftest::reflection_list;

// Path of a file in the test data directory, which the build passes in as KORV_TEST_DATA_DIR.
std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// Builds the 1-based line record that Read_Scattering_Additions expects from a 0-based vector,
// each line padded or cut to 256 characters.
File_Lines_Type file_lines(const std::vector<std::string>& lines) {
  File_Lines_Type f;
  f.nlines = static_cast<int>(lines.size());
  f.line = Array1<std::string>(f.nlines);
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = fixed_text(lines[i - 1], 256);
  return f;
}

// Species follow the record found for the scattering symbol, whatever its case, and not the
// chemical symbol: four iron atoms give two species because one of them is Fe+3.
TEST(StructureFactorSpecies, XraySpeciesByTableRecord) {
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{}, 1, 0), atom("O1", "O", "O", Vec3f{}, 1, 0),
                                    atom("Fe2", "Fe", "FE", Vec3f{}, 1, 0), atom("Fe3", "Fe", "fe", Vec3f{}, 1, 0),
                                    atom("Fe4", "Fe", "Fe+3", Vec3f{}, 1, 0)});
  Set_Form_Factors(atoms, "xrays");
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  EXPECT_EQ(StrFac_Species.Num_Species, 3);
  // Atoms 1, 3 and 4 (Fe, FE, fe) share one record and number, O is met second, and Fe+3 is the
  // third record met.
  const int species[] = {1, 2, 1, 1, 3};
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(StrFac_Species.Species_Index(j), species[j - 1]) << j;
  // Species 3 is the fe+3 row of International Tables Vol. C Table 6.1.1.4.
  EXPECT_FLOAT_EQ(StrFac_Species.Species_A(1, 3), 11.1764f);
  EXPECT_FLOAT_EQ(StrFac_Species.Species_C(3), 0.9707f);
  EXPECT_EQ(StrFac_Species.Species_Z(1), 26.0f);
  EXPECT_EQ(StrFac_Species.AFP(1), 0.0f);  // no wavelength
  // The scattering symbol Fe3+ is no label of the table.
  atoms.atom(2).scatt_symbol = "Fe3+";
  // A second call on the same global record: the failure must show in the error pair although the
  // call before it succeeded.
  Set_Form_Factors(atoms, "XRA");
  EXPECT_TRUE(StrFac_Error_Flag);
  EXPECT_EQ(trimmed(StrFac_Error_Message), "The Species fe3+ was not found");
  // Empty list.
  Atom_List_Type none;
  // The error flag is still set from the call above, so this also checks that it is cleared on
  // entry. With no atoms there is nothing to look up and the call succeeds with arrays of size 0.
  Set_Form_Factors(none, "ELE");
  EXPECT_FALSE(StrFac_Error_Flag);
  EXPECT_EQ(StrFac_Species.Num_Species, 0);
  EXPECT_EQ(StrFac_Species.AFP.size(), 0);
}

// Neutron look-ups go by the element, so "O2-" and "O" get the same length and Fe+3 that of iron.
// X-ray and electron look-ups go by the scattering symbol.
TEST(StructureFactorSpecies, NeutronLengthsByElementAndElectronsWithoutAnomalousTerms) {
  Atom_List_Type atoms = atom_list({atom("O1", "O", "O2-", Vec3f{}, 1, 0), atom("O2", "O", "O", Vec3f{}, 1, 0),
                                    atom("Fe1", "Fe", "Fe+3", Vec3f{}, 1, 0)});
  // The leading blank and the full word check that the mode is adjusted to the left and judged by
  // its first characters.
  Set_Form_Factors(atoms, " nuclear");
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  EXPECT_FLOAT_EQ(StrFac_Species.AFP(1), 0.5803f);  // Sears (1992)
  EXPECT_FLOAT_EQ(StrFac_Species.AFP(2), 0.5803f);
  EXPECT_FLOAT_EQ(StrFac_Species.AFP(3), 0.945f);
  Atom_List_Type po = atom_list({atom("Po1", "Po", "Po", Vec3f{}, 1, 0)});
  Set_Form_Factors(po, "NEU");
  EXPECT_TRUE(StrFac_Error_Flag);
  // The symbol is reported at its padded width of four, hence the three blanks after PO: two of
  // padding and one of the message.
  EXPECT_EQ(trimmed(StrFac_Error_Message), "The Fermi Length of Species PO   was not found");
  // The electron call looks the scattering symbol up in the form-factor table, where ions are
  // written with the sign before the charge, so the atom is relabelled first.
  atoms.atom(1).scatt_symbol = "O-1 ";
  Set_Form_Factors(atoms, "Electrons", 1.5406f);
  ASSERT_FALSE(StrFac_Error_Flag) << StrFac_Error_Message;
  // A wavelength was passed, but electrons take no anomalous terms and both arrays must stay zero.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(StrFac_Species.AFP(j) + StrFac_Species.AFPP(j), 0.0f);
}

// The values are read list-directed: blanks or a comma between them, the
// first two (or nine) taken and the rest of the line not looked at.
TEST(StructureFactorSpecies, AdditionLines) {
  // One addition line per case with the values expected from it. The message is compared only when
  // ok is false, the symbol and numbers only when it is true.
  const struct {
    const char* line;
    bool ok;
    const char* symbol;
    float br, bi, dfp, a1, c;
    const char* message;
  } cases[] = {
      {"b_Fe 1.0 0.0", true, "Fe", 1.0f, 0, 0, 0, 0, ""},
      {"  B_Fe 0.95 0.01", true, "Fe", 0.95f, 0.01f, 0, 0, 0, ""},
      {"b_fe 1.0 0.0", true, "fe", 1.0f, 0, 0, 0, 0, ""},
      {"DELT_Fe -1.2 3.4", true, "Fe", 0, 0, -1.2f, 0, 0, ""},
      {"xcoeff_O1 3 2 1.5 0.8 13 5 0.3 30 0.25", true, "O1", 0, 0, 0, 3.0f, 0.25f, ""},
      {"B_Fe 1.0,2.0", true, "Fe", 1.0f, 2.0f, 0, 0, 0, ""},
      {"B_Fe 1.0 , 2.0", true, "Fe", 1.0f, 2.0f, 0, 0, 0, ""},
      {"B_Fe 1.0 2.0 ! note", true, "Fe", 1.0f, 2.0f, 0, 0, 0, ""},
      {"B_Fe 1.0 2.0 extra", true, "Fe", 1.0f, 2.0f, 0, 0, 0, ""},
      {"B_Fe 0.5D0 2*0.25 9", true, "Fe", 0.5f, 0.25f, 0, 0, 0, ""},
      {"B_Fe 2*0.75", true, "Fe", 0.75f, 0.75f, 0, 0, 0, ""},
      {"B_Fe 1.0,,2.0", true, "Fe", 1.0f, 0, 0, 0, 0, ""},  // an empty item leaves Bi 0
      {"B_Fe 1.0 /", true, "Fe", 1.0f, 0, 0, 0, 0, ""},     // "/" ends the read
      {"xcoeff_O1 3,2,1.5,0.8,13,5,0.3,30,0.25,7 more", true, "O1", 0, 0, 0, 3.0f, 0.25f, ""},
      {"B_ Fe 1.0 0.0", false, "", 0, 0, 0, 0, 0, "Error reading scattering length on line containing: B_ Fe 1.0 0.0"},
      {"B_Fe 1.0", false, "", 0, 0, 0, 0, 0, "Error reading scattering length on line containing: B_Fe 1.0"},
      {"B_Fe 1.0 x", false, "", 0, 0, 0, 0, 0, "Error reading scattering length on line containing: B_Fe 1.0 x"},
      {"B_Fe 1.0,", false, "", 0, 0, 0, 0, 0, "Error reading scattering length on line containing: B_Fe 1.0,"},
      {"DELT_Fe x 1", false, "", 0, 0, 0, 0, 0,
       "Error reading anomalous scattering terms on line containing: DELT_Fe x 1"},
      {"XCOEFF_Fe 1 2 3", false, "", 0, 0, 0, 0, 0,
       "Error reading X-ray scattering coefficients on line containing: XCOEFF_Fe 1 2 3"},
  };
  for (const auto& c : cases) {
    Species_Scatter_Type add;
    // Starts as the opposite of the expected result, so the check fails if the call leaves ok
    // alone.
    bool ok = !c.ok;
    // The message is cut to the length of this field, so it must be at least as long as the
    // longest expected text.
    std::string msg = blank_text(150);
    // The title and the comment line start with none of the three code names and must be skipped,
    // which the count of 1 confirms.
    Read_Scattering_Additions(file_lines({"title line", c.line, "! comment"}), add, ok, msg);
    EXPECT_EQ(ok, c.ok) << c.line;
    if (!c.ok) {
      EXPECT_EQ(trimmed(msg), c.message);
      // A failed read leaves no entries at all, not a partly filled one.
      EXPECT_EQ(add.Count, 0);
      continue;
    }
    ASSERT_EQ(add.Count, 1) << c.line;
    EXPECT_EQ(add.Symb(1), fixed_text(c.symbol, 6));
    EXPECT_FLOAT_EQ(add.Br(1), c.br) << c.line;
    EXPECT_FLOAT_EQ(add.Bi(1), c.bi) << c.line;
    EXPECT_FLOAT_EQ(add.Dfp(1), c.dfp);
    EXPECT_FLOAT_EQ(add.Xcoef(1).a(1), c.a1);
    EXPECT_FLOAT_EQ(add.Xcoef(1).c, c.c);
  }
  // More than twenty additions are all kept.
  std::vector<std::string> many;
  // Line i reads "B_X<i> 0.<i> 0", so the last one is "B_X25 0.25 0" and entry 25 must have Br
  // 0.25.
  for (int i = 1; i <= 25; ++i) many.push_back("B_X" + std::to_string(i) + " 0." + std::to_string(i) + " 0");
  Species_Scatter_Type add;
  bool ok = false;
  std::string msg = blank_text(150);
  Read_Scattering_Additions(file_lines(many), add, ok, msg);
  EXPECT_TRUE(ok);
  ASSERT_EQ(add.Count, 25);
  EXPECT_EQ(add.Symb(25), fixed_text("X25", 6));
  EXPECT_FLOAT_EQ(add.Br(25), 0.25f);
}

// Follows one species through the whole collection: its record comes from the first atom, its Symb
// from the last, and additions are then matched against that Symb.
TEST(StructureFactorSpecies, CollectedRecordWithAdditions) {
  // The chemical symbols FE, fe and Fe differ only in case and must fall into one species, so four
  // atoms give two entries.
  Atom_List_Type atoms = atom_list({atom("Fe1", "FE", "Fe2", Vec3f{}, 1, 0), atom("O1", "o", "O", Vec3f{}, 1, 0),
                                    atom("Fe2", "fe", "Fe3", Vec3f{}, 1, 0), atom("Fe9", "Fe", "Fe+3", Vec3f{}, 1, 0)});
  Species_Scatter_Type rec;
  bool ok = false;
  std::string msg = blank_text(150);
  Collect_Species_Scattering(atoms, rec, ok, msg, 1.5406f);
  ASSERT_TRUE(ok) << msg;
  ASSERT_EQ(rec.Count, 2);
  EXPECT_EQ(trimmed(rec.Xcoef(1).Label), "fe");  // Fe2 has no sign: the element's record
  EXPECT_EQ(rec.Symb(1), fixed_text("Fe+3", 6));  // scattering symbol of the last Fe atom
  EXPECT_FLOAT_EQ(rec.Br(1), 0.945f);
  EXPECT_FLOAT_EQ(rec.Dfp(1), -1.179f);
  EXPECT_FLOAT_EQ(rec.Dfpp(1), 3.204f);
  EXPECT_EQ(atoms.atom(1).chem_symbol, "Fe");
  // The normalised symbol is padded to the width the atom's field had, hence the blank after O.
  EXPECT_EQ(atoms.atom(2).chem_symbol, "O ");
  EXPECT_EQ(atoms.atom(3).type_number, 26);
  // Species numbers count from 1 in the order of first atoms: iron is 1 and oxygen 2, and atom 4
  // goes back to species 1.
  EXPECT_EQ(atoms.atom(2).table_index(1), 2);
  EXPECT_EQ(atoms.atom(4).table_index(1), 1);
  // An ion as first atom keeps its ion record.
  Atom_List_Type ion = atom_list({atom("Fe1", "Fe", "Fe+3", Vec3f{}, 1, 0)});
  // rec is used again on purpose. It still holds f' of the call above, and without a wavelength
  // the value must be back at 0.
  Collect_Species_Scattering(ion, rec, ok, msg);
  ASSERT_TRUE(ok);
  EXPECT_EQ(trimmed(rec.Xcoef(1).Label), "fe+3");
  EXPECT_EQ(rec.Dfp(1), 0.0f);
  // Additions: matched by Symb with case; small values ignored; a later one
  // overrides an earlier one value by value.
  Species_Scatter_Type add;
  // The first line sets Br to 1.5. The second is spelled fe+3, does not match Fe+3 and leaves no
  // trace of its 9s. The third sets only f'', its f' being 0. The fourth raises Br to 1.7, while
  // its Bi of 0.000001 is below the limit of 1.0e-5. The a values of the last add up to 21, so a,
  // b and c are replaced.
  Read_Scattering_Additions(file_lines({"B_Fe+3 1.5 0.0", "b_fe+3 9 9", "DELT_Fe+3 0.0 2.5", "B_Fe+3 1.7 0.000001",
                                        "XCOEFF_Fe+3 10 7 3 1 4 0.3 11 40 1.5"}),
                            add, ok, msg);
  ASSERT_TRUE(ok);
  Collect_Species_Scattering(ion, rec, ok, msg, std::nullopt, std::nullopt, &add);
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(rec.Br(1), 1.7f);
  EXPECT_FLOAT_EQ(rec.Bi(1), 0.0f);
  EXPECT_FLOAT_EQ(rec.Dfpp(1), 2.5f);
  EXPECT_FLOAT_EQ(rec.Xcoef(1).a(1), 10.0f);
  EXPECT_FLOAT_EQ(rec.Xcoef(1).c, 1.5f);
  // Label and Z remain those of the tabulated ion although the addition carries its own label and
  // a Z of 0.
  EXPECT_EQ(trimmed(rec.Xcoef(1).Label), "fe+3");
  EXPECT_EQ(rec.Xcoef(1).Z, 26);
}

// The collection releases the element, anomalous and form-factor tables it
// loaded itself; a table the caller had loaded stays loaded for its own
// look-ups.
TEST(StructureFactorSpecies, CollectionReleasesOnlyTheTablesItLoaded) {
  // The order of the passes matters: the first needs the tables absent, and the second loads them
  // and leaves them loaded.
  for (const bool caller_loaded : {false, true}) {
    SCOPED_TRACE(caller_loaded ? "loaded by the caller" : "not loaded before");
    if (caller_loaded) {
      Set_Element_Table();
      Set_Anomalous_Table();
      Set_Xray_Form_Table();
    }
    Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{}, 1, 0)});
    Species_Scatter_Type rec;
    bool ok = false;
    std::string msg = blank_text(150);
    // The wavelength is needed here, since without it the anomalous table would not be used at
    // all.
    Collect_Species_Scattering(atoms, rec, ok, msg, 1.5406f);
    ASSERT_TRUE(ok) << msg;
    EXPECT_EQ(Element_Table.size() > 0, caller_loaded);
    EXPECT_EQ(Anomalous_Table.size() > 0, caller_loaded);
    EXPECT_EQ(Xray_Form_Table.size() > 0, caller_loaded);
  }
  // The second pass ends with all three tables still loaded; they are removed so that later tests
  // do not start with them.
  Remove_Element_Table();
  Remove_Anomalous_Table();
  Remove_Xray_Form_Table();
}

// The tables are judged before the additions: an addition overrides a
// tabulated value but cannot stand in for a missing one.  The atoms met
// before the failure keep their normalised chemical symbol and atomic number.
TEST(StructureFactorSpecies, MissingTabulatedValuesEndTheCollection) {
  Species_Scatter_Type add;
  bool ok = false;
  std::string msg = blank_text(150);
  // These additions offer exactly the two values that the cases below lack, a length for Po and
  // coefficients for Fe+7, and still must not rescue the call.
  Read_Scattering_Additions(file_lines({"B_Po 0.5 0.0", "XCOEFF_Fe+7 10 7 3 1 4 0.3 11 40 1.5"}), add, ok, msg);
  ASSERT_TRUE(ok);
  struct Case {
    const char* what;
    Atom_List_Type atoms;
    const char* message;
  } cases[] = {
      // Po has no Fermi length in the element table.
      {"no Fermi length", atom_list({atom("O1", "o", "O", Vec3f{}, 1, 0), atom("Po1", "po", "Po", Vec3f{}, 1, 0)}),
       "The Fermi Length of Species PO   was not found"},
      // Fe+7 is no ion of the form-factor table.
      {"no form-factor record", atom_list({atom("Q1", "fe", "Fe+7", Vec3f{}, 1, 0)}),
       "Error: X-ray scattering form factor coefficients not found for fe+7"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Species_Scatter_Type* const with_additions[] = {nullptr, &add};
    // Each case runs without and with the additions and must end in the same message both times.
    for (const Species_Scatter_Type* a : with_additions) {
      // The call rewrites symbols and numbers in the atom list, so each run gets its own copy and
      // c.atoms keeps the original spelling.
      Atom_List_Type atoms = c.atoms;
      Species_Scatter_Type rec;
      ok = true;
      Collect_Species_Scattering(atoms, rec, ok, msg, std::nullopt, std::nullopt, a);
      EXPECT_FALSE(ok);
      EXPECT_EQ(trimmed(msg), c.message);
      // Normalised already: O is 8, Po 84, Fe 26 in the element table.
      EXPECT_EQ(atoms.atom(1).chem_symbol.substr(0, 2), c.atoms.natoms == 2 ? "O " : "Fe");
      // The list with two atoms is the Po case, whose first atom is oxygen; the other case has a
      // single iron atom.
      EXPECT_EQ(atoms.atom(1).type_number, c.atoms.natoms == 2 ? 8 : 26);
      if (c.atoms.natoms == 2) {
        EXPECT_EQ(atoms.atom(2).chem_symbol.substr(0, 2), "Po");
        // Po is the atom that fails, and it too has its symbol and number by then, because they
        // are stored before the Fermi length is checked.
        EXPECT_EQ(atoms.atom(2).type_number, 84);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Listings.

std::vector<std::string> golden(const std::string& name) { return test::read_lines(data(name)); }

// The listing is compared with whole golden files for a given mode, no mode, a mode in another
// spelling and an empty list.
TEST(StructureFactorListings, StructureFactorList) {
  Reflection_List_Type refl = reflection_list({{Vec3i{{1, 0, 0}}, 0.25f}, {Vec3i{{0, 0, 0}}, 0.0f}});
  refl.Ref(1).mult = 6;
  refl.Ref(1).fc = 12.5f;
  refl.Ref(1).phase = 36.0f;
  // The parts agree with the amplitude and phase above: 12.5 cos 36° = 10.11271 and 12.5 sin 36° =
  // 7.34732.
  refl.Ref(1).f_real = 10.11271f;
  refl.Ref(1).f_imag = 7.34732f;
  EXPECT_EQ(test::unit_lines(41, [&](int u) { Write_Structure_Factors(u, refl, "XRA"); }),
            golden("structure_factors_xra.golden"));
  EXPECT_EQ(test::unit_lines(41, [&](int u) { Write_Structure_Factors(u, refl); }),
            golden("structure_factors_nomode.golden"));
  // "Nuc" is not one of the two spellings: X-ray heading.
  EXPECT_EQ(test::unit_lines(41, [&](int u) { Write_Structure_Factors(u, refl, "Nuc"); }),
            golden("structure_factors_xra.golden"));
  Reflection_List_Type none;
  EXPECT_EQ(test::unit_lines(41, [&](int u) { Write_Structure_Factors(u, none, "nuc"); }),
            golden("structure_factors_nuc_empty.golden"));
}

// The blocks are written as a side effect of Set_Form_Factors when a unit is given, so the tests
// pass the unit and compare what arrives on it.
TEST(StructureFactorListings, InformationBlocks) {
  Atom_List_Type nacl = atom_list({atom("Na1", "Na", "Na", Vec3f{}, 1, 0), atom("Cl1", "Cl", "Cl", Vec3f{}, 1, 0),
                                   atom("Na2", "Na", "Na+1", Vec3f{}, 1, 0)});
  EXPECT_EQ(test::unit_lines(42, [&](int u) { Set_Form_Factors(nacl, "NUC", std::nullopt, u); }),
            golden("neutron_block_nacl.golden"));
  Atom_List_Type none;
  // An empty list is no error, and its block is still written.
  EXPECT_EQ(test::unit_lines(42, [&](int u) { Set_Form_Factors(none, "XRA", std::nullopt, u); }),
            golden("xray_block_empty.golden"));
  Atom_List_Type o = atom_list({atom("O1", "O", "O", Vec3f{}, 1, 0), atom("O2", "O", "O", Vec3f{}, 1, 0)});
  EXPECT_EQ(test::unit_lines(42, [&](int u) { Set_Form_Factors(o, "XRA", 1.5406f, u); }),
            golden("xray_block_oxygen_cu.golden"));
  // The work-table set-up writes the same block.
  Reflection_List_Type refl = reflection_list({{Vec3i{{1, 0, 0}}, 0.1f}});
  // Compared with the same golden file as the call above, so the atoms, mode and wavelength here
  // must stay equal to those.
  EXPECT_EQ(test::unit_lines(42, [&](int u) { Init_Structure_Factors(refl, o, test::space_group("P 1"), "XRA", 1.5406f, u); }),
            golden("xray_block_oxygen_cu.golden"));
}

TEST(StructureFactorListings, SpeciesRecordListing) {
  Species_Scatter_Type rec;
  // A count of 1000 does not fit the three-character field of the listing, which must then show
  // asterisks. The entries themselves are blank or zero.
  Allocate_Species_Scatter(1000, rec);
  auto lines = test::unit_lines(43, [&](int u) { write_species_scatter_listing(u, rec, std::nullopt); });
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[1], "  WAVELENGTH NOT PROVIDED! ");
  EXPECT_EQ(lines[7], "   Number of chemically different species: ***");
  Atom_List_Type atoms = atom_list({atom("Fe1", "Fe", "Fe", Vec3f{}, 1, 0)});
  bool ok = false;
  std::string msg = blank_text(150);
  // rec still has 1000 entries at this point; the collection must shrink it to one, as the count
  // in the expected lines shows.
  lines = test::unit_lines(43, [&](int u) { Collect_Species_Scattering(atoms, rec, ok, msg, 1.5406f, u); });
  ASSERT_TRUE(ok);
  const std::vector<std::string> expected = {
      "",
      "  WAVELENGTH:   1.540600 Angstroms",
      "",
      "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS",
      "  ===================================================",
      "",
      "  FERMI LENGTHS ",
      "   Number of chemically different species:   1",
      "",
      "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number",
      "     Fe      0.945000  0.000000                          26",
  };
  // At least 15 more lines must follow the compared part. This also keeps the index taken from the
  // end valid.
  ASSERT_GE(lines.size(), expected.size() + 15);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  EXPECT_EQ(lines.back(), "");
  // The row of the only species, counted from the end: Symb, the label of its record, then a and b
  // in alternating pairs, c, and last f' and f'' for the wavelength given.
  EXPECT_EQ(lines[lines.size() - 4],
            "  Fe            fe           11.76950  4.76110  7.35730  0.30720  3.52220 15.35350  2.30450 76.88050 "
            " 1.03690 -1.17900  3.20400");
}

}  // namespace korv_structure_factors_scatterers_test

}  // namespace korv

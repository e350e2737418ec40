#include "refine_scatterers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_scatterers_test {

namespace io = korv::io;

struct Atom_Def {
  const char* label;
  const char* typ;
  int n_t = 0;
};

class SpeciesSetup : public ::testing::Test {
 protected:
  std::vector<std::string> pane;
  void SetUp() override {
    korv::Set_Element_Table();
    korv::Set_Xray_Form_Table();
    korv::Set_Anomalous_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
  }
  void TearDown() override {
    Message_Sink = nullptr;
    io::close_unit(7);
  }
  // A job of npatt patterns whose phases hold the given atoms.
  void job(int npatt, const std::vector<std::vector<Atom_Def>>& phases, const std::vector<int>& jbt = {}) {
    int natoms = 0;
    for (const auto& ph : phases) natoms += static_cast<int>(ph.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, npatt, static_cast<int>(phases.size()), std::max(natoms, 1)));
    int i = 0;
    for (size_t ph = 0; ph < phases.size(); ++ph) {
      Job.Phases(int(ph) + 1).Nat = static_cast<int>(phases[ph].size());
      Job.Phases(int(ph) + 1).Jbt = ph < jbt.size() ? jbt[ph] : 0;
      for (const Atom_Def& a : phases[ph]) {
        ++i;
        korv::set_text(Job.Atoms(i).Label, a.label);
        korv::set_text(Job.Atoms(i).Typ, a.typ);
        Job.Atoms(i).N_t = a.n_t;
      }
    }
  }
  // Listing lines of the calls in f.
  template <class F>
  std::vector<std::string> listing(F&& f) {
    EXPECT_EQ(io::open_unit_memory(7), io::io_ok);
    f();
    auto l = korv::test::split_lines(io::memory_contents(7), true);
    io::close_unit(7);
    return l;
  }
  static bool has(const std::vector<std::string>& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) != l.end();
  }
  const std::string& sym(int j, int p) { return Species.Species_Symbol(j, p); }
};

TEST_F(SpeciesSetup, XrayAndNeutronPatternsOfOneJobEachGetTheirSet) {
  job(2, {{{"Fe1", "Fe"}, {"O1", "O"}, {"Fe2", "Fe+3"}}, {{"Fe3", " Fe"}, {"Mn", "MN"}}});
  for (int p = 1; p <= 2; ++p) Begin_Pattern_Species(p);
  const auto xr = listing([] {
    Set_Scattering_Coefficients(1, 1, 3, 0, 3, 0);  // X-rays, Cu K-alpha column
    Set_Scattering_Coefficients(1, 2, 2, 0, 3, 0);
  });
  const auto ne = listing([] {
    Set_Scattering_Coefficients(2, 1, 3, 0, 3, 1);  // neutrons
    Set_Scattering_Coefficients(2, 2, 2, 0, 3, 1);
  });
  // X-rays: fe, o, fe+3, mn; the iron of phase 2 is the entry of phase 1
  EXPECT_EQ(Species.Species_Count(1), 4);
  EXPECT_EQ(sym(1, 1), "fe  ");
  EXPECT_EQ(sym(3, 1), "fe+3");
  EXPECT_EQ(sym(4, 1), "mn  ");
  EXPECT_EQ(Species.Atom_Species(4, 1), 1);
  // f(0) = sum of a + c is the number of electrons: 26 for Fe, 23 for Fe3+
  EXPECT_NEAR(Species.Species_Coeff(10, 1, 1), 26.0f, 0.05f);
  EXPECT_NEAR(Species.Species_Coeff(10, 3, 1), 23.0f, 0.05f);
  EXPECT_NEAR(Species.Species_Coeff(10, 2, 1), 8.0f, 0.05f);
  EXPECT_EQ(Species.Species_Coeff(11, 1, 1), 26.0f);
  // Fe at Cu K-alpha (International Tables C, Table 4.2.6.8): f' about -1.1, f'' about 3.2
  EXPECT_NEAR(Species.Species_Fp(1, 1), -1.13f, 0.1f);
  EXPECT_NEAR(Species.Species_Fpp(1, 1), 3.20f, 0.1f);
  EXPECT_EQ(xr[0], " => Scattering coefficients from internal table");
  EXPECT_TRUE(has(xr, " => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)"));
  const auto fe_lines = std::count_if(xr.begin(), xr.end(), [](const std::string& s) { return s.rfind(" FE  ", 0) == 0; });
  EXPECT_EQ(fe_lines, 1);  // phase 2 writes nothing for the shared entry
  const auto& c = Species.Species_Coeff;
  std::string fe = " FE   ";  // 1X, the symbol in four columns, 1X
  for (int w = 1; w <= 11; ++w) fe += korv::io::fmt("(F9.4)", c(w, 1, 1));
  fe += korv::io::fmt("(2F9.4)", Species.Species_Fp(1, 1), Species.Species_Fpp(1, 1));
  EXPECT_TRUE(has(xr, fe)) << fe;

  // neutrons: Fe, O, Fe+3 (an entry of its own with iron's length), MN
  EXPECT_EQ(Species.Species_Count(2), 4);
  EXPECT_EQ(sym(1, 2), "Fe  ");
  EXPECT_NEAR(Species.Species_Fp(1, 2), 0.945f, 1e-6f);  // b(Fe) = 9.45 fm
  EXPECT_NEAR(Species.Species_Fp(2, 2), 0.5803f, 1e-3f);  // b(O) = 5.803 fm
  EXPECT_EQ(sym(3, 2), "Fe+3");
  EXPECT_NEAR(Species.Species_Fp(3, 2), 0.945f, 1e-6f);
  EXPECT_NEAR(Species.Species_Fp(4, 2), -0.373f, 1e-3f);  // b(Mn) = -3.73 fm
  EXPECT_EQ(Species.Atom_Species(4, 2), 1);
  EXPECT_EQ(Species.Atom_Species(3, 2), 3);
  EXPECT_TRUE(has(ne, " => Scattering lengths:"));
  EXPECT_TRUE(has(ne, " Fe     0.9450"));
}

// Ionic type symbols are looked up as they stand.  Neutrons compare the
// first two characters with the element symbols, so FE3+ is iron (bound
// coherent length 0.945e-12 cm, V. F. Sears, Neutron News 3 (1992) 26)
// while O2- ("O2") is no element and stops the run naming it; X-rays
// compare the whole name with the table's, which writes the sign first:
// F-1 is fluoride (f(0) = 10 electrons), F1- is not found.
TEST_F(SpeciesSetup, IonicTypesAreLookedUpAsTheyStand) {
  struct Case {
    const char* typ;
    int rad;          // 0 X-rays, 1 neutrons
    const char* box;  // the stop, or nullptr when found
    float value;      // neutrons: Fermi length; X-rays: f(0)
  } cases[] = {{"FE3+", 1, nullptr, 0.945f},
               {"O2-", 1, " Some scattering length NOT FOUND", 0.0f},
               {"F-1", 0, nullptr, 10.0f},
               {"F1-", 0, " Some scattering coefficients NOT FOUND", 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typ);
    job(1, {{{"A1", k.typ}}});
    Begin_Pattern_Species(1);
    pane.clear();
    try {
      listing([&] { Set_Scattering_Coefficients(1, 1, 1, 0, 3, k.rad); });
      ASSERT_EQ(k.box, nullptr) << "the run goes on";
      ASSERT_EQ(Species.Species_Count(1), 1);
      if (k.rad == 1)
        EXPECT_NEAR(Species.Species_Fp(1, 1), k.value, 1e-3f);
      else
        EXPECT_NEAR(Species.Species_Coeff(10, 1, 1), k.value, 0.05f);
    } catch (const Run_Abort& a) {
      ASSERT_NE(k.box, nullptr) << a.message;
      EXPECT_EQ(a.message, k.box);
      const std::string named = std::string(k.rad == 1 ? " => Scattering length NOT FOUND for *"
                                                       : " => Scattering coefficients NOT FOUND for * ") +
                                k.typ;
      EXPECT_TRUE(std::any_of(pane.begin(), pane.end(), [&](const std::string& l) { return l.find(named) == 0; }))
          << named;
    }
  }
}

TEST_F(SpeciesSetup, UserEntriesComeFirstAndASkippedFirstPhaseStartsAfresh) {
  job(1, {{{"X1", "Fe"}}, {{"Fe1", "Fe"}, {"Co1", "Co"}}});
  Species.Species_Symbol(1, 1) = "fe  ";  // user entry 1
  Species.Species_Coeff(10, 1, 1) = 99.0f;
  Species.Species_Count(1) = 25;  // left from an earlier run
  Begin_Pattern_Species(1);
  // phase 1 is a profile-matching phase and skipped
  const auto l = listing([] { Set_Scattering_Coefficients(1, 2, 2, 1, 3, 0); });
  EXPECT_EQ(Species.Species_Count(1), 2);
  EXPECT_EQ(Species.Atom_Species(2, 1), 1);  // the user entry, not the table
  EXPECT_EQ(Species.Species_Coeff(10, 1, 1), 99.0f);
  EXPECT_EQ(sym(2, 1), "co  ");
  EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind(" FE", 0) == 0; }));
}

TEST_F(SpeciesSetup, ObjectsAndElectrons) {
  job(2, {{{"Fe1", "SPHE"}, {"O1", "SPHS"}, {"C1", "C"}}});
  Begin_Pattern_Species(1);
  Begin_Pattern_Species(2);
  const auto xr = listing([] { Set_Scattering_Coefficients(1, 1, 3, 0, 3, 0); });
  // "Fe1" associates fe; "O1" looks up "o1", which is no label: f' = 1, zero coefficients
  EXPECT_EQ(Species.Atom_Species(1, 1), -1);
  EXPECT_EQ(sym(1, 1), "fe  ");
  EXPECT_EQ(Species.Atom_Species(2, 1), -2);
  EXPECT_EQ(Species.Species_Fp(2, 1), 1.0f);
  EXPECT_EQ(Species.Species_Coeff(10, 2, 1), 0.0f);
  EXPECT_EQ(Species.Phase_Object_Count(1), 2);
  EXPECT_TRUE(has(xr, " SPHE   Form-factor of an user-supplied object"));
  EXPECT_TRUE(has(xr, " SPHS   Form-factor of an user-supplied object"));
  EXPECT_EQ(std::count(xr.begin(), xr.end(), " => X-ray chemical Species form-factor associated to the object:"), 1);

  const auto el = listing([] { Set_Scattering_Coefficients(2, 1, 3, 0, 3, 4); });
  EXPECT_TRUE(has(el, "    for calculating Electron Diffraction Scattering Factors."));
  EXPECT_EQ(Species.Species_Fp(3, 2), 0.0f);  // carbon, electrons: no anomalous terms
  EXPECT_EQ(Species.Species_Fpp(3, 2), 0.0f);
  EXPECT_NE(Species.Species_Fpp(1, 2), 0.0f);  // the object's species keeps them
  EXPECT_NEAR(Species.Species_Coeff(10, 3, 2), 6.0f, 0.05f);
}

TEST_F(SpeciesSetup, MagneticPhases) {
  job(1, {{{"Fe1", "MFE3", 1}, {"Ho3", "MPOL"}, {"V3a", "MPOL"}, {"O1", "O"}}}, {10});
  Begin_Pattern_Species(1);
  const auto l = listing([] { Set_Scattering_Coefficients(1, 1, 4, 0, 3, 1); });
  // nuclear: FE (from MFE3), HO, V, O; then magnetic MFE3, MHO3, MV3
  EXPECT_EQ(sym(1, 1), "FE  ");
  EXPECT_NEAR(Species.Species_Fp(1, 1), 0.945f, 1e-6f);
  EXPECT_EQ(Species.Atom_Species(2, 1), -2);
  EXPECT_EQ(sym(2, 1), "HO  ");
  const int mfe = Species.Atom_Magnetic_Species(1, 1);
  ASSERT_GT(mfe, 0);
  EXPECT_EQ(sym(mfe, 1), "MFE3");
  // <j0>(0) = A + B + C + D = 1 (International Tables C, 4.4.5)
  const auto& c = Species.Species_Coeff;
  EXPECT_NEAR(c(1, mfe, 1) + c(3, mfe, 1) + c(5, mfe, 1) + c(7, mfe, 1), 1.0f, 2e-3f);
  const int ho = -Species.Atom_Magnetic_Species(2, 1);
  ASSERT_GT(ho, 0);
  EXPECT_EQ(sym(ho, 1), "MHO3");
  EXPECT_NE(c(22, ho, 1), 0.0f);  // <j6> of the rare earth
  const int v = -Species.Atom_Magnetic_Species(3, 1);
  ASSERT_GT(v, 0);
  EXPECT_EQ(sym(v, 1), "MV3 ");
  EXPECT_EQ(c(22, v, 1), 0.0f);
  EXPECT_EQ(Species.Atom_Magnetic_Species(4, 1), Species.Atom_Species(4, 1));  // O: its nuclear entry
  auto count = [&](const std::string& prefix) {
    return std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count(" MHO3 <j"), 4);
  EXPECT_EQ(count(" MV3  <j"), 3);
  EXPECT_EQ(count(" MPOL   Magnetic Form-factor of an user-supplied object"), 2);
}

TEST_F(SpeciesSetup, FailuresEndTheRun) {
  struct Case {
    const char* label;
    const char* typ;
    int rad, jbt;
    const char* box;
  } cases[] = {
      {"Xx1", "Qq", 0, 0, " Some scattering coefficients NOT FOUND"},
      {"O1", "Qq2-", 1, 0, " Some scattering length NOT FOUND"},
      {"Ho1", "MPOL", 1, 5, " Some scattering coefficients NOT FOUND"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typ);
    job(1, {{{k.label, k.typ}}}, {k.jbt});
    Begin_Pattern_Species(1);
    try {
      listing([&] { Set_Scattering_Coefficients(1, 1, 1, 0, 3, k.rad); });
      FAIL() << "the run goes on";
    } catch (const Run_Abort& a) {
      EXPECT_EQ(a.message, k.box);
    }
  }
  // 31 species: the 31st stops the run
  std::vector<Atom_Def> many;
  static const char* el[] = {"H", "Li", "Be", "B", "C", "N", "O", "F", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "K",
                             "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se"};
  for (const char* e : el) many.push_back({e, e});
  job(1, {many});
  Begin_Pattern_Species(1);
  pane.clear();
  try {
    listing([] { Set_Scattering_Coefficients(1, 1, 31, 0, 3, 1); });
    FAIL() << "the run goes on";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " Too many chemical species");
  }
  EXPECT_TRUE(std::any_of(pane.begin(), pane.end(), [](const std::string& s) {
    return s.find("Maximum number of chemical species: 30") != std::string::npos;
  }));
}

TEST_F(SpeciesSetup, TabulatedFormFactorAndUserEntryCompletion) {
  auto& s = Species;
  s.Species_Table_Points(2, 1) = 3;
  const float x[] = {0.0f, 100.0f, 300.0f}, y[] = {10.0f, 6.0f, 2.0f};
  for (int k = 1; k <= 3; ++k) {
    s.Species_Table_S(k, 2, 1) = x[k - 1];
    s.Species_Coeff(k, 2, 1) = y[k - 1];
  }
  struct Case {
    float s, f;
  } cases[] = {{-5.0f, 10.0f}, {0.0f, 10.0f}, {50.0f, 8.0f}, {100.0f, 6.0f}, {200.0f, 4.0f}, {300.0f, 2.0f},
               {400.0f, 2.0f}};
  for (const Case& c : cases) {
    float f = -1.0f;
    Form_Factor_Lookup(1, c.s, 2, f);
    EXPECT_FLOAT_EQ(f, c.f) << c.s;
  }
  s.Species_Symbol(1, 1) = "CU  ";
  EXPECT_NEAR(Xray_Coefficients_Lookup(1, 1), 29.0f, 0.05f);
  EXPECT_EQ(s.Species_Symbol(1, 1), "cu  ");
  EXPECT_EQ(s.Species_Coeff(11, 1, 1), 29.0f);
}

}  // namespace refine_scatterers_test

}  // namespace refine

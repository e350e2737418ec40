#include "layerfault_scattering_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_scattering_data_test {

const std::string kSuiteFile = std::string(KORV_SUITE_DIR) + "/data.sfc";

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

// The installed file holds every record of the X-ray table, upper case, in
// its order, with the neutral element's Sears length and Z.
TEST(LayerfaultScatteringData, InstalledFileAgreesWithTheLibraryTables) {
  const std::vector<std::string> lines = file_lines(kSuiteFile);
  ASSERT_FALSE(lines.empty()) << kSuiteFile;
  size_t first = 0;
  while (first < lines.size() && lines[first].rfind("#", 0) == 0) ++first;
  ASSERT_LT(first, lines.size());
  EXPECT_EQ(lines[first].substr(0, 4), "H   ");
  korv::Set_Xray_Form_Table();
  korv::Set_Element_Table();
  ASSERT_EQ(static_cast<int>(lines.size() - first), korv::Xray_Form_Table.size());
  for (int r = 1; r <= korv::Xray_Form_Table.size(); ++r) {
    const korv::Xray_Form_Type& x = korv::Xray_Form_Table(r);
    const std::string& line = lines[first + static_cast<size_t>(r - 1)];
    ASSERT_EQ(line.size(), 117u) << line;
    std::string name = x.Label;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(line.substr(0, 4), name);
    const float want[9] = {x.a(1), x.b(1), x.a(2), x.b(2), x.a(3), x.b(3), x.a(4), x.b(4), x.c};
    for (int c = 0; c < 9; ++c) {
      const double v = std::stod(line.substr(static_cast<size_t>(4 + 11 * c), 11));
      EXPECT_NEAR(v, want[c], 5e-7 + 1e-6 * std::abs(want[c])) << name << " coefficient " << c + 1;
    }
    EXPECT_EQ(std::stoi(line.substr(114, 3)), x.Z) << name;
    // Neutral elements: the Sears length of the element table.
    for (int k = 1; k <= korv::Element_Table.size(); ++k) {
      if (name.substr(2, 2) != "  " || korv::Element_Table(k).Symbol != name.substr(0, 2)) continue;
      EXPECT_NEAR(std::stod(line.substr(103, 11)), korv::Element_Table(k).Fermi_Length, 1e-6) << name;
    }
  }
}

void layers_with_atoms(const std::vector<std::vector<std::string>>& names, int radiation) {
  test::start_model(static_cast<int>(names.size()), static_cast<int>(names.size()));
  Engine_State& e = engine;
  e.sf_file_name = kSuiteFile;
  e.radiation = radiation;
  for (size_t t = 0; t < names.size(); ++t)
    for (const std::string& n : names[t]) {
      test::add_atom(static_cast<int>(t) + 1, 0, 0, 0);
      e.atom_name(e.layer_n_atoms(static_cast<int>(t) + 1), static_cast<int>(t) + 1) = n;
    }
}

TEST(LayerfaultScatteringData, TypesOfTheLayersAndTheirData) {
  // Sears (1992): b(Fe) = 9.45 fm, b(O) = 5.803 fm.
  layers_with_atoms({{"Fe", "O"}, {"fe", "FE", "o"}}, RAD_NEUTRON);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(READ_SFC_FILE());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" => Scattering factor data read in.\n"), std::string::npos) << out;
  Engine_State& e = engine;
  ASSERT_EQ(e.n_atom_types, 2);
  EXPECT_EQ(e.type_name(1), "FE  ");
  EXPECT_EQ(e.type_name(2), "O   ");
  EXPECT_NEAR(e.neutron_length(1), 0.945, 1e-9);
  EXPECT_NEAR(e.neutron_length(2), 0.5803, 1e-9);
  EXPECT_EQ(e.atom_type(1, 2), 1);
  EXPECT_EQ(e.atom_type(2, 2), 1);
  EXPECT_EQ(e.atom_type(3, 2), 2);
  // X-rays: carbon, International Tables Vol. C Table 6.1.1.4.
  layers_with_atoms({{"C"}}, RAD_XRAY);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(READ_SFC_FILE());
  testing::internal::GetCapturedStdout();
  const double carbon[9] = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};
  for (int c = 1; c <= 9; ++c) EXPECT_NEAR(e.xray_coef(c, 1), carbon[c - 1], 1e-9) << c;
  // Electrons: the coefficients and Z.
  layers_with_atoms({{"Si"}}, RAD_ELECTRON);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(READ_SFC_FILE());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e.electron_z(1), 14);
  EXPECT_GT(e.xray_coef(1, 1), 0.0);
}

TEST(LayerfaultScatteringData, MissingAndTooManyTypes) {
  layers_with_atoms({{"O", "Xx"}}, RAD_XRAY);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(READ_SFC_FILE());
  const std::string out = testing::internal::GetCapturedStdout();
  // The message names the file up to its first blank (a suite folder may
  // hold one).
  const std::string named = kSuiteFile.substr(0, kSuiteFile.find(' '));
  EXPECT_NE(out.find("  => ERROR: Data for atom 'XX  ' NOT FOUND IN FILE '" + named + "'\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" Legal atom types are: \n  'H   ' 'H-1 ' 'HE  ' 'LI  ' 'LI+1' 'BE  ' 'BE+2' 'B   ' 'C   ' 'CV  '"),
            std::string::npos)
      << out;
  // 21 names: the 21st comes in layer 2.
  std::vector<std::string> first, second;
  const char* symbols[21] = {"H", "HE", "LI", "BE", "B", "C", "N", "O", "F", "NE", "NA",
                             "MG", "AL", "SI", "P", "S", "CL", "AR", "K", "CA", "SC"};
  for (int i = 0; i < 21; ++i) (i < 15 ? first : second).push_back(symbols[i]);
  layers_with_atoms({first, second}, RAD_XRAY);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(READ_SFC_FILE());
  const std::string out2 = testing::internal::GetCapturedStdout();
  EXPECT_NE(out2.find("  => There are too many types of atoms in layer  2\n => Atoms recorded so far are:\n"),
            std::string::npos)
      << out2;
  EXPECT_NE(out2.find("        Atom type 20   CA  \n  => Maximum number of types allowed is 20\n"), std::string::npos)
      << out2;
}

TEST(LayerfaultScatteringData, FirstLineOfANameAndFilesWithoutHydrogen) {
  // A small file: two lines for O (the first counts), garbage in the X-ray
  // columns of a neutron line, and no line for H.
  const std::string fields(99, ' ');
  std::ofstream("small.sfc") << "O   " << fields << "   0.580300  8\n"
                             << "O   " << fields << "   9.999999  8\n"
                             << "N   " << std::string(99, 'x') << "   0.936000  7\n";
  layers_with_atoms({{"N", "O"}}, RAD_NEUTRON);
  engine.sf_file_name = "small.sfc";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(READ_SFC_FILE());
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(engine.neutron_length(2), 0.5803, 1e-12);
  EXPECT_NEAR(engine.neutron_length(1), 0.936, 1e-12);
  // The same line read for X-rays fails on its coefficients.
  layers_with_atoms({{"N"}}, RAD_XRAY);
  engine.sf_file_name = "small.sfc";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(READ_SFC_FILE());
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" => ERROR reading scattering factor data.\n"),
            std::string::npos);
  // A missing name: the listing finds no H line and lists nothing more;
  // the messages show the file's name up to its first blank.
  layers_with_atoms({{"C"}}, RAD_NEUTRON);
  std::filesystem::copy_file("small.sfc", "my small.sfc", std::filesystem::copy_options::overwrite_existing);
  engine.sf_file_name = "my small.sfc";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(READ_SFC_FILE());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("No line for H"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Reading scattering factor datafile'my'. . ."), std::string::npos) << out;
  EXPECT_NE(out.find("NOT FOUND IN FILE 'my'"), std::string::npos) << out;
  EXPECT_NE(out.find(" Legal atom types are: "), std::string::npos) << out;
}

// The fields are read as F11.6 on a line of 120 characters: a blank
// neutron field, or none on a short line, is 0; digits without a point take
// six implied decimals; a field with no number stops the reading.
TEST(LayerfaultScatteringData, FieldsReadAsFixedColumnsWithImpliedDecimals) {
  const std::string xray(99, ' ');
  const struct {
    std::string neutron_field;
    bool read;
    double length;
  } cases[] = {{"   0.580300", true, 0.5803}, {"           ", true, 0.0}, {"", true, 0.0},
               {"     123   ", true, 0.000123}, {"  -3.7E-1  ", true, -0.37}, {"      abc  ", false, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.neutron_field + "]");
    std::ofstream("fields.sfc") << "O   " << xray << c.neutron_field << (c.neutron_field.empty() ? "" : "  8") << "\n";
    layers_with_atoms({{"O"}}, RAD_NEUTRON);
    engine.sf_file_name = "fields.sfc";
    testing::internal::CaptureStdout();
    EXPECT_EQ(READ_SFC_FILE(), c.read);
    testing::internal::GetCapturedStdout();
    if (c.read) {
      EXPECT_NEAR(engine.neutron_length(1), c.length, 1e-12);
    }
  }
}

}  // namespace layerfault_scattering_data_test

}  // namespace layerfault

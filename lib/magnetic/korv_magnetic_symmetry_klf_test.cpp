// Tests of Read_Magnetic_Structure_KLF on keyword files written by hand.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_klf_test {

// Checks the magnetic block reader end to end: each test writes a small keyword file, loads it
// again as lines, runs the reader on it and compares the filled records with values worked out by
// hand. The path is load, then read, then expectations on the model, atoms, domains and Shubnikov
// group gathered in one Read. Success and failure are reported through the global
// MagSymmetry_Error_Flag and MagSymmetry_Error_Message, so both must be looked at before the next
// read replaces them. Files go to the working directory under relative names, so tests that may
// run at the same time need different names.
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

// Built by rows, so diag(-1, 1, -1) is the rotation part of -x,y,-z. The same form serves for
// moments, where it stands for -u,v,-w.
Mat3i diag(int a, int b, int c) { return Mat3i::from_rows({{a, 0, 0}, {0, b, 0}, {0, 0, c}}); }

// Writes the lines to a file named after the test and loads it.
File_Lines_Type load(const std::string& name, const std::vector<std::string>& text) {
  {
    // The stream lives in its own block so that it is closed, and its buffer written out, before
    // the file is opened again for loading. Opening it also truncates an older file of the same
    // name, which lets a loop reuse one name.
    std::ofstream f(name);
    for (const auto& l : text) f << l << "\n";
  }
  File_Lines_Type fl;
  Load_File_Lines(name, fl);
  return fl;
}

// Everything a call can fill, kept together. Some tests read twice into the same object on
// purpose: values left by the first file would then show up as failures after the second.
struct Read {
  Magnetic_Symmetry_Type model;
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type domains;
  Shubnikov_Group_Type shub;
  int first = 0, last = 0;
};

// The Shubnikov record is passed on request because handing it over makes a "shubnikov" line
// compulsory: the "noshub" case fails for lack of one. The domain record is passed in each call,
// so "magdom" lines are parsed here.
void read(const File_Lines_Type& fl, Read& r, bool with_shubnikov = false, const Cell_Type* cell = nullptr) {
  // The limits are both input and output. Without the reset, a second read into the same object
  // would search between the line numbers found in the previous file; 0 asks for the whole file.
  r.first = 0;
  r.last = 0;
  Read_Magnetic_Structure_KLF(fl, r.first, r.last, r.model, r.atoms, with_shubnikov ? &r.shub : nullptr, &r.domains,
                              cell);
}

// Operators of Pnma (ITA No. 62) and magnetic operators chosen by hand.
const std::vector<std::string> ModelFile = {
    "Title  hand-written magnetic phase",
    "Cell   5.0 6.0 7.0 90 90 90",
    "mag_structure",
    "  magmod  My model",
    "  lattice -C",
    "! propagation vectors: only the first run counts",
    "  kvect 0.5 0.0 0.0",
    "# a comment inside the run",
    "  KVECT 0.0 0.5 0.0",
    "",
    "  kvect 0.1 0.1 0.1",
    "  magdom -u,-v,w,0.0 : 0.4",
    "  magdom -u,v,-w,0.5 : 0.35 0.25",
    "  SYMM  x,y,z",
    "  MSYM  u,v,w,0.0",
    "  msym  -u,-v,w,0.5",
    "  symm -x,y+1/2,-z",
    "  msym -u,v,-w,0.0",
    "  msym u,-v,w,0.25",
    "  symm x+1/2,-y+1/2,-z+1/2",
    "  msym u,-v,-w,0.0",
    "  msym -u,v,w,0.0",
    "  symm -x+1/2,-y,z+1/2",
    "  msym -u,-v,w,0.0",
    "  msym u,v,-w,0.5",
    "  matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0",
    "  skp 2 1 1.0 0.0 0.0 0.0 0.5 0.0 0.25",
    "  skp 1 2 0.0 2.0 0.0 0.0 0.0 0.0 0.0",
    "  chi 1.0 1.0 1.0 0.0 0.0 0.0",
    "  matom Ho1 JHO3 0.0 0.0 0.5 0.3 0.5",
    "  skp 3 1 0 0 1 0 0 0 0",
    "  chi 1.0 2.0 1.0 0.0 0.0 0.0",
    "end_mag",
};

// Walks through one complete block with two atoms. The keywords are in mixed case and comments and
// a blank line are strewn in, so the counts below also prove which lines end a run and which do
// not.
TEST(MagneticKlf, ModelAtomsAndDomains) {
  const File_Lines_Type fl = load("MagneticKlf_ModelAtomsAndDomains.klf", ModelFile);
  ASSERT_EQ(fl.nlines, static_cast<int>(ModelFile.size()));
  Read r;
  read(fl, r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(r.last, static_cast<int>(ModelFile.size()));
  const Magnetic_Symmetry_Type& m = r.model;
  // An unquoted name ends at the first blank and is put in lower case, so "My model" gives "my".
  // The quoted form is tested in BlockLimits.
  EXPECT_EQ(trimmed(m.model_name), "my");
  EXPECT_EQ(m.lattice_type, "C");
  // The minus of "-C" is taken off the lattice letter and becomes centre code 2. As no "magcent"
  // line follows, the magnetic centre code stays 1, which makes the inversion partners
  // anti-centric.
  EXPECT_EQ(m.centre_code, 2);
  EXPECT_EQ(m.mag_centre_code, 1);
  // C: (0,0,0) and (1/2,1/2,0); four operators, their inversion partners.
  EXPECT_EQ(m.centring_count, 2);
  EXPECT_FLOAT_EQ(m.centring_vectors(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(m.centring_vectors(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(m.centring_vectors(3, 2), 0.0f);
  EXPECT_EQ(m.reduced_op_count, 4);
  // 4 listed operators x 2 for the inversion x 2 centring vectors = 16.
  EXPECT_EQ(m.multiplicity, 16);
  EXPECT_EQ(m.mag_ops_per_op, 2);
  // The comment line between the first two "kvect" lines does not end the run, but the blank line
  // does. The vector 0.1 0.1 0.1 is therefore not stored, and column 3 must still be zero.
  EXPECT_EQ(m.propagation_vector_count, 2);
  EXPECT_FLOAT_EQ(m.propagation_vector(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(m.propagation_vector(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(m.propagation_vector(1, 3), 0.0f);
  // Four operators as read plus four inversion partners; the partner of operator i is stored at i
  // + 4. The centring translations multiply the multiplicity but add no entries here.
  ASSERT_EQ(m.ops.size(), 8);
  EXPECT_EQ(trimmed(adjustl(m.op_symbols(2))), "-x,y+1/2,-z");  // the blank after the keyword is kept
  EXPECT_EQ(m.ops(2).Rotation, diag(-1, 1, -1));
  EXPECT_FLOAT_EQ(m.ops(2).Translation(2), 0.5f);
  EXPECT_EQ(m.mag_ops(1, 2).rotation, diag(-1, -1, 1));
  EXPECT_FLOAT_EQ(m.mag_ops(1, 2).phase, 0.5f);
  EXPECT_FLOAT_EQ(m.mag_ops(2, 2).phase, 0.25f);
  // Partners: -R, -t reduced into [0,1); anti-centric moments negated.
  EXPECT_EQ(m.ops(5).Rotation, diag(-1, -1, -1));
  EXPECT_EQ(m.ops(7).Rotation, diag(-1, 1, 1));
  // Operator 7 is the partner of operator 3, x+1/2,-y+1/2,-z+1/2. Negating its translation gives
  // -1/2 on each axis, which is brought back to +1/2.
  EXPECT_FLOAT_EQ(m.ops(7).Translation(1), 0.5f);
  EXPECT_FLOAT_EQ(m.ops(7).Translation(2), 0.5f);
  EXPECT_FLOAT_EQ(m.ops(7).Translation(3), 0.5f);
  // The symbol is rewritten for the partner as well: -x,y+1/2,-z inverted is x,-y-1/2,z, and the
  // shift becomes +1/2.
  EXPECT_EQ(trimmed(m.op_symbols(6)), "x,-y+1/2,z");
  EXPECT_EQ(m.mag_ops(5, 1).rotation, diag(-1, -1, -1));
  EXPECT_EQ(m.mag_ops(8, 2).rotation, diag(-1, -1, 1));
  // Partner of u,v,-w,0.5, the second moment operator of operator 4. The phase just changes sign
  // and, unlike a translation, is not brought into [0,1).
  EXPECT_FLOAT_EQ(m.mag_ops(8, 2).phase, -0.5f);

  // Domains: the second has a phase, so two populations and two labels.
  const Magnetic_Domain_Type& d = r.domains;
  EXPECT_EQ(d.domain_count, 2);
  // One flag for the whole record: it is set by the second domain although the phase of the first
  // is 0.0.
  EXPECT_TRUE(d.chirality);
  EXPECT_FALSE(d.xyz_form);
  EXPECT_FALSE(d.twin);
  EXPECT_EQ(d.domain_matrices(1), diag(-1, -1, 1));
  EXPECT_EQ(d.domain_matrices(2), diag(-1, 1, -1));
  // The first index picks the population within a domain, the second the domain.
  EXPECT_FLOAT_EQ(d.populations(1, 1), 0.4f);
  EXPECT_FLOAT_EQ(d.populations(1, 2), 0.35f);
  EXPECT_FLOAT_EQ(d.populations(2, 2), 0.25f);
  EXPECT_EQ(trimmed(d.labels(1, 1)), "magdom01");
  // Labels are numbered by population, not by domain: domain 1 uses up number 01, so the two of
  // domain 2 get 02 and 03.
  EXPECT_EQ(trimmed(d.labels(1, 2)), "magdom02");
  EXPECT_EQ(trimmed(d.labels(2, 2)), "magdom03");

  // Atoms: sets stored at the number they give; labels keep their case.
  ASSERT_EQ(r.atoms.natoms, 2);
  const Magnetic_Atom_Type& fe = r.atoms.atom(1);
  EXPECT_EQ(trimmed(fe.label), "Fe1");
  EXPECT_EQ(fe.scatt_symbol, "MFE3");
  EXPECT_FLOAT_EQ(fe.x(3), 0.3f);
  EXPECT_FLOAT_EQ(fe.biso, 0.5f);
  EXPECT_FLOAT_EQ(fe.occ, 1.0f);
  // The "skp" lines give set 2 before set 1, with matrices 1 and 2 the other way round, so storing
  // them in the order of reading would fail here. After the two numbers come three real parts,
  // three imaginary parts and the phase: 1 0 0, 0 0.5 0 and 0.25 for set 2.
  EXPECT_EQ(fe.n_sk, 2);
  EXPECT_EQ(fe.mag_matrix(2), 1);
  EXPECT_FLOAT_EQ(fe.skr(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(fe.ski(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(fe.mphas(2), 0.25f);
  EXPECT_EQ(fe.mag_matrix(1), 2);
  EXPECT_FLOAT_EQ(fe.skr(2, 1), 2.0f);
  // Three equal diagonal terms and zero off-diagonal ones are classed as isotropic. The second
  // atom has 1, 2, 1 on the diagonal and is classed as anisotropic.
  EXPECT_EQ(fe.chi_type, "isotr");
  // Index 0 means the label is not in the table, so the test must stop here before the index is
  // used for a lookup.
  ASSERT_GT(fe.table_index(1), 0);
  EXPECT_EQ(Magnetic_j0(fe.table_index(1)).Label.substr(0, 4), "MFE3");
  const Magnetic_Atom_Type& ho = r.atoms.atom(2);
  // n_sk counts the sets read and is not the highest set number: this atom has a single set,
  // stored at number 3. A loop from 1 to n_sk would miss it.
  EXPECT_EQ(ho.n_sk, 1);
  EXPECT_FLOAT_EQ(ho.skr(3, 3), 1.0f);
  EXPECT_EQ(ho.chi_type, "aniso");
  EXPECT_FLOAT_EQ(ho.chi(2), 2.0f);
  ASSERT_GT(ho.table_index(1), 0);
  EXPECT_EQ(Magnetic_j0(ho.table_index(1)).Label.substr(0, 4), "JHO3");
}

// Covers the description by basis functions, where BASR and BASI lines take the place of MSYM
// lines. Within each operator the BASR lines follow the order of the representations.
TEST(MagneticKlf, IrrepsAndBasisFunctions) {
  const File_Lines_Type fl = load("MagneticKlf_IrrepsAndBasisFunctions.klf",
                                  {"mag_structure", "irreps 2 1 -2", "icomp 0", "icomp 0 1", "kvect 0.5 0.5 0",
                                   "symm x,y,z", "basr 1 0 0", "basr 1 0 0 0 1 0", "basi 0 0 0 0 0 1",
                                   "symm -x,-y,z", "basr -1 0 0", "basr 0 1 0 1 0 0", "basi 0 0 1 0 0 0",
                                   "matom Mn1 MMN2 0 0 0 0.5 1", "bfcoef 1 1 2.5 0.0", "! comment",
                                   "bfcoef 2 2 1.0 -1.0 0.25", "end_mag"});
  Read r;
  read(fl, r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  const Magnetic_Symmetry_Type& m = r.model;
  EXPECT_EQ(m.irrep_count, 2);
  EXPECT_EQ(m.basis_count(1), 1);
  // The sign is kept: -2 means two basis functions that have imaginary parts, so a BASI line is
  // read after each BASR line. Code that needs the number of functions must take the absolute
  // value.
  EXPECT_EQ(m.basis_count(2), -2);
  EXPECT_EQ(m.basis_imag_flags(1, 2), 0);
  // The second "icomp" line belongs to the second representation and has one flag per basis
  // function: 0 for the first, 1 for the second.
  EXPECT_EQ(m.basis_imag_flags(2, 2), 1);
  EXPECT_EQ(m.reduced_op_count, 2);
  // There are no MSYM lines, hence no moment operators. Without a "lattice" line there is neither
  // centring nor inversion, so the multiplicity is just the two operators.
  EXPECT_EQ(m.mag_ops_per_op, 0);
  EXPECT_EQ(m.multiplicity, 2);
  using C = std::complex<float>;
  EXPECT_EQ(m.basis_functions(1, 1)(1, 1), C(1, 0));
  EXPECT_EQ(m.basis_functions(1, 2)(1, 1), C(1, 0));
  EXPECT_EQ(m.basis_functions(1, 2)(2, 2), C(1, 0));
  // Indices are (operator, representation)(component, function). The second triple of "basr 1 0 0
  // 0 1 0" and of "basi 0 0 0 0 0 1" together make function 2 equal to (0, 1, i).
  EXPECT_EQ(m.basis_functions(1, 2)(3, 2), C(0, 1));
  EXPECT_EQ(m.basis_functions(2, 1)(1, 1), C(-1, 0));
  EXPECT_EQ(m.basis_functions(2, 2)(2, 1), C(1, 0));
  EXPECT_EQ(m.basis_functions(2, 2)(3, 1), C(0, 1));
  EXPECT_EQ(m.basis_functions(2, 2)(1, 2), C(1, 0));
  const Magnetic_Atom_Type& mn = r.atoms.atom(1);
  EXPECT_EQ(mn.n_sk, 2);
  EXPECT_EQ(mn.mag_matrix(1), 1);
  EXPECT_EQ(mn.mag_matrix(2), 2);
  EXPECT_FLOAT_EQ(mn.cbas(1, 1), 2.5f);
  // The number of coefficients on a "bfcoef" line follows from the representation it names: one
  // for the first, two for the second. The value after them is the phase, so 1.0 -1.0 0.25 splits
  // into two coefficients and mphas 0.25.
  EXPECT_FLOAT_EQ(mn.cbas(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(mn.cbas(2, 2), -1.0f);
  EXPECT_FLOAT_EQ(mn.mphas(2), 0.25f);

  // A count of representations is stored as read; a negative one reads no
  // basis-function counts after it.
  const struct {
    const char* line;
    int count, first_basis;
  } counts[] = {{"irreps -2", -2, 0}, {"irreps -1 3", -1, 0}, {"irreps 0", 0, 0}, {"irreps 1 -3", 1, -3}};
  for (const auto& c : counts) {
    // A fresh record in each pass, so that a basis count of 0 cannot be mistaken for one left over
    // from the line before, or the other way round.
    Read q;
    read(load("MagneticKlf_IrrepCount.klf", {"mag_structure", c.line, "end_mag"}), q);
    EXPECT_FALSE(MagSymmetry_Error_Flag) << c.line << ": " << err();
    EXPECT_EQ(q.model.irrep_count, c.count) << c.line;
    EXPECT_EQ(q.model.basis_count(1), c.first_basis) << c.line;
  }
}

TEST(MagneticKlf, SphericalCoefficientsBecomeCrystalComponents) {
  // Hexagonal cell; the coefficient (modulus 2, phi 90, theta 90) is the
  // Cartesian vector (0, 2, 0), (3, 0, 90) is (3, 0, 0), (1, *, 0) is (0, 0, 1).
  Cell_Type cell;
  // With gamma at 120 degrees the a and b axes are not perpendicular, so leaving out the change
  // from Cartesian to crystal components would show in the result.
  set_crystal_cell(Vec3f{{4.0f, 4.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 120.0f}}, cell);
  const File_Lines_Type fl = load("MagneticKlf_Spherical.klf",
                                  {"mag_structure", "spherical", "kvect 0 0 0", "symm x,y,z", "msym u,v,w,0.0",
                                   "matom Co1 MCO2 0 0 0 0.5 1", "skp 1 1 2 90 90 3 0 90 0",
                                   "skp 2 1 1 45 0 0 0 0 0", "end_mag"});
  Read r;
  read(fl, r, false, &cell);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(r.model.coefficient_frame), "Spherical_Frame");
  const Magnetic_Atom_Type& co = r.atoms.atom(1);
  const Vec3f want[3] = {Vec3f{{0, 2, 0}}, Vec3f{{3, 0, 0}}, Vec3f{{0, 0, 1}}};
  for (int k = 0; k < 3; ++k) {
    // Coefficients 0 and 1 are the real and imaginary parts of set 1, coefficient 2 is the real
    // part of set 2.
    const int s = k < 2 ? 1 : 2;
    Vec3f u{};
    // The stored components are lengths along the cell axes, while the matrix expects fractions of
    // the axes. Along a, of length 4, a component of 2 becomes 0.5.
    for (int i = 1; i <= 3; ++i) u(i) = (k == 1 ? co.ski(i, s) : co.skr(i, s)) / cell.cell_len(i);
    // Back to Cartesian through the cell's own crystal-to-Cartesian matrix.
    for (int i = 1; i <= 3; ++i) {
      float c = 0.0f;
      for (int j = 1; j <= 3; ++j) c += cell.Cr_Orth_cel(i, j) * u(j);
      EXPECT_NEAR(c, want[k](i), 1e-5f) << "coefficient " << k << " component " << i;
    }
  }
  // The values as typed are kept beside the converted ones, in the order modulus, phi, theta:
  // index 2 is the angle 90 of the real part, index 1 the modulus 3 of the imaginary part.
  EXPECT_FLOAT_EQ(co.spher_skr(2, 1), 90.0f);
  EXPECT_FLOAT_EQ(co.spher_ski(1, 1), 3.0f);

  // Without a cell the reader says so and goes on.
  Read r2;
  read(fl, r2);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Cell argument is needed when Spherical components are used for Fourier Coefficients!");
  // Both "skp" lines are still counted after the error, so a filled atom list is no sign of
  // success; the flag has to be tested.
  EXPECT_EQ(r2.atoms.atom(1).n_sk, 2);
}

TEST(MagneticKlf, ShubnikovSymbolLine) {
  const File_Lines_Type fl = load("MagneticKlf_Shubnikov.klf",
                                  {"mag_structure", "magmod first", "lattice -P", "kvect 0 0 0", "shubnikov P n'm'a",
                                   "symm x,y,z", "msym u,v,w,0.0", "matom Fe1 MFE3 0 0 0 0 1",
                                   "skp 1 1 1 0 0 0 0 0 0", "end_mag"});
  Read r;
  read(fl, r, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  // The "shubnikov" line overrides the rest of the model: the name given by "magmod first" is
  // gone, and the "symm" and "msym" lines after it leave the operator count at 0. The symmetry
  // comes back in the separate group record, while atoms are read as usual.
  EXPECT_EQ(trimmed(r.model.model_name), "Unnamed Model");
  EXPECT_EQ(r.model.centre_code, 1);
  EXPECT_EQ(r.model.reduced_op_count, 0);
  EXPECT_EQ(r.shub.space_group.Multiplicity, 8);
  int primed = 0;
  // Each comparison adds 0 or 1, so this counts the operators combined with time inversion, half
  // of the eight.
  for (int j = 1; j <= 8; ++j) primed += r.shub.time_inversion(j) == -1;
  EXPECT_EQ(primed, 4);  // 2x', 2y', n', m' (worked out in the symbol tests)
  EXPECT_EQ(r.atoms.atom(1).n_sk, 1);

  // A SPHERICAL line without a cell sets the error and the reading goes on;
  // a SHUBNIKOV line read while the error stands stops it: the lines after
  // it are not read and the group is not handed back.
  const File_Lines_Type stopped =
      load("MagneticKlf_ShubnikovStops.klf",
           {"mag_structure", "spherical", "kvect 0.5 0 0", "shubnikov P n'm'a", "kvect 0 0.5 0",
            "matom Fe1 MFE3 0 0 0 0 1", "skp 1 1 2 90 90 0 0 0 0", "end_mag"});
  Read s;
  read(stopped, s, true);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Cell argument is needed when Spherical components are used for Fourier Coefficients!");
  EXPECT_EQ(trimmed(s.atoms.atom(1).label), "");
  EXPECT_EQ(s.atoms.atom(1).n_sk, 0);
  // Still the starting value of a fresh record, which shows that no group was copied out.
  EXPECT_EQ(s.shub.space_group.Multiplicity, 0);
}

// With a field line the block needs no SYMM or MSYM lines: the operators come from the "Spgr"
// line, which stands outside the block.
TEST(MagneticKlf, AppliedFieldTakesTheSpaceGroup) {
  const std::vector<std::string> base = {"Title field", "Spgr  P n m a", "mag_structure", "MAG_FIELD 2.0 0 0 1",
                                         "matom Ni1 MNI2 0 0 0 0.5 1", "chi 1 1 1 0 0 0", "end_mag"};
  Read r;
  read(load("MagneticKlf_Field.klf", base), r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_TRUE(r.atoms.field_applied);
  // The first number of the line is the strength and the next three are the direction.
  EXPECT_FLOAT_EQ(r.atoms.field_strength, 2.0f);
  EXPECT_FLOAT_EQ(r.atoms.field_dir(3), 1.0f);
  const Magnetic_Symmetry_Type& m = r.model;
  EXPECT_EQ(m.reduced_op_count, 4);
  EXPECT_EQ(m.centre_code, 2);
  EXPECT_EQ(m.multiplicity, 8);
  EXPECT_EQ(m.mag_ops_per_op, 1);
  // One propagation vector is counted although the file has no "kvect" line. The multiplicity 8 is
  // 4 operators x 2 for the inversion, with a primitive lattice.
  EXPECT_EQ(m.propagation_vector_count, 1);
  ASSERT_EQ(m.ops.size(), 8);
  int found = 0;
  // The order in which the operators are generated from the symbol is not assumed, so the twofold
  // axis along x is searched for. Being a proper rotation, it turns a moment just as it turns a
  // position, so both matrices are equal. The count afterwards guards against a loop that matched
  // nothing.
  for (int i = 1; i <= 4; ++i)
    if (m.ops(i).Rotation == diag(1, -1, -1)) {
      EXPECT_EQ(trimmed(m.mag_op_symbols(i, 1)), "u,-v,-w, 0.0");
      EXPECT_EQ(m.mag_ops(i, 1).rotation, diag(1, -1, -1));
      ++found;
    }
  EXPECT_EQ(found, 1);

  // A weak field does not induce the structure.
  std::vector<std::string> weak = base;
  weak[3] = "mag_field 0.00005 0 0 1";
  // Read into the same object: the field flag must go back from true to false and the operator
  // count from 4 to 0, so the reader has to clear what the strong field left behind.
  read(load("MagneticKlf_WeakField.klf", weak), r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_FALSE(r.atoms.field_applied);
  EXPECT_EQ(r.model.reduced_op_count, 0);
}

TEST(MagneticKlf, CentricAndAntiCentricPartners) {
  // With -1 at the origin the partner of (R, m) is (-R, m) when "magcent" is
  // given and (-R, -m, -phase) otherwise.
  for (bool centric : {false, true}) {
    std::vector<std::string> v = {"mag_structure", "lattice -P", "symm -x,y,-z", "msym -u,v,-w,0.25", "end_mag"};
    // Inserted after the "lattice" line and before the operators. The two files differ in this
    // line alone, so the change in the moment partner comes from it.
    if (centric) v.insert(v.begin() + 2, "magcent");
    Read r;
    read(load(centric ? "MagneticKlf_Centric.klf" : "MagneticKlf_AntiCentric.klf", v), r);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(r.model.multiplicity, 2);
    // One operator is listed, so its partner is number 2. The rotation is the same in both passes;
    // just the moment matrix and the phase depend on "magcent".
    EXPECT_EQ(r.model.ops(2).Rotation, diag(1, -1, 1));
    EXPECT_EQ(r.model.mag_ops(2, 1).rotation, centric ? diag(-1, 1, -1) : diag(1, -1, 1));
    EXPECT_FLOAT_EQ(r.model.mag_ops(2, 1).phase, centric ? 0.25f : -0.25f);
  }
}

TEST(MagneticKlf, LatticeCentringsAndMultiplicity) {
  // Centring vectors of the lattice types (International Tables Vol. A,
  // conventional centred cells; R obverse), and the multiplicity: two
  // listed operators times the centrings, twice that with "-".
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  const struct {
    const char* lattice;
    int centre_code;
    std::vector<Vec3f> centrings;  // beyond (0,0,0)
    int multiplicity;
  } cases[] = {
      {"A", 1, {Vec3f{{0, h, h}}}, 4},
      {"B", 1, {Vec3f{{h, 0, h}}}, 4},
      {"I", 1, {Vec3f{{h, h, h}}}, 4},
      {"R", 1, {Vec3f{{t2, t1, t1}}, Vec3f{{t1, t2, t2}}}, 6},
      {"-F", 2, {Vec3f{{0, h, h}}, Vec3f{{h, 0, h}}, Vec3f{{h, h, 0}}}, 16},
  };
  // Worked for "-F": 2 operators x 4 centrings x 2 for the inversion = 16; for "R": 2 x 3 = 6.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lattice);
    Read r;
    read(load(std::string("MagneticKlf_Lattice_") + (c.lattice[0] == '-' ? "centric" : c.lattice) + ".klf",
              {"mag_structure", std::string("lattice ") + c.lattice, "symm x,y,z", "msym u,v,w,0.0", "symm -x,-y,z",
               "msym -u,-v,w,0.0", "end_mag"}),
         r);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    const Magnetic_Symmetry_Type& m = r.model;
    // The letter is the last character of the entry, with or without a minus in front.
    EXPECT_EQ(m.lattice_type, std::string(1, c.lattice[std::strlen(c.lattice) - 1]));
    EXPECT_EQ(m.centre_code, c.centre_code);
    EXPECT_EQ(m.reduced_op_count, 2);
    ASSERT_EQ(m.centring_count, 1 + static_cast<int>(c.centrings.size()));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(m.centring_vectors(i, 1), 0.0f);
    // Column 1 is the zero vector, so entry k of the table, counted from 0, is found in column k +
    // 2.
    for (size_t k = 0; k < c.centrings.size(); ++k)
      for (int i = 1; i <= 3; ++i)
        EXPECT_FLOAT_EQ(m.centring_vectors(i, static_cast<int>(k) + 2), c.centrings[k](i)) << k << "," << i;
    EXPECT_EQ(m.multiplicity, c.multiplicity);
  }
}

// The "magdomt" form writes domains in x,y,z, and the phase may be left out, as in the first line.
// The word "twin" ends the second line, yet its flag holds for the whole record.
TEST(MagneticKlf, DomainsInXyzForm) {
  Read r;
  read(load("MagneticKlf_Magdomt.klf",
            {"mag_structure", "magdomt -x,-y,z : 0.7", "magdomt x,-y,-z,0.5 : 0.2 0.1  twin", "end_mag"}),
       r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  const Magnetic_Domain_Type& d = r.domains;
  EXPECT_EQ(d.domain_count, 2);
  EXPECT_TRUE(d.xyz_form);
  EXPECT_TRUE(d.twin);
  EXPECT_TRUE(d.chirality);
  EXPECT_EQ(d.domain_matrices(1), diag(-1, -1, 1));
  EXPECT_EQ(d.domain_matrices(2), diag(1, -1, -1));
  EXPECT_FLOAT_EQ(d.populations(1, 1), 0.7f);
  // A domain without a phase has one population; the second stays at zero.
  EXPECT_FLOAT_EQ(d.populations(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(d.populations(1, 2), 0.2f);
  EXPECT_FLOAT_EQ(d.populations(2, 2), 0.1f);
  EXPECT_EQ(trimmed(d.labels(1, 1)), "magdom01");
  EXPECT_EQ(trimmed(d.labels(2, 2)), "magdom03");
  // Without a domain record the lines are passed over.
  Magnetic_Symmetry_Type m;
  Magnetic_Atom_List_Type a;
  int f = 0, l = 0;
  // "magdom x : y" is not a valid domain, yet it raises no error because the domain argument is
  // left out. With a record, the "baddom" case shows that a bad population is an error.
  Read_Magnetic_Structure_KLF(load("MagneticKlf_Magdomt2.klf", {"mag_structure", "magdom x : y", "end_mag"}), f, l, m,
                              a);
  EXPECT_FALSE(MagSymmetry_Error_Flag) << err();
}

TEST(MagneticKlf, BlockLimits) {
  Read r;
  // Two "mag_structure" lines before "end_mag": the block starts at the second.
  read(load("MagneticKlf_Two.klf", {"mag_structure", "magmod one", "mag_structure", "magmod two", "end_mag"}), r);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(r.last, 5);
  EXPECT_EQ(trimmed(r.model.model_name), "two");
  // A quoted name keeps its blanks.
  read(load("MagneticKlf_Quoted.klf", {"mag_structure", "magmod \"My model\"", "end_mag"}), r);
  // Quotes keep the blank but not the capitals.
  EXPECT_EQ(trimmed(r.model.model_name), "my model");
}

TEST(MagneticKlf, FailuresTable) {
  auto skp = [](int n) {
    std::vector<std::string> v = {"mag_structure", "matom Fe1 MFE3 0 0 0 0 1"};
    for (int k = 1; k <= n; ++k) v.push_back("skp " + std::to_string((k - 1) % 12 + 1) + " 1 1 0 0 0 0 0 0");
    v.push_back("end_mag");
    return v;
  };
  std::vector<std::string> mixed = {"mag_structure", "irreps 1 1", "matom Fe1 MFE3 0 0 0 0 1"};
  for (int k = 1; k <= 6; ++k) mixed.push_back("skp " + std::to_string(k) + " 1 1 0 0 0 0 0 0");
  // Six "skp" and seven "bfcoef" lines make 13, though neither kind alone passes 12: the limit
  // applies to their sum. The last number is held at 12 so as not to trip the range check first.
  for (int k = 7; k <= 13; ++k) mixed.push_back("bfcoef " + std::to_string(k > 12 ? 12 : k) + " 1 1.0 0.0");
  mixed.push_back("end_mag");
  std::vector<std::string> kv = {"mag_structure"};
  for (int k = 1; k <= 13; ++k) kv.push_back("kvect 0 0 " + std::to_string(k));
  kv.push_back("end_mag");

  // An empty message stands for a file that must be read without error. Otherwise just the
  // beginning is compared, so numbers or text appended by the reader need not be repeated.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool shubnikov;
    const char* message;  // beginning of the message
  };
  // Limits are tested from both sides where possible, such as 12 and 13 "skp" lines. In "nobasi" a
  // comment between BASR and BASI is enough to count as a lacking BASI. In "msym" the first
  // operator has one MSYM line, which fixes the number for the second, so its second line is too
  // many. "badshub" shows that the symbol is checked even when no group record is passed.
  const Case cases[] = {
      {"none", {"title", "cell 1 1 1 90 90 90"}, false, " No magnetic phase found in file!"},
      {"noend", {"mag_structure", "magmod x"}, false, " No magnetic phase found in file!"},
      {"skp12", skp(12), false, ""},
      {"skp13", skp(13), false, " Too many Fourier Coefficients, the maximum allowed is 12!"},
      {"mixed", mixed, false, " Too many sets of Coefficients, the maximum allowed is 12!"},
      {"nobasi",
       {"mag_structure", "irreps 1 -1", "symm x,y,z", "basr 1 0 0", "! comment", "basi 0 0 1", "end_mag"},
       false,
       " Lacking BASI keyword of irrep   1 for symmetry operator #   1"},
      {"basreal", {"mag_structure", "irreps 1 1", "symm x,y,z", "basr 1 0 0", "end_mag"}, false, ""},
      {"noshub", {"mag_structure", "magmod x", "end_mag"}, true, " Shubnikov Group has not been provided"},
      {"badshub", {"mag_structure", "shubnikov P 2'2'2'", "end_mag"}, false, " Inconsistent primes"},
      {"badatom", {"mag_structure", "matom Fe1 MFE3 0 0", "end_mag"}, false, " Error reading magnetic atom #   1"},
      {"badskp", {"mag_structure", "matom Fe1 MFE3 0 0 0 0 1", "skp 1 1 x", "end_mag"}, false,
       " Error reading Fourier Coefficient #  1"},
      {"skpset", {"mag_structure", "matom Fe1 MFE3 0 0 0 0 1", "skp 13 1 1 0 0 0 0 0 0", "end_mag"}, false,
       " Set number outside 1 to 12"},
      {"msym", {"mag_structure", "symm x,y,z", "msym u,v,w,0", "symm -x,-y,z", "msym u,v,w,0", "msym -u,-v,w,0",
                "end_mag"},
       false, " More MSYM lines for symmetry operator #  2"},
      {"kvect13", kv, false, " Too many propagation vectors"},
      {"chifirst", {"mag_structure", "chi 1 1 1 0 0 0", "end_mag"}, false, " Local susceptibility given before"},
      {"badsym", {"mag_structure", "symm x,y,q", "end_mag"}, false, " Error reading symmetry: "},
      {"irreps5", {"mag_structure", "irreps 5 1 1 1 1 1", "end_mag"}, false, " Too many irreducible"},
      {"bfirrep", {"mag_structure", "irreps 1 1", "matom Fe1 MFE3 0 0 0 0 1", "bfcoef 1 2 1.0 0.0", "end_mag"},
       false, " Set or irrep number out of range"},
      {"badlat", {"mag_structure", "lattice", "end_mag"}, false, " Error reading lattice type in magnetic phase"},
      {"badfield", {"mag_structure", "mag_field 2 0", "end_mag"}, false,
       " Error reading magnetic field in magnetic phase"},
      {"baddom", {"mag_structure", "magdom -u,-v,w,0.0 : x", "end_mag"}, false, " Error reading magnetic S-domains"},
      // More ICOMP or BASR lines than representations read the no values of
      // the extra ones, up to the capacity of 4.
      {"icomp3", {"mag_structure", "irreps 2 1 1", "icomp 0", "icomp 0", "icomp", "end_mag"}, false, ""},
      {"basr2", {"mag_structure", "irreps 1 1", "symm x,y,z", "basr 1 0 0", "basr", "end_mag"}, false, ""},
      {"basr5",
       {"mag_structure", "irreps 1 1", "symm x,y,z", "basr 1 0 0", "basr", "basr", "basr", "basr", "end_mag"},
       false, " More BASR lines than 4 irreducible representations for symmetry operator #  1"},
      // The MSYM lines counted are those right after the first SYMM line: a
      // comment ends them.
      {"msymrun", {"mag_structure", "symm x,y,z", "msym u,v,w,0", "! c", "msym -u,v,w,0", "end_mag"}, false,
       " More MSYM lines for symmetry operator #  1"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that what an aborted read left behind cannot reach the next
    // one.
    Read r;
    read(load(std::string("MagneticKlf_Failures_") + c.name + ".klf", c.lines), r, c.shubnikov);
    if (*c.message == '\0') {
      EXPECT_FALSE(MagSymmetry_Error_Flag) << c.name << ": " << err();
    } else {
      EXPECT_TRUE(MagSymmetry_Error_Flag) << c.name;
      EXPECT_EQ(MagSymmetry_Error_Message.substr(0, std::string(c.message).size()), c.message) << c.name;
    }
  }
  // Without an "end_mag" line the first line searched stays the first line
  // (1 for the whole file) and the last becomes 0; with "end_mag" but no
  // "mag_structure" before it, the first becomes 0.
  const struct Limits {
    const char* name;
    std::vector<std::string> lines;
    int first, last;
  } limits[] = {{"nothing", {"title", "cell 1 1 1 90 90 90"}, 1, 0},
                {"no_end", {"title", "mag_structure", "magmod x"}, 1, 0},
                {"no_start", {"title", "magmod x", "end_mag"}, 0, 3}};
  for (const Limits& c : limits) {
    Read r;
    read(load(std::string("MagneticKlf_Limits_") + c.name + ".klf", c.lines), r);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << c.name;
    EXPECT_EQ(r.first, c.first) << c.name;
    EXPECT_EQ(r.last, c.last) << c.name;
  }
}

}  // namespace korv_magnetic_symmetry_klf_test

}  // namespace korv

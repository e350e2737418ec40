/*
 * Writes each input molecule in several coordinate forms (fractional, Cartesian, spherical,
 * Z-matrix) to a report unit, with messages to a screen unit. Convert_Molecules picks the path for
 * each molecule: one whose three frame points span a frame goes through frame_branch, which sets
 * centre and orientation, converts, and ends with the rigid-body blocks; the others go through
 * plain_branch, which writes no blocks. Conversions signal failure through a shared error flag, so
 * each runs in a wrapper that clears the flag first and reads it straight after. A failed form is
 * left out of the output and makes the overall result false.
 */
#include "rigidconv_convert.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_geometry_rotations.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals_connectivity.h"
#include "korv_molecular_crystals_conversions.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_molecular_crystals_reports.h"

namespace rigidconv {

namespace io = korv::io;

namespace {

// Strips trailing blanks only; a string of nothing but blanks comes back empty.
std::string rtrim(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Cuts or pads with blanks to exactly w characters, so that whatever follows keeps its column:
// with w = 4, "C1" becomes "C1" and two blanks, and "CA123" becomes "CA12".
std::string field(const std::string& s, size_t w) {
  std::string t = s.substr(0, std::min(s.size(), w));
  t.resize(w, ' ');
  return t;
}

// The values appended to line in Fw.d fields, a value too wide for its
// field written whole (the refinement program reads the file back).
std::string fields(std::string line, std::initializer_list<float> values, int w, int d) {
  return io::append_fixed_fields(std::move(line), values, w, d);
}

// The frame points span a frame: a cell was read and P1 - P3, P2 - P3 are
// neither zero nor parallel (in Cartesian space).
bool frame_can_be_built(const Input_Molecule& m, const korv::Cell_Type& cell, bool cell_given, std::string& why) {
  if (!cell_given) {
    why = "no cell was given";
    return false;
  }
  // The differences to P3 taken through the cell matrix, so lengths and angles below are Cartesian
  // even in an oblique cell. Both vectors must start at zero because the loops accumulate into
  // them.
  korv::Vec3f a{}, b{};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      a(i) += cell.Cr_Orth_cel(i, j) * (m.P1(j) - m.P3(j));
      b(i) += cell.Cr_Orth_cel(i, j) * (m.P2(j) - m.P3(j));
    }
  }
  const float c1 = a(2) * b(3) - a(3) * b(2), c2 = a(3) * b(1) - a(1) * b(3), c3 = a(1) * b(2) - a(2) * b(1);
  const float la = std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3));
  const float lb = std::sqrt(b(1) * b(1) + b(2) * b(2) + b(3) * b(3));
  const float lc = std::sqrt(c1 * c1 + c2 * c2 + c3 * c3);
  // The cross product has length la * lb * sin(angle), so the last test bounds the sine and does
  // not depend on how far apart the points are: with la = lb = 5, lc must exceed 0.0025. Writing
  // the test as a negated conjunction also rejects NaN lengths, since a comparison with NaN is
  // false.
  if (!(la > 1e-4f && lb > 1e-4f && lc > 1e-4f * la * lb)) {
    why = "the points P1, P2, P3 are coincident or on one line";
    return false;
  }
  return true;
}

// Runs one conversion with the error state cleared; a failure records its
// code and message.
template <class F>
void convert(F&& f, int code, Molecule_Forms& forms, std::string& failure) {
  // The flag outlives a single conversion; without this reset an earlier failure would be counted
  // against the present one.
  korv::Init_Err_Molecule();
  f();
  if (korv::Molecule_Error_Flag) {
    // Failed_Form and the message keep the latest failure, while failed_forms gathers one bit per
    // code: failures of codes 2 and 4 leave Failed_Form at 4 and failed_forms at 4 + 16 = 20.
    // Readers therefore have to test the bits as well.
    forms.Failed_Form = code;
    forms.failed_forms |= 1u << code;
    failure = korv::Molecule_Error_Message;
  }
}

// The same molecule with per-atom arrays for exactly its atoms.
void copy_into(korv::Molecule_Type& form, const korv::Molecule_Type& m) {
  korv::Init_Molecule(form, m.atom_count);
  form = m;
}

// The error lines of molecule n: each message below the head, in the file
// and on the screen.
void error_lines(int lun, int screen, int n, const std::vector<std::string>& failures) {
  io::write_fmt(lun, "(/,a,i2)", " => ERROR for Molecule #", n);
  for (const std::string& f : failures) io::write_line(lun, "   " + rtrim(f));
  io::write_line(lun, "");
  io::write_fmt(screen, "(/,a,i2)", " => ERROR for Molecule #", n);
  for (const std::string& f : failures) io::write_line(screen, "    " + rtrim(f));
  io::write_line(screen, "");
}

// Needs points already accepted by frame_can_be_built. It changes the caller's molecule (centre,
// angles, orientation matrix and flags), fills the forms and returns false if a conversion failed.
bool frame_branch(int lun, int n, Input_Molecule& in, const korv::Cell_Type& cell, Molecule_Forms& forms,
                  int screen) {
  korv::Molecule_Type& m = in.molecule;
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  korv::Mat3f frame{};
  korv::Get_Frame_Orientation(in.P1, in.P2, in.P3, cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
  io::write_fmt(lun, "(/,a,i2)", " => INPUT MOLECULE #", n);
  io::write_line(lun, "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
  io::write_line(lun, "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
  io::write_line(lun, "");
  io::write_line(lun, field(" => Euler Matrix (get_euler_from_fract)", 61) + "Input Points                      Fractional to Cartesian");
  const korv::Vec3f* points[3] = {&in.P1, &in.P2, &in.P3};
  // Each printed row i joins three things side by side: row i of the frame matrix, point Pi, and
  // row i of the cell matrix.
  for (int i = 1; i <= 3; ++i) {
    const korv::Vec3f& p = *points[i - 1];
    io::write_fmt(lun, "(3(10x,3f10.5))", frame(i, 1), frame(i, 2), frame(i, 3), p(1), p(2), p(3),
                  cell.Cr_Orth_cel(i, 1), cell.Cr_Orth_cel(i, 2), cell.Cr_Orth_cel(i, 3));
  }
  // P3 is the origin of the frame. Centre, angles and matrix are set before the molecule is
  // written, copied or converted, so that all of its forms start from the same placement.
  m.centre = in.P3;
  m.angles = korv::Vec3f{{phi, theta, chi}};
  korv::Get_Orientation_Matrix(m.angle_type, phi, theta, chi, m.orientation_matrix);
  m.has_orientation_matrix = true;
  // The molecule is now placed in the crystal: its conversions work in this
  // frame (without it they would orient it on its first three atoms and the
  // blocks would not hold the frame asked for).
  m.has_crystal = true;
  korv::Write_Molecule(m, lun);
  // The caller hands over the same object for each molecule; a fresh value drops the forms and
  // failure bits of the one before.
  forms = Molecule_Forms{};
  std::string failure;
  // Only the first letter decides, and anything other than F, C or S, an empty type included, is
  // taken as a Z-matrix.
  const std::string type = m.coord_type.substr(0, 1);
  if (type == "F") {
    copy_into(forms.fractional, m);
    convert([&] { korv::Fractional_to_Spherical(m, cell, &forms.spherical); }, 2, forms, failure);
    // Starts from the spherical form made just above, not from m, so these two conversions cannot
    // change places.
    convert([&] { korv::Spherical_to_Cartesian(forms.spherical, &forms.cartesian); }, 3, forms, failure);
    convert([&] { korv::Fractional_to_Zmatrix(m, cell, &forms.zmatrix); }, 4, forms, failure);
  } else if (type == "C") {
    copy_into(forms.cartesian, m);
    convert([&] { korv::Cartesian_to_Spherical(m, &forms.spherical); }, 2, forms, failure);
    convert([&] { korv::Cartesian_to_Fractional(m, cell, &forms.fractional); }, 1, forms, failure);
    convert([&] { korv::Cartesian_to_Zmatrix(m, &forms.zmatrix); }, 4, forms, failure);
  } else if (type == "S") {
    copy_into(forms.spherical, m);
    convert([&] { korv::Spherical_to_Fractional(m, cell, &forms.fractional); }, 1, forms, failure);
    convert([&] { korv::Spherical_to_Cartesian(m, &forms.cartesian); }, 3, forms, failure);
    convert([&] { korv::Spherical_to_ZMatrix(m, &forms.zmatrix); }, 4, forms, failure);
  } else {
    copy_into(forms.zmatrix, m);
    convert([&] { korv::Zmatrix_to_Spherical(m, &forms.spherical); }, 2, forms, failure);
    convert([&] { korv::Zmatrix_to_Fractional(m, cell, &forms.fractional); }, 1, forms, failure);
    convert([&] { korv::Zmatrix_to_Cartesian(m, &forms.cartesian); }, 3, forms, failure);
  }
  if (forms.Failed_Form != 0) error_lines(lun, screen, n, {failure});
  io::write_fmt(lun, "(/,a,i2)", " => OUTPUT MOLECULE #", n);
  const korv::Molecule_Type* order[4] = {&forms.spherical, &forms.fractional, &forms.cartesian, &forms.zmatrix};
  // Runs parallel to the array above: codes[i] is the failure code of order[i], so the two must be
  // reordered together.
  const int codes[4] = {2, 1, 3, 4};
  for (int i = 0; i < 4; ++i)
    if (codes[i] != forms.Failed_Form && (forms.failed_forms & (1u << codes[i])) == 0)
      korv::Write_Molecule(*order[i], lun);
  Write_Rigid_Body_Blocks(lun, forms);
  return forms.Failed_Form == 0;
}

// A molecule without a frame: its forms by the cell, or as a Z-matrix
// without one.  A conversion that fails leaves its form empty (a record of
// no atoms and of zero bytes for a name): that form is not reported, the
// failure is said instead.  False when one failed.
bool plain_branch(int lun, int n, Input_Molecule& in, const korv::Cell_Type& cell, bool cell_given,
                  Molecule_Forms& forms, int screen) {
  korv::Molecule_Type& m = in.molecule;
  forms = Molecule_Forms{};
  std::vector<std::string> failures;
  // Unlike convert, this keeps the message of each failure and tells the caller at once whether
  // the form may be reported.
  auto convert_form = [&failures](auto&& f) {
    korv::Init_Err_Molecule();
    f();
    if (!korv::Molecule_Error_Flag) return true;
    failures.push_back(korv::Molecule_Error_Message);
    return false;
  };
  std::vector<const korv::Molecule_Type*> reports;
  // The cell alone decides how the input is read: as fractional coordinates with a cell, as a
  // Z-matrix without one. The coordinate type is not looked at here.
  if (cell_given) {
    io::write_line(screen, free_form(" => Transformation to Z-matrix of molecule #", n));
    const bool cartesian = convert_form([&] { korv::Fractional_to_Cartesian(m, cell, &forms.cartesian); });
    const bool zmatrix = convert_form([&] { korv::Fractional_to_Zmatrix(m, cell, &forms.zmatrix); });
    copy_into(forms.fractional, m);
    reports.push_back(&forms.fractional);
    if (cartesian) reports.push_back(&forms.cartesian);
    if (zmatrix) reports.push_back(&forms.zmatrix);
  } else {
    io::write_line(screen, free_form(" => Transformation from Z-matrix to cartesian of molecule #", n));
    const bool spherical = convert_form([&] { korv::Zmatrix_to_Spherical(m, &forms.spherical); });
    const bool cartesian = convert_form([&] { korv::Zmatrix_to_Cartesian(m, &forms.cartesian); });
    // The input itself is the first report. The list holds plain pointers, valid because the
    // molecule and the forms belong to the caller and outlast this function.
    reports.push_back(&m);
    if (spherical) reports.push_back(&forms.spherical);
    if (cartesian) reports.push_back(&forms.cartesian);
  }
  if (!failures.empty()) error_lines(lun, screen, n, failures);
  for (const korv::Molecule_Type* r : reports) korv::Write_Molecule(*r, lun);
  return failures.empty();
}

}  // namespace

bool Convert_Molecules(int lun, std::vector<Input_Molecule>& molecules, const korv::Cell_Type& cell, bool cell_given,
                       int screen) {
  if (cell_given) korv::write_crystal_cell(cell, lun);
  Molecule_Forms forms;
  bool all = true;
  for (size_t i = 0; i < molecules.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    Input_Molecule& in = molecules[i];
    if (in.frame_given) {
      std::string why;
      if (frame_can_be_built(in, cell, cell_given, why)) {
        // The call stands left of && on purpose: with all first, short-circuiting would skip the
        // remaining molecules after one failure.
        all = frame_branch(lun, n, in, cell, forms, screen) && all;
        continue;
      }
      // A frame that cannot be built gives no angles: no blocks.
      const std::string text = " => The frame of molecule #" + std::to_string(n) + " cannot be built: " + why +
                               "; no rigid-body blocks";
      io::write_line(lun, "");
      io::write_line(lun, text);
      io::write_line(screen, text);
    } else {
      io::write_line(screen, free_form(" => No XYZ_Frame instruction has been given for molecule #", n));
    }
    all = plain_branch(lun, n, in, cell, cell_given, forms, screen) && all;
  }
  return all;
}

std::string free_form(const std::string& text) { return " " + text; }

// The number is right-justified in twelve columns, so 3 follows eleven blanks.
std::string free_form(const std::string& text, int n) { return " " + text + io::fmt("(i12)", n); }

// Writes up to three blocks, four lines per atom. The first atom's lines also carry what belongs
// to the whole body: angles, centre and kind. The fractional form supplies the x, y, z columns in
// all blocks.
void Write_Rigid_Body_Blocks(int lun, const Molecule_Forms& forms) {
  // What differs between the blocks. The code must match the one the conversions record on
  // failure, since it selects the bit to test; p6 and kind go only into the first atom's lines.
  struct Block {
    const korv::Molecule_Type* form;
    int code;
    const char* title;
    const char* heading2;
    float p6;
    int kind;
  };
  const Block blocks[3] = {
      {&forms.spherical, 2, " => Spherical internal coordinates r,the,phi",
       "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND", 1.0f, 0},
      {&forms.cartesian, 3, " => Cartesian internal coordinates xc,yc,zc",
       "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND", 1.0f, 1},
      {&forms.zmatrix, 4, " => Z-matrix type: distance - bond angle - torsion angle",
       "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND", 4.0f, 3},
  };
  const korv::Molecule_Type& frac = forms.fractional;
  for (const Block& b : blocks) {
    // Either mark is enough to drop a block, so forms with only one of the two filled in are
    // handled too.
    if (b.code == forms.Failed_Form || (forms.failed_forms & (1u << b.code)) != 0) continue;
    const korv::Molecule_Type& m = *b.form;
    io::write_line(lun, "");
    io::write_line(lun, b.title);
    io::write_line(lun, "");
    io::write_line(lun, "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
    io::write_line(lun, b.heading2);
    // Fractional values only of atoms the fractional form holds.
    auto fx = [&frac](int c, int i) { return i <= frac.atom_count ? frac.coords(c, i) : 0.0f; };
    for (int i = 1; i <= m.atom_count; ++i) {
      const std::string label = field(m.atom_label(i), 4), type = field(m.atom_species(i), 4);
      if (i == 1) {
        const float bval = i <= frac.atom_count ? frac.biso(i) : m.biso(i);
        const float occ = i <= frac.atom_count ? frac.occ(i) : m.occ(i);
        // Label, blank, type and two blanks take 4 + 1 + 4 + 2 = 11 columns, which is why the line
        // below it is indented by 11x.
        std::string first = fields(label + " " + type + "  ", {fx(1, i), fx(2, i), fx(3, i), bval, occ, b.p6}, 9, 5);
        // Angles are stored as phi, theta, chi but the heading asks for THETA before PHI, hence
        // index 2 before 1; chi follows on the third line.
        io::write_line(lun, fields(first, {m.angles(2), m.angles(1)}, 9, 3) + io::fmt("(i3)", 0));
        io::write_fmt(lun, "(11x,8f9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        std::string third = fields(fields("  ", {m.coords(1, i)}, 9, 5), {m.coords(2, i), m.coords(3, i)}, 9, 3);
        third = fields(fields(third, {m.centre(1), m.centre(2), m.centre(3)}, 9, 5), {m.angles(3), 0.0f}, 9, 3);
        io::write_line(lun, third + io::fmt("(2i6)", 1, b.kind));
        io::write_fmt(lun, "(2x,7f9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        continue;
      }
      std::string line = fields(label + " " + type + "  ", {fx(1, i), fx(2, i), fx(3, i), m.biso(i), m.occ(i)}, 9, 5);
      // Both alternatives add 27 characters, 8 + 12 + 7 with connectivity and 20 + 7 without.
      // After 11 + 5 * 9 = 56 columns this puts the last integer in columns 84 to 86, as on the
      // first atom's line.
      if (b.code == 4)
        line += io::fmt("(8x,3i4)", m.connectivity(1, i), m.connectivity(2, i), m.connectivity(3, i)) +
                std::string(7, ' ');
      else
        line += std::string(20, ' ') + " 0 0 0 ";
      line += io::fmt("(i3)", 0);
      io::write_line(lun, line);
      io::write_fmt(lun, "(11x,5f9.2)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      io::write_line(lun, fields(fields("  ", {m.coords(1, i)}, 9, 5), {m.coords(2, i), m.coords(3, i)}, 9, 3));
      io::write_fmt(lun, "(2x,3f9.2)", 0.0f, 0.0f, 0.0f);
    }
  }
}

}  // namespace rigidconv

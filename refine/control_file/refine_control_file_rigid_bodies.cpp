// Control file: rigid-body and molecule atom lines, the label tests, the
// conversions of internal coordinates and of angle units.
#include "refine_control_file_rigid_bodies_internal.h"

#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_math_3d_coords.h"
#include "refine_control_file_form_models.h"
#include "refine_messages.h"

namespace refine {

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// Factor from radians to degrees; going the other way the code passes 1.0 / Rad_To_Deg, so 90
// degrees becomes about 1.5708.
constexpr double Rad_To_Deg = 57.29577951308232;

// The label decides which lines an atom has and what its value slots mean. A Free atom keeps betas
// in slots 13-18, while a First atom keeps the body's centre in 12-14 and an angle in 15, so code
// that touches those slots must test the kind first.
enum class Kind { Free, First, Following };

// Gives exactly n characters: longer text is cut, shorter text is filled with blanks.
std::string pad(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Length of the text without its trailing blanks, looking at no more than the first `length`
// characters. A shorter text is accepted, and an all-blank one gives 0.
int last_non_blank(std::string_view text, int length) {
  int n = std::min<int>(length, static_cast<int>(text.size()));
  while (n > 0 && text[static_cast<size_t>(n - 1)] == ' ') --n;
  return n;
}

bool digit_1_9(char c) { return c >= '1' && c <= '9'; }

// By example: "Ow" is Free, "C1" is First, "C2" and "C12" are Following. The digit test must come
// first, because Label_Index_Is_One also returns false for a label without digits.
Kind kind_of(std::string_view label, int length) {
  if (Has_No_Digit(label, length)) return Kind::Free;
  return Label_Index_Is_One(label, length) ? Kind::First : Kind::Following;
}

void warn(const char* first, const std::string& label, const char* second) {
  Show_Message(std::string(first) + pad(label, 6) + second);
}

// The checks of crystal atoms on x, y, z, Biso and Occ.
void check_atom(int k, const Refine_Atom_Type& a) {
  // The 1.2 limit suits fractions of the cell. With a Layer_Axis the coordinate along that axis
  // stands in the file as a length, so the test is left out. A failed check here gives a message
  // and reading goes on.
  if (phase(k).Layer_Axis == 0)
    for (int i = 1; i <= 3; ++i)
      if (std::abs(a.Values(i)) > 1.2f) warn(" Warning!!, Fractional coordidate of atom ", a.Label, " exceeds 1.2!");
  if (a.Values(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Label, " is strongly negative !");
  if (a.Values(5) < -1.0f) warn(" Warning!!, Occupation factor of atom ", a.Label, " is negative !");
}

// Reads two lines, the six betas into slots 13-18 and then their codes into the same slots of
// Codes. False means that one of the lines could not be read; a beta beyond 0.5 in size just
// warns.
bool read_betas(Refine_Atom_Type& a) {
  if (!item_line("ffffff", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17), a.Values(18)))
    return false;
  for (int s = 13; s <= 18; ++s)
    if (std::abs(a.Values(s)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", a.Label, " exceeds 0.5!");
  return item_line("ffffff", a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
}

// Slots 9-11 converted between kinds of internal coordinates in place.
void convert(Refine_Atom_Type& a) {
  // A negative KIND asks for a conversion: its tens digit is the system given and its units digit
  // the one wanted, with 0 spherical, 1 Cartesian and 2 cylindrical, so -12 goes from Cartesian to
  // cylindrical. Other kinds leave the slots alone. Mag keeps its negative value here, since
  // scale_angles still needs it.
  const int kind = a.Mag;
  // A Vek of zero or below passes no mode. For a negative Vek the reader turns the resulting
  // angles into degrees afterwards.
  const bool deg = a.Vek > 0;
  const std::optional<std::string_view> mode = deg ? std::optional<std::string_view>("D") : std::nullopt;
  float& u = a.Values(9);
  float& v = a.Values(10);
  float& w = a.Values(11);
  // u, v and w are references into the atom and serve as both input and output, so the Cartesian
  // triple is held apart until they may be overwritten.
  korv::Vec3f c{};
  switch (kind) {
    case -1:  // spherical to Cartesian
      korv::get_cart_from_spher_sp(u, v, w, c, mode);
      u = c(1), v = c(2), w = c(3);
      break;
    case -2:  // spherical to cylindrical
      korv::get_cart_from_spher_sp(u, v, w, c, mode);
      korv::get_cylindr_coord_sp(c, u, v, w, mode);
      break;
    case -10:  // Cartesian to spherical
      c = korv::Vec3f{{u, v, w}};
      korv::get_spheric_coord_sp(c, u, v, w, mode);
      break;
    case -12:  // Cartesian to cylindrical
      c = korv::Vec3f{{u, v, w}};
      korv::get_cylindr_coord_sp(c, u, v, w, mode);
      break;
    case -20:  // cylindrical to spherical
      korv::get_cart_from_cylin_sp(u, v, w, c, mode);
      korv::get_spheric_coord_sp(c, u, v, w, mode);
      break;
    case -21:  // cylindrical to Cartesian
      korv::get_cart_from_cylin_sp(u, v, w, c, mode);
      u = c(1), v = c(2), w = c(3);
      break;
    default:
      break;
  }
}

// The angles among slots 9-11 of a kind of coordinates (and of a request's
// resulting kind): slots 10 and 11 of spherical and Z-matrix ones, slot 10
// of cylindrical ones.
int angle_slots(int kind) {
  switch (kind) {
    case 0:
    case 3:
    case -10:
    case -20:
      return 2;
    case 2:
    case -2:
    case -12:
      return 1;
    default:
      return 0;
  }
}

// Multiplies the angles by f in place. Slots 7, 8 and 15 are angles of the body as a whole and
// belong to its first atom; the internal coordinates are scaled for either kind. Free atoms must
// be kept out by the caller, as their slots 10 and 11 would be scaled too.
void scale_angles(Refine_Atom_Type& a, Kind kind, double f) {
  if (kind == Kind::First)
    for (int s : {7, 8, 15}) a.Values(s) = static_cast<float>(a.Values(s) * f);
  const int n = angle_slots(a.Mag);
  for (int s = 10; s < 10 + n; ++s) a.Values(s) = static_cast<float>(a.Values(s) * f);
}

// Reduces a request to its units digit once the conversion is done, for example -21 to 1 and -20
// to 0, so that the same conversion is not asked for again. Other values pass unchanged.
int resulting_kind(int kind) {
  switch (kind) {
    case -1:
    case -21:
      return 1;
    case -10:
    case -20:
      return 0;
    case -2:
    case -12:
      return 2;
    default:
      return kind;
  }
}

// Cell parameter of the phase in pattern 1. A zero or negative one counts as 1, which leaves
// coordinates unscaled and keeps the division in Scale_Rigid_Body_Layer away from zero.
float cell_length(int k, int axis) {
  const float v = Job.Patterns(1).Phase(k).Cell_Par(axis);
  return v > 0.0f ? v : 1.0f;
}

// Strips trailing blanks from one record already written, counted from the end with 1 as the last.
// The atom line ends in the comment field, which may be blank, and it is followed by as many
// records as its format has slashes.
void trim_record(Lines& out, size_t from_end) {
  std::string& l = out[out.size() - from_end];
  while (!l.empty() && l.back() == ' ') l.pop_back();
}

}  // namespace

// Digits here are 1 to 9. A label such as "C0" therefore counts as having none and its atom is
// Free.
bool Has_No_Digit(std::string_view text, int length) {
  const int n = last_non_blank(text, length);
  for (int i = 0; i < n; ++i)
    if (digit_1_9(text[static_cast<size_t>(i)])) return false;
  return true;
}

// The number must begin at the second or third character with a digit from 1 to 9. "C1" and "CA1"
// give true; "CA12" gives 12 and so false; "C1A" is not a plain integer and is false as well.
bool Label_Index_Is_One(std::string_view text, int length) {
  const int n = last_non_blank(text, length);
  int from = 0;
  if (n >= 2 && digit_1_9(text[1]))
    from = 2;
  else if (n >= 3 && digit_1_9(text[2]))
    from = 3;
  else
    return false;
  // A list-directed integer: the first value, ended by a blank, a comma or
  // a slash.
  std::string_view s = text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(n - from + 1));
  const size_t end = s.find_first_of(" ,/");
  if (end != std::string_view::npos) s = s.substr(0, end);
  if (s.empty()) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = 10 * v + (c - '0');
    // Stops long before the sum could overflow on a long run of digits.
    if (v > 1000000) return false;
  }
  return v == 1;
}

// Turns degrees into radians for the body atoms whose Vek is positive. Vek stays as it is, so
// nothing records that the change was made: a second call in a row would divide the angles again.
void Rigid_Body_Angles_To_Radians(int k) {
  const int off = Atom_Offset(k);
  for (int i = off + 1; i <= off + phase(k).Nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    const Kind kind = kind_of(a.Label, 6);
    if (kind == Kind::Free || a.Vek <= 0) continue;
    scale_angles(a, kind, 1.0 / Rad_To_Deg);
  }
}

namespace pcr {

// Each atom is read, checked, converted and then, for a negative Vek, scaled to degrees. On return
// after a full read, a positive Vek means degrees and Mag names the system the slots are now in. A
// line that cannot be read ends the method at once, before the closing pass over Vek and Mag.
void Read_Rigid_Body_Atoms(int k, int nat, int offset) {
  int first_deg = 0, first_kind = 0;
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    a.N_t = 0;
    std::string label(6, ' '), typ(4, ' ');
    // Items left out at the end of the line read as 0.
    if (!Pcr_Item_Line("64ffffffffi") ||
        !Pcr_Items(label, typ, a.Values(1), a.Values(2), a.Values(3), a.Values(4), a.Values(5), a.Values(6),
                   a.Values(7), a.Values(8), a.Spc))
      return;
    // The kind comes from the label as the line's first word.
    std::string word;
    {
      const std::string& l = Pcr_Reader.line;
      size_t b = l.find_first_not_of(" \t");
      // On a blank line b and e both become the line's size, so the word is eight blanks and the
      // atom is Free.
      if (b == std::string::npos) b = l.size();
      const size_t e = std::min(l.find_first_of(" \t", b), l.size());
      word = pad(std::string_view(l).substr(b, e - b), 8);
    }
    const Kind kind = kind_of(word, 8);
    a.Label = pad(trimmed(label), 6);
    a.Typ = pad(trimmed(typ), 4);
    const size_t hash = Pcr_Reader.line.find('#');
    a.Comment = pad(hash == std::string::npos ? std::string() : std::string(trimmed(Pcr_Reader.line.substr(hash))), 80);
    // Takes up items that the line holds but this kind of atom has no use for; entries are reused
    // because their values are never looked at.
    float unused[3] = {};
    if (kind == Kind::Free) {
      // For a Free atom the sixth value is the N_t number, which decides how many further lines
      // follow.
      a.N_t = static_cast<int>(std::lround(a.Values(6)));
      if (!item_line("ffffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5), unused[0])) return;
      if (a.N_t == 2) {
        if (!read_betas(a)) return;
      } else if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) {
        if (!Read_Form_Factor_Lines(a)) return;
        if (a.N_t == 5 && !read_betas(a)) return;
      }
      a.Vek = 0;
      a.Mag = 0;
    } else if (kind == Kind::First) {
      if (!item_line("ffffffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5), a.Codes(6), a.Codes(7),
                     a.Codes(8)))
        return;
      if (!item_line("ffffffffii", a.Values(9), a.Values(10), a.Values(11), a.Values(12), a.Values(13), a.Values(14),
                     a.Values(15), a.Values(16), a.Vek, a.Mag))
        return;
      if (!item_line("fffffff", a.Codes(9), a.Codes(10), a.Codes(11), a.Codes(12), a.Codes(13), a.Codes(14),
                     a.Codes(15)))
        return;
      // Kept exactly as read, sign included, so that the following atoms go through the same
      // conversion as their first atom.
      first_deg = a.Vek;
      first_kind = a.Mag;
    } else {
      // A following atom before any first atom takes 0 and 0.
      a.Vek = first_deg;
      a.Mag = first_kind;
      if (!item_line("ffffffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5), unused[0], unused[1],
                     unused[2]))
        return;
      if (!item_line("ffffffff", a.Values(9), a.Values(10), a.Values(11), unused[0], unused[1], unused[2], unused[0],
                     unused[1]))
        return;
      if (!item_line("fffffff", a.Codes(9), a.Codes(10), a.Codes(11), unused[0], unused[1], unused[2], unused[0]))
        return;
    }
    check_atom(k, a);
    if (kind != Kind::Free) {
      convert(a);
      // The factor applies to the slots as convert left them. With KIND -10 and DEG -1, the
      // Cartesian input has become spherical in radians, and slots 10 and 11 now go to degrees.
      if (a.Vek < 0) scale_angles(a, kind, Rad_To_Deg);
    }
  }
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    // The sign has done its work: angles given with -1 are in degrees by now, which is what a
    // positive value says.
    a.Vek = std::abs(a.Vek);
    a.Mag = resulting_kind(a.Mag);
  }
}

// Writes the lines in the order the reader takes them. Body angles are expected in radians and,
// where Vek is positive, are changed to degrees in the job itself, so they stay in degrees after
// the call. Layer coordinates are scaled in local copies, and the job keeps its fractions.
void Write_Rigid_Body_Atoms(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int offset = Atom_Offset(k);
  put_text(out, "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool four = false;
  for (int i = offset + 1; i <= offset + ph.Nat; ++i)
    four = four || std::lround(std::abs(Job.Atoms(i).Values(6))) == 4;
  put_text(out, four ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                     : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  int sash = Sash_Records_Before(offset + 1);
  const int axis = ph.Layer_Axis;
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    const Kind kind = kind_of(a.Label, 6);
    // Angles in degrees where the file gives them so; a KIND outside 0-3
    // is written as held, in the layout of radians.
    const bool deg = a.Vek > 0 && a.Mag >= 0 && a.Mag <= 3;
    if (kind != Kind::Free && a.Vek > 0) scale_angles(a, kind, Rad_To_Deg);
    const std::string label = pad(a.Label, 6), typ = pad(a.Typ, 4), comment(trimmed(a.Comment));
    if (kind == Kind::Free) {
      float xyz[3] = {a.Values(1), a.Values(2), a.Values(3)};
      // Along the layer axis the file carries a length: 0.25 in a cell of 20 is written as 5.
      if (axis >= 1 && axis <= 3) xyz[axis - 1] *= cell_length(k, axis);
      put(out, "(a,1x,a,2x,5f9.5,20x,4i3,2x,a/13x,5f9.2)", label, typ, xyz[0], xyz[1], xyz[2], a.Values(4),
          a.Values(5), a.N_t, 0, 0, a.Spc, comment, a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5));
      trim_record(out, 2);
      if (a.N_t == 2)
        put(out, "(4x,6f9.5/4x,6f9.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17),
            a.Values(18), a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
      if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) Write_Form_Factor_Lines(out, a, sash);
      // The reader reads the betas after the form-factor lines for N_t 5 only.
      if (a.N_t == 5)
        put(out, "(4x,5f9.5,f10.5,a/4x,5f9.2,f10.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16),
            a.Values(17), a.Values(18), " <- Betas 11,22,33,12,13,21", a.Codes(13), a.Codes(14), a.Codes(15),
            a.Codes(16), a.Codes(17), a.Codes(18));
      continue;
    }
    if (kind == Kind::First) {
      float centre[3] = {a.Values(12), a.Values(13), a.Values(14)};
      if (axis >= 1 && axis <= 3) centre[axis - 1] *= cell_length(k, axis);
      std::string format = "(a,1x,a,2x,8f9.5,i3,2x,a/13x,8f9.2/4x,8f9.5,2i6/4x,7f9.2)";
      // Angles in degrees get three decimals in the same nine columns, leaving room for values
      // such as -120.000. Which of the first three columns change depends on KIND; the item order
      // stays the same in every layout.
      if (deg) {
        const std::string head = "(a,1x,a,2x,6f9.5,2f9.3,i3,2x,a/13x,8f9.2/4x,";
        if (a.Mag == 1)
          format = head + "6f9.5,2f9.3,2i6/4x,7f9.2)";
        else if (a.Mag == 2)
          format = head + "f9.5,f9.3,4f9.5,2f9.3,2i6/4x,7f9.2)";
        else
          format = head + "f9.5,2f9.3,3f9.5,2f9.3,2i6/4x,7f9.2)";
      }
      put(out, format, label, typ, a.Values(1), a.Values(2), a.Values(3), a.Values(4), a.Values(5), a.Values(6),
          a.Values(7), a.Values(8), a.Spc, comment, a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5),
          a.Codes(6), a.Codes(7), a.Codes(8), a.Values(9), a.Values(10), a.Values(11), centre[0], centre[1],
          centre[2], a.Values(15), a.Values(16), a.Vek, a.Mag, a.Codes(9), a.Codes(10), a.Codes(11), a.Codes(12),
          a.Codes(13), a.Codes(14), a.Codes(15));
      trim_record(out, 4);
      continue;
    }
    put(out, "(a,1x,a,2x,5f9.5,8x,3i4,7x,i3,2x,a)", label, typ, a.Values(1), a.Values(2), a.Values(3), a.Values(4),
        a.Values(5), static_cast<int>(std::lround(a.Values(6))), static_cast<int>(std::lround(a.Values(7))),
        static_cast<int>(std::lround(a.Values(8))), a.Spc, comment);
    trim_record(out, 1);
    // Slots 9-11 follow KIND as in the first atom's line: two angle columns for 0 and 3, one for
    // 2. Cartesian coordinates (1) keep five decimals throughout.
    std::string format = "(13x,5f9.2/4x,3f9.5/4x,3f9.2)";
    if (deg && (a.Mag == 0 || a.Mag == 3)) format = "(13x,5f9.2/4x,f9.5,2f9.3/4x,3f9.2)";
    if (deg && a.Mag == 2) format = "(13x,5f9.2/4x,f9.5,f9.3,f9.5/4x,3f9.2)";
    put(out, format, a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5), a.Values(9), a.Values(10),
        a.Values(11), a.Codes(9), a.Codes(10), a.Codes(11));
  }
}

// Switches between lengths and fractions along the layer axis, in place; without an axis from 1 to
// 3 it does nothing. With axis 3 and a length of 20, to_fractions turns 5 into 0.25.
void Scale_Rigid_Body_Layer(int k, bool to_fractions) {
  const int axis = phase(k).Layer_Axis;
  if (axis < 1 || axis > 3) return;
  const float len = cell_length(k, axis);
  const int off = Atom_Offset(k);
  for (int i = off + 1; i <= off + phase(k).Nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    const Kind kind = kind_of(a.Label, 6);
    // A following atom has no centre of its own to scale; its place within the body is in the
    // internal coordinates.
    if (kind == Kind::Following) continue;
    // A Free atom is scaled in its own x, y or z (slots 1-3), a first atom in the body's centre
    // (slots 12-14).
    float& v = a.Values(kind == Kind::Free ? axis : 11 + axis);
    v = to_fractions ? v / len : v * len;
  }
}

}  // namespace pcr

}  // namespace refine

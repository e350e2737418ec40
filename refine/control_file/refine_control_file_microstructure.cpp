// Control file: the lines after a phase's Shift line in each pattern's
// group, in the file's order: hkl-dependent shifts (ModS), the size model
// (platelet or needle axis, selective size broadening, size harmonics),
// the microstrain axis, additional strain parameters, the generalised size
// quadratic form, the strain lines of Str and the Lorentzian strain line.
// The quartic strain forms are those of P. W. Stephens, J. Appl. Cryst. 32
// (1999) 281; the harmonic series those of M. Jarvinen, J. Appl. Cryst. 26
// (1993) 525.
#include "refine_control_file_microstructure.h"

#include <cstdlib>
#include <string>

#include "korv_io_format.h"
#include "refine_control_file_body_internal.h"

namespace refine {

namespace {

namespace io = korv::io;
using namespace pcr;

using L = Pcr_Value_Line;

// Quartic strain forms by Laue class; reader's items per line last.
constexpr L quartic_m2[] = {
    {"!       S_400         S_040         S_004         S_220         S_202", 18, 5, "F14.6", "F14.2", 5},
    {"!       S_022         S_112         S_310         S_130", 23, 4, "F14.6", "F14.2", 4}};
// Three full lines of five fill positions 18 to 32, so this class ends just before position 33,
// which belongs to the Lorentzian strain line.
constexpr L quartic_1[] = {
    {"!   S_400         S_040         S_004         S_220         S_202", 18, 5, "F14.6", "F14.2", 5},
    {"!   S_022         S_211         S_121         S_112         S_310", 23, 5, "F14.6", "F14.2", 5},
    {"!   S_301         S_130         S_103         S_013         S_031", 28, 5, "F14.6", "F14.2", 5}};
// The codewords of the first line are written with F14.6, while those of the second use F14.2. The
// test compares this text literally, so the two edits can't be unified without changing the
// written file.
constexpr L quartic_2[] = {
    {"!   S_400         S_040         S_004         S_220         S_202", 18, 5, "F14.6", "F14.6", 5},
    {"!       S_022         S_121         S_301         S_103", 23, 4, "F14.6", "F14.2", 4}};
constexpr L quartic_3[] = {
    {"!      S_400        S_040        S_004        S_220        S_202        S_022", 18, 6, "F13.6", "F13.2", 6}};
constexpr L quartic_4[] = {{"!       S_400         S_004         S_220         S_202", 18, 4, "F14.6", "F14.2", 4}};
constexpr L quartic_6[] = {{"!       S_400         S_004         S_112         S_211", 18, 4, "F14.6", "F14.2", 4}};
constexpr L quartic_8[] = {{"!       S_400         S_004         S_112", 18, 3, "F14.6", "F14.2", 3}};
// Two terms are written, but the reader asks for five. Reading this class sets 18 and 19 from the
// file and 20 to 22 to 0, in the values and in the codes.
constexpr L quartic_13[] = {{"!       S_400         S_220", 18, 2, "F14.6", "F14.2", 5}};

// Harmonic strain series by Laue class.
constexpr L harm_m2[] = {
    {"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, 5, "F14.6", "F14.2", 5},
    {"!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, 4, "F14.6", "F14.2", 4}};
// Y22- stands alone at position 23, yet five items are read there, so 24 to 27 become 0 on each
// read.
constexpr L harm_1[] = {
    {"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, 5, "F14.6", "F14.2", 5},
    {"!     Y22-                                                         (Strain)", 23, 1, "F14.6", "F14.2", 5}};
constexpr L harm_2[] = {
    {"!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, 5, "F14.6", "F14.2", 5},
    {"!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, 4, "F14.6", "F14.2", 4}};
constexpr L harm_3[] = {
    {"!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 18, 6, "F13.6", "F13.2",
     6}};
// The first line takes four positions, 18 to 21, so the second starts at 22 and not at 23 as in
// the tables with five items on the first line.
constexpr L harm_4[] = {{"!       Y00           Y20           Y40           Y44+  (Strain)", 18, 4, "F14.6", "F14.2", 4},
                        {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, 4, "F14.6", "F14.2", 4}};
constexpr L harm_5[] = {
    {"!       Y00           Y20           Y40           Y44+   (Strain)", 18, 4, "F14.6", "F14.2", 4},
    {"!       Y60           Y64+                               (Strain)", 22, 2, "F14.6", "F14.2", 4}};
constexpr L harm_6[] = {
    {"!       Y00           Y20           Y40           Y43+   (Strain)", 18, 4, "F14.6", "F14.2", 4},
    {"!       Y43-                                             (Strain)", 22, 1, "F14.6", "F14.2", 4}};
constexpr L harm_7[] = {{"!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4, "F14.6", "F14.2", 4},
                        {"!       Y60           Y63-          Y66+                (Strain)", 22, 3, "F14.6", "F14.2", 4}};
constexpr L harm_11[] = {
    {"!       Y00           Y20           Y40           Y60     (Strain)", 18, 4, "F14.6", "F14.2", 4},
    {"!       Y66+          Y66-                                (Strain)", 22, 2, "F14.6", "F14.2", 4}};
constexpr L harm_12[] = {
    {"!       Y00           Y20           Y40           Y60      (Strain)", 18, 4, "F14.6", "F14.2", 4},
    {"!       Y66+                                               (Strain)", 22, 1, "F14.6", "F14.2", 4}};
constexpr L harm_13[] = {
    {"!         K00            K41           K61           K62           K81   (Strain)", 18, 5, "F14.6", "F14.2", 5}};
// Position 21 holds K81 here but K62 in harm_13. The meaning of a position depends on the class,
// so changing Strain_Model without moving the values gives them to other terms.
constexpr L harm_14[] = {
    {"!          K00           K41           K61           K81   (Strain)", 18, 4, "F14.6", "F14.2", 5}};

// Size harmonics by |Size-Model| 15 .. 22, and the one line of the models
// beyond.
constexpr L size_15[] = {{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 51, 6, "F11.6", "F11.2", 6},
                         {"!   Y42-       Y44+        Y44-", 57, 3, "F11.6", "F11.2", 3}};
// Size coefficients start at 51. The selective conditions and the quadratic size form use the same
// positions, so a phase holds one of these at a time. The second line reads three items, 57 to 59,
// and writes one.
constexpr L size_16[] = {{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 51, 6, "F11.6", "F11.2", 6},
                         {"!   Y66+ ", 57, 1, "F11.6", "F11.2", 3}};
constexpr L size_17[] = {{"!   K00        K41         K61        K62         K81 ", 51, 5, "F11.6", "F11.2", 6}};
constexpr L size_18[] = {{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 51, 6, "F11.6", "F11.2", 6}};
constexpr L size_19[] = {{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 51, 6, "F11.6", "F11.2", 6}};
constexpr L size_20[] = {{"!   Y00        Y20         Y40        Y43+        Y43- ", 51, 5, "F11.6", "F11.2", 6}};
constexpr L size_21[] = {{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 51, 6, "F11.6", "F11.2", 6},
                         {"!   Y64+       Y64-+ ", 57, 2, "F11.6", "F11.2", 3}};
constexpr L size_22[] = {{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 51, 6, "F11.6", "F11.2", 6}};
constexpr L size_other[] = {{"!   Size1      Size2       Size3      Size4       Size5     Size6", 51, 6, "F11.6", "F11.2", 6}};

// Shift coefficients by Laue class: quadratic (64 ..) and quartic (70 ..).
constexpr L shift_101[] = {
    {"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, 6, "F12.5", "F12.2", 6},
    {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, "F12.5", "F12.2", 5},
    {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, 5, "F12.5", "F12.2", 5},
    {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, 5, "F12.5", "F12.2", 5}};
// The quadratic terms start at 64 and the quartic terms at 70 in each shift table, however many
// quadratic terms the class has. Here 68 and 69 are neither read nor written.
constexpr L shift_102[] = {
    {"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, 4, "F12.5", "F12.2", 4},
    {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, "F12.5", "F12.2", 5},
    {"!   D4_022      D4_121      D4_301      D4_103", 75, 4, "F12.5", "F12.2", 4}};
// Same positions as class 102, but with the terms of the other axis setting: 67 is D2_110 instead
// of D2_101, and 76 to 78 are D4_112, D4_310 and D4_130.
constexpr L shift_m102[] = {
    {"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, 4, "F12.5", "F12.2", 4},
    {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 70, 5, "F12.5", "F12.2", 5},
    {"!   D4_022      D4_112      D4_310      D4_130", 75, 4, "F12.5", "F12.2", 4}};
constexpr L shift_103[] = {
    {"!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, 3, "F12.5", "F12.2", 3},
    {"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, 6, "F12.5", "F12.2", 6}};
constexpr L shift_104[] = {{"!   D2_200      D2_002     (Laue:4/m)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_220      D4_202 ", 70, 4, "F12.5", "F12.2", 4}};
constexpr L shift_105[] = {{"!   D2_200      D2_002     (Laue:4/mmm) ", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_220      D4_202 ", 70, 4, "F12.5", "F12.2", 4}};
constexpr L shift_106[] = {{"!   D2_200      D2_002     (Laue:-3 R)  ", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112      D4_211", 70, 4, "F12.5", "F12.2", 4}};
constexpr L shift_107[] = {{"!   D2_200      D2_002     (Laue:-3m R)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112      D4_211", 70, 4, "F12.5", "F12.2", 4}};
constexpr L shift_108[] = {{"!   D2_200      D2_002     (Laue:-3 H)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112", 70, 3, "F12.5", "F12.2", 3}};
constexpr L shift_109[] = {{"!   D2_200      D2_002     (Laue:-3m1)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112", 70, 3, "F12.5", "F12.2", 3}};
constexpr L shift_110[] = {{"!   D2_200      D2_002     (Laue:-31m)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112", 70, 3, "F12.5", "F12.2", 3}};
constexpr L shift_111[] = {{"!   D2_200      D2_002     (Laue:6/m)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112", 70, 3, "F12.5", "F12.2", 3}};
constexpr L shift_112[] = {{"!   D2_200      D2_002     (Laue:6/mmm)", 64, 2, "F12.5", "F12.2", 2},
                           {"!   D4_400      D4_004      D4_112", 70, 3, "F12.5", "F12.2", 3}};
constexpr L shift_113[] = {{"!   D2_200     (Laue: m3)", 64, 1, "F12.5", "F12.2", 1},
                           {"!   D4_400      D4_220    ", 70, 2, "F12.5", "F12.2", 2}};
constexpr L shift_114[] = {{"!   D2_200     (Laue: m3m)", 64, 1, "F12.5", "F12.2", 1},
                           {"!   D4_400      D4_220    ", 70, 2, "F12.5", "F12.2", 2}};

// Generalised size parameters (quadratic form h2 k2 l2 2hk 2hl 2kl).
constexpr L general_size = {"", 51, 6, "G13.5", "F13.2", 6};
// With general_strain_2 this covers 21 to 32, so the twelve parameters leave 18 to 20 to the scale
// line and 33 to the Lorentzian line. The comment is empty because the heading depends on Str and
// is written by write_microstructure_blocks.
constexpr L general_strain_1 = {"", 21, 6, "G13.5", "F13.2", 6};
constexpr L general_strain_2 = {"", 27, 6, "G13.5", "F13.2", 6};
// Uses 21 to 25, the start of the range of the twelve general parameters. The two can't meet in
// one phase: this line needs Str 0, the twelve need Str 1, -1, 3 or 4.
constexpr L five_strain = {"! 5 additional strain parameters (IstrainModel>8)", 21, 5, "F14.5", "F14.2", 5};

// Returns a reference into the job model, so what read_line and the block readers assign through
// it is stored at once.
Phase_Pattern_Params& params(int p, int k) { return in_pattern(p, k).Params; }

// Gives one \"f\" per real item, for example \"fff\" for 3. The index isn't checked: n must lie in
// 0 to 6, so a layout with a larger Read_Count needs a longer table here and a larger buffer in
// read_line.
const std::string& descriptor(int n) {
  static const std::string f[] = {"", "f", "ff", "fff", "ffff", "fffff", "ffffff"};
  return f[n];
}

// Takes two lines from the file, first the values and then the codewords, and stores both at the
// same positions. For quartic_13 a value line \"0.5 0.6\" gives 0.5 at 18, 0.6 at 19 and 0 at 20
// to 22. If the second line fails, the values of the first are already stored.
bool read_line(int p, int k, const L& l) {
  Phase_Pattern_Params& pp = params(p, k);
  for (int pass = 0; pass < 2; ++pass) {
    if (!Pcr_Item_Line(descriptor(l.Read_Count))) return false;
    float v[6] = {};
    Read_Free_Reals(Pcr_Reader.line, l.Read_Count, v);
    // All Read_Count items are stored, not just the Count that the writer puts out, so a position
    // past the written terms doesn't keep a value from before the read.
    for (int i = 0; i < l.Read_Count; ++i) (pass == 0 ? pp.Values : pp.Codes)(l.First + i) = v[i];
  }
  return true;
}

// Writes the optional comment, then one line of Count values and one of Count codewords, in the
// order read_line expects them. Each item is formatted on its own with the layout's edit
// descriptor and the pieces are joined, so the widths add up to the columns under the comment.
void write_line(Lines& out, int p, int k, const L& l) {
  const Phase_Pattern_Params& pp = params(p, k);
  // Layouts with an empty comment get their heading, if any, from the caller. An empty line is not
  // written for them.
  if (l.Comment[0] != '\0') put_text(out, l.Comment);
  std::string v, c;
  const std::string fv = "(" + std::string(l.Value_Edit) + ")", fc = "(" + std::string(l.Code_Edit) + ")";
  for (int i = 0; i < l.Count; ++i) {
    v += checked_fmt(fv, pp.Values(l.First + i));
    c += checked_fmt(fc, pp.Codes(l.First + i));
  }
  put_text(out, v);
  put_text(out, c);
}

// The Str values whose strain lines are chosen by Strain_Model: a class table when it is not 0,
// the twelve general parameters when it is 0.
bool laue_strain_str(int str) { return str == 1 || str == -1 || str == 4; }

// The sign of the model doesn't matter except at 30: +30 means the quadratic form and is handled
// by general_size_step, while -30 passes here and gets the single line size_other.
bool harmonic_size(int sm) { return std::abs(sm) > 14 && sm != 30; }

// Str 2 and 3 bring the quadratic size form instead, and values of 5 and above bring no size lines
// of the model. Reader, writer and size_line_rewrites_lorsiz share this test so that they agree on
// which lines stand in the file.
bool size_lines_read(int str) { return str < 2 || str == 4; }

// Size_Model 30 asks for the quadratic form whatever Str is; Str 2 asks for it whatever Size_Model
// is.
bool general_size_step(const Refine_Phase_Type& ph) { return ph.Str == 2 || ph.Size_Model == 30; }

bool lorentzian_line(const Refine_Phase_Type& ph, int p, int k) {
  return ph.Strain_Model != 0 && in_pattern(p, k).Npr >= 7;
}

// Only the three components come from the file. Element 4, the squared length, is filled by
// microstructure_axis_norms, which has to run after the read and again when the cell changes.
bool read_axis(korv::Vec<float, 4>& axis) { return item_line("fff", axis(1), axis(2), axis(3)); }

// The text after the three numbers is a label for the user; read_axis asks for three items and
// doesn't use it.
void write_axis(Lines& out, const korv::Vec<float, 4>& axis, const char* text) {
  put(out, "(3F8.4,12X,A)", axis(1), axis(2), axis(3), text);
}

// ModS chooses one of three forms: an axis for 1 and -1, rows of integer conditions for negative
// values from -2 on, and the class tables for the rest. A value without a table, such as 0 or 50,
// reads nothing and succeeds.
bool read_shift_blocks(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  const int mods = ph.ModS;
  if (mods == 1 || mods == -1) return read_axis(ph.Shift_Axis);
  // -102 is a Laue class with its own table, so it must be kept out before the negative values are
  // taken as a number of conditions.
  if (mods <= -2 && mods != -102) {
    if (mods < -Max_Shift_Conditions) {  // -mods would overflow for the most negative int
      Pcr_Error({" Too many shift conditions! "});
      return false;
    }
    Phase_Pattern_Params& pp = params(p, k);
    // Condition c owns position 63 + c: ModS -3 fills 64 to 66. Each row holds its value and its
    // code together, unlike the separate lines of read_line.
    for (int c = 1; c <= -mods; ++c) {
      korv::Array2<int>& n = ph.Shift_Integers;
      if (!item_line("iiiiiff", n(1, c), n(2, c), n(3, c), n(4, c), n(5, c), pp.Values(63 + c), pp.Codes(63 + c)))
        return false;
    }
    return true;
  }
  for (const L& l : Shift_Class_Lines(mods))
    if (!read_line(p, k, l)) return false;
  return true;
}

void write_shift_blocks(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int mods = ph.ModS;
  if (mods == 1 || mods == -1) {
    write_axis(out, ph.Shift_Axis, " Shift-cos(1) or Shift-sin(-1) axis");
    return;
  }
  if (mods <= -2 && mods != -102) {
    const Phase_Pattern_Params& pp = params(p, k);
    put_text(out, "! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
    // The second bound repeats the reader's limit, so that a ModS out of range doesn't run past
    // the conditions that the reader accepts.
    for (int c = 1; c <= -mods && c <= Max_Shift_Conditions; ++c) {
      const korv::Array2<int>& n = ph.Shift_Integers;
      put(out, "(13X,5I7,F12.5,F10.3)", n(1, c), n(2, c), n(3, c), n(4, c), n(5, c), pp.Values(63 + c),
          pp.Codes(63 + c));
    }
    return;
  }
  for (const L& l : Shift_Class_Lines(mods)) write_line(out, p, k, l);
}

// Size_Model 1 and -1 read an axis, -9 to -2 read that many selective conditions, and the others
// go to the harmonic tables. Models 0, 2 to 14, -14 to -10 and 30 have no table and read nothing
// here.
bool read_size_blocks(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  const int sm = ph.Size_Model;
  if (sm == 1 || sm == -1) return read_axis(ph.Size_Axis);
  if (sm >= -9 && sm <= -2) {
    Phase_Pattern_Params& pp = params(p, k);
    // Both counters belong to the rows about to be read. The zero count must restart here, since
    // the loop adds to it and a second read would otherwise count rows twice.
    ph.Size_Cond_Zero_Count = 0;
    ph.N_Size_Lines = -sm;
    for (int c = 1; c <= -sm; ++c) {
      korv::Array2<int>& h = ph.Size_Hkl_Cond;
      korv::Array2<float>& n = ph.Size_Line_Values;
      if (!item_line("iiifffffff", h(1, c), h(2, c), h(3, c), n(1, c), n(2, c), n(3, c), n(4, c), n(5, c),
                     pp.Values(50 + c), pp.Codes(50 + c)))
        return false;
      // Counts the rows whose n1, n2 and n3 are all 0 and which therefore state no condition on h,
      // k and l. The comparison is exact, so a small coefficient still counts as a condition.
      if (n(1, c) == 0.0f && n(2, c) == 0.0f && n(3, c) == 0.0f) ++ph.Size_Cond_Zero_Count;
    }
    return true;
  }
  for (const L& l : Size_Harmonic_Lines(sm))
    if (!read_line(p, k, l)) return false;
  return true;
}

void write_size_blocks(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int sm = ph.Size_Model;
  if (sm == 1 || sm == -1) {
    write_axis(out, ph.Size_Axis, " Platelet-Needle vector (Size)");
    return;
  }
  if (sm >= -9 && sm <= -2) {
    const Phase_Pattern_Params& pp = params(p, k);
    put_text(out, "! Selective Size-Broadening:");
    put_text(out, "! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
    // The number of rows comes from Size_Model, not from N_Size_Lines, because the reader takes
    // its count from the model as well.
    for (int c = 1; c <= -sm; ++c) {
      const korv::Array2<int>& h = ph.Size_Hkl_Cond;
      const korv::Array2<float>& n = ph.Size_Line_Values;
      put(out, "(3I3,4X,5F7.2,F12.5,F10.3)", h(1, c), h(2, c), h(3, c), n(1, c), n(2, c), n(3, c), n(4, c), n(5, c),
          pp.Values(50 + c), pp.Codes(50 + c));
    }
    return;
  }
  for (const L& l : Size_Harmonic_Lines(sm)) write_line(out, p, k, l);
}

}  // namespace

// The spans point at constant tables of static duration, so callers may keep them. An empty span
// means that no class lines stand in the file, as for model 0, -1 or 15; the loops of the reader
// and writer then do nothing.
std::span<const Pcr_Value_Line> Strain_Class_Lines(int str, int model) {
  if (str == 1 || str == -1) {
    switch (model) {
      case -2: return quartic_m2;
      case 1: return quartic_1;
      case 2: return quartic_2;
      case 3: return quartic_3;
      case 4: case 5: return quartic_4;
      case 6: case 7: return quartic_6;
      case 8: case 9: case 10: case 11: case 12: return quartic_8;
      case 13: case 14: return quartic_13;
      default: return {};
    }
  }
  // Harmonics separate classes that share a quartic form: 4 and 5 have one quartic table but two
  // harmonic ones, and 8 takes the table of 6 while 9 and 10 take that of 7.
  if (str == 4) {
    switch (model) {
      case -2: return harm_m2;
      case 1: return harm_1;
      case 2: return harm_2;
      case 3: return harm_3;
      case 4: return harm_4;
      case 5: return harm_5;
      case 6: case 8: return harm_6;
      case 7: case 9: case 10: return harm_7;
      case 11: return harm_11;
      case 12: return harm_12;
      case 13: return harm_13;
      case 14: return harm_14;
      default: return {};
    }
  }
  return {};
}

// Tests harmonic_size first, so that the default branch catches just the models above 14 without a
// table of their own, such as 23 or -30, and not 0 or 30.
std::span<const Pcr_Value_Line> Size_Harmonic_Lines(int sm) {
  if (!harmonic_size(sm)) return {};
  switch (std::abs(sm)) {
    case 15: return size_15;
    case 16: return size_16;
    case 17: return size_17;
    case 18: return size_18;
    case 19: return size_19;
    case 20: return size_20;
    case 21: return size_21;
    case 22: return size_22;
    default: return size_other;
  }
}

std::span<const Pcr_Value_Line> Shift_Class_Lines(int mods) {
  switch (mods) {
    case 101: return shift_101;
    case 102: return shift_102;
    case -102: return shift_m102;
    case 103: return shift_103;
    case 104: return shift_104;
    case 105: return shift_105;
    case 106: return shift_106;
    case 107: return shift_107;
    case 108: return shift_108;
    case 109: return shift_109;
    case 110: return shift_110;
    case 111: return shift_111;
    case 112: return shift_112;
    case 113: return shift_113;
    case 114: return shift_114;
    default: return {};
  }
}

namespace pcr {

// Each class table starts at 18 and reads at least three items, so its first line overwrites
// positions 18 to 20, which the scale line also gives. The general parameters start at 21 and
// leave them alone, hence the test on class lines.
bool strain_line_rewrites_str123(int k) {
  const Refine_Phase_Type& ph = phase(k);
  return !Strain_Class_Lines(ph.Str, ph.Strain_Model).empty();
}

// Tells whether a later line of the group sets position 51 again, which also holds the LorSiz
// item. The conditions must match those under which read_microstructure_blocks reads size
// conditions, size harmonics or general_size. The axis models 1 and -1 are left out because they
// store no parameter value.
bool size_line_rewrites_lorsiz(int k) {
  const Refine_Phase_Type& ph = phase(k);
  const int sm = ph.Size_Model;
  if (size_lines_read(ph.Str) && ((sm >= -9 && sm <= -2) || harmonic_size(sm))) return true;
  if (general_size_step(ph) || ph.Str == 3) return true;
  // With Str -1 the quadratic form precedes the class lines only when a strain model is set; with
  // model 0 the twelve strain parameters follow and 51 stays as it was.
  return ph.Str == -1 && ph.Strain_Model != 0;
}

// The order of the steps is the order of the lines in the file, so a step moved or wrongly skipped
// makes the later ones take the wrong lines. Example: Sol 0, Str -1, Strain_Model 4, Size_Model 0,
// Npr 7 reads two lines for 51 to 56, two for 18 to 21, and one for position 33. It stops at the
// first failure and leaves what was already stored.
bool read_microstructure_blocks(int p, int k) {
  Refine_Phase_Type& ph = phase(k);
  if (ph.Sol == 1 && !read_shift_blocks(p, k)) return false;
  if (size_lines_read(ph.Str) && !read_size_blocks(p, k)) return false;
  const int str = ph.Str, model = ph.Strain_Model;
  if (str == 0 && model == 7 && !read_axis(ph.Strain_Axis)) return false;
  if (str == 0 && model >= 9 && !read_line(p, k, five_strain)) return false;
  if (general_size_step(ph) && !read_line(p, k, general_size)) return false;
  // Str -1 reads its size form even when the model has no class table: with model 15 the span is
  // empty and just the size lines are taken.
  if (laue_strain_str(str) && model != 0) {
    if (str == -1 && !read_line(p, k, general_size)) return false;
    for (const L& l : Strain_Class_Lines(str, model))
      if (!read_line(p, k, l)) return false;
  } else if (laue_strain_str(str)) {
    if (!read_line(p, k, general_strain_1) || !read_line(p, k, general_strain_2)) return false;
  } else if (str == 3) {
    if (!read_line(p, k, general_size) || !read_line(p, k, general_strain_1) || !read_line(p, k, general_strain_2))
      return false;
  }
  if (lorentzian_line(ph, p, k)) {
    Phase_Pattern_Params& pp = params(p, k);
    if (!item_line("ff", pp.Values(33), pp.Codes(33))) return false;
  }
  return true;
}

// Follows the same conditions in the same order as read_microstructure_blocks; a change to one
// needs the same change in the other, or a written file no longer reads back.
void write_microstructure_blocks(Lines& out, int p, int k) {
  const Refine_Phase_Type& ph = phase(k);
  if (ph.Sol == 1) write_shift_blocks(out, p, k);
  if (size_lines_read(ph.Str)) write_size_blocks(out, p, k);
  const int str = ph.Str, model = ph.Strain_Model;
  if (str == 0 && model == 7) write_axis(out, ph.Strain_Axis, " Axial vector for microstrains");
  if (str == 0 && model >= 9) write_line(out, p, k, five_strain);
  if (general_size_step(ph)) {
    put_text(out, "! Generalised size parameters (quadratic form): ");
    put_text(out, "!      h2           k2           l2          2hk          2hl          2kl");
    write_line(out, p, k, general_size);
  }
  if (laue_strain_str(str) && model != 0) {
    if (str == -1) {
      put_text(out, "! Generalised size parameters (quadratic form):");
      write_line(out, p, k, general_size);
    }
    for (const L& l : Strain_Class_Lines(str, model)) write_line(out, p, k, l);
  } else if (laue_strain_str(str) || str == 3) {
    if (str == 3) {
      put_text(out, "! Generalised size parameters (quadratic form):");
      write_line(out, p, k, general_size);
      put_text(out, "! 12 Additional strain parameters:");
    } else {
      put_text(out, "! 12 General strain parameters:");
    }
    write_line(out, p, k, general_strain_1);
    write_line(out, p, k, general_strain_2);
  }
  if (lorentzian_line(ph, p, k)) {
    const Phase_Pattern_Params& pp = params(p, k);
    put_text(out, "!  Lorentzian strain coeff.+ code ");
    // Value and code stand on one line, matching the single \"ff\" read of the reader.
    put(out, "(2F14.5)", pp.Values(33), pp.Codes(33));
  }
}

// Sets element 4 of each axis to v.G*.v, the squared length of the vector in reciprocal space,
// with gr taken as symmetric: each off-diagonal term is read once and doubled. For axis 1 1 0 and
// an orthogonal cell with a = 5.7327 and b = 7.67381 it gives 1/a^2 + 1/b^2, about 0.0474.
void microstructure_axis_norms(int k, const korv::Mat3f& gr) {
  Refine_Phase_Type& ph = phase(k);
  // All three axes are treated whether or not the models use them; an axis of zeros simply gets 0.
  for (korv::Vec<float, 4>* a : {&ph.Strain_Axis, &ph.Size_Axis, &ph.Shift_Axis}) {
    const float x = (*a)(1), y = (*a)(2), z = (*a)(3);
    (*a)(4) = x * x * gr(1, 1) + y * y * gr(2, 2) + z * z * gr(3, 3) + 2.0f * x * y * gr(1, 2) +
              2.0f * x * z * gr(1, 3) + 2.0f * y * z * gr(2, 3);
  }
}

}  // namespace pcr

}  // namespace refine

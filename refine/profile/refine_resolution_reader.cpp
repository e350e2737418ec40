// Reader of the instrument resolution file.
#include <cstdlib>
#include <string>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_resolution.h"

namespace refine {

namespace io = korv::io;

// Reads a pattern's instrument resolution file into the job model, in one of three layouts: a
// width table, keywords for time of flight, or keywords followed by the U to Z sets. Lines pass
// from next_line to starts, which finds the keyword, and on to Tokens, reals or integer, which
// turn the rest into numbers. Line_No, Open_Name, IRF_Title and IRF_Keep_Open outlive a call, so
// that consecutive patterns can read successive sections of one file; they must therefore be read
// in ascending order. Errors go to the run's error flag, except a bad row of the combined lookup
// table, which stops the run.
std::string IRF_Title = std::string(132, ' ');
// True when the next pattern names the same file; the next call then goes on at the current line
// and reads no title.
bool IRF_Keep_Open = false;

// Counts the places where an item starts after a separator, so a run of separators counts once: "7
// 8 9" gives 1 + 2 = 3. With the default separator a comma does not divide items, and "7,8,9"
// gives 1.
int Count_Items(std::string_view text, char separator) {
  std::string s = korv::adjustl(text.substr(0, std::min<size_t>(text.size(), 127)));
  const int n = korv::len_trim(s);
  if (n == 0) return 0;
  int items = 1;
  for (int i = 0; i + 1 < n; ++i)
    if (s[i] == separator && s[i + 1] != separator) ++items;
  return items;
}

namespace {

// Goes on counting over the sections of a shared file and returns to 0 when a file is opened, so
// messages give the line within the file.
int Line_No = 0;           // lines read so far from the open file
std::string Open_Name;     // its trimmed name

// The carriage return counts as a blank, so lines ending in CR LF do not carry it into their last
// token.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the caller's text and must not outlive it. For a blank text a reaches
// the end and the view is empty.
std::string_view strip(std::string_view s) {
  size_t a = 0;
  while (a < s.size() && is_blank(s[a])) ++a;
  size_t b = s.size();
  while (b > a && is_blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Next line of the file, at most 132 characters, left-adjusted and trimmed.
bool next_line(std::string& out) {
  std::string raw;
  if (io::read_line(IRF_File_Unit, raw) != io::io_ok) return false;
  ++Line_No;
  // The cut comes before the strip, so leading blanks use up part of the 132 characters.
  if (raw.size() > 132) raw.resize(132);
  out = std::string(strip(raw));
  return true;
}

// Testing the first character is enough because next_line has removed leading blanks. An empty
// line is not a comment; a caller that wants to skip it tests for it separately.
bool is_comment(std::string_view s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }
// Case-sensitive. A line shorter than the key is simply unequal, since substr stops at its end.
bool starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// Free-format tokens: separated by blanks or a comma; a slash ends the values.
struct Tokens {
  std::string_view s;
  size_t pos = 0;
  // Leaves pos just behind the token, which the PROF line of read_angle_layout relies on. In
  // "1,,2" the second call steps over one comma, stands on the next, finds an empty token and
  // returns false.
  bool next(std::string_view& tok) {
    while (pos < s.size() && is_blank(s[pos])) ++pos;
    if (pos < s.size() && s[pos] == ',') {
      ++pos;
      while (pos < s.size() && is_blank(s[pos])) ++pos;
    }
    // The slash is not consumed, so further calls on the same text fail too.
    if (pos >= s.size() || s[pos] == '/') return false;
    const size_t a = pos;
    while (pos < s.size() && !is_blank(s[pos]) && s[pos] != ',' && s[pos] != '/') ++pos;
    tok = s.substr(a, pos - a);
    return !tok.empty();
  }
};

bool to_real(std::string_view tok, float& v) {
  double d = 0;
  if (io::read_list_real(tok, d) != io::io_ok) return false;
  v = static_cast<float>(d);
  return true;
}

// Reads n reals from text; true only when all n were read (v is written
// only then).
bool reals(std::string_view text, float* v, int n) {
  Tokens t{text};
  // Values are gathered here so that a short or unreadable line leaves v as it was. The size
  // limits n to 8; the callers here ask for at most 6.
  float tmp[8];
  for (int k = 0; k < n; ++k) {
    std::string_view tok;
    if (!t.next(tok) || !to_real(tok, tmp[k])) return false;
  }
  for (int k = 0; k < n; ++k) v[k] = tmp[k];
  return true;
}

bool integer(std::string_view text, int& v) {
  Tokens t{text};
  std::string_view tok;
  if (!t.next(tok)) return false;
  int k = 0;
  if (io::read_list_int(tok, k) != io::io_ok) return false;
  v = k;
  return true;
}

std::string_view word(std::string_view text) {
  Tokens t{text};
  std::string_view tok;
  return t.next(tok) ? tok : std::string_view();
}

// substr throws for a start beyond the end; a keyword with nothing behind it gives an empty text
// instead, on which the number readers return false.
std::string_view after(std::string_view s, size_t col) { return col < s.size() ? s.substr(col) : std::string_view(); }

// A stream of numbers over lines (blank and comment lines skipped).
struct Number_Stream {
  // The tokens in t point into this string, so a stream in use must not be copied or moved.
  std::string line;
  Tokens t{};
  bool primed = false;
  bool next(float& v) {
    std::string_view tok;
    // Rows need not match lines: with three columns, the lines "1 2" and "3 4 5 6" give the rows 1
    // 2 3 and 4 5 6. A token that is not a number ends the stream with false.
    while (!primed || !t.next(tok)) {
      // t views line: a line read over it (a comment among the rows) ends
      // the view before anything reads through it.
      primed = false;
      if (!next_line(line)) return false;
      if (is_comment(line)) continue;
      t = Tokens{line};
      primed = true;
    }
    return to_real(tok, v);
  }
};

void report(const std::string& text) {
  // Read_Instrument_Resolution tests this flag before it leaves the file open for the next
  // pattern.
  Run_Error_Flag = true;
  Run_Error_Message = korv::fixed_text(text, 512);
}

void report_line(std::string_view what) {
  report(" => Error reading the resolution file " + Open_Name + ", line " + std::to_string(Line_No) + ": " +
         std::string(what));
}

// Has to pass before rows are stored, since n bounds the loops that write r.Table.
bool check_count(int n) {
  if (n >= 1 && n <= IRF_Max_Rows) return true;
  report(" => The resolution file " + Open_Name + " gives a table of " + std::to_string(n) +
         " rows (from 1 to " + std::to_string(IRF_Max_Rows) + " can be read), line " + std::to_string(Line_No));
  return false;
}

void echo(std::string_view text) {
  const auto& o = Job.Options;
  if (o.Echo_On && o.Echo_Unit > 0 && io::unit_connected(o.Echo_Unit)) io::write_line(o.Echo_Unit, text);
}

void fatal(std::string_view text) {
  // Unit and flag are reset before the stop, so a half-read file is not left open for
  // continuation.
  Close_Run_Unit(IRF_File_Unit);
  IRF_Keep_Open = false;
  if (io::unit_connected(7)) io::write_line(7, text);
  Stop_Warning_Box(text, 1);
}

// Streamed rows of ncol values into the given columns; false when a value is
// missing (the table is then not flagged).
bool stream_rows(Instrument_Resolution_Type& r, int n, const int* cols, int ncol) {
  Number_Stream st;
  // Values go straight into the table, so a failure leaves it partly overwritten; callers set
  // N_Rows and the table flags only after success. What remains on the last line is dropped with
  // st.
  for (int k = 1; k <= n; ++k)
    for (int j = 0; j < ncol; ++j) {
      float v = 0;
      if (!st.next(v)) return false;
      r.Table(k, cols[j]) = v;
    }
  return true;
}

// Table layout (Res 4 and 8).
void read_table_layout(int p, Refine_Pattern_Type& a, Instrument_Resolution_Type& r) {
  std::string s;
  // Keyword lines are taken until the first line that is none; that line must begin with the
  // number of rows. A blank line also ends the loop and is reported as an unreadable count.
  for (;;) {
    if (!next_line(s)) {
      report_line("the file ends before the number of table rows");
      return;
    }
    if (is_comment(s)) continue;
    float v[3];
    if (starts(s, "WAVE")) {
      if (reals(after(s, 4), v, 3)) {
        // "WAVE 1.5 1.6 0.5" gives the wavelengths 1.5 and 1.6 with the ratios 1 and 0.5: the
        // first ratio is fixed, the third number is the second one.
        a.Pattern_Lambda = korv::Vec<float, 2>{{v[0], v[1]}};
        a.Ratio = korv::Vec<float, 2>{{1.0f, v[2]}};
        r.IRF_Wave_Given = true;
        a.Pcr.IRF_Gives_Lambda = true;
      }
      continue;
    }
    if (a.Res == 4 && starts(s, "S2ENRG")) {
      if (reals(after(s, 6), v, 3)) {
        a.Pcr.IRF_Dtt1 = v[0];
        a.Pcr.IRF_Dtt2 = v[1];
        // Zero comes last on this line, whereas ZD2TOF gives it first.
        a.Pcr.IRF_Zero = v[2];
      }
      continue;
    }
    break;
  }
  int n = 0;
  if (!integer(s, n)) {
    report_line("the number of table rows cannot be read");
    return;
  }
  if (!check_count(n)) return;
  static const int cols4[] = {IRF_X, IRF_C2, IRF_C3};
  static const int cols8[] = {IRF_X, IRF_C2, IRF_C3, IRF_SL, IRF_DL};
  if (!stream_rows(r, n, a.Res == 4 ? cols4 : cols8, a.Res == 4 ? 3 : 5)) {
    report_line("a table row cannot be read");
    return;
  }
  r.N_Rows = n;
  (void)p;
}

// One-row-per-line lookup table of time of flight.
void read_list_rows(Instrument_Resolution_Type& r, int n, bool shift) {
  const int ncol = shift ? 6 : 5;
  for (int k = 1; k <= n; ++k) {
    std::string s;
    float v[6];
    // Each row needs a line of its own: unlike in stream_rows, a blank or comment line among the
    // rows counts as an error.
    if (!next_line(s) || !reals(s, v, ncol)) {
      fatal(shift ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                  : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta");
      return;
    }
    echo(io::fmt("(i8)", k) + "  " + std::string(korv::trimmed(s)));
    r.Table(k, IRF_X) = v[0];
    r.Table(k, IRF_C2) = v[1];
    r.Table(k, IRF_C3) = v[2];
    r.Table(k, IRF_Alpha) = v[3];
    r.Table(k, IRF_Beta) = v[4];
    // Written in both cases, so no shift of an earlier table stays in these rows.
    r.Table(k, IRF_Shift) = shift ? v[5] : 0.0f;
  }
  r.N_Rows = n;
  r.IRF_AlfBet_Table = r.IRF_SigGam_Table = true;
  if (shift) r.IRF_Shift_Table = true;
}

void read_tof_layout(Refine_Pattern_Type& a, Instrument_Resolution_Type& r) {
  auto& x = a.Pcr;
  std::string s;
  while (next_line(s)) {
    // END leaves the unit at the following line, where the section of the next pattern starts if
    // the file is shared. Without END the reading goes on to the end of the file.
    if (starts(s, "END")) return;
    if (s.empty() || is_comment(s)) continue;
    float v[5];
    if (starts(s, "JOBT")) {
      const std::string_view w = word(after(s, 4));
      // Lower case forces the value, upper case respects a stored -3: from Job -3, "tof" gives -1
      // while "TOF" keeps -3.
      if (w == "tof") a.Job = -1;
      else if (w == "TOF") { if (a.Job != -3) a.Job = -1; }
      else if (w == "tofc" || w == "TOFC") a.Job = -3;
    } else if (starts(s, "PROF") || starts(s, "NPROF")) {
      int n = 0;
      // One offset serves both keywords: "PROF 9" leaves "9" and "NPROF 9" leaves " 9". PROF thus
      // needs a blank before its number.
      if (integer(after(s, 5), n)) a.Npr = n;
    } else if (starts(s, "ZD2TOF")) {
      if (a.Res == 5 && reals(after(s, 6), v, 3)) {
        x.IRF_Zero = v[0];
        x.IRF_Dtt1 = v[1];
        x.IRF_Dtt2 = v[2];
      } else if (a.Res == 6 && reals(after(s, 6), v, 2)) {
        x.IRF_Zero = v[0];
        x.IRF_Dtt1 = v[1];
        x.IRF_Dtt2 = 0.0f;
      }
    } else if (starts(s, "D2TOF")) {
      const std::string_view part = after(s, 5);
      if (a.Res == 5) {
        // The third number is optional; when two are given, IRF_Zero keeps its value.
        if (Count_Items(part) == 3) {
          if (reals(part, v, 3)) {
            x.IRF_Dtt1 = v[0];
            x.IRF_Dtt2 = v[1];
            x.IRF_Zero = v[2];
          }
        } else if (reals(part, v, 2)) {
          x.IRF_Dtt1 = v[0];
          x.IRF_Dtt2 = v[1];
        }
      } else if (a.Res == 6) {
        // This keyword selects profile 10 for Res 6; a PROF line further down replaces it.
        a.Npr = 10;
        if (reals(part, v, 1)) x.IRF_Dtt1 = v[0];
      }
    } else if (starts(s, "TOFRG")) {
      if (reals(after(s, 5), v, 3)) {
        a.Thmin = v[0];
        a.Step = v[1];
        a.Thmax = v[2];
        r.TOF_Min = v[0];
        r.TOF_Max = v[2];
        r.IRF_Range_Given = true;
      }
    } else if (starts(s, "ZD2TOT")) {
      if (reals(after(s, 6), v, 5)) {
        x.IRF_Zerot = v[0];
        x.IRF_Dtt1t = v[1];
        x.IRF_Dtt2t = v[2];
        x.IRF_Xcross = v[3];
        x.IRF_Wcross = v[4];
      }
    } else if (starts(s, "D2TOT")) {
      if (reals(after(s, 5), v, 4)) {
        // The values of ZD2TOT without the leading zero, so IRF_Zerot keeps its value.
        x.IRF_Dtt1t = v[0];
        x.IRF_Dtt2t = v[1];
        x.IRF_Xcross = v[2];
        x.IRF_Wcross = v[3];
      }
    } else if (starts(s, "TWOTH")) {
      if (reals(after(s, 5), v, 1)) x.IRF_TwoTheta_Bank = v[0];
    } else if (starts(s, "SIGMA")) {
      if (reals(after(s, 5), v, 3)) { r.Sig2_i = v[0]; r.Sig1_i = v[1]; r.Sig0_i = v[2]; }
    } else if (starts(s, "GAMMA")) {
      if (reals(after(s, 5), v, 3)) { r.Gamma2_i = v[0]; r.Gamma1_i = v[1]; r.Gamma0_i = v[2]; }
    } else if (starts(s, "ALFBE")) {
      if (reals(after(s, 5), v, 4)) { r.Alpha0_i = v[0]; r.Beta0_i = v[1]; r.Alpha1_i = v[2]; r.Beta1_i = v[3]; }
    } else if (starts(s, "ALFBT")) {
      if (reals(after(s, 5), v, 4)) { r.Alpha0t_i = v[0]; r.Beta0t_i = v[1]; r.Alpha1t_i = v[2]; r.Beta1t_i = v[3]; }
    } else if (starts(s, "LIST_SIG_GAM_ALF_BET_SHIFT") || starts(s, "LIST_SIG_GAM_ALF_BET")) {
      // The shorter keyword is the beginning of the longer one, so the longer must be tested to
      // tell them apart. Their lengths, 26 and 20, are the offsets of the row count.
      const bool shift = starts(s, "LIST_SIG_GAM_ALF_BET_SHIFT");
      int n = 0;
      // a keyword line whose value cannot be read is passed over
      if (!integer(after(s, shift ? 26 : 20), n)) continue;
      echo(korv::trimmed(s));
      if (!check_count(n)) return;
      read_list_rows(r, n, shift);
    } else if (starts(s, "LISTALFBET") || starts(s, "LIST_SHIFT") || starts(s, "LISTSIGGAM")) {
      int n = 0;
      // The three keywords are 10 characters long, hence the common offset.
      if (!integer(after(s, 10), n)) continue;
      if (!check_count(n)) return;
      if (starts(s, "LISTALFBET")) {
        static const int c[] = {IRF_X, IRF_Alpha, IRF_Beta};
        // The separate lists share the d-spacing column and N_Rows, which the last list read sets.
        // Lists used together must therefore have the same d-spacings in the same order.
        if (stream_rows(r, n, c, 3)) { r.IRF_AlfBet_Table = true; r.N_Rows = n; }
      } else if (starts(s, "LIST_SHIFT")) {
        static const int c[] = {IRF_X, IRF_Shift};
        if (stream_rows(r, n, c, 2)) { r.IRF_Shift_Table = true; r.N_Rows = n; }
      } else {
        static const int c[] = {IRF_X, IRF_C2, IRF_C3};
        if (stream_rows(r, n, c, 3)) { r.IRF_SigGam_Table = true; r.N_Rows = n; }
      }
    }
  }
}

bool six(std::string_view s, float* v) { return reals(s, v, 6); }

// i is the wavelength, 1 or 2, and v must hold six values in the order U V W X Y Z.
void store_set(Instrument_Resolution_Type& r, int i, const float* v) {
  r.U_inst(i) = v[0];
  r.V_inst(i) = v[1];
  r.W_inst(i) = v[2];
  r.X_inst(i) = v[3];
  r.Y_inst(i) = v[4];
  r.Z_inst(i) = v[5];
}

// GEOM word [value]: the word in upper or lower case.
void geom(Refine_Pattern_Type& a, Instrument_Resolution_Type& r, std::string_view s) {
  const std::string_view rest = after(s, 4);
  const std::string_view w = word(rest);
  struct G {
    const char* up;
    const char* low;
    int ilo;
    int value;  // 0 none, 1 Rpolarz, 2 PSD
  };
  static const G g[] = {{"BRAG", "brag", 0, 0}, {"DEBY", "deby", -2, 0}, {"SYNC", "sync", 3, 1},
                        {"PSD", "psd", 1, 2},   {"TRMB", "trmb", 2, 0},  {"TRMF", "trmf", 4, 2}};
  for (const G& e : g) {
    const std::string_view up = e.up, low = e.low;
    // Only as many letters as the table word has are compared, so "BRAGG" selects BRAG. Mixed case
    // such as "Brag" matches neither form, and an unknown word changes nothing.
    if (w.substr(0, up.size()) != up && w.substr(0, low.size()) != low) continue;
    a.Ilo = e.ilo;
    if (e.value != 0) {
      // The search starts behind the keyword GEOM. In "GEOM PSD 30" it finds the word at 5 and
      // reads from 8, giving 30. Without a readable value Ilo is still set and the former Rpolarz
      // or PSD stays.
      size_t at = s.find(w.substr(0, up.size()), 4);
      float v = 0;
      if (at != std::string_view::npos && reals(after(s, at + up.size()), &v, 1)) {
        if (e.value == 1) {
          a.Rpolarz = v;
          r.IRF_Polar_Given = true;
          a.Pcr.IRF_Gives_Rpolarz = true;
        } else {
          a.PSD = v;
        }
      }
    }
    return;
  }
}

void read_angle_layout(Refine_Pattern_Type& a, Instrument_Resolution_Type& r) {
  std::string s;
  for (;;) {
    if (!next_line(s)) return;  // no parameter line: the parameters stay
    if (is_comment(s)) continue;
    float v[4];
    if (starts(s, "JOBT")) {
      const std::string_view w = word(after(s, 4));
      // As for time of flight, upper case is the weaker form: from Job 2, "xr" gives 0 and "XR"
      // keeps 2.
      if (w == "xr") a.Job = 0;
      else if (w == "XR") { if (a.Job != 2) a.Job = 0; }
      else if (w == "xrc" || w == "XRC") a.Job = 2;
      else if (w == "neut") a.Job = 1;
      else if (w == "NEUT") { if (a.Job != 3) a.Job = 1; }
      else if (w == "neuc" || w == "NEUC") a.Job = 3;
    } else if (starts(s, "WAVE")) {
      if (reals(after(s, 4), v, 3)) {
        a.Pattern_Lambda = korv::Vec<float, 2>{{v[0], v[1]}};
        a.Ratio = korv::Vec<float, 2>{{1.0f, v[2]}};
        r.IRF_Wave_Given = true;
        a.Pcr.IRF_Gives_Lambda = true;
      }
    } else if (starts(s, "THRG") || starts(s, "ENRG")) {
      if (reals(after(s, 4), v, 3)) {
        a.Thmin = v[0];
        a.Step = v[1];
        a.Thmax = v[2];
        r.IRF_Range_Given = true;
      }
    } else if (starts(s, "S2ENRG")) {
      if (reals(after(s, 6), v, 3)) {
        a.Pcr.IRF_Dtt1 = v[0];
        a.Pcr.IRF_Dtt2 = v[1];
        a.Pcr.IRF_Zero = v[2];
      }
    } else if (starts(s, "TWOTH")) {
      if (reals(after(s, 5), v, 1)) a.Pcr.IRF_TwoTheta_Bank = v[0];
    } else if (starts(s, "CTHM")) {
      if (reals(after(s, 4), v, 1)) {
        a.Cthm = v[0];
        r.IRF_Cthm_Given = true;
        a.Pcr.IRF_Gives_Cthm = true;
      }
    } else if (starts(s, "RKK")) {
      if (reals(after(s, 3), v, 1)) {
        a.Rpolarz = v[0];
        r.IRF_Polar_Given = true;
        a.Pcr.IRF_Gives_Rpolarz = true;
      }
    } else if (starts(s, "GEOM")) {
      geom(a, r, s);
    } else if (starts(s, "PROF")) {
      Tokens t{after(s, 4)};
      std::string_view tok;
      int npr = 0;
      float sh[3];
      // t counts from behind the keyword, so 4 is added back: in "PROF 5 0.1 0 0" the code ends at
      // 2 + 4 = 6 and the three reals follow. If one is missing, the profile code is not changed
      // either.
      if (t.next(tok) && io::read_list_int(tok, npr) == io::io_ok && reals(after(s, 4 + t.pos), sh, 3)) {
        a.Npr = npr;
        if (npr != 7) {
          const int nph = std::min(Job.Options.Nph, a.Phase.size());
          for (int ph = 1; ph <= nph; ++ph) {
            auto& val = a.Phase(ph).Params.Values;
            val(17) = sh[0];  // Shape1
            val(15) = sh[1];  // X
            val(16) = sh[2];  // Y
          }
        }
      }
    } else if (starts(s, "ASYM")) {
      float sd[2];
      if (reals(after(s, 4), sd, 2)) {
        // The two asymmetry values use the first table row as storage; its other columns are not
        // written here.
        r.Table(1, IRF_SL) = sd[0];
        r.Table(1, IRF_DL) = sd[1];
        r.N_Rows = 1;
        r.IRF_Asym_Given = true;
      }
    } else {
      break;
    }
  }
  float set[6];
  // s still holds the line that ended the keyword loop, and it must be the first parameter set.
  if (!six(s, set)) {
    report_line("six instrumental parameters U V W X Y Z expected");
    return;
  }
  store_set(r, 1, set);
  std::string s2;
  float set2[6];
  // The second set is optional; without it both wavelengths get the first. The line tried here is
  // consumed either way, so a following section starts after it.
  if (next_line(s2) && six(s2, set2))
    store_set(r, 2, set2);
  else
    store_set(r, 2, set);
}

bool same_name(const std::string& a, const std::string& b) { return korv::trimmed(a) == korv::trimmed(b); }

}  // namespace

// Hands out pointers into the job's own record, so they hold only while that record stays in
// place.
Pattern_File_Ref Job_Pattern_Files(int n) {
  Pattern_File_Ref f;
  if (n >= 1 && n <= Job.Patterns.size()) {
    Refine_Pattern_Type& a = Job.Patterns(n);
    f.Data_File_Name = &a.Data_File_Name;
    f.Data_File_Ext = &a.Data_File_Ext;
    f.IRF_File_Name = &a.IRF_File_Name;
  }
  return f;
}

void Read_Instrument_Resolution(int p) {
  if (p > IRF_Max_Patterns) {
    report("The external instrumental function can be given only for " + io::fmt("(i3)", IRF_Max_Patterns) +
           " patterns!");
    return;
  }
  if (p < 1 || p > Job.Patterns.size()) {
    report(" => Instrument resolution asked for pattern " + std::to_string(p) + ", which the job does not hold");
    return;
  }
  Refine_Pattern_Type& a = Job.Patterns(p);
  // Both tests are needed: the flag tells that this pattern continues the file, the connection
  // that the unit is still open.
  if (!IRF_Keep_Open || !io::unit_connected(IRF_File_Unit)) {
    IRF_Keep_Open = false;
    Open_File_By_Code(IRF_File_Unit, p, 0);
    if (Run_Error_Flag) return;
    Open_Name = std::string(korv::trimmed(a.IRF_File_Name));
    Line_No = 0;
    std::string title;
    // The first line is taken as the title whatever it holds; an empty file gives a blank one.
    if (!next_line(title)) title.clear();
    korv::set_text(IRF_Title, title);
  }
  Instrument_Resolution_Type& r = Instrument_Resolution(p);
  // Cleared for each reading, so a flag from an earlier file cannot vouch for values this one does
  // not give. Coefficients are not reset and keep their former values where the file is silent.
  r.IRF_Wave_Given = r.IRF_Polar_Given = r.IRF_Range_Given = r.IRF_Cthm_Given = false;
  r.IRF_Asym_Given = r.IRF_AlfBet_Table = r.IRF_SigGam_Table = r.IRF_Shift_Table = false;
  a.Pcr.IRF_Gives_Lambda = a.Pcr.IRF_Gives_Cthm = a.Pcr.IRF_Gives_Rpolarz = false;
  r.Title = IRF_Title;

  if (a.Res == 4 || a.Res == 8)
    read_table_layout(p, a, r);
  else if (a.Uni == 1)
    read_tof_layout(a, r);
  else
    read_angle_layout(a, r);

  // The next pattern continues this file when it names the same one; a
  // later pattern naming it again reopens it and reads its title and first
  // section.
  const int npatt = std::min(Run_Dimensions.NPATT, Job.Patterns.size());
  // p < npatt guarantees that pattern p + 1 exists before its name is read. After an error the
  // file is closed, since its position no longer marks the start of a section.
  if (!Run_Error_Flag && p < npatt && same_name(Job.Patterns(p + 1).IRF_File_Name, a.IRF_File_Name)) {
    IRF_Keep_Open = true;
  } else {
    Close_Run_Unit(IRF_File_Unit);
    IRF_Keep_Open = false;
  }
  // Done after the layouts, so for Job 1, 3, -1 and -3 it overrides a value from a CTHM line.
  if (std::abs(a.Job) == 1 || std::abs(a.Job) == 3) a.Cthm = 0.0f;
}

}  // namespace refine

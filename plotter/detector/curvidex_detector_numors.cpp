/*
 * Turns the files of a data directory into a list of records in memory and keeps track of which
 * record and frame are shown. Everything passes through the viewer state: a listing fills two
 * parallel arrays of names and numbers, a reading uses those arrays to fill the record list and
 * then releases them, so each reading needs a fresh listing. Lookup and stepping then move the
 * shown position within the records counted as loaded. The remaining routines format or parse
 * panel texts and hand the shown record's orientation and detector geometry to the library.
 * Positions count from 1, and 0 stands for no record.
 */
#include "curvidex_detector_numors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>

#include "korv_instrm_data.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_sxtal_geometry.h"
#include "korv_text.h"

namespace curvidex {

namespace {

std::string trimmed_text(std::string_view s) { return std::string(korv::trimmed(s)); }

// The error pair of the instrument-data library, cleared once taken.
std::string take_library_error() {
  // The text is copied before the error state is reset, so the caller keeps the message while the
  // next library call starts with no error pending.
  std::string m = trimmed_text(korv::InstrmData_Error_Message);
  korv::init_err_instrmdata();
  return m;
}

// Count and arrays are reset together, because a count of 0 is what makes Read_Numor_Range stop
// before it touches the arrays.
void release_listing(Detector_Viewer_State& s) {
  s.Directory_File_Count = 0;
  s.Directory_Files = korv::Array1<std::string>();
  s.Directory_Numbers = korv::Array1<int>();
}

}  // namespace

int Numor_Number_Of_Name(std::string_view name) {
  if (name.empty()) return -1;
  std::int64_t v = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return -1;
    // The limit is tested after each digit, so v is at most INT_MAX before this step and the
    // 64-bit product cannot overflow, however long the name. "2147483648" passes the limit at its
    // last digit and gives -1.
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return -1;
  }
  return static_cast<int>(v);
}

bool Update_Numor_Range(Detector_Viewer_State& s, bool keep_selection, Numor_Range_Fields& fields,
                        std::string& message) {
  fields = Numor_Range_Fields{};
  message.clear();
  const std::string dir = trimmed_text(korv::Instrm_Directory);
  if (dir.empty()) return true;
  // Set before the directory is checked, so only a blank directory leaves it false.
  fields.listed = true;
  if (!korv::os::is_directory(dir)) {
    release_listing(s);
    message = "The data directory " + dir + " cannot be listed";
    return false;
  }
  // The data directory becomes the working directory of the program.
  korv::os::change_directory(dir);
  const std::vector<korv::os::DirEntry> entries = korv::os::list_directory(dir, "*", true);
  const int n = static_cast<int>(entries.size());
  if (n < 1) return true;  // low = high = 0; the lists keep what they held
  s.Directory_File_Count = n;
  s.Directory_Files = korv::Array1<std::string>(n);
  s.Directory_Numbers = korv::Array1<int>(n);
  int low = INT_MAX, high = INT_MIN;
  for (int k = 1; k <= n; ++k) {
    s.Directory_Files(k) = entries[static_cast<std::size_t>(k - 1)].name;
    const int v = Numor_Number_Of_Name(s.Directory_Files(k));
    s.Directory_Numbers(k) = v;
    // Names that are no number (-1) and the number 0 are kept out of low but not out of high. A
    // listing without a numeric name therefore ends with low still INT_MAX and high -1.
    if (v > 0) low = std::min(low, v);
    high = std::max(high, v);
  }
  fields.low = low;
  fields.high = high;
  fields.numeric = low != INT_MAX;
  // Without a numeric name both take low (2147483647); the spins stay disabled.
  if (!keep_selection) {
    fields.set_selection = true;
    fields.from = low;
    // Integer division picks the position, and the lower bound of 1 covers a single file. With
    // 000101, 000102, 000105 and notes.txt, 4 / 2 = 2 gives 102; with 12, 5 and x, 3 / 2 = 1 gives
    // 12.
    const int middle = s.Directory_Numbers(std::max(n / 2, 1));
    fields.to = middle > 0 ? middle : (fields.numeric ? high : low);
  }
  return true;
}

int Select_Loaded_Numor(Detector_Viewer_State& s, int number) {
  // After a reading that stopped early the array is longer than the count of good records, so the
  // search ends at the smaller of the two.
  const int n = std::min(s.Numors_Loaded, s.Numors.size());
  for (int k = 1; k <= n; ++k)
    if (s.Numors(k).numor == number) {
      s.Current_Frame = 1;
      s.Frame_Count = s.Numors(k).nframes;
      return k;
    }
  return 0;
}

void Most_Intense_Count(const korv::SXTAL_Numor_Type& numor, int& max_pixel, int& max_frame) {
  const korv::Array2<float>& c = numor.counts;
  const int frames = std::min(numor.nframes, c.cols());
  // Starting from minus infinity lets any finite count win, negative ones included, and the strict
  // comparison below keeps the first of equal maxima.
  float best = -std::numeric_limits<float>::infinity();
  max_pixel = max_frame = 1;
  for (int f = 1; f <= frames; ++f)
    for (int p = 1; p <= c.rows(); ++p)
      if (c(p, f) > best) {
        best = c(p, f);
        max_pixel = p, max_frame = f;
      }
}

int Frame_Of_Maximum(const korv::SXTAL_Numor_Type& numor) {
  int max_pixel = 1, max_frame = 1;
  Most_Intense_Count(numor, max_pixel, max_frame);
  return max_frame;
}

int Plane_Of_Maximum(const Detector_Viewer_State& s) {
  const korv::Array3<float>& v = s.Volume;
  float best = -std::numeric_limits<float>::infinity();
  int at[3] = {1, 1, 1};
  for (int l = 1; l <= v.extent(3); ++l)
    for (int k = 1; k <= v.extent(2); ++k)
      for (int h = 1; h <= v.extent(1); ++h)
        if (v(h, k, l) > best) {
          best = v(h, k, l);
          at[0] = h, at[1] = k, at[2] = l;
        }
  // The search keeps all three indices and returns the one along the view axis: a maximum at (4,
  // 7, 2) gives 2 for axis 3. View_Axis must lie in 1..3 here.
  return at[View_Axis(s) - 1];
}

std::string Numor_Range_Refusal(const Detector_Viewer_State& s, int first, int last) {
  // Computed in 64 bits because the difference of two ints can exceed the int range. 105 to 101
  // gives -3 and is refused, 101 to 101 gives 1.
  if (static_cast<std::int64_t>(last) - first + 1 <= 0) return "No Numors for allocating are present!!!";
  if (s.Map_Points < 1) return "Pixels by Frame is zero!!!";
  return std::string();
}

bool Read_Numor_Range(Detector_Viewer_State& s, int first, int last, std::string& message,
                      const std::function<void(int, int)>& progress) {
  s.Numor_First = first;
  s.Numor_Last = last;
  message = Numor_Range_Refusal(s, first, last);
  if (!message.empty()) return false;
  const std::string instrument = trimmed_text(s.Instrument_Name);
  if (instrument == "PX7") {
    message = "PX7 numors hold the cells of a powder detector, not frames of an area detector: they are not shown";
    return false;
  }
  // The listing is released by every reading: a second Read without a new
  // listing of the directory reads nothing (and keeps the records read).
  if (s.Directory_File_Count < 1 || s.Directory_Numbers.size() < s.Directory_File_Count) return false;
  // One record per numor number, in the order of the listing.
  std::vector<int> entries;
  std::set<int> seen;
  for (int j = 1; j <= s.Directory_File_Count; ++j) {
    const int v = s.Directory_Numbers(j);
    // The insertion comes last in the condition, so only numbers inside the range are remembered.
    // For 000101 and 101 the name listed first is kept and the second is skipped. What is stored
    // is the position in the listing, which leads back to the file name.
    if (v > 0 && v >= first && v <= last && seen.insert(v).second) entries.push_back(j);
  }
  if (entries.empty()) {
    release_listing(s);
    message = "No numor file of the range " + std::to_string(first) + " to " + std::to_string(last) +
              " in the data directory";
    return false;
  }
  const int n = static_cast<int>(entries.size());
  // The former records are given up only here, after the last refusal. The loaded count and the
  // shown position go back to 0 with them, so neither refers to the old list.
  korv::Allocate_SXTAL_Numors(n, 0, 0, 0, s.Numors);
  s.Numors_Loaded = 0;
  s.Current_Numor = 0;
  const std::string dir = trimmed_text(korv::Instrm_Directory);
  const std::int64_t pixels = static_cast<std::int64_t>(s.Pixels_X) * s.Pixels_Y;
  bool failed = false;
  for (int k = 1; k <= n && !failed; ++k) {
    // The name is appended directly, so Instrm_Directory has to end with its separator.
    const std::string path = dir + trimmed_text(s.Directory_Files(entries[static_cast<std::size_t>(k - 1)]));
    korv::Read_SXTAL_Numor(path, instrument, s.Numors(k));
    // The bar runs over the whole range of numbers, as the dialog sets it.
    if (progress) progress(k, static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(last) - first + 1, INT32_MAX)));
    // The library's error is tested before the size, since the counts of a record that failed to
    // read say nothing about the detector. Taking the error also clears it, so it does not show up
    // in a later reading.
    if (korv::InstrmData_Error_Flag) {
      message = take_library_error();
      failed = true;
    } else if (s.Numors(k).counts.rows() != pixels) {
      message = "Numor " + std::to_string(s.Numors(k).numor) + " holds " + std::to_string(s.Numors(k).counts.rows()) +
                " pixels per frame, the detector " + std::to_string(s.Pixels_X) + " x " + std::to_string(s.Pixels_Y);
      failed = true;
    } else {
      // The loop ends at the first failure, so records 1 to Numors_Loaded are good ones without
      // gaps.
      s.Numors_Loaded = k;
    }
  }
  korv::Close_Numor_M3P();
  release_listing(s);
  // Also done after a partial reading, while Current_Numor stays 0 in that case.
  if (s.Numors_Loaded > 0) s.Displayed_Numor = s.Numors(1).numor;
  if (failed) return false;
  s.UB_Available = true;
  // The number searched comes from the first record itself, not from its file name, so the lookup
  // finds position 1 and the index used next is valid.
  s.Current_Numor = Select_Loaded_Numor(s, s.Displayed_Numor);
  // Has to follow the lookup, which resets the frame to 1.
  s.Current_Frame = Frame_Of_Maximum(s.Numors(s.Current_Numor));
  return true;
}

bool Step_Numor(Detector_Viewer_State& s, Numor_Step step, std::string& message) {
  message.clear();
  if (s.Numors_Loaded < 1) {
    message = "No numor is loaded";
    return false;
  }
  int index = 0;
  switch (step) {
    case Numor_Step_First:
      s.Displayed_Numor = s.Numor_First;
      index = Select_Loaded_Numor(s, s.Displayed_Numor);
      break;
    case Numor_Step_Last:
      s.Displayed_Numor = s.Numor_Last;
      index = Select_Loaded_Numor(s, s.Displayed_Numor);
      break;
    case Numor_Step_Previous:
    case Numor_Step_Next:
      // The first step, then ten further ones at most.
      for (int tries = 0; tries <= 10 && index == 0; ++tries) {
        // One number per pass, in 64 bits so that a step from INT_MAX does not overflow. With 101
        // and 103 loaded from the range 100 to 105, Next from 101 tries 102 and then finds 103.
        // From 103 it tries 104, then stays at 105 until the passes run out.
        const std::int64_t d = static_cast<std::int64_t>(s.Displayed_Numor) + (step == Numor_Step_Next ? 1 : -1);
        s.Displayed_Numor = static_cast<int>(std::clamp<std::int64_t>(d, s.Numor_First, s.Numor_Last));
        index = Select_Loaded_Numor(s, s.Displayed_Numor);
      }
      if (index == 0) message = "Searched Numor is not loaded in the list, change the range and re-start reading!";
      break;
  }
  if (index == 0) {
    // The range's first numor is shown; where it is not loaded either, the
    // first record read (never one outside the list).
    s.Displayed_Numor = s.Numor_First;
    index = Select_Loaded_Numor(s, s.Displayed_Numor);
    if (index == 0) {
      index = 1;
      // The lookup sets the frame count only when it finds a record, so the fallback sets it
      // itself. Displayed_Numor keeps the range's first number here, such as 100, while record 1
      // may be numor 101.
      s.Frame_Count = s.Numors(1).nframes;
    }
    if (message.empty())
      message = "Searched Numor is not loaded in the list, change the range and re-start reading!";
  }
  s.Current_Numor = index;
  s.Current_Frame = Frame_Of_Maximum(s.Numors(index));
  return message.empty();
}

void Step_Frame(Detector_Viewer_State& s, Frame_Step step) {
  // At least 1, because the clamp at the end needs an upper bound that is not below its lower one.
  const int n = std::max(s.Frame_Count, 1);
  switch (step) {
    case Frame_Step_First: s.Current_Frame = 1; break;
    case Frame_Step_Previous: s.Current_Frame = std::max(s.Current_Frame - 1, 1); break;
    case Frame_Step_Next: s.Current_Frame = std::min(s.Current_Frame + 1, n); break;
    case Frame_Step_Last: s.Current_Frame = n; break;
  }
  // Catches a frame left beyond the count: Previous from frame 9 of 3 gives 8, which becomes 3.
  s.Current_Frame = std::clamp(s.Current_Frame, 1, n);
}

std::string Frame_Angles_Text(const korv::SXTAL_Numor_Type& numor, int frame) {
  float gamma = numor.gamma, omega = numor.omega, chi = numor.chi, phi = numor.phi;
  if (!korv::Frame_Angles(frame, numor, gamma, omega, chi, phi)) {
    // All four angles are set again, so nothing a failed call may have written to them reaches the
    // text.
    gamma = numor.gamma, omega = numor.omega, chi = numor.chi, phi = numor.phi;
  }
  return korv::io::fmt("(4f12.4)", gamma, omega, chi, phi);
}

std::string Reflection_Text(const korv::SXTAL_Numor_Type& numor) {
  const korv::Vec3f& a = numor.hkl_min;
  const korv::Vec3f& b = numor.hkl_max;
  if (korv::trimmed(numor.scan_type) == "q-scan")
    return " => Q-scan: (" + korv::io::fmt("(3f5.1)", a(1), a(2), a(3)) + ") --> (" +
           korv::io::fmt("(3f5.1)", b(1), b(2), b(3)) + ")";
  // The limits are the widest values that fit the 4 characters of i4. Rounding is to the nearest
  // integer, halves away from zero: 1.4 gives 1 and -2.6 gives -3.
  auto nint = [](float v) { return static_cast<int>(std::clamp(std::lround(v), -999L, 9999L)); };
  return " ===> hkl: (" + korv::io::fmt("(3i4)", nint(a(1)), nint(a(2)), nint(a(3))) + ")";
}

bool Set_Numor_Orientation(Detector_Viewer_State& s, std::string& message) {
  message.clear();
  const korv::SXTAL_Numor_Type* numor = Shown_Numor(s);
  if (numor == nullptr) {
    message = "No numor is shown";
    return false;
  }
  // Cleared first, so that the flag read after the next call can only come from that call.
  korv::init_err_instrmdata();
  korv::Set_Current_Instrm_UB(numor->wavelength, s.UB_Given ? s.UB_Matrix : numor->ub);
  // A refused matrix leaves the orientation as it was; the detector is set
  // all the same.
  const bool oriented = !korv::InstrmData_Error_Flag;
  if (!oriented) message = take_library_error();
  if (s.Load_Instrument_Settings) {
    korv::Set_Detector_Geometry();
    return oriented;
  }
  // The panel keeps the name "SC" for both SC detectors; the size tells them
  // apart.
  const std::string name = trimmed_text(s.Instrument_Name);
  // Names are compared exactly, in the spellings listed. A name that matches neither this test nor
  // the M3P one gets the 32 x 32 geometry.
  const bool sc_new = name == "scnew" || name == "SCNEW" || name == "SCnew" ||
                      ((name == "SC" || name == "sc") && s.Pixels_X == 128 && s.Pixels_Y == 128);
  if (sc_new)
    korv::Set_Detector_Geometry(488.0f, 1.0f, 1.0f, 128, 128, 2);
  else if (name == "m3p" || name == "M3P")
    korv::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  else
    korv::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  return oriented;
}

std::string UB_Text(const korv::Mat3f& ub, bool windows_line_breaks) {
  const char* br = windows_line_breaks ? "\r\n" : "\n";
  std::string t;
  for (int i = 1; i <= 3; ++i) {
    // Breaks stand only between rows. A closing one would make Read_UB_Text find an empty third
    // row, since it takes what follows the last line feed.
    if (i > 1) t += br;
    t += korv::io::fmt("(3f10.6)", ub(i, 1), ub(i, 2), ub(i, 3));
  }
  return t;
}

bool Read_UB_Text(std::string_view text, korv::Mat3f& ub, std::string& message) {
  message.clear();
  // Ample for the output of UB_Text, which is 3 x 30 characters plus at most 4 for the breaks.
  text = text.substr(0, std::min<std::size_t>(text.size(), 256));
  // Row 1 before the first line break, row 2 up to the last, row 3 after it
  // (a text of one line is all row 3, rows 1 and 2 empty).
  const std::size_t first = text.find('\n'), last = text.rfind('\n');
  std::string_view rows[3];
  if (first == std::string_view::npos) {
    rows[2] = text;
  } else {
    rows[0] = text.substr(0, first);
    // With a single break first equals last and row 2 is empty. With more than two, row 2 spans
    // several lines, and the line feeds inside it count as blanks.
    rows[1] = first < last ? text.substr(first + 1, last - first - 1) : std::string_view();
    rows[2] = text.substr(last + 1);
  }
  // Each row free-format (blanks or commas between the numbers); a row that
  // reads replaces its row.
  korv::Mat3f m = ub;
  bool ok = true;
  for (int i = 1; i <= 3; ++i) {
    const std::string_view r = rows[i - 1];
    const auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; };
    double v[3];
    int n = 0;
    // Reading stops after three numbers, so a fourth is ignored. A word that is not a finite
    // number, such as "0;", ends the row early and makes it fail.
    for (std::size_t at = 0; n < 3;) {
      while (at < r.size() && sep(r[at])) ++at;
      if (at >= r.size()) break;
      std::size_t end = at;
      while (end < r.size() && !sep(r[end])) ++end;
      if (korv::io::read_list_real(r.substr(at, end - at), v[n]) != korv::io::io_ok || !std::isfinite(v[n])) break;
      ++n;
      at = end;
    }
    if (n < 3) {
      ok = false;
      // The failed row keeps its old values in m, and the rows after it are still read.
      continue;
    }
    for (int j = 1; j <= 3; ++j) m(i, j) = static_cast<float>(v[j - 1]);
  }
  if (!ok) {
    ub = m;
    message = " Error reading the UB-Matrix";
    return false;
  }
  // Expansion along the first row, with the products formed in double to limit rounding before the
  // comparison with the small threshold.
  const double det = static_cast<double>(m(1, 1)) * (static_cast<double>(m(2, 2)) * m(3, 3) - static_cast<double>(m(2, 3)) * m(3, 2)) -
                     static_cast<double>(m(1, 2)) * (static_cast<double>(m(2, 1)) * m(3, 3) - static_cast<double>(m(2, 3)) * m(3, 1)) +
                     static_cast<double>(m(1, 3)) * (static_cast<double>(m(2, 1)) * m(3, 2) - static_cast<double>(m(2, 2)) * m(3, 1));
  // Written as a negated comparison so that a determinant that is not a number is refused too. 0.2
  // on the diagonal gives 0.008 and passes; rows 0.2 0 0 and 0.4 0 0 give 0.
  if (!(std::fabs(det) >= 1e-5)) {
    message = "Singular UB matrix";
    return false;
  }
  ub = m;
  return true;
}

bool Search_Year_Cycle(int year, int cycle_entry, int& search_year, int& search_cycle, std::string& message) {
  message.clear();
  const int cycle = cycle_entry >= 1 && cycle_entry <= 7 ? cycle_entry : -1;
  search_year = year >= 0 ? year : -1;
  search_cycle = cycle;
  // Equal signs mean both given or both absent. Year 0 counts as given, so 0 with cycle 2 is
  // accepted, while year 6 with entry 8 is refused. The outputs are already set in either case.
  if ((search_year < 0) == (search_cycle < 0)) return true;
  message = "Please, Select a Year and the Reactor cycle on the respective list!!";
  return false;
}

std::string Folder_Of_Path(std::string_view path) {
  const std::string_view p = korv::trimmed(path);
  std::size_t at = p.find_last_of(std::string("/") + korv::Path_Separator());
  // The separator is kept, so a file name can be appended directly: "/data/sc/000101" gives
  // "/data/sc/".
  return at == std::string_view::npos ? std::string() : std::string(p.substr(0, at + 1));
}

}  // namespace curvidex

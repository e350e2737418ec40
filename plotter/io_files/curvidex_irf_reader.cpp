/*
 * Fills the one global record IRF_Info from a text file of keyword lines and bare number lines.
 * Read_IRF_File clears the record, opens the file, takes the title and Ireso from the first line,
 * then sends each later line by its first word to a keyword branch or to the bare-number count.
 * The number helpers stop at the first word that does not parse and keep what came before it, so a
 * short line can leave values stored while its Has_ flag stays 0. Ireso is settled before the
 * keyword lines because it decides how many values D2TOF needs.
 */
#include "curvidex_irf_reader.h"

#include <cctype>

#include "korv_checked_numbers.h"
#include "korv_error_pair.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;

IRF_Info_Type IRF_Info;

namespace {

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Free-format reals from the text; the count read before the first that
// is missing or not a number.
int reals(std::string_view s, float* out, int want) {
  size_t i = 0;
  int n = 0;
  // A run of blanks, commas and tabs counts as one separator, so "1,,2" gives two values and no
  // gap. Elements of out past the returned count are not touched.
  while (n < want) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '\t') ++j;
    double v = 0;
    if (io::read_list_real(s.substr(i, j - i), v) != io::io_ok) break;
    out[n++] = static_cast<float>(v);
    i = j;
  }
  return n;
}

// The numbers of a bare line through GETNUM, with room for all its words:
// the count of the numbers before the first word that is not a number.
int bare_numbers(std::string_view line, korv::Array1<float>& v) {
  // Words are counted first only to size the arrays, so a line of twelve numbers is seen as twelve
  // and not mistaken for a row of six. An empty line still gets one element.
  int words = 0;
  bool in = false;
  for (char c : line) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank && !in) ++words;
    in = !blank;
  }
  v = korv::Array1<float>(std::max(words, 1));
  korv::Array1<int> iv(std::max(words, 1));
  int n = 0;
  korv::Error_Pair_Guard guard{korv::String_Error_Flag, korv::String_Error_Message};
  // The flag is cleared for GETNUM but not looked at afterwards; n alone tells the caller how far
  // the numbers went.
  korv::String_Error_Flag = false;
  korv::GETNUM(line, v, iv, n);
  return n;
}

// Stores what was read but raises the flag only for the full count: "WAVE 1.54 1.55" with want 3
// sets dst(1) and dst(2), leaves dst(3) and the flag as they were. The buffer holds four values,
// so want must not exceed 4, nor the length of dst.
template <class T, int N>
void keyword_reals(std::string_view rest, korv::Vec<T, N>& dst, int want, int& flag) {
  float v[4] = {0, 0, 0, 0};
  const int n = reals(rest, v, want);
  for (int k = 0; k < n; ++k) dst(k + 1) = v[k];
  if (n == want) flag = 1;
}

// Without a readable number both the value and the flag keep what they had.
void one_real(std::string_view rest, float& dst, int& flag) {
  float v = 0;
  if (reals(rest, &v, 1) == 1) {
    dst = v;
    flag = 1;
  }
}

}  // namespace

void Read_IRF_File(std::string_view name_in, int& status) {
  // Cleared before the file is opened, so a failed read leaves an empty record and not the values
  // of the file before.
  IRF_Info = IRF_Info_Type{};
  status = 0;
  IRF_Info_Type& r = IRF_Info;
  std::string name(korv::trimmed(name_in));
  const std::string shown = name + ".irf";
  // A dot anywhere counts, folders included: "plain" becomes "plain.irf", but "j.doe/run" is
  // opened as given.
  if (name.find('.') == std::string::npos) name += ".irf";
  int lun = 0;
  korv::get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (!io::file_exists(name) || lun < 1 || io::open_unit(lun, name, how) != io::io_ok) {
    korv::Error_Message("Error when openning the IRF File: " + shown);
    status = 1;
    return;
  }
  std::string line;
  // An empty file ends here with status 1, since the title line is required.
  if (io::read_line(lun, line) != io::io_ok) {
    io::close_unit(lun);
    korv::Error_Message("Error reading IRF File: " + shown);
    status = 1;
    return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = korv::fixed_text(line, 150);
  r.Title = korv::adjustl(line);
  // The search is for lower-case "ireso" standing apart from its number. "ireso 4 (TOF)" gives 4;
  // "ireso=4" is one word, and "ireso 4 5" has two numbers, so both leave Ireso at 0.
  const size_t ir = line.find("ireso");
  if (ir != std::string::npos) {
    std::string rest = line.substr(ir);
    korv::cutst(rest);
    korv::Array1<float> v;
    if (bare_numbers(korv::trimmed(rest), v) == 1) r.Ireso = korv::Clamped_Int(v(1), -2147483647, 2147483647, 0);
  }
  korv::Array1<float> nums;
  while (io::read_line(lun, line) == io::io_ok) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 150) line.resize(150);
    line = std::string(korv::trimmed(korv::adjustl(line)));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // The key is the first word, at most five characters of it, so "JOBTX" does not pass for
    // "JOBT" and the three-letter "RKK" is cut at its blank.
    std::string key = line.substr(0, 5);
    const size_t b = key.find(' ');
    if (b != std::string::npos) key.resize(b);
    key = upper(key);
    // Takes a column counted from 1. The clamp keeps substr from throwing on a line that is only a
    // keyword: from(5) of "THRG" is empty.
    auto from = [&](size_t c) { return std::string_view(line).substr(std::min(line.size(), c - 1)); };
    if (key == "JOBT") {
      const std::string rest = korv::adjustl(from(5));
      std::string w = upper(rest.substr(0, rest.find(' ')));
      // Padding to four makes the blank mark the end of the word: "XR" becomes "XR  " and matches,
      // "XRAY" matches nothing.
      const std::string w4 = korv::fixed_text(w, 4);
      if (w4.substr(0, 3) == "XR ") r.Job_Code = 1;
      else if (w4 == "XRC ") r.Job_Code = 2;
      else if (w4 == "NEUT") r.Job_Code = 3;
      else if (w4 == "NEUC") r.Job_Code = 4;
      else if (w4 == "TOF ") r.Job_Code = 5;
      else if (w4 == "TOFC") r.Job_Code = 6;
      if (r.Job_Code != 0) r.Has_JOBT = 1;
    } else if (key == "PROF") {
      // One integer, then three reals.
      const std::string rest(from(5));
      size_t i = rest.find_first_not_of(" ,\t");
      int number = 0;
      if (i != std::string::npos) {
        const size_t j = std::min(rest.find_first_of(" ,\t", i), rest.size());
        // The first value must parse as an integer or the whole line is dropped, as with "PROF 7.5
        // 1 2 3". "PROF 5 1 2" keeps number 5 and two values, but Has_PROF stays 0.
        if (io::read_list_int(std::string_view(rest).substr(i, j - i), number) == io::io_ok) {
          r.Profile_Number = number;
          float v[3] = {0, 0, 0};
          const int n = reals(std::string_view(rest).substr(j), v, 3);
          for (int k = 0; k < n; ++k) r.Prof_Values(k + 1) = v[k];
          if (n == 3) r.Has_PROF = 1;
        }
      }
    } else if (key == "THRG") {
      // Range is shared with TOFRG: when a file has both lines, both flags are set and the later
      // line's values stand.
      keyword_reals(from(5), r.Range, 3, r.Has_THRG);
    } else if (key == "WAVE") {
      keyword_reals(from(5), r.Wave, 3, r.Has_WAVE);
    } else if (key == "GEOM") {
      const std::string rest = korv::adjustl(from(5));
      if (!korv::trimmed(rest).empty()) {
        const std::string w = upper(korv::fixed_text(rest, 4));
        if (w == "BRAG") r.Geometry_Code = 1;
        else if (w == "DEBY") r.Geometry_Code = 2;
        else if (w == "SYNC") r.Geometry_Code = 3;
        else if (w.substr(0, 3) == "PSD") r.Geometry_Code = 4;
        else if (w == "TRMB") r.Geometry_Code = 5;
        else if (w == "TRMF") r.Geometry_Code = 6;
        float v = 0;
        // The parameter is looked for from a fixed column, 11 after a four-letter word ("GEOM SYNC
        // 0.91") and 10 after "PSD".
        if (r.Geometry_Code == 3 || r.Geometry_Code == 5) {
          if (reals(from(11), &v, 1) == 1) r.Geometry_Parameter = v;
        } else if (r.Geometry_Code == 4) {
          if (reals(from(10), &v, 1) == 1) r.Geometry_Parameter = v;
        }
        // Set for any word after GEOM, so the flag can be 1 with Geometry_Code still 0.
        r.Has_GEOM = 1;
      }
    } else if (key == "CTHM") {
      one_real(from(5), r.Cthm, r.Has_CTHM);
    } else if (key == "RKK") {
      one_real(from(4), r.Rkk, r.Has_RKK);
    } else if (key == "ASYM") {
      keyword_reals(from(5), r.Asym, 2, r.Has_ASYM);
    } else if (key == "D2TOF") {
      keyword_reals(from(6), r.D2tof, r.Ireso == 6 ? 2 : 1, r.Has_D2TOF);
    } else if (key == "TWOTH") {
      one_real(from(6), r.Twoth, r.Has_TWOTH);
    } else if (key == "TOFRG") {
      keyword_reals(from(6), r.Range, 3, r.Has_TOFRG);
    } else if (key == "D2TOT") {
      keyword_reals(from(6), r.D2tot, 4, r.Has_D2TOT);
    } else if (key == "SIGMA") {
      keyword_reals(from(6), r.Sigma, 3, r.Has_SIGMA);
    } else if (key == "GAMMA") {
      keyword_reals(from(6), r.Gamma, 3, r.Has_GAMMA);
    } else if (key == "ALFBE") {
      keyword_reals(from(6), r.Alfbe, 4, r.Has_ALFBE);
    } else if (key == "ALFBT") {
      keyword_reals(from(6), r.Alfbt, 4, r.Has_ALFBT);
    } else {
      // Unknown keywords also come here and count 0 numbers. Only counts of 1, 3 and 6 are kept:
      // "5 banks" sets Single_Value to 5, "1 2 x 3" counts 2 and is passed over.
      const int n = bare_numbers(line, nums);
      if (n == 1) {
        r.Single_Value = korv::Clamped_Int(nums(1), -2147483647, 2147483647, 0);
      } else if (n == 3) {
        r.Rows3.push_back({nums(1), nums(2), nums(3)});
      } else if (n == 6) {
        r.Rows6.push_back({nums(1), nums(2), nums(3), nums(4), nums(5), nums(6)});
        r.Rows6_Count = static_cast<int>(r.Rows6.size());
        r.Has_Rows6 = 1;
      }
    }
  }
  io::close_unit(lun);
}

}  // namespace curvidex

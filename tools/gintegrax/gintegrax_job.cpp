/*
 * Turns the keyword text of a job file into a Reduction_Job and back again. Reading runs one loop
 * over the lines that picks a field by its first five characters; at a TWIN line the same stream
 * goes to a second loop, which takes lines until the block closes. Saving renders the job in one
 * fixed order, then merges that text with the lines kept in the record from the last read or
 * write, so the user's comments survive. The reader, the writer and Red_Line_Keys rely on the same
 * key words and columns, so a new field has to be added to all three.
 */
#include "gintegrax_job.h"

#include <cctype>
#include <sstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "korv_checked_numbers.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace gintegrax {

// The record that the default arguments in the header name, so a call without a job works on this
// shared one.
Reduction_Job Job;

const std::array<const char*, 10> Format_Options = {
    "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0)",
    "h, k, l, Int, Sigma (Free Format, HKL_T=1)",
    "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (RQ4 - HQT,Two lines/reflection, HKL_T=2)",
    "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Pravelin,HKL_T=3)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (MERVAL - hkl Integers, HKL_T=4)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (MERVAL - hkl reals, HKL_T=5)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (MERVAL - PY6, HKL_T=6)",
    "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7)",
    "Flipping Ratios - FRX (HKL_T=8)",
    "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Pexor, HKL_T=9)",
};

namespace {

namespace io = korv::io;

// Also strips "\r", so a line from a file with CRLF endings ends where its text ends.
std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(" \t\r");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string ltrim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}
// Columns count from 1: column 6 of "CELL 4 5 6" gives "4 5 6". A column past the end gives an
// empty text, and so does column 0, because c - 1 then wraps to the largest size_t.
std::string from_column(const std::string& s, size_t c) { return c - 1 < s.size() ? s.substr(c - 1) : std::string(); }
// Splits at the first blank and keeps later ones, so "inpfil  a b.hkl" gives "a b.hkl" and file
// names may contain blanks.
std::string after_first_blank(const std::string& s) {
  const size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : rtrim(ltrim(s.substr(b)));
}
// The limit counts bytes, so a UTF-8 letter of two bytes counts as two.
std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The next free-format item of s from i (blanks, tabs or commas between
// items); false at the end.
bool next_item(std::string_view s, size_t& i, std::string_view& item) {
  // A run of separators counts as one, so "1,,2" holds two items and no empty one between them.
  i = s.find_first_not_of(" \t,", i);
  if (i == std::string_view::npos) return false;
  // The last item has no separator after it; min turns npos into the length, which also leaves i
  // at the end for the next call.
  const size_t j = std::min(s.find_first_of(" \t,", i), s.size());
  item = s.substr(i, j - i);
  i = j;
  return true;
}

// The first n numbers of s (more are ignored); false when fewer read.
// Any number a real holds: one too wide for its field of the file is
// written whole, so that it reads back.
constexpr double Largest_Number = std::numeric_limits<float>::max(), Largest_Edge = Largest_Number;

// The first n numbers of s; with cell, the first three are edges.
bool leading_numbers(std::string_view s, int n, float* out, bool cell = false) {
  // Numbers go into out as they are read, so after a false return the first entries may already be
  // new while the rest are old.
  size_t i = 0;
  std::string_view item;
  for (int k = 0; k < n; ++k) {
    double v = 0;
    if (!next_item(s, i, item) || io::read_list_real(item, v) != io::io_ok ||
        !korv::Real_To_Float(v, out[k], cell && k < 3 ? Largest_Edge : Largest_Number))
      return false;
  }
  return true;
}

std::string upper5(const std::string& s) {
  // The padding lets short words match as whole keys: "TWIN" becomes "TWIN ", while "TWIN_nam"
  // becomes "TWIN_" and "KVEC0.5" becomes "KVEC0", which match no key and are skipped.
  std::string k = (s + "     ").substr(0, 5);  // the line as a blank-padded field
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

// The nine entries in Fw.4 fields; one too wide is written whole after a
// blank, so that the text reads back.
std::string nine(const Matrix3& m, int width) {
  std::string s;
  for (float v : m) s += io::fixed_apart(v, width, 4);
  return s;
}

// The lines of one twin block up to TWIN_end (or the end of the file).
bool Read_Twin_Block(std::istream& in, std::string& why, Reduction_Job& job) {
  // A block replaces the domains the record held, so its first TWIN_mat goes to place 0 again. The
  // other twin fields keep their old values unless the block names them.
  job.domain_count = 0;
  std::string line;
  while (std::getline(in, line)) {
    line = ltrim(rtrim(cut(line, 132)));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // The stream now stands just after this line, so the caller's loop goes on with the first line
    // behind the block.
    if (line.compare(0, 8, "TWIN_end") == 0) return true;
    const size_t bang = line.find('!');
    const std::string values = rtrim(bang == std::string::npos ? line : line.substr(0, bang));
    // Items are compared in exact case, unlike the keys outside the block: "twin_mat" matches no
    // branch and is passed over without an error.
    const std::string item = line.substr(0, 8);
    const std::string rest = from_column(values, 9);
    // The writer puts one blank after the item; leading blanks are dropped so
    // that a name does not grow by a blank at each save.
    if (item == "TWIN_nam") {
      // Taken from line, not from values, so a "!" inside a name is kept; in the other items it
      // starts a comment.
      job.twin_name = cut(ltrim(from_column(line, 9)), 80);
    } else if (item == "TWIN_typ") {
      std::string_view w;
      size_t i = 0;
      int t = 0;
      if (!next_item(rest, i, w) || io::read_list_int(w, t) != io::io_ok) {
        why = "Error reading the TWIN law file, item: TWIN_typ";
        return false;
      }
      if (t < 1 || t > 3) {
        why = "Illegal TWIN_typ: It should be 1,2 or 3!";
        return false;
      }
      job.twin_type = t;
    } else if (item == "TWIN_trf") {
      job.twin_transformation_present = true;
      if (!leading_numbers(rest, 9, job.twin_transformation.data())) {
        why = "Error reading the TWIN law file, item: TWIN_trf";
        return false;
      }
    } else if (item == "TWIN_mat") {
      // Must come before the count goes up: the 24th matrix lands at index 23, the last place of
      // the array, and one more would be written past its end.
      if (job.domain_count == Max_Domains) {
        why = "More than 24 TWIN_mat lines in the TWIN block";
        return false;
      }
      ++job.domain_count;
      if (!leading_numbers(rest, 9, job.domain_matrices[static_cast<size_t>(job.domain_count - 1)].data())) {
        why = "Error reading the TWIN law file, item: TWIN_mat";
        return false;
      }
    } else if (item == "TWIN_ubm") {
      job.ub_present = true;
      if (!leading_numbers(rest, 9, job.ub_matrix.data())) {
        why = "Error reading the TWIN law file, item: TWIN_ubm";
        return false;
      }
    } else if (item == "TWIN_mac") {
      job.diffractometer = cut(ltrim(rest), 20);
    } else if (item == "TWIN_spg") {
      job.twin_space_group_present = true;
      job.twin_space_group = cut(ltrim(rest), 40);
    }
  }
  // Reaching the end of the text closes the block just as TWIN_end does.
  return true;
}

bool Read_Red_Text(const std::string& text, std::string& why, Reduction_Job& job);

}  // namespace

// Clears the kept file lines and the file name as well, so the name has to be set after a reset
// and before the next read or write.
void Reset_Job(Reduction_Job& job) { job = Reduction_Job{}; }

// The dot that counts is the first one in the file part, not one in a folder name: "my
// run.v2/x.y.red" gives "x".
std::string Code_Of(const std::string& job_file_name) {
  return std::string(korv::file_part(korv::before_first_dot(job_file_name)));
}

bool Exact_Numbers(const std::string& text, int n, float* out) {
  size_t i = 0;
  std::string_view item;
  int k = 0;
  while (next_item(text, i, item)) {
    double v = 0;
    // The test k == n has to stand first: it stops at an item too many before out[n] is touched.
    // With n = 6, "1 2 3 4 5 6 7" fails at the seventh item, after the six places have been
    // filled.
    if (k == n || io::read_list_real(item, v) != io::io_ok ||
        !korv::Real_To_Float(v, out[k], n == 6 && k < 3 ? Largest_Edge : Largest_Number))
      return false;
    ++k;
  }
  return k == n;
}

bool Read_Red_File(std::string& why, Reduction_Job& job) {
  const std::string impossible = "Open procedure was impossible for the Input Integrax File!";
  if (const std::string refusal = io::input_file_refusal(job.job_file_name); !refusal.empty()) {
    why = impossible + " (the file " + job.job_file_name + " cannot be read: " + refusal + ")";
    return false;
  }
  if (!io::file_exists(job.job_file_name)) {
    why = "Cannot Found the Input Integrax File!";
    return false;
  }
  std::istringstream file;
  if (const int status = korv::io::open_text_stream(job.job_file_name, file); status != io::io_ok || !file) {
    why = impossible + " (the file " + job.job_file_name + " cannot be read: " + io::iostat_text(status) + ")";
    return false;
  }
  // The whole file (a device, which has no end, was refused above).
  std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    why = impossible;
    return false;
  }
  // Fields go straight into job while the text is read, so a refused file can leave some of them
  // changed. The kept lines are replaced only after the whole text was accepted.
  if (!Read_Red_Text(whole, why, job)) return false;
  job.file_lines = korv::Text_Lines(whole);
  // the stem read stands for the code in the lines as read
  Reduction_Job as_read = job;
  as_read.code = job.output_stem;
  job.read_lines = korv::Text_Lines(Red_File_Text(as_read));
  return true;
}

namespace {

// A key that is not known is passed over without an error, and a field given twice takes the later
// line. Flags are only switched one way here (friedel_law to false, the others to true), so a flag
// already switched in the record stays so when the file lacks its line.
bool Read_Red_Text(const std::string& text, std::string& why, Reduction_Job& job) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The cut comes before the trimming, so leading blanks count towards the 132 columns. A
    // TWIN_mat line as written takes 9 + 9 x 12 = 117 columns when no value is wider than its
    // field.
    line = ltrim(rtrim(cut(line, 132)));
    if (line.empty() || line[0] == '!') continue;
    const std::string key = upper5(line);
    auto numbers = [&](size_t column, int n, float* out, bool cell = false) {
      if (leading_numbers(from_column(line, column), n, out, cell)) return true;
      why = "Error reading the values of the line: " + line;
      return false;
    };
    if (key == "TITLE") {
      job.title = cut(ltrim(from_column(line, 6)), 80);
    } else if (key == "INPFI") {
      job.reflection_file = cut(after_first_blank(line), 256);
    } else if (key == "OUTFI") {
      job.output_stem = cut(after_first_blank(line), 256);
    } else if (key == "KVEC ") {
      if (!leading_numbers(from_column(line, 6), 3, job.propagation_vector.data())) {
        why = "Error reading the propagation vector!";
        return false;
      }
      job.vector_present = true;
    } else if (key == "TRANS") {
      const size_t b = line.find(' ');
      // The key word may have any length after TRANS, so the values start at its first blank: in
      // "TRANSFORM 1,0,0 ..." that is column 10. A line without a blank gets a column past its
      // end, hence no numbers and the error message.
      if (!numbers(b == std::string::npos ? line.size() + 1 : b + 1, 9, job.transformation.data())) return false;
      job.transformation_present = true;
    } else if (key == "SCALE") {
      if (!numbers(7, 1, &job.scale)) return false;
      job.scale_present = true;
    } else if (key == "SPGR ") {
      job.space_group = cut(ltrim(from_column(line, 6)), 60);
    } else if (key == "EPSIL") {
      if (!numbers(7, 1, &job.epsilon)) return false;
      job.epsilon_present = true;
    } else if (key == "NFRDL") {
      job.friedel_law = false;
    } else if (key == "CELL ") {
      float c[6];
      // The six numbers go into c first, so a CELL line that fails leaves the cell of the job as
      // it was.
      if (!numbers(6, 6, c, true)) return false;
      job.cell_lengths = {c[0], c[1], c[2]};
      job.cell_angles = {c[3], c[4], c[5]};
      job.cell_present = true;
    } else if (key == "WAVE ") {
      if (!numbers(6, 1, &job.wavelength)) return false;
      job.wavelength_present = true;
    } else if (key == "HKL_T") {
      std::string_view w;
      size_t i = 0;
      const std::string rest = from_column(line, 6);
      if (!next_item(rest, i, w) || io::read_list_int(w, job.format_code) != io::io_ok) {
        why = "Error reading the values of the line: " + line;
        return false;
      }
    } else if (key == "WARN ") {
      // The value is read from column 7, which is why the writer puts two blanks after WARN.
      if (!numbers(7, 1, &job.warning_value)) return false;
      job.warning_present = true;
    } else if (key == "POWDE") {
      job.powder_output = true;
    } else if (key == "TWIN ") {
      // Takes the block's lines from the same stream, so this loop never sees them.
      if (!Read_Twin_Block(in, why, job)) return false;
      job.twin_present = true;
    } else if (key == "DOMAI") {
      job.domain_averaging = true;
    }
  }
  return true;
}

}  // namespace

std::string Cell_Text(const Reduction_Job& job) {
  return rtrim(io::fmt("(3F12.6,2X,3F12.4)", job.cell_lengths[0], job.cell_lengths[1], job.cell_lengths[2],
                       job.cell_angles[0], job.cell_angles[1], job.cell_angles[2]));
}
// Any width other than 12 is laid out as 10.
std::string Matrix_Text(const Matrix3& m, int width) { return rtrim(nine(m, width == 12 ? 12 : 10)); }
std::string Vector_Text(const std::array<float, 3>& v) {
  return rtrim(io::fmt("(3F10.4)", v[0], v[1], v[2]));
}

// OUTFIL is written from code, not from the output_stem last read, so a job saved under a new code
// names its results after it. The order of the calls below is also the order of the fields in a
// saved file.
std::string Red_File_Text(const Reduction_Job& job) {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  line("TITLE " + rtrim(job.title));
  line("INPFIL " + rtrim(job.reflection_file));
  line("OUTFIL " + rtrim(job.code));
  if (job.cell_present)
    line("CELL " + io::fmt("(3F12.6,3F12.4)", job.cell_lengths[0], job.cell_lengths[1], job.cell_lengths[2],
                           job.cell_angles[0], job.cell_angles[1], job.cell_angles[2]));
  if (!rtrim(job.space_group).empty()) line("SPGR " + rtrim(job.space_group));
  if (job.wavelength_present) line("WAVE " + io::fmt("(F12.5)", job.wavelength));
  line("HKL_T " + io::fmt("(I4)", job.format_code));
  // Four decimals are kept: an entry of 0.33333 is written as 0.3333 and comes back as that.
  if (job.transformation_present) line("TRANSF " + nine(job.transformation, 12));
  if (!job.friedel_law) line("NFRDL ");
  if (job.scale_present) line("SCALE " + io::fmt("(G12.4)", job.scale));
  if (job.powder_output) line("POWDER ");
  if (job.epsilon_present) line("EPSIL " + io::fmt("(F12.4)", job.epsilon));
  // A WARN value read is written back (column 7 on).
  if (job.warning_present) line("WARN  " + ltrim(io::fmt("(G12.4)", job.warning_value)));
  if (job.vector_present)
    line("KVEC " + io::fmt("(3F12.4)", job.propagation_vector[0], job.propagation_vector[1], job.propagation_vector[2]));
  if (job.domain_averaging) line("DOMAIN ");
  if (job.twin_present) {
    line("TWIN ");
    line("TWIN_nam " + rtrim(job.twin_name));
    line("TWIN_typ " + io::fmt("(I4)", job.twin_type));
    if (job.twin_transformation_present) line("TWIN_trf " + nine(job.twin_transformation, 12));
    // The second bound keeps the loop inside the array if a caller sets domain_count above 24.
    for (int i = 1; i <= job.domain_count && i <= Max_Domains; ++i)
      line("TWIN_mat " + nine(job.domain_matrices[static_cast<size_t>(i - 1)], 12));
    if (job.ub_present) line("TWIN_ubm " + nine(job.ub_matrix, 12));
    line("TWIN_mac " + rtrim(job.diffractometer));
    if (job.twin_space_group_present) line("TWIN_spg " + rtrim(job.twin_space_group));
    line("TWIN_end ");
  }
  return t;
}

// Repeats the reader's choice of key for each line without reading values. A key the reader and
// writer know but this function does not would count as a line of no field, so the old line would
// stay beside the new one.
std::vector<korv::Line_Key> Red_Line_Keys(const std::vector<std::string>& lines) {
  std::vector<korv::Line_Key> keys;
  keys.reserve(lines.size());
  bool twin = false;
  for (const std::string& raw : lines) {
    const std::string line = ltrim(rtrim(cut(raw, 132)));
    korv::Line_Key k;
    if (twin) {
      if (!line.empty() && line[0] != '!' && line[0] != '#') {
        const std::string item = line.substr(0, 8);
        if (item == "TWIN_end") twin = false;
        // Marked as repeated because a block holds one such line for each domain; the other items
        // keep the default kind.
        if (item == "TWIN_mat") k = {item, korv::Field_Lines::repeated};
        else if (item == "TWIN_nam" || item == "TWIN_typ" || item == "TWIN_trf" || item == "TWIN_ubm" ||
                 item == "TWIN_mac" || item == "TWIN_spg" || item == "TWIN_end")
          k.name = item;
      }
    } else if (!line.empty() && line[0] != '!') {
      const std::string key = upper5(line);
      // The TWIN line itself still gets its five-character key below; the eight-character items
      // apply from the next line until TWIN_end.
      if (key == "TWIN ") twin = true;
      if (key == "TITLE" || key == "INPFI" || key == "OUTFI" || key == "KVEC " || key == "TRANS" || key == "SCALE" ||
          key == "SPGR " || key == "EPSIL" || key == "NFRDL" || key == "CELL " || key == "WAVE " || key == "HKL_T" ||
          key == "WARN " || key == "POWDE" || key == "TWIN " || key == "DOMAI")
        k.name = key;
    }
    // Pushed for comments and unknown lines too, with no name, so that keys[i] belongs to
    // lines[i].
    keys.push_back(std::move(k));
  }
  return keys;
}

// Both sets of lines get their keys from the same function, so a field is matched however the user
// spelled it: "inpfil  run 1.hkl" and the new "INPFIL run 1.hkl" share the key INPFI, and the new
// line takes the old one's place.
std::string Saved_Red_File_Text(const Reduction_Job& job) {
  const std::string now = Red_File_Text(job);
  if (job.file_lines.empty()) return now;
  // The job's lines in their order and layout; a comment or a line of no
  // field stays before the line of the field that followed it in the file.
  const std::vector<std::string> lines = korv::Text_Lines(now);
  return korv::Lines_Text(
      korv::Lines_In_Order({job.file_lines, Red_Line_Keys(job.file_lines)}, {lines, Red_Line_Keys(lines)}));
}

bool Write_Red_File(std::string& why, Reduction_Job& job) {
  // A file that cannot be opened for writing: the message alone; a write
  // that fails after the open (a full disk) adds its reason.
  if (!io::may_open_for_writing(job.job_file_name)) {
    why = "Save procedure was impossible for the Input Integrax File!";
    return false;
  }
  // The merge uses the lines kept in the record, not the file on disk, so changes made to the file
  // since the last read or write are not picked up.
  const std::string text = Saved_Red_File_Text(job);
  std::string reason;
  if (!io::write_file_replacing(job.job_file_name, text, reason)) {
    why = "Save procedure was impossible for the Input Integrax File! " + reason;
    return false;
  }
  // Updated only after the write succeeded, so the kept lines go on matching the file that was
  // left in place when it fails. The next save merges against this text, so a field removed now
  // does not return.
  job.file_lines = korv::Text_Lines(text);
  job.read_lines = korv::Text_Lines(Red_File_Text(job));
  return true;
}

}  // namespace gintegrax

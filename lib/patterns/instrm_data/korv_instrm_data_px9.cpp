/*
 * Turns a PX9 numor file into either a compact powder record or a full set of named header blocks.
 * Both readers go through the same opening step, which loads the lines, checks the block counts
 * and builds the block index; then they pull blocks out one at a time. Block contents arrive in
 * module-wide buffers that the next values read reuses, so values are copied into the record
 * before another block is read. Failures are reported through the module's error flag, and a
 * reader that stops early leaves the record partly filled.
 */
#include "korv_instrm_data_px9.h"

#include "korv_instrm_data_blocks.h"
#include "korv_instrm_data_internal.h"
#include "korv_instrm_data_numors.h"
#include "korv_text.h"

namespace korv {

using namespace instrm_detail;

namespace {

const Vec<int, 7> PX9_Blocks{{1, 2, 1, 6, 0, 1, 0}};
constexpr int PX9_Text_Length = 1024;

// Lines, block counts and index of a PX9 numor; false with the error set.
bool open_px9(std::string_view filename, Array1<std::string>& lines) {
  if (!load_numor_lines(filename, " Problems trying to read the numor for PX9 Instrument in file ", lines)) return false;
  // Counting comes first because it decides the format; the index is built only for a file that
  // passed, and the later block lookups depend on it.
  Count_Blocks(lines, lines.size());
  if (!(Block_Counts == PX9_Blocks)) {
    set_instrmdata_error("This numor: " + std::string(trimmed(filename)) + " does not correspond with PX9 Format");
    return false;
  }
  Index_Blocks(lines, lines.size());
  return true;
}

std::string text_block(const Array1<std::string>& lines, int ordinal, int& nchars, bool& ok) {
  nchars = 0;
  std::string t(PX9_Text_Length, ' ');
  ok = true;
  int first = block_first(Block_A, ordinal);
  Read_Block_A(lines, first, first == 0 ? 0 : block_last(Block_A, ordinal), nchars, t);
  ok = first == 0 || !InstrmData_Error_Flag;
  return t;
}

}  // namespace

void Read_Numor_PX9(std::string_view filename, Powder_Numor_Type& r) {
  Init_Powder_Numor(r);
  // Only the flag is cleared here, so after a good read the message may still hold an earlier
  // error.
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!open_px9(filename, lines)) return;
  set_text(r.scan_type, "2theta");
  r.nframes = 1;
  if (!read_run_number(lines, r.numor)) return;
  int n = 0;
  bool ok = true;
  std::string a1 = text_block(lines, 1, n, ok);
  if (!ok) return;
  if (n >= 1) {
    set_text(r.instrument, slice(a1, 1, 4));
    set_text(r.header, header_from_a1(a1));
  }
  std::string t = text_block(lines, 2, n, ok);
  if (!ok) return;
  if (n >= 1) {
    int i = text_index(t, "Title :");
    int l = text_index(t, "Local");
    // "Title :" has 7 characters, so i + 7 is the first one after the colon, and l - 2 leaves out
    // the separator before "Local". With "Title : Nickel", a TAB and "Local", i is 1 and l is 16,
    // which takes columns 8 to 14.
    if (i >= 1) set_text(r.title, slice(t, i + 7, l - 2));
    int s = text_index(t, "SAMPLE             :");
    int e = text_index(t, "Experimentalist");
    if (s >= 1) {
      std::string sample(trimmed(slice(t, s + 20, e - 2)));
      // The sample goes in front of the title already stored, so this step has to follow the title
      // step.
      set_text(r.title, sample + "--" + std::string(trimmed(r.title)));
    }
  }
  if (!read_values_block(lines, Block_F, 1)) return;
  if (N_Block_Reals >= 1) r.wavelength = real_at(4);
  if (!read_values_block(lines, Block_F, 5)) return;
  if (N_Block_Reals >= 1) {
    r.monitor = real_at(51);
    r.time = real_at(52);
  }
  if (!read_values_block(lines, Block_F, 6)) return;
  if (N_Block_Reals >= 1) {
    r.t_setpoint = real_at(2);
    r.t_regulated = real_at(3);
    r.t_sample = real_at(4);
    r.scan_start = real_at(5);
  }
  // A header-only call ends before the J block, so npixels, scan_step and counts keep their
  // initial values while nframes is already 1.
  if (Numor_Header_Only) return;
  if (!read_values_block(lines, Block_J, 1)) return;
  r.npixels = N_Block_Ints;
  // Leaving here keeps the division below away from zero cells.
  if (r.npixels < 1) return;
  r.scan_step = 160.0f / static_cast<float>(r.npixels);
  r.counts = Array2<float>(r.npixels, 1, 0.0f);
  for (int p = 1; p <= r.npixels; ++p) r.counts(p, 1) = static_cast<float>(Block_Ints(p));
}

void Read_Numor_PX9_Named(std::string_view filename, PX9_Numor_Type& r) {
  // A fresh record drops groups and entries of an earlier read, since blocks without values are
  // skipped below and would otherwise keep old data.
  r = PX9_Numor_Type{};
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!open_px9(filename, lines)) return;
  if (!read_run_number(lines, r.numor)) return;
  int h = 0;
  bool ok = true;
  std::string a1 = text_block(lines, 1, h, ok);
  if (!ok) return;
  if (h >= 1) {
    // The 32 header characters are split after column 14; the 18 of the tail go into a field of
    // 20.
    set_text(r.header, slice(a1, 1, 14));
    set_text(r.header_tail, slice(a1, 15, 32));
  }
  std::string t = text_block(lines, 2, h, ok);
  if (!ok) return;
  // Up to and including 80 characters the text is not split: it becomes the value of "Name" and
  // the title, and the other three entries keep blank values.
  if (h >= 1 && h <= 80) {
    r.n_info = 4;
    r.info_names = Array1<std::string>(4);
    r.info_values = Array1<std::string>(4, std::string(80, ' '));
    const char* names[] = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
    for (int k = 1; k <= 4; ++k) r.info_names(k) = fixed_text(names[k - 1], 40);
    r.info_values(1) = fixed_text(trimmed(t), 80);
    set_text(r.title, trimmed(t));
  } else if (h > 80) {
    // Entries: h / 80 plus the remainder (21 for 100 characters), each the
    // text up to the next TAB; empty once no TAB is left.
    int m = h / 80 + h % 80;
    r.n_info = m;
    r.info_names = Array1<std::string>(m, std::string(40, ' '));
    r.info_values = Array1<std::string>(m, std::string(80, ' '));
    std::string rest = t;
    for (int k = 1; k <= m; ++k) {
      size_t q = rest.find('\t');
      std::string piece;
      if (q != std::string::npos) {
        // A piece is cut at 80 characters, but the rest continues after the TAB, so an overlong
        // piece doesn't spill into the next entry.
        piece = rest.substr(0, std::min<size_t>(q, 80));
        rest = rest.substr(q + 1);
      }
      // The first colon divides name from value, so later colons stay in the value. Without a
      // colon the piece is all value and the name stays blank.
      size_t c = piece.find(':');
      if (c == std::string::npos) {
        r.info_values(k) = fixed_text(trimmed(piece), 80);
      } else {
        r.info_names(k) = fixed_text(piece.substr(0, c), 40);
        r.info_values(k) = fixed_text(trimmed(std::string_view(piece).substr(c + 1)), 80);
      }
    }
  }
  // F5 and F6 go to groups 6 and 7, which leaves group 5 empty.
  const int group_of[] = {1, 2, 3, 4, 6, 7};
  for (int b = 1; b <= 6; ++b) {
    if (!read_values_block(lines, Block_F, b)) return;
    int n = N_Block_Reals;
    if (n < 1) continue;
    Numor_Value_Group& g = r.groups(group_of[b - 1]);
    g.n = n;
    g.names = Array1<std::string>(n, std::string(40, ' '));
    g.values = Array1<float>(n, 0.0f);
    int k = 0;
    for (int ln = 2; ln <= N_Block_Text && k < n; ++ln)
      for (int f = 0; f < 5 && k < n; ++f) g.names(++k) = fixed_text(slice(Block_Text(ln), 1 + 16 * f, 16 * (f + 1)), 40);
    for (int i = 1; i <= n; ++i) g.values(i) = Block_Reals(i);
  }
  if (!read_values_block(lines, Block_J, 1)) return;
  int n = N_Block_Ints;
  if (n < 1) return;
  // One name stands for the whole group here, so names has size 1 while n counts the cells.
  Numor_Value_Group& g = r.groups(8);
  g.n = n;
  g.names = Array1<std::string>(1, fixed_text(" N. of Counts", 40));
  g.int_values = Array1<int>(n, 0);
  for (int i = 1; i <= n; ++i) g.int_values(i) = Block_Ints(i);
}

}  // namespace korv

// The STACKING and TRANSITIONS sections of a .flts file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "layerfault_reader.h"
#include "layerfault_reader_internal.h"

namespace layerfault {

using namespace detail;

namespace {

void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// A line counts as a comment by its first non-blank character, so a "!" after data does not hide
// the data. The test for empty must come first, since t[0] has no meaning on an empty view.
bool is_comment_or_blank(std::string_view l) {
  const std::string_view t = korv::trimmed(l);
  return t.empty() || t[0] == '!' || t[0] == '{';
}

// The line after n, upper-cased and left-adjusted; a blank or comment line
// is passed over once.  n moves to the line taken.
std::string look_ahead(int& n) {
  // n is the caller's loop counter, taken by reference, so the section loop goes on after the line
  // taken here. Of two comment lines in a row the second is returned as it stands.
  ++n;
  std::string l = korv::u_case(file_line(n));
  if (is_comment_or_blank(l)) {
    ++n;
    l = korv::u_case(file_line(n));
  }
  return l;
}

// The numbers of a line of integers (GETNUM's count rule: words of digits,
// ".", "-" and E); 0 for a blank or comment line.
int count_numbers(std::string_view l) {
  if (is_comment_or_blank(l)) return 0;
  korv::Array1<float> v(MODEL_SEQUENCE, 0.0f);
  korv::Array1<int> iv(MODEL_SEQUENCE, 0);
  int n = 0;
  korv::GETNUM(l, v, iv, n);
  return n;
}

}  // namespace

void read_stacking_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  m.seq_random = m.seq_semirandom = m.seq_specific = false;
  bool completed = false;
  // The section ends on the line before the TRANSITIONS heading.
  const int last = flts.line_transitions - 1;
  // A heading that was not found leaves line_stacking at 0. The loop then does not run, completed
  // stays false and the section is reported as missing. The body moves n too, past the lines that
  // belong to a keyword.
  for (int n = flts.line_stacking + 1; flts.line_stacking > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    if (line.keyword == "EXPLICIT") {
      m.is_explicit = true;
      // The count must start at 0: SPECIFIC adds to it row by row, and for the random kinds a 0
      // left after the read means that the number was not given.
      m.l_cnt = 0.0f;
      const std::string kind = look_ahead(n);
      if (contains(kind, "SPECIFIC")) {
        m.seq_specific = true;
        m.infinite = false;
        // The rest of the section is taken as sequence rows, so keywords are no longer looked for
        // and the outer loop is left afterwards.
        for (int q = n + 1; q <= last; ++q) {
          const std::string l = file_line(q);
          const int count = count_numbers(l);
          if (count == 0) continue;
          // The count so far is the offset for this row. With rows "1 2 1" and "2 2", have is 0
          // and then 3, so the second row fills positions 4 and 5.
          const int have = static_cast<int>(m.l_cnt);
          if (have + count > MODEL_SEQUENCE)
            return fail(ok, at_line("ERROR: the explicit sequence exceeds " + std::to_string(MODEL_SEQUENCE) + " layers",
                                    q));
          std::vector<int> v(static_cast<size_t>(count), 0);
          // A read that fails at item k keeps the k - 1 before it.
          int got = 0;
          // Each pass reads the row again from its start with one item more, which shows how many
          // leading items are integers.
          for (int c = 1; c <= count; ++c) {
            if (!read_free_ints(l, c, v.data())) break;
            got = c;
          }
          for (int c = 1; c <= got; ++c) {
            const int layer = v[static_cast<size_t>(c - 1)];
            if (layer < 1 || layer > m.n_layers)
              return fail(ok, at_line("ERROR: layer " + std::to_string(layer) + " of the explicit sequence is not a layer type",
                                      q));
            m.l_seq(have + c) = layer;
          }
          // Counts the items that were read (got), not the words counted, so that the next row
          // follows without a hole.
          m.l_cnt = static_cast<float>(have + got);
        }
        if (m.l_cnt < 1.0f) return fail(ok, "ERROR: the explicit sequence is empty");
        completed = true;
        break;
      }
      // Must be tested before RANDOM, because the word SEMIRANDOM contains RANDOM and would be
      // taken for it.
      if (contains(kind, "SEMIRANDOM")) {
        m.seq_semirandom = true;
        std::string word;
        read_free(kind, {&word, &m.l_cnt});
        if (m.l_cnt == 0.0f) return fail(ok, "ERROR :  Number of layers is missing");
        // The count is kept twice, in the model and in its slot of the refinable table. Code 0
        // leaves it out of the refinement.
        t.gen_value(G_NUM_LAYERS) = m.l_cnt;
        t.gen_code(G_NUM_LAYERS) = 0.0f;
        m.infinite = false;
        m.generate_sequence = true;
        m.n_seq = 0;
        // The SEQ line is looked for directly on the next line. A blank or comment line there
        // leaves completed false, and the section fails at its end unless a later entry completes
        // it.
        ++n;
        const std::string seq = korv::u_case(file_line(n));
        if (is_comment_or_blank(seq)) continue;
        if (seq.compare(0, 3, "SEQ") != 0) {
          console(" => ERROR : Layer explicit sequences missing");
          ok = false;
          return;
        }
        int p1 = 0, p2 = 0, t1 = 0, t2 = 0;
        if (!read_free(seq, {&word, &p1, &p2, &t1, &t2}))
          return fail(ok, at_line("ERROR reading the SEQ line", n));
        // positions past the number of layers are kept (not used)
        if (p1 < 1 || p2 < p1 || p2 > MODEL_SEQUENCE)
          return fail(ok, at_line("ERROR: SEQ positions must satisfy 1 <= first <= last <= " +
                                      std::to_string(MODEL_SEQUENCE),
                                  n));
        // Both types are checked before the run is stored, so a refused SEQ line leaves l_seq as
        // it was.
        for (const int type : {t1, t2})
          if (type < 1 || type > m.n_layers)
            return fail(ok, at_line("ERROR: layer " + std::to_string(type) + " of the explicit sequence is not a layer type",
                                    n));
        ++m.n_seq;
        m.seq_run(1) = p1;
        m.seq_run(2) = p2;
        m.seq_run(3) = t1;
        m.seq_run(4) = t2;
        // The types alternate by distance from the first position, so p1 gets t1 whether it is odd
        // or even. SEQ 3 8 1 2 puts 1 at 3, 5, 7 and 2 at 4, 6, 8.
        for (int p = p1; p <= p2; ++p) m.l_seq(p) = (p - p1) % 2 == 0 ? t1 : t2;
        completed = true;
        continue;
      }
      if (contains(kind, "RANDOM")) {
        m.seq_random = true;
        std::string word;
        read_free(kind, {&word, &m.l_cnt});
        if (m.l_cnt == 0.0f) return fail(ok, "ERROR :  Number of layers is missing");
        m.infinite = false;
        m.generate_sequence = true;
        t.gen_value(G_NUM_LAYERS) = m.l_cnt;
        t.gen_code(G_NUM_LAYERS) = 0.0f;
        completed = true;
        continue;
      }
      return fail(ok, "ERROR reading explicit layer sequence");
    }
    if (line.keyword == "RECURSIVE") {
      m.recursive = true;
      const std::string l = look_ahead(n);
      const std::string adj = korv::adjustl(l);
      if (adj.compare(0, 8, "INFINITE") == 0) {
        m.infinite = true;
        completed = true;
        continue;
      }
      read_free(adj, {&m.l_cnt});
      t.gen_value(G_NUM_LAYERS) = m.l_cnt;
      // From 1023 layers on the crystal is treated as infinite, though the count stays in its
      // slot: 1022 is finite, 2000 infinite.
      m.infinite = m.l_cnt >= 1023.0f;
      ++n;
      float code = t.gen_code(G_NUM_LAYERS);
      // A count needs a line with its refinement code after it, and the end of the file counts as
      // a failed read. INFINITE has left the loop body before this and takes no code line.
      if (n > flts.n_file_lines || !read_free(file_line(n), {&code}))
        return fail(ok, "ERROR reading the refinement codes of the number of layers in the crystal");
      if (!codes_fit(&code, 1, n, ok)) return;
      t.gen_code(G_NUM_LAYERS) = code;
      completed = true;
    }
  }
  if (!completed) fail(ok, "ERROR: layer stacking parameters missing!");
}

void read_transitions_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  const int nl = flts.n_layers_read;
  // i is the layer left and j the layer reached; values are stored as (j, i). Starting from j = 0,
  // the LT lines of two layers fill 1 -> 1, 1 -> 2, 2 -> 1 and 2 -> 2.
  int i = 1, j = 0;
  const int last = flts.line_calculation - 1;
  for (int n = flts.line_transitions + 1; flts.line_transitions > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    if (key == "LT") {
      if (j == nl) {
        ++i;
        j = 1;
      } else {
        ++j;
      }
      if (i > nl) return fail(ok, at_line("ERROR: more LT lines than transitions between the layer types", n));
      korv::Array1<std::string> words(30, std::string(20, ' '));
      int n_words = 0;
      korv::getword(line.rest, words, n_words);
      if (n_words < 4)
        return fail(ok, at_line("ERROR: an LT line needs alpha and the three stacking-vector components", n));
      for (int k = 1; k <= 3; ++k) {
        // Word 1 is alpha, so component k is word k + 1, and its table slot is k + 1 for the same
        // reason.
        read_real_or_fraction(words(k + 1), m.stacking_vector(k, j, i));
        t.trans_value(k + 1, j, i) = m.stacking_vector(k, j, i);
        if (korv::String_Error_Flag) {
          console(" => ERROR reading transition vectors coordinates");
          console(std::string(korv::trimmed(korv::String_Error_Message)));
          ok = false;
          return;
        }
      }
      read_real_or_fraction(words(1), m.alpha(j, i));
      t.trans_value(1, j, i) = m.alpha(j, i);
      if (korv::String_Error_Flag) {
        console(" => ERROR reading layer probabilities");
        console(std::string(korv::trimmed(korv::String_Error_Message)));
        ok = false;
        return;
      }
      ++n;
      float codes[4];
      // The array starts from the stored codes, so an entry that the read leaves untouched keeps
      // its present value.
      for (int k = 1; k <= 4; ++k) codes[k - 1] = t.trans_code(k, j, i);
      read_free_reals(file_line(n), 4, codes);
      if (!codes_fit(codes, 4, n, ok)) return;
      for (int k = 1; k <= 4; ++k) t.trans_code(k, j, i) = codes[k - 1];
    } else if (key == "FW") {
      // FW has no indices of its own and uses those of the last LT line. j is 0 before the first
      // LT line and again after a TABLE.
      if (j < 1) return fail(ok, at_line("ERROR: an FW line must follow the LT line of its transition", n));
      float v[6] = {m.fw11(j, i), m.fw22(j, i), m.fw33(j, i), m.fw12(j, i), m.fw31(j, i), m.fw23(j, i)};
      read_free_reals(line.rest, 6, v);
      // This order fixes table slots 5 to 10 as well. The fifth factor is fw31, which the TABLE
      // keyword calls FW13.
      korv::Array2<float>* fw[6] = {&m.fw11, &m.fw22, &m.fw33, &m.fw12, &m.fw31, &m.fw23};
      for (int k = 0; k < 6; ++k) {
        (*fw[k])(j, i) = v[k];
        t.trans_value(5 + k, j, i) = v[k];
      }
      ++n;
      float codes[6];
      for (int k = 0; k < 6; ++k) codes[k] = t.trans_code(5 + k, j, i);
      if (n > flts.n_file_lines || !read_free_reals(file_line(n), 6, codes))
        return fail(ok, "ERROR reading fats waller parameters");
      if (!codes_fit(codes, 6, n, ok)) return;
      for (int k = 0; k < 6; ++k) t.trans_code(5 + k, j, i) = codes[k];
    } else if (key == "TABLE") {
      static const char* const kinds[10] = {"A", "B", "C", "ALPHA", "FW11", "FW22", "FW33", "FW12", "FW13", "FW23"};
      int kind = 0;
      // The place in the list is the kind: 1 to 3 are vector components, 4 is alpha, 5 to 10 are
      // the FW factors.
      for (int k = 0; k < 10; ++k)
        if (line.rest == kinds[k]) kind = k + 1;
      if (kind == 0)
        return fail(ok, at_line("ERROR: unknown TABLE kind " + line.rest +
                                    " (A, B, C, ALPHA, FW11, FW22, FW33, FW12, FW13 or FW23)",
                                n));
      flts.table_given(kind) = true;
      korv::Array2<float>* fw[6] = {&m.fw11, &m.fw22, &m.fw33, &m.fw12, &m.fw31, &m.fw23};
      for (int row = 1; row <= nl; ++row) {
        ++n;
        while (n <= flts.n_file_lines && is_comment_or_blank(file_line(n))) ++n;
        korv::Array1<std::string> words(30, std::string(20, ' '));
        int n_words = 0;
        korv::getword(file_line(n), words, n_words);
        if (n_words != nl)
          return fail(ok, "ERROR reading table of probabilities. Number of columns is not equal to n_layers.");
        // A row is the layer left and a column the layer reached: the first number of row 2 goes
        // to (1, 2).
        for (int k = 1; k <= nl; ++k) {
          float value = 0.0f;
          read_real_or_fraction(words(k), value);
          if (kind <= 3) {
            m.stacking_vector(kind, k, row) = value;
            t.trans_value(kind + 1, k, row) = value;
          } else if (kind == 4) {
            m.alpha(k, row) = value;
            t.trans_value(1, k, row) = value;
          } else {
            (*fw[kind - 5])(k, row) = value;
            // For the FW factors kind and slot agree (5 to 10). Vector components are one slot up
            // and alpha is slot 1.
            t.trans_value(kind, k, row) = value;
          }
        }
      }
      // LT lines after a table start again at 1 -> 1.
      i = 1;
      j = 0;
    }
  }
  // Probabilities out of each layer sum to 1.
  for (int from = 1; from <= m.n_layers; ++from) {
    float sum = 0.0f;
    for (int to = 1; to <= m.n_layers; ++to) sum += m.alpha(to, from);
    // The margin allows for rounded input: 0.3 + 0.70005 passes, 0.3 + 0.6 does not. There is no
    // return here, so every layer that is off gets its own message.
    if (std::fabs(sum - 1.0f) > 1.0e-4f) {
      console(korv::io::fmt("(a,i3,a)", " => Stacking probabilities from LAYER ", from, " do not sum  1."));
      console(korv::io::fmt("(a,f10.5)", " => The sum is ", sum));
      ok = false;
    }
  }
}

}  // namespace layerfault

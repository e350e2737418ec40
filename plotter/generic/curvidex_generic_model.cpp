#include "curvidex_generic_model.h"
#include "korv_file_names.h"

#include <algorithm>
#include <charconv>

#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

Generic_Graph_Type Generic_Graph;

namespace {

constexpr int Line_Length = 132, Legend_Length = 40;

std::string Trim(std::string_view s) { return std::string(korv::trimmed(s)); }

std::string Cut(std::string_view s, size_t n) { return Trim(s.substr(0, std::min(n, s.size()))); }

// The left-adjusted line begins with the marker.
bool Begins_With(std::string_view line, std::string_view marker) {
  const size_t b = line.find_first_not_of(' ');
  return b != std::string_view::npos && line.substr(b).starts_with(marker);
}

// The first seven characters of the left-adjusted line, lower-cased, without
// trailing blanks.
std::string Option_Word(std::string_view line) {
  const size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return Trim(korv::l_case(line.substr(b, 7)));
}

// The next blank-separated word of rest, taken off it.
std::string_view Next_Word(std::string_view& rest) {
  const size_t b = rest.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    rest = {};
    return {};
  }
  const size_t e = rest.find(' ', b);
  const std::string_view w = rest.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
  rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e);
  return w;
}

// Keyword search over lines first..last: the text after the keyword's word.
std::string Key_Text(const korv::Array1<std::string>& lines, int& first, int last, std::string_view key) {
  std::string text(Line_Length, ' ');
  korv::read_key_str(lines, first, last, key, text);
  return Trim(text);
}

// The numbers after the keyword: true with the value when there is exactly one.
struct Key_Numbers {
  korv::Array1<float> v = korv::Array1<float>(20);
  korv::Array1<int> iv = korv::Array1<int>(20);
};
bool One_Number(const korv::Array1<std::string>& lines, int& first, int last, std::string_view key, Key_Numbers& k,
                int& value) {
  int n = 0;
  korv::read_key_value(lines, first, last, key, k.v, k.iv, n);
  if (n != 1) return false;
  value = k.iv(1);
  return true;
}

}  // namespace

void Reset_Generic_Graphics(Generic_Graph_Type& g) {
  g.plot_kind = "polyl";
  g.legend.fill(false);
  g.errbar.fill(false);
  g.marker.fill(false);
  g.scatter.fill(false);
  g.legend_text.fill(std::string());
  g.nplots = 0;
  g.npts.fill(0);
  g.title.clear();
  g.x_legend.clear();
  g.y_legend.clear();
  g.file_name.clear();
}

void Release_Generic_Tables(Generic_Graph_Type& g) {
  g.lines = korv::Array1<std::string>();
  g.quantity_names.clear();
  g.Seq_Block_Table.clear();
  g.sel_x.clear();
  g.sel_y.clear();
  g.sel_e.clear();
  g.sel_m.clear();
  g.sel_l.clear();
}

int Generic_Points(const Generic_Graph_Type& g, int j) {
  if (j < 1 || j > std::min(g.nplots, Max_Generic_Plots) || j > g.X.cols() || j > g.Y.cols() || j > g.S.cols())
    return 0;
  return std::clamp(g.npts[static_cast<size_t>(j - 1)], 0, std::min({g.X.rows(), g.Y.rows(), g.S.rows()}));
}

// Four characters from the name's last "." on, lower-cased (a dot of a
// folder counts as well); blank without a ".".
std::string Generic_Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return korv::l_case(Cut(name.substr(dot), 4));
}

bool Generic_Word_Value(std::string_view word, float& value) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

bool Read_Generic_Lines(std::string_view name, korv::Array1<std::string>& lines) {
  int n = 0;
  korv::number_lines(name, n);
  if (n <= 0) return false;
  korv::Array1<std::string> read(n, std::string(Line_Length, ' '));
  korv::reading_lines(name, n, read);
  lines = std::move(read);
  return true;
}

bool Read_GDF(std::string_view name, Generic_Graph_Type& g, std::string& message) {
  Generic_Graph_Type t;
  t.plot_kind = g.plot_kind;
  t.legend_text = g.legend_text;
  t.file_name = g.file_name;
  t.quantity_names = g.quantity_names;
  t.Seq_Block_Table = g.Seq_Block_Table;
  t.sel_x = g.sel_x;
  t.sel_y = g.sel_y;
  t.sel_e = g.sel_e;
  t.sel_m = g.sel_m;
  t.sel_l = g.sel_l;
  auto fail = [&](const char* text) {
    message = text;
    return false;
  };
  // 1. The lines.
  if (!Read_Generic_Lines(name, t.lines)) return fail("No lines could be read");
  const korv::Array1<std::string>& L = t.lines;
  const int n = L.size();
  Key_Numbers k;
  // 2.-4. The header.
  int at = 1;
  t.title = Key_Text(L, at, n, "TITLE");
  at = 1;
  if (!One_Number(L, at, n, "N_PLOTS", k, t.nplots)) return fail("Error reading the number of Plots!");
  if (t.nplots < 1) return fail("Number of plots to draw is zero!");
  at = 1;
  t.x_legend = Key_Text(L, at, n, "LEGEND_X");
  at = 1;
  t.y_legend = Key_Text(L, at, n, "LEGEND_Y");
  at = 1;
  const std::string kind = korv::l_case(Cut(Key_Text(L, at, n, "PLOT_TYPE"), 7));
  if (!kind.empty()) t.plot_kind = kind.substr(0, std::min<size_t>(5, kind.size()));
  // 5. The blocks: an opening line takes the next entry, a closing line ends
  // the entry opened last.  Openings past the table's 40 entries make the
  // count unmatchable.
  std::array<std::pair<int, int>, Max_Generic_Plots> block{};
  int opened = 0;
  bool too_many = false;
  for (int i = 1; i <= n; ++i) {
    if (Begins_With(L(i), "{/")) {
      if (opened == Max_Generic_Plots) {
        too_many = true;
        continue;
      }
      block[static_cast<size_t>(opened++)].first = i;
    } else if (Begins_With(L(i), "/}") && opened > 0) {
      block[static_cast<size_t>(opened - 1)].second = i;
    }
  }
  int complete = 0;
  for (const auto& b : block) {
    if (b.first == 0 && b.second == 0) break;
    if (b.first < b.second) ++complete;
  }
  if (too_many || t.nplots > Max_Generic_Plots || complete != t.nplots)
    return fail("Plot information incompatible with the number of curves!");
  // 6.-7. The tables, of the largest point count.
  int maxpts = 0;
  for (int j = 0; j < t.nplots; ++j) {
    int from = block[static_cast<size_t>(j)].first, count = 0;
    if (One_Number(L, from, block[static_cast<size_t>(j)].second, "N_POINTS", k, count)) maxpts = std::max(maxpts, count);
  }
  if (maxpts <= 0) return fail("Error reading the maximum points for curves!");
  t.X = korv::Array2<float>(maxpts, t.nplots, 0.0f);
  t.Y = korv::Array2<float>(maxpts, t.nplots, 0.0f);
  t.S = korv::Array2<float>(maxpts, t.nplots, 0.0f);
  // 8. The curves in block order.
  for (int j = 1; j <= t.nplots; ++j) {
    const size_t c = static_cast<size_t>(j - 1);
    const int first = block[c].first, last = block[c].second;
    int at_legend = first;
    t.legend_text[c] = Cut(Key_Text(L, at_legend, last - 1, "{/"), Legend_Length);
    int count_line = first + 1, count = 0;
    // A count below 0 makes a curve of no points; above the tables' rows it
    // could not be held.
    if (!One_Number(L, count_line, last - 1, "N_POINTS", k, count) || count > maxpts)
      return fail("Error in the number of points for this data set");
    t.npts[c] = count;
    const bool pie = t.plot_kind == "piech";
    for (int i = 1; i <= count; ++i) {
      if (count_line + i > n) return fail("Error reading data!");  // the count runs past the file's end
      std::string_view rest = L(count_line + i);
      float v[3] = {0, 0, 0};
      if (pie) {
        if (!Generic_Word_Value(Next_Word(rest), v[0]) || !Generic_Word_Value(Next_Word(rest), v[1]))
          return fail("Error reading data!");
        if (i <= Max_Generic_Plots) t.legend_text[static_cast<size_t>(i - 1)] = Cut(Next_Word(rest), Legend_Length);
      } else {
        // The numbers up to the first word that is none; the first must be one.
        int got = 0;
        for (; got < 3; ++got) {
          const std::string_view w = Next_Word(rest);
          if (!Generic_Word_Value(w, v[got])) break;
        }
        if (got == 0) return fail("Error reading data!");
      }
      t.X(i, j) = v[0];
      t.Y(i, j) = v[1];
      t.S(i, j) = v[2];
    }
    for (int i = first + 1; i <= last - 1; ++i) {
      const std::string w = Option_Word(L(i));
      if (w == "marker") t.marker[c] = true;
      if (w == "scatter") t.marker[c] = t.scatter[c] = true;
      if (w == "errbar") t.errbar[c] = true;
      if (w == "legend") t.legend[c] = true;
    }
  }
  g = std::move(t);
  return true;
}

void Read_GDF_File(std::string_view name, int& failure) {
  std::string message;
  failure = Read_GDF(name, Generic_Graph, message) ? 0 : 1;
  if (failure) korv::Error_Message(message);
}

}  // namespace curvidex

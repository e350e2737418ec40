#include "korv_gui_resource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>

#include "korv_gui_core.h"
#include "korv_gui_icons.h"
#include "korv_gui_shell.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv::gui {

namespace {

struct Token {
  enum class Kind { Word, Number, String } kind = Kind::Word;
  std::string text;
  int column = 1;
};

struct Line {
  int number = 0;
  std::vector<Token> tokens;
  int end_column = 0;  // column of the last token's last character
};

struct Fail {
  int line = 0, column = 0;
  std::string what;
};

[[noreturn]] void fail(int line, int column, std::string what) { throw Fail{line, column, std::move(what)}; }

// Splits a line into words, numbers and quoted strings; '#' outside a string
// ends it.
Line tokenize(std::string_view text, int number) {
  Line l;
  l.number = number;
  size_t i = 0, last_end = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    t.column = static_cast<int>(i) + 1;
    if (c == '"') {
      t.kind = Token::Kind::String;
      ++i;
      bool closed = false;
      while (i < n) {
        char d = text[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\') {
          if (i + 1 >= n) break;
          const char e = text[i + 1];
          switch (e) {
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            default: fail(number, static_cast<int>(i) + 1, "expected an escape \\\\, \\\", \\n or \\t");
          }
          i += 2;
          continue;
        }
        t.text += d;
        ++i;
      }
      if (!closed) fail(number, t.column, "expected a closing double quote");
    } else {
      size_t j = i;
      while (j < n && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '"' && text[j] != '#') ++j;
      t.text = std::string(text.substr(i, j - i));
      const char f = t.text[0];
      const bool numeric = std::isdigit(static_cast<unsigned char>(f)) ||
                           ((f == '-' || f == '+' || f == '.') && t.text.size() > 1);
      t.kind = numeric ? Token::Kind::Number : Token::Kind::Word;
      i = j;
    }
    l.tokens.push_back(std::move(t));
    last_end = i;  // 1-based column of the token's last character
  }
  l.end_column = static_cast<int>(last_end);
  return l;
}

// Reading position in one line.
struct Cursor {
  const Line* line = nullptr;
  size_t at = 0;
  bool done() const { return at >= line->tokens.size(); }
  const Token* peek() const { return done() ? nullptr : &line->tokens[at]; }
  // A missing token is expected one blank after the last one.
  int column() const { return done() ? line->end_column + 2 : line->tokens[at].column; }
  [[noreturn]] void fail_here(const std::string& what) const { fail(line->number, column(), "expected " + what); }
};

bool whole_number(const std::string& s, long long& v) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  if (s.size() - i > 12) return false;
  v = std::stoll(s);
  return true;
}

int take_int(Cursor& c, const std::string& what) {
  const Token* t = c.peek();
  long long v = 0;
  if (!t || t->kind != Token::Kind::Number || !whole_number(t->text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    c.fail_here(what);
  ++c.at;
  return static_cast<int>(v);
}

double take_real(Cursor& c, const std::string& what) {
  const Token* t = c.peek();
  if (!t || t->kind != Token::Kind::Number) c.fail_here(what);
  std::istringstream in(t->text);
  double v = 0;
  in >> v;
  if (in.fail() || !in.eof()) c.fail_here(what);
  ++c.at;
  return v;
}

std::string take_string(Cursor& c, const std::string& what) {
  const Token* t = c.peek();
  if (!t || t->kind != Token::Kind::String) c.fail_here(what);
  ++c.at;
  return t->text;
}

bool next_is_string(const Cursor& c) { return c.peek() && c.peek()->kind == Token::Kind::String; }
bool next_is_word(const Cursor& c, std::string_view w) {
  return c.peek() && c.peek()->kind == Token::Kind::Word && c.peek()->text == w;
}

void take_end_of_line(Cursor& c) {
  if (!c.done()) c.fail_here("the end of the line");
}

// A line "end" closing a block.
bool take_end(Cursor& c) {
  if (!next_is_word(c, "end")) return false;
  ++c.at;
  take_end_of_line(c);
  return true;
}

struct KindName {
  const char* name;
  ControlKind kind;
};
constexpr KindName kind_names[] = {
    {"label", ControlKind::Label},       {"group", ControlKind::GroupBox},
    {"edit", ControlKind::EditField},    {"integer", ControlKind::IntegerField},
    {"real", ControlKind::RealField},    {"check", ControlKind::CheckBox},
    {"radio", ControlKind::RadioGroup},  {"combo", ControlKind::ComboBox},
    {"list", ControlKind::ListBox},      {"text", ControlKind::TextBox},
    {"button", ControlKind::PushButton}, {"picture", ControlKind::Picture},
    {"picture-button", ControlKind::PictureButton}, {"trackbar", ControlKind::Trackbar},
    {"progress", ControlKind::ProgressBar}, {"tree", ControlKind::TreeView},
    {"grid", ControlKind::Grid},         {"tab", ControlKind::Tab},
};

const char* const control_expected =
    "a control (label, group, edit, integer, real, check, radio, combo, list, text, button, picture, "
    "picture-button, trackbar, progress, tree, grid, tab) or caption, size, font, default, cancel, flow, row, end";

bool has_range(ControlKind k) {
  return k == ControlKind::IntegerField || k == ControlKind::RealField || k == ControlKind::Trackbar ||
         k == ControlKind::ProgressBar;
}
bool has_items(ControlKind k) {
  return k == ControlKind::RadioGroup || k == ControlKind::ComboBox || k == ControlKind::ListBox;
}

// A reference checked once the whole file is read.
struct Pending {
  enum class What { GridTemplate, TabPage, Bitmap } what;
  int line, column;
  int dialog;
  size_t control;
  int ref;
};

struct Reader {
  std::vector<Line> lines;
  size_t next = 0;
  int last_line = 0;
  std::filesystem::path folder;
  ResourceSet* set = nullptr;
  std::vector<Pending> pending;
  std::optional<Control> pending_caption;  // of the button being read

  // The next line with tokens, nullptr at the end.
  const Line* take_line() {
    while (next < lines.size()) {
      const Line& l = lines[next++];
      if (!l.tokens.empty()) return &l;
    }
    return nullptr;
  }
  [[noreturn]] void fail_eof(const std::string& block, int begun) const {
    fail(last_line + 1, 1, "expected \"end\" of " + block + " begun at line " + std::to_string(begun));
  }
  std::string image_path(const std::string& file) const {
    std::filesystem::path p(file);
    if (p.is_relative() && !folder.empty()) p = folder / p;
    return p.lexically_normal().string();
  }

  void control_options(Cursor& c, DialogRecord& d, Control& k) {
    while (!c.done()) {
      const Token* t = c.peek();
      const int col = t->column;
      if (t->kind != Token::Kind::Word) c.fail_here("an option (in, at, range, step, format, items, value, notify, checked, disabled, read-only, hidden, no-spin, image, tooltip, caption, colour, template, rows, no-row-labels, pages, width, length, heading, across, font, bold)");
      const std::string w = t->text;
      ++c.at;
      auto refuse = [&] { fail(c.line->number, col, "expected an option this control takes, not \"" + w + "\""); };
      if (w == "in") {
        const int g = take_int(c, "a group box number");
        bool found = false;
        for (const Control& o : d.controls)
          if (o.id == g && o.kind == ControlKind::GroupBox) found = true;
        if (!found) fail(c.line->number, col + 3, "expected the number of a group box above");
        k.group = g;
      } else if (w == "at") {
        k.x = take_int(c, "x in dialog units");
        k.y = take_int(c, "y in dialog units");
        k.width = take_int(c, "a width in dialog units");
        k.height = take_int(c, "a height in dialog units");
        if (k.width <= 0 || k.height <= 0) fail(c.line->number, col, "expected a positive width and height");
      } else if (w == "range") {
        if (!has_range(k.kind)) refuse();
        if (k.kind == ControlKind::RealField) {
          k.real_minimum = take_real(c, "the lower end of the range");
          k.real_maximum = take_real(c, "the upper end of the range");
          if (k.real_minimum > k.real_maximum) fail(c.line->number, col, "expected a range with its lower end first");
        } else {
          k.minimum = take_int(c, "the lower end of the range");
          k.maximum = take_int(c, "the upper end of the range");
          if (k.minimum > k.maximum) fail(c.line->number, col, "expected a range with its lower end first");
        }
      } else if (w == "step") {
        if (k.kind == ControlKind::RealField) {
          // step SMALL [LARGE]: a real spinner, its arrows and its page keys.
          k.real_step = take_real(c, "a spin step");
          if (!(k.real_step > 0.0)) fail(c.line->number, col, "expected a positive spin step");
          if (c.peek() && c.peek()->kind == Token::Kind::Number) {
            k.real_page_step = take_real(c, "a page step");
            if (!(k.real_page_step > 0.0)) fail(c.line->number, col, "expected a positive page step");
          }
        } else {
          if (k.kind != ControlKind::IntegerField) refuse();
          k.step = take_int(c, "a spin step");
          if (k.step <= 0) fail(c.line->number, col, "expected a positive spin step");
        }
      } else if (w == "format") {
        if (k.kind != ControlKind::RealField) refuse();
        const int fcol = c.column();
        k.format = take_string(c, "an edit descriptor in double quotes");
        std::vector<std::string> rec;
        const io::FmtArg probe[] = {io::FmtArg(1.0)};
        if (k.format.empty() || k.format.front() != '(' ||
            io::format_records(k.format, probe, rec) != io::io_ok)
          fail(c.line->number, fcol, "expected an edit descriptor such as \"(f8.3)\"");
      } else if (w == "items") {
        if (!has_items(k.kind)) refuse();
        if (!next_is_string(c)) c.fail_here("an item in double quotes");
        while (next_is_string(c)) k.items.push_back(take_string(c, "an item"));
        if (k.option == 0) k.option = 1;
      } else if (w == "images") {
        if (k.kind != ControlKind::RadioGroup) refuse();
        if (!next_is_string(c)) c.fail_here("an image file in double quotes");
        while (next_is_string(c)) {
          const int icol = c.column();
          std::string image = take_string(c, "an image file");
          // An empty name: that button has no picture.
          if (image.empty()) {
          } else if (!is_icon_image(image)) {
            image = image_path(image);
          }
          else if (!find_icon(std::string_view(image).substr(icon_prefix.size())))
            fail(c.line->number, icol, "expected an icon of the kit (\"icon:NAME\")");
          k.item_images.push_back(image);
        }
      } else if (w == "value") {
        if (has_items(k.kind) || k.kind == ControlKind::Trackbar || k.kind == ControlKind::ProgressBar) {
          k.option = take_int(c, "a position");
        } else {
          k.value = take_string(c, "a value in double quotes");
        }
      } else if (w == "no-spin") {
        if (k.kind != ControlKind::IntegerField) refuse();
        k.no_spin = true;
      } else if (w == "fill") {
        if (k.kind != ControlKind::TextBox) refuse();
        k.fill = true;
      } else if (w == "notify") {
        if (!has_items(k.kind) && k.kind != ControlKind::Grid) refuse();
        k.notify = true;
      } else if (w == "checked") {
        if (k.kind != ControlKind::CheckBox) refuse();
        k.state = 1;
      } else if (w == "disabled") {
        k.enabled = false;
      } else if (w == "read-only") {
        k.read_only = true;
      } else if (w == "hidden") {
        k.hidden = true;
      } else if (w == "image") {
        if (k.kind != ControlKind::Picture && k.kind != ControlKind::PictureButton) refuse();
        if (next_is_string(c)) {
          const int icol = c.column();
          k.image = take_string(c, "an image file");
          if (is_icon_image(k.image)) {
            if (!find_icon(std::string_view(k.image).substr(icon_prefix.size())))
              fail(c.line->number, icol, "expected an icon of the kit (\"icon:NAME\")");
          } else {
            k.image = image_path(k.image);
          }
        } else {
          const int bcol = c.column();
          const int b = take_int(c, "a bitmap number or an image file in double quotes");
          pending.push_back({Pending::What::Bitmap, c.line->number, bcol, d.id, d.controls.size(), b});
        }
      } else if (w == "tooltip") {
        if (k.kind != ControlKind::PushButton && k.kind != ControlKind::PictureButton) refuse();
        k.tooltip = take_string(c, "a tooltip in double quotes");
      } else if (w == "caption") {
        // caption ID TEXT: a label of its own number under the button
        if (k.kind != ControlKind::PushButton && k.kind != ControlKind::PictureButton) refuse();
        Control label;
        label.kind = ControlKind::Label;
        const int icol = c.column();
        label.id = take_int(c, "a caption's control number");
        if (label.id == 0 || label.id == k.id)
          fail(c.line->number, icol, "expected a caption's control number other than 0 and the button's");
        for (const Control& o : d.controls)
          if (o.id == label.id)
            fail(c.line->number, icol, "expected a control number not used in dialog " + std::to_string(d.id));
        label.text = take_string(c, "a caption in double quotes");
        label.caption_of = k.id;
        label.group = k.group;
        pending_caption = label;
      } else if (w == "colour" && (k.kind == ControlKind::Label || k.kind == ControlKind::EditField ||
                                   k.kind == ControlKind::IntegerField || k.kind == ControlKind::RealField ||
                                   k.kind == ControlKind::TextBox || pending_caption)) {
        // colour R G B: a label's or a field's text (after a caption: the caption's)
        int rgb[3];
        for (int& v : rgb) {
          const int vcol = c.column();
          v = take_int(c, "a colour component from 0 to 255");
          if (v < 0 || v > 255) fail(c.line->number, vcol, "expected a colour component from 0 to 255");
        }
        (pending_caption ? pending_caption->text_colour : k.text_colour) = rgb_colour(rgb[0], rgb[1], rgb[2]);
      } else if (w == "template") {
        if (k.kind != ControlKind::Grid) refuse();
        const int tcol = c.column();
        k.grid.template_dialog = take_int(c, "a column-template dialog number");
        pending.push_back({Pending::What::GridTemplate, c.line->number, tcol, d.id, d.controls.size(),
                           k.grid.template_dialog});
      } else if (w == "no-row-labels") {
        if (k.kind != ControlKind::Grid) refuse();
        k.grid.row_labels_shown = false;
      } else if (w == "rows") {
        if (k.kind != ControlKind::Grid) refuse();
        k.grid.rows = take_int(c, "a row count");
        if (k.grid.rows < 0) fail(c.line->number, col, "expected a row count of 0 or more");
      } else if (w == "pages") {
        if (k.kind != ControlKind::Tab) refuse();
        if (!c.peek() || c.peek()->kind != Token::Kind::Number) c.fail_here("a page dialog number");
        while (c.peek() && c.peek()->kind == Token::Kind::Number) {
          const int pcol = c.column();
          const int p = take_int(c, "a page dialog number");
          pending.push_back({Pending::What::TabPage, c.line->number, pcol, d.id, d.controls.size(), p});
          k.pages.push_back(p);
          k.page_enabled.push_back(true);
        }
      } else if (w == "width") {
        k.width = take_int(c, "a width in dialog units");
      } else if (w == "length") {
        // length N: an edit field (a grid's text column) takes at most N typed characters
        if (k.kind != ControlKind::EditField) refuse();
        const int lcol = c.column();
        k.max_length = take_int(c, "a number of characters");
        if (k.max_length < 1) fail(c.line->number, lcol, "expected a number of characters of 1 or more");
      } else if (w == "heading") {
        // heading N "TEXT": a line before the radio button at N.
        if (k.kind != ControlKind::RadioGroup) refuse();
        const int hcol = c.column();
        ItemHeading h;
        h.before = take_int(c, "the position of the button it stands before");
        if (h.before < 1) fail(c.line->number, hcol, "expected a button position of 1 or more");
        h.text = take_string(c, "a heading in double quotes");
        k.headings.push_back(std::move(h));
      } else if (w == "across") {
        if (k.kind != ControlKind::RadioGroup) refuse();
        k.across = true;
      } else if (w == "font") {
        k.font = take_string(c, "a font name in double quotes");
        k.font_size = take_int(c, "a font size in points");
      } else if (w == "bold") {
        if (!shows_bold(k.kind)) refuse();
        k.bold = true;
      } else {
        fail(c.line->number, col, "expected an option (in, at, range, step, format, items, value, checked, disabled, read-only, hidden, no-spin, image, tooltip, caption, colour, template, rows, no-row-labels, pages, width, length, heading, across, font, bold)");
      }
    }
  }

  void dialog(Cursor& c, int begun) {
    const int idcol = c.column();
    DialogRecord d;
    d.id = take_int(c, "a dialog number");
    if (d.id <= 0) fail(begun, idcol, "expected a dialog number above 0");
    if (set->dialogs.count(d.id)) fail(begun, idcol, "expected a dialog number not used before");
    if (next_is_string(c)) d.caption = take_string(c, "a caption");
    take_end_of_line(c);
    bool in_row = false, row_first = false;
    for (;;) {
      const Line* l = take_line();
      if (!l) fail_eof("dialog " + std::to_string(d.id), begun);
      Cursor b{l, 0};
      const Token& t = l->tokens[0];
      if (t.kind != Token::Kind::Word) b.fail_here(control_expected);
      ++b.at;
      if (t.text == "end") {
        take_end_of_line(b);
        break;
      }
      if (t.text == "caption") {
        d.caption = take_string(b, "a caption in double quotes");
      } else if (t.text == "size") {
        d.width = take_int(b, "a width in dialog units");
        d.height = take_int(b, "a height in dialog units");
        if (d.width <= 0 || d.height <= 0) fail(l->number, t.column, "expected a positive width and height");
      } else if (t.text == "font") {
        d.font = take_string(b, "a font name in double quotes");
        d.font_size = take_int(b, "a font size in points");
      } else if (t.text == "fit") {
        d.fit = true;
      } else if (t.text == "default") {
        d.default_button = take_int(b, "a button number");
      } else if (t.text == "cancel") {
        d.cancel_button = take_int(b, "a button number");
      } else if (t.text == "flow") {
        in_row = false;
      } else if (t.text == "row") {
        in_row = true;
        row_first = true;
      } else {
        const KindName* kn = nullptr;
        for (const KindName& k : kind_names)
          if (t.text == k.name) kn = &k;
        if (!kn) fail(l->number, t.column, std::string("expected ") + control_expected);
        Control k;
        k.kind = kn->kind;
        const int ccol = b.column();
        k.id = take_int(b, "a control number");
        if (k.id != 0)
          for (const Control& o : d.controls)
            if (o.id == k.id) fail(l->number, ccol, "expected a control number not used in dialog " + std::to_string(d.id));
        if (next_is_string(b)) k.text = take_string(b, "a text");
        control_options(b, d, k);
        if (in_row) {
          k.same_row = !row_first;
          row_first = false;
        }
        if ((k.kind == ControlKind::Trackbar || k.kind == ControlKind::ProgressBar) &&
            k.minimum == std::numeric_limits<int>::min()) {
          k.minimum = 0;
          k.maximum = 100;
        }
        // The caption's number was checked against the dialog's controls and
        // the button's when read; its group is the button's, options after
        // the caption included.
        if (pending_caption) pending_caption->group = k.group;
        d.controls.push_back(std::move(k));
        if (pending_caption) {
          pending_caption->same_row = false;
          d.controls.push_back(std::move(*pending_caption));
          pending_caption.reset();
        }
      }
      take_end_of_line(b);
    }
    set->dialogs[d.id] = std::move(d);
  }

  // disabled, checkable, checked to the end of an item's or a popup's line.
  void menu_states(Cursor& b, MenuItem& it) {
    while (!b.done()) {
      if (next_is_word(b, "disabled")) it.enabled = false;
      else if (next_is_word(b, "checkable")) it.checkable = true;
      else if (next_is_word(b, "checked")) it.checkable = it.checked = true;
      else b.fail_here("disabled, checkable, checked or the end of the line");
      ++b.at;
    }
  }

  void menu_items(std::vector<MenuItem>& items, const std::string& block, int begun) {
    for (;;) {
      const Line* l = take_line();
      if (!l) fail_eof(block, begun);
      Cursor b{l, 0};
      const Token& t = l->tokens[0];
      ++b.at;
      if (t.kind == Token::Kind::Word && t.text == "end") {
        take_end_of_line(b);
        return;
      }
      MenuItem it;
      if (t.kind == Token::Kind::Word && t.text == "popup") {
        it.text = take_string(b, "a popup text in double quotes");
        if (b.peek() && b.peek()->kind == Token::Kind::Number) {
          const int ncol = b.column();
          it.command = take_int(b, "a popup number");
          if (it.command <= 0) fail(l->number, ncol, "expected a popup number above 0");
        }
        menu_states(b, it);
        menu_items(it.items, "popup \"" + it.text + "\"", l->number);
      } else if (t.kind == Token::Kind::Word && t.text == "separator") {
        take_end_of_line(b);
      } else if (t.kind == Token::Kind::Word && t.text == "item") {
        it.command = take_int(b, "a command number");
        if (it.command <= 0) fail(l->number, l->tokens[1].column, "expected a command number above 0");
        it.text = take_string(b, "an item text in double quotes");
        if (next_is_string(b)) it.text += "\t" + take_string(b, "an accelerator label");
        menu_states(b, it);
      } else {
        b.at = 0;
        b.fail_here("popup, item, separator or end");
      }
      items.push_back(std::move(it));
    }
  }

  void block(const Line& l) {
    Cursor c{&l, 0};
    const Token& t = l.tokens[0];
    ++c.at;
    const char* expected = "a block: dialog, menu, accelerators, strings, toolbar or bitmap";
    if (t.kind != Token::Kind::Word) {
      c.at = 0;
      c.fail_here(expected);
    }
    if (t.text == "dialog") {
      dialog(c, l.number);
    } else if (t.text == "menu") {
      const int idcol = c.column();
      const int id = take_int(c, "a menu number");
      if (set->menus.count(id)) fail(l.number, idcol, "expected a menu number not used before");
      take_end_of_line(c);
      Menu m;
      menu_items(m, "menu " + std::to_string(id), l.number);
      set->menus[id] = std::move(m);
    } else if (t.text == "accelerators") {
      const int idcol = c.column();
      const int id = take_int(c, "a table number");
      if (set->accelerators.count(id)) fail(l.number, idcol, "expected a table number not used before");
      take_end_of_line(c);
      std::vector<Accelerator> keys;
      for (;;) {
        const Line* k = take_line();
        if (!k) fail_eof("accelerators " + std::to_string(id), l.number);
        Cursor b{k, 0};
        if (take_end(b)) break;
        const int kcol = b.column();
        Accelerator a;
        const std::string name = take_string(b, "a key name in double quotes (\"Ctrl+S\", \"F1\") or end");
        if (!parse_key_name(name, a.key, a.key_state))
          fail(k->number, kcol, "expected a key name such as \"Ctrl+S\", \"Shift+F3\" or \"Del\"");
        a.command = take_int(b, "a command number");
        take_end_of_line(b);
        keys.push_back(a);
      }
      set->accelerators[id] = std::move(keys);
    } else if (t.text == "strings") {
      take_end_of_line(c);
      for (;;) {
        const Line* k = take_line();
        if (!k) fail_eof("strings", l.number);
        Cursor b{k, 0};
        if (take_end(b)) break;
        const int scol = b.column();
        const int id = take_int(b, "a string number or end");
        if (set->strings.count(id)) fail(k->number, scol, "expected a string number not used before");
        set->strings[id] = take_string(b, "a text in double quotes");
        take_end_of_line(b);
      }
    } else if (t.text == "toolbar") {
      const int idcol = c.column();
      const int id = take_int(c, "a toolbar number");
      if (set->toolbars.count(id)) fail(l.number, idcol, "expected a toolbar number not used before");
      Toolbar bar;
      bar.id = id;
      if (next_is_word(c, "size")) {
        ++c.at;
        const int scol = c.column();
        bar.icon_size = take_int(c, "an icon size");
        if (bar.icon_size != 16 && bar.icon_size != 24) fail(l.number, scol, "expected icon size 16 or 24");
      }
      take_end_of_line(c);
      std::vector<ToolbarButton>& buttons = bar.buttons;
      for (;;) {
        const Line* k = take_line();
        if (!k) fail_eof("toolbar " + std::to_string(id), l.number);
        Cursor b{k, 0};
        ToolbarButton tb;
        if (take_end(b)) break; else if (next_is_word(b, "separator")) {
          ++b.at;
        } else if (next_is_word(b, "button")) {
          ++b.at;
          tb.command = take_int(b, "a command number");
          const int icol = b.column();
          tb.image = take_string(b, "an image file in double quotes");
          if (is_icon_image(tb.image)) {
            if (!find_icon(std::string_view(tb.image).substr(icon_prefix.size())))
              fail(k->number, icol, "expected an icon of the kit (\"icon:NAME\")");
          } else {
            tb.image = image_path(tb.image);
          }
          if (next_is_string(b)) tb.tip = take_string(b, "a tip");
        } else {
          b.fail_here("button, separator or end");
        }
        take_end_of_line(b);
        buttons.push_back(std::move(tb));
      }
      set->toolbars[id] = std::move(bar);
    } else if (t.text == "bitmap") {
      const int idcol = c.column();
      const int id = take_int(c, "a bitmap number");
      if (set->bitmaps.count(id)) fail(l.number, idcol, "expected a bitmap number not used before");
      set->bitmaps[id] = image_path(take_string(c, "an image file in double quotes"));
      take_end_of_line(c);
    } else {
      c.at = 0;
      c.fail_here(expected);
    }
  }

  // References to dialogs and bitmaps that may come later in the file.
  void resolve() {
    for (const Pending& p : pending) {
      Control& k = set->dialogs[p.dialog].controls[p.control];
      if (p.what == Pending::What::Bitmap) {
        auto it = set->bitmaps.find(p.ref);
        if (it == set->bitmaps.end()) fail(p.line, p.column, "expected the number of a bitmap of the file");
        k.image = it->second;
      } else if (p.what == Pending::What::TabPage) {
        if (!set->dialogs.count(p.ref) || p.ref == p.dialog)
          fail(p.line, p.column, "expected the number of another dialog of the file");
      } else {
        auto it = set->dialogs.find(p.ref);
        if (it == set->dialogs.end() || p.ref == p.dialog)
          fail(p.line, p.column, "expected the number of a column-template dialog of the file");
        std::vector<GridColumn> columns;
        for (const Control& t : it->second.controls) {
          GridColumn col;
          col.kind = t.kind;
          col.title = t.text;
          col.format = t.format;
          col.items = t.items;
          col.width = t.width;
          col.max_length = t.max_length;
          col.minimum = t.minimum;
          col.maximum = t.maximum;
          col.real_minimum = t.real_minimum;
          col.real_maximum = t.real_maximum;
          col.ranged = (t.kind == ControlKind::IntegerField &&
                        (t.minimum != std::numeric_limits<int>::min() || t.maximum != std::numeric_limits<int>::max())) ||
                       (t.kind == ControlKind::RealField && (std::isfinite(t.real_minimum) || std::isfinite(t.real_maximum)));
          if (t.kind == ControlKind::Label || t.kind == ControlKind::GroupBox) continue;
          if (t.kind != ControlKind::EditField && t.kind != ControlKind::IntegerField &&
              t.kind != ControlKind::RealField && t.kind != ControlKind::CheckBox && t.kind != ControlKind::ComboBox)
            fail(p.line, p.column, "expected a column-template dialog of edit, integer, real, check and combo controls");
          columns.push_back(std::move(col));
        }
        if (columns.empty()) fail(p.line, p.column, "expected a column-template dialog with at least one column");
        k.grid.columns = std::move(columns);
      }
    }
    // Grids get their cells.
    for (auto& [id, d] : set->dialogs)
      for (Control& k : d.controls)
        if (k.kind == ControlKind::Grid) {
          k.grid.cells.assign(static_cast<size_t>(k.grid.rows) * k.grid.columns.size(), GridCell{});
          k.grid.row_labels.assign(static_cast<size_t>(k.grid.rows), std::string());
          k.grid.row_states.assign(static_cast<size_t>(k.grid.rows), field_enabled);
          for (int r = 1; r <= k.grid.rows; ++r)
            for (int col = 1; col <= static_cast<int>(k.grid.columns.size()); ++col)
              if (k.grid.columns[static_cast<size_t>(col - 1)].kind == ControlKind::CheckBox)
                k.grid.cell(col, r)->text = "0";
        }
  }
};

ResourceSet& layer_set() {
  static ResourceSet s;
  return s;
}

std::vector<int>& active_tables() {
  static std::vector<int> t;
  return t;
}

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool parse_key_name(std::string_view name, int& key, int& key_state) {
  int state = 0;
  for (;;) {
    const size_t plus = name.find('+');
    if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
    const std::string_view m = name.substr(0, plus);
    if (equal_ci(m, "ctrl")) state |= key_control;
    else if (equal_ci(m, "shift")) state |= key_shift;
    else if (equal_ci(m, "alt")) state |= key_alt;
    else return false;
    name = name.substr(plus + 1);
  }
  int code = 0;
  if (name.size() == 1 && std::isgraph(static_cast<unsigned char>(name[0]))) {
    code = std::toupper(static_cast<unsigned char>(name[0]));
  } else if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    long long n = 0;
    if (!whole_number(std::string(name.substr(1)), n) || name[1] == '+' || name[1] == '-' || n < 1 || n > 24)
      return false;
    code = key_function_base + static_cast<int>(n);
  } else if (equal_ci(name, "del") || equal_ci(name, "delete")) {
    code = key_delete;
  } else if (equal_ci(name, "ins") || equal_ci(name, "insert")) {
    code = key_insert;
  } else if (equal_ci(name, "home")) {
    code = key_home;
  } else if (equal_ci(name, "end")) {
    code = key_end;
  } else if (equal_ci(name, "pgup") || equal_ci(name, "pageup")) {
    code = key_page_up;
  } else if (equal_ci(name, "pgdn") || equal_ci(name, "pagedown")) {
    code = key_page_down;
  } else if (equal_ci(name, "esc") || equal_ci(name, "escape")) {
    code = key_escape;
  } else if (equal_ci(name, "enter") || equal_ci(name, "return")) {
    code = key_enter;
  } else if (equal_ci(name, "tab")) {
    code = key_tab;
  } else if (equal_ci(name, "space")) {
    code = ' ';
  } else {
    return false;
  }
  key = code;
  key_state = state;
  return true;
}

bool resource_parse(std::string_view text, const std::string& name, ResourceSet& set, std::string& error) {
  set = ResourceSet{};
  set.path = name;
  error.clear();
  Reader r;
  r.set = &set;
  r.folder = std::filesystem::path(name).parent_path();
  int number = 0;
  size_t a = 0;
  try {
    while (a < text.size()) {
      size_t b = text.find('\n', a);
      if (b == std::string_view::npos) b = text.size();
      r.lines.push_back(tokenize(text.substr(a, b - a), ++number));
      a = b + 1;
    }
    r.last_line = number;
    while (const Line* l = r.take_line()) r.block(*l);
    r.resolve();
  } catch (const Fail& f) {
    error = name + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " + f.what;
    set = ResourceSet{};
    set.path = name;
    return false;
  }
  return true;
}

bool resource_load(const std::string& path, ResourceSet& set, std::string& error) {
  std::istringstream f;
  korv::io::open_text_stream(path, f);
  if (!f) {
    set = ResourceSet{};
    error = path + ":0:0: expected a readable resource file";
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  if (!resource_parse(s.str(), path, set, error)) return false;
  resource_use(set);
  return true;
}

void resource_use(const ResourceSet& set) { layer_set() = set; }

const ResourceSet& resource_set() { return layer_set(); }

std::string resource_string(int id) {
  auto it = layer_set().strings.find(id);
  return it == layer_set().strings.end() ? std::string() : it->second;
}

const Menu* resource_menu(int id) {
  auto it = layer_set().menus.find(id);
  return it == layer_set().menus.end() ? nullptr : &it->second;
}

bool menu_help_part(int window, int part) {
  WindowRecord* w = detail::window(window);
  if (!w || part < 0) return false;
  w->menu_help_part = part;
  return true;
}

namespace detail {

void menu_user_highlight(int window, int command) {
  const WindowRecord* w = find_window(window);
  if (w && w->menu_help_part > 0) set_status_text(window, w->menu_help_part, resource_string(command));
}

}  // namespace detail

bool accelerators_use(const std::vector<int>& tables) {
  for (int t : tables)
    if (!layer_set().accelerators.count(t)) return false;
  active_tables() = tables;
  return true;
}

int accelerator_command(int key, int key_state) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  for (int t : active_tables()) {
    auto it = layer_set().accelerators.find(t);
    if (it == layer_set().accelerators.end()) continue;
    for (const Accelerator& a : it->second)
      if (a.key == key && a.key_state == key_state) return a.command;
  }
  return 0;
}

}  // namespace korv::gui

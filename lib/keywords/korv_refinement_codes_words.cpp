// Words and numbers of the fix/vary pieces, shared by the readers of every
// kind of model.
#include "korv_refinement_codes_internal.h"

namespace korv {

bool number_word(std::string_view w, float* value, int* ivalue) {
  static Array1<float> v(5, 0.0f);
  static Array1<int> iv(5, 0);
  int n = 0;
  GETNUM(w, v, iv, n);
  if (n != 1) return false;
  if (value) *value = v(1);
  if (ivalue) *ivalue = iv(1);
  return true;
}

bool split_words(std::string_view text, Array1<std::string>& dire, int& n, std::string_view what) {
  for (auto& w : dire) w = blank_text(20);
  getword(text, dire, n);
  if (n > dire.size()) {
    set_parser_error(std::string("Too many words in ") + std::string(what) + std::string(trimmed(text)));
    return false;
  }
  return true;
}

bool equal_words(std::string_view text, Array1<std::string>& dire, int& n, std::string_view what) {
  // Every word of the line counts, however many there are: a word needs at
  // least one character and a blank after it.
  const int room = static_cast<int>(text.size() / 2) + 1;
  if (dire.size() < room) dire.resize(room, blank_text(20));
  if (!split_words(text, dire, n, what)) return false;
  if (n < 2) {
    set_parser_error("EQUAL keyword needs two labels: " + std::string(trimmed(text)));
    return false;
  }
  return true;
}

Code_Bounds bounds_after(const Array1<std::string>& dire, const bool* number, int i, int n) {
  Code_Bounds b;
  int read = 0;
  for (int j = i + 1; j <= n && number[j]; ++j) {
    float v = 0.0f;
    int iv = 0;
    number_word(trimmed(dire(j)), &v, &iv);
    ++read;
    if (read == 1) b.low = b.high = v;
    else if (read == 2) b.high = v;
    else if (read == 3) b.step = v;
    else if (read == 4) b.condition = iv;
  }
  return b;
}

bool instruction_line(const File_Lines_Type& lines, int i, std::string& text) {
  text = fixed_text(adjustl(lines.line(i)), 132);
  if (len_trim(text) == 0 || text[0] == '!') return false;
  const size_t bang = text.find('!');
  if (bang != std::string::npos) text = fixed_text(text.substr(0, bang), 132);
  return true;
}

}  // namespace korv

/*
 * Builds the text of a VESTA input file that loads a CIF and a density grid by names derived from
 * code, then writes it to disk. Str_Vesta_Lines first scans v.lvs_lines for the box, the bond
 * rules and the polyhedron centres, then emits the sections in a fixed order. Write_Str_Vesta
 * joins those lines and hands them to the file writer. The keywords match in either case and at
 * any place in a line.
 */
#include "valtrix_vesta.h"

#include <cctype>

#include "korv_io_format.h"
#include "korv_io_replace.h"

namespace valtrix {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string ltrim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}
std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string first_word(const std::string& s) { return s.substr(0, s.find(' ')); }

}  // namespace

std::vector<std::string> Str_Vesta_Lines(const std::string& code, const Valtrix_Instructions& v) {
  std::string box;  // from the first line naming BOX only, even when it gives no limits
  std::vector<std::string> bonds, centres;
  for (const std::string& line : v.lvs_lines)
    if (const size_t at = upper(line).find("BOX"); at != std::string::npos) {
      // upper keeps the length of the line, so an offset found in the upper-case copy is valid in
      // the original. The original is cut, which keeps the case of the element symbols below.
      box = rtrim(line.substr(at + 3));
      break;
    }
  for (const std::string& line : v.lvs_lines) {
    const std::string u = upper(line);
    if (const size_t at = u.find("CONN"); at != std::string::npos) {
      const std::string t = ltrim(line.substr(at + 4));
      // The central atom is padded, then cut to two characters, so "O" becomes "O ". For "CONN Na
      // O 0.0 2.5" the entry is "Na", two blanks, "O ", two blanks, "0.0 2.5".
      const std::string central = (first_word(t) + "  ").substr(0, 2);
      const size_t blank = t.find(' ');
      const std::string rest = blank == std::string::npos ? std::string() : ltrim(t.substr(blank));
      const size_t b2 = rest.find(' ');
      const std::string neighbour = b2 == std::string::npos ? rest : rest.substr(0, b2 + 1);
      const std::string remainder = b2 == std::string::npos ? std::string() : rest.substr(b2 + 1);
      bonds.push_back((central + "  " + neighbour + "  " + remainder).substr(0, 80));
    } else if (const size_t p = u.find("POLY"); p != std::string::npos) {
      centres.push_back(ltrim(line.substr(p + 4)).substr(0, 2));
    }
  }
  std::vector<std::string> out = {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"};
  // the whole title (its first word is not cut off)
  out.push_back("  " + rtrim(ltrim(v.title)));
  out.push_back(" ");
  out.push_back("IMPORT_STRUCTURE");
  out.push_back(code + "_gen.cif");
  out.push_back(" ");
  out.push_back("IMPORT_DENSITY 1");
  out.push_back("+1.000000E+000 " + code + (v.bv_map ? "_bvs.pgrid" : "_bvel.pgrid"));
  out.push_back(" ");
  out.push_back("BOUND");
  out.push_back(box.empty() ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : box);  // as after BOX
  out.push_back("  0   0   0   0  0");
  out.push_back("SBOND");
  for (size_t k = 0; k < bonds.size(); ++k) {
    // POLY centres are matched with the first word of the bond entry, both trimmed, so "O " equals
    // "O". A match sets the third of the five trailing integers to 1.
    const std::string centre = rtrim(first_word(bonds[k]));
    int poly = 0;
    for (const std::string& c : centres)
      if (rtrim(c) == centre) poly = 1;
    out.push_back(korv::io::fmt("(i3)", static_cast<int>(k + 1)) + "  " + rtrim(ltrim(bonds[k])) +
                  korv::io::fmt("(5i3)", 0, 1, poly, 0, 1));
  }
  out.push_back("  0 0 0 0");
  out.push_back(" ");
  out.push_back("STYLE");
  out.push_back("MODEL   2  1  0");
  out.push_back("SURFS   0  1  1");
  out.push_back("SECTS  96  0");
  out.push_back(std::string("POLYS  ") + (centres.empty() ? "0" : "1"));
  return out;
}

bool Write_Str_Vesta(const std::string& code, const Valtrix_Instructions& v, std::string& why) {
  std::string text;
  for (const std::string& l : Str_Vesta_Lines(code, v)) text += l + '\n';
  // The result and the reason in why come straight from the writer.
  return korv::io::write_file_replacing(code + "_str.vesta", text, why);
}

}  // namespace valtrix

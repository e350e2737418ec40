/*
 * Runs a text dialogue through the callbacks of a Line_Window and works out the weight and
 * composition of a molecule. Each call fills its own weight table, asks for the number of atom
 * kinds, then for a label and a count per kind, and looks each label up in that table. Percentages
 * need the totals of the whole molecule, so they follow in a second pass after the last kind. The
 * result's done flag turns true only once the result block has been written.
 */
#include "curvidex_molecular_weight.h"
#include "curvidex_format.h"

#include <cctype>
#include <cmath>

#include "curvidex_space_groups.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace curvidex_classic {

namespace {


struct Element {
  const char* symbol;
  float weight;
};

// Atomic weights in g/mol as the calculator has always listed them
// (element 103 as "Lw").
constexpr Element elements[103] = {
    {"H", 1.0079f},      {"He", 4.0026f},    {"Li", 6.941f},     {"Be", 9.01218f},   {"B", 10.81f},
    {"C", 12.011f},      {"N", 14.0067f},    {"O", 15.9994f},    {"F", 18.998403f},  {"Ne", 20.179f},
    {"Na", 22.98977f},   {"Mg", 24.305f},    {"Al", 26.98154f},  {"Si", 28.0855f},   {"P", 30.97376f},
    {"S", 32.06f},       {"Cl", 35.453f},    {"Ar", 39.9484f},   {"K", 39.0983f},    {"Ca", 40.08f},
    {"Sc", 44.9559f},    {"Ti", 47.905f},    {"V", 50.9415f},    {"Cr", 51.996f},    {"Mn", 54.938f},
    {"Fe", 55.847f},     {"Co", 58.9332f},   {"Ni", 58.70f},     {"Cu", 63.546f},    {"Zn", 65.38f},
    {"Ga", 69.72f},      {"Ge", 72.59f},     {"As", 74.9216f},   {"Se", 78.96f},     {"Br", 79.904f},
    {"Kr", 83.80f},      {"Rb", 85.4678f},   {"Sr", 87.62f},     {"Y", 88.9059f},    {"Zr", 91.22f},
    {"Nb", 92.9064f},    {"Mo", 95.94f},     {"Tc", 98.0f},      {"Ru", 101.07f},    {"Rh", 102.9055f},
    {"Pd", 106.4f},      {"Ag", 107.868f},   {"Cd", 112.41f},    {"In", 114.82f},    {"Sn", 118.69f},
    {"Sb", 121.75f},     {"Te", 127.60f},    {"I", 126.9045f},   {"Xe", 131.30f},    {"Cs", 132.9024f},
    {"Ba", 137.33f},     {"La", 138.9055f},  {"Ce", 140.12f},    {"Pr", 140.9077f},  {"Nd", 144.24f},
    {"Pm", 145.0f},      {"Sm", 150.4f},     {"Eu", 151.96f},    {"Gd", 157.25f},    {"Tb", 158.9254f},
    {"Dy", 162.50f},     {"Ho", 164.9304f},  {"Er", 167.26f},    {"Tm", 168.9342f},  {"Yb", 173.04f},
    {"Lu", 174.967f},    {"Hf", 178.49f},    {"Ta", 180.9479f},  {"W", 183.85f},     {"Re", 186.207f},
    {"Os", 190.2f},      {"Ir", 192.22f},    {"Pt", 195.09f},    {"Au", 196.9665f},  {"Hg", 200.59f},
    {"Tl", 204.37f},     {"Pb", 207.2f},     {"Bi", 208.9804f},  {"Po", 209.0f},     {"At", 210.0f},
    {"Rn", 222.0f},      {"Fr", 223.0f},     {"Ra", 226.0f},     {"Ac", 227.0278f},  {"Th", 232.0381f},
    {"Pa", 231.0359f},   {"U", 238.029f},    {"Np", 237.0482f},  {"Pu", 244.0f},     {"Am", 243.0f},
    {"Cm", 247.0f},      {"Bk", 247.0f},     {"Cf", 251.0f},     {"Es", 252.0f},     {"Fm", 257.0f},
    {"Md", 258.0f},      {"No", 259.0f},     {"Lw", 260.0f}};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The first item of an answer, list-directed as a text: up to a blank or a
// comma, or between quotes.
std::string first_item(const std::string& answer) {
  // Leading commas are skipped like blanks, so ",5" gives "5"; an answer made only of separators
  // gives an empty text.
  const std::size_t b = answer.find_first_not_of(" \t,");
  if (b == std::string::npos) return {};
  if (answer[b] == '\'' || answer[b] == '"') {
    const std::size_t e = answer.find(answer[b], b + 1);
    return answer.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
  }
  // A slash also ends an unquoted item, so "2/3" gives "2".
  const std::size_t e = answer.find_first_of(" \t,/", b);
  return answer.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A field of exactly w characters, right-aligned, or w asterisks.
std::string fixed(float v, int w, int d) { return fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v); }

}  // namespace

void definition_data(Weight_Table& table) {
  for (std::string& s : table.element_symbols) s = "  ";
  table.atomic_weights.fill(0.0f);
  for (int z = 1; z <= 103; ++z) {
    // The source array starts at 0 and the table at 1: iron, atomic number 26, comes from
    // elements[25] and lands in entry 26 as "FE".
    table.element_symbols[z] = korv::fixed_text(upper(elements[z - 1].symbol), 2);
    table.atomic_weights[z] = elements[z - 1].weight;
  }
  table.element_symbols[201] = "D ";
  table.atomic_weights[201] = 2.0158f;
}

// A blank count, a count of 0 or above 10, and an unknown symbol close the window and return
// early. When a question gets nullopt, the function returns without calling close, as the window
// is already gone. After an early return atoms may be partly filled, while formula is empty and
// weight is 0.
Molecular_Weight_Result molecular_weight(const Line_Window& molecular_weight_window) {
  const Line_Window& window = molecular_weight_window;
  Molecular_Weight_Result r;
  Weight_Table table;
  definition_data(table);
  auto write = [&](const std::string& s) { window.write(std::string(korv::trimmed(s))); };
  // The open and close callbacks may be left unset; write and read are called unchecked and must
  // be set, since calling an empty std::function throws.
  auto close = [&] {
    if (window.close) window.close();
  };
  // An answer that is not blank, asked again while it is; nullopt when the
  // window is gone.
  auto ask = [&](const std::string& question) -> std::optional<std::string> {
    for (;;) {
      write("");
      write(question);
      std::optional<std::string> a = window.read();
      if (!a) return std::nullopt;
      if (!blank(*a)) return a;
    }
  };
  if (window.open) window.open();
  const std::string dashes = "     " + std::string(47, '-');
  write(dashes);
  write("            Molecular weight calculation");
  write(dashes);
  write("");
  write("   >> Enter number of different atoms in the molecule (max=10):");
  int n = 0;
  for (;;) {
    std::optional<std::string> a = window.read();
    if (!a) return r;
    if (blank(*a)) {
      close();
      return r;
    }
    // A count that does not read is asked again.
    if (korv::io::read_list_int(first_item(*a), n) == korv::io::io_ok) break;
    write("   >> Enter number of different atoms in the molecule (max=10):");
  }
  // Slot 0 of atoms is unused, so 10 is the largest count that fits its 11 slots. A negative count
  // passes this test: the loops below then do nothing and the block shows a weight of 0.00.
  if (n == 0 || n > 10) {
    close();
    return r;
  }
  std::string formula;
  for (int i = 1; i <= n; ++i) {
    Atom_Kind& atom = r.atoms[i];
    std::optional<std::string> a = ask("  > Enter label for atom type #" + fmt("(i2)", i) + ":");
    if (!a) return r;
    // "fe" becomes "FE  ". The fixed width of four also means that label[1] exists further down
    // for a one-letter symbol.
    atom.label = upper(korv::adjustl(korv::fixed_text(first_item(*a), 4)));
    const std::string number_question = "  > Enter number of atoms (integer value) for atom type #" + fmt("(i2)", i) + ":";
    for (;;) {
      a = ask(number_question);
      if (!a) return r;
      double v = 0.0;
      // Zero, negative, non-finite and unreadable counts are asked again. A fraction such as 2.5
      // is accepted and weighed in full.
      if (korv::io::read_list_real(first_item(*a), v) == korv::io::io_ok && std::isfinite(v) && v > 0.0) {
        atom.number = float(v);
        break;
      }
    }
    atom.entry = 0;
    for (int e = 1; e <= 201; ++e)
      if (korv::text_equal(atom.label, table.element_symbols[e])) {
        atom.entry = e;
        break;
      }
    // Unlike an unreadable count, an unknown symbol is not asked again but ends the calculation;
    // the read only holds the message on screen.
    if (atom.entry == 0) {
      write("");
      write(" >>> incorrect atomic symbol !!");
      write(" Press [return] key to continue");
      window.read();
      close();
      return r;
    }
    if (korv::len_trim(atom.label) == 2) atom.label[1] = char(std::tolower(static_cast<unsigned char>(atom.label[1])));
    // For O after "Fe2" this gives "Fe2O " with the label's blank second character. The trim that
    // follows removes it, so the count joins up as "Fe2O3".
    formula = std::string(korv::trimmed(formula)) + table.element_symbols[atom.entry][0] + atom.label[1];
    formula = std::string(korv::trimmed(formula));
    // The formula shows only the whole part of the count, 2 for 2.5, and no number from 1000 up.
    const int whole = int(atom.number);
    if (whole < 1000) formula += std::to_string(whole);
  }
  r.n = std::max(n, 0);
  float m = 0.0f, total = 0.0f;
  for (int i = 1; i <= r.n; ++i) {
    m += r.atoms[i].number * table.atomic_weights[r.atoms[i].entry];
    total += r.atoms[i].number;
  }
  // For Fe2O3, m is 159.6922 and total is 5, so iron gets 111.694 x 100 / 159.6922 = 69.94 % by
  // weight and 2 x 100 / 5 = 40 % by atoms.
  for (int i = 1; i <= r.n; ++i) {
    Atom_Kind& atom = r.atoms[i];
    atom.weight_percent = atom.number * table.atomic_weights[atom.entry] * 100.0f * (1.0f / m);
    atom.atomic_percent = atom.number * 100.0f * (1.0f / total);
  }
  r.formula = formula;
  r.weight = m;
  write("");
  write("");
  write("    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
  write("");
  for (int i = 1; i <= r.n; ++i) {
    const Atom_Kind& atom = r.atoms[i];
    const std::string label(korv::trimmed(atom.label));
    write(std::string(8 - std::min<std::size_t>(8, label.size()), ' ') + label + std::string(10, ' ') +
          fixed(table.atomic_weights[atom.entry], 8, 4) + std::string(8, ' ') +
          fixed(atom.number, 6, 2) + std::string(10, ' ') + fixed(atom.atomic_percent, 6, 2) + std::string(10, ' ') +
          fixed(atom.weight_percent, 6, 2));
  }
  write("");
  // A formula longer than its field is shown whole.
  const std::size_t flen = formula.size();
  // Padding to 22 columns matches the width of the weight below, so both values end in the same
  // column: "Fe2O3" gets 17 blanks. The test on flen keeps the unsigned subtraction from wrapping.
  write(" >> Molecular formula   :  " + std::string(flen < 22 ? 22 - flen : 0, ' ') + formula);
  write(" >> Molecular weight (g):  " + fixed(m, 22, 2));
  write("");
  write("   Press [return] key to exit");
  // The answer is ignored, so a window that goes away at this point still yields a finished
  // result.
  window.read();
  close();
  r.done = true;
  return r;
}

}  // namespace curvidex_classic

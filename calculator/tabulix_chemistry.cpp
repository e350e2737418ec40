/*
 * Runs the chemical information menu, whose single option looks up an element and writes its
 * record to the screen and the log. Element_Information passes each answer to Find_Element, prints
 * the record at the index it gets back and asks again until the answer is empty. The kind of
 * lookup, by number or by symbol, also selects the print layout. Lookup and printing share
 * korv::Element_Table, so both call Set_Element_Table before they read it.
 */
#include "tabulix_chemistry.h"

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

void Chemistry_Menu() {
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "            Chemical Information ",
                          "        ============================", " ", " ", " [0] Back...", " ",
                          " [1] International Table", " "})
      Put(l);
    const std::string ans = Read_Option();
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    if (Is_Option(ans, "1")) Element_Information();
  }
}

int Find_Element(std::string_view answer, bool& by_number) {
  korv::Set_Element_Table();
  const std::string line = korv::adjustl(answer);
  korv::Array1<float> vet(1);
  korv::Array1<int> ivet(1);
  int iv = 0;
  korv::GETNUM(line, vet, ivet, iv);
  // Only a clean parse of exactly one number counts. "26 27" fails here and goes on to the symbol
  // lookup as "26", which matches nothing.
  by_number = !korv::String_Error_Flag && iv == 1;
  const int n = korv::Element_Table.size();
  if (by_number) {
    for (int i = 1; i <= n; ++i)
      if (korv::Element_Table(i).Z == ivet(1)) return i;
    return 0;
  }
  // The cut to two characters turns "Fe2+" into FE, and the padding turns "O" into "O ", the form
  // in which the table holds one-letter symbols.
  const std::string symbol = korv::u_case(korv::fixed_text(line, 2));
  for (int i = 1; i <= n; ++i)
    if (korv::Element_Table(i).Symbol == symbol) return i;
  return 0;
}

std::string Oxidation_Text(const int states[5]) {
  std::string text;
  for (int k = 0; k < 5; ++k)
    if (states[k] != 0) text += io::fmt("(i3)", states[k]);
  return korv::fixed_text(text, 20);
}

void Element_Information() {
  korv::Set_Element_Table();
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     International Chemical Table ",
                          " ====================================", " ", " "})
      Put(l);
    Prompt(" => Enter chemical symbol or atomic number of the Element: ");
    const std::string ans = Read_Answer(20);
    if (korv::text_equal(ans, "")) return;
    // The heading is logged before the lookup, so an unknown element still leaves it in the log,
    // while an empty answer leaves nothing.
    for (const char* l : {" ", "     International Chemical Table ", " ====================================", " "})
      Log(l);
    bool by_number = false;
    const int i = Find_Element(ans, by_number);
    // The table counts from 1, so 0 is no record and must not reach Element_Table(i).
    if (i == 0) {
      Pause();
      continue;
    }
    const korv::Element_Info_Type& e = korv::Element_Table(i);
    const std::string pad = by_number ? "" : "  ";
    const std::string lines[6] = {
        "     " + std::string("            Name: ") + e.Name,
        "     " + std::string("          Symbol: ") + e.Symbol,
        "     " + std::string("   Atomic Number: ") + io::fmt("(i3)", e.Z),
        "     " + std::string("   Atomic Weight: ") + io::fmt(by_number ? "(f10.5)" : "(f8.4)", e.Atomic_Weight),
        "     " + std::string(" Covalent Radius: ") + pad + io::fmt("(f6.3)", e.Covalent_Radius),
        "     " + std::string("    Waals Radius: ") + pad + io::fmt("(f6.3)", e.Second_Radius)};
    int states[5];
    for (int k = 0; k < 5; ++k) states[k] = e.Oxidation_States(k + 1);
    const std::string ox = "     " + std::string("Oxidation States: ") + Oxidation_Text(states);
    // The branches differ in their empty lines: before the record the number form puts two on the
    // screen and one in the log, the symbol form one and two.
    if (by_number) {
      Put("");
      Put("");
      for (const std::string& l : lines) Put(l);
      Log("");
      for (const std::string& l : lines) Log(l);
      Put(ox);
      Put("");
      Log(ox);
      Log("");
    } else {
      Put("");
      for (const std::string& l : lines) Put(l);
      Log("");
      Log("");
      for (const std::string& l : lines) Log(l);
      Put(ox);
      Log(ox);
      Log("");
      Put("");
      Put("");
    }
    Pause();
  }
}

}  // namespace tabulix

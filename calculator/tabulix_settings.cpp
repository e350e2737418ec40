// Other settings and notations of a space group.
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"
#include "tabulix_console.h"
#include "tabulix_spacegroups.h"

namespace tabulix {

namespace io = korv::io;

namespace {

void both(const std::string& l) {
  Put(l);
  Log(l);
}

}  // namespace

// Cuts the line at each ';' and returns how many generators it stored in gen(1) to gen(n). gen is
// allocated afresh here, so nothing from an earlier answer remains. With "x,y,z;-x,-y,-z" the loop
// stores "x,y,z", finds no further ';' in the rest, stores "-x,-y,-z" and returns 2. Text after
// the tenth piece is dropped.
int Cut_Generators(std::string_view line, korv::Array1<std::string>& gen) {
  gen = korv::Array1<std::string>(10);
  for (int i = 1; i <= 10; ++i) gen(i) = korv::blank_text(60);
  int n = 0;
  std::string rest = korv::adjustl(line);
  while (n < 10) {
    const size_t semi = rest.find(';');
    if (semi == std::string::npos) {
      // What follows the last ';' counts only when it isn't blank, so "x,y,z;-x,-y,-z;" still
      // gives 2 and an empty line gives 0.
      if (!korv::text_equal(rest, "")) gen(++n) = korv::fixed_text(korv::trimmed(korv::adjustl(rest)), 60);
      break;
    }
    gen(++n) = korv::fixed_text(korv::adjustl(rest.substr(0, semi)), 60);
    rest = rest.substr(semi + 1);
  }
  return n;
}

// Shows one group in the IT setting and then in four other notations, on the screen only. A bad
// symbol starts the dialogue again, a blank one leaves, and a completed round returns to the
// caller after five pauses: one for the group itself and one for each code.
void Setting_Conversions() {
  korv::set_spgr_info();
  korv::Space_Group_Type grp, conv;
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                          "     Conversion of Symmetry Operators of Space Groups",
                          "          ONLY CALCULATIONS ON SYMMETRY OPERATORS",
                          " ========================================================", " ", " "})
      Put(l);
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(20));
    if (korv::text_equal(symbol, "")) return;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    korv::write_spacegroup(grp);
    Put(" ");
    Pause();
    for (const char* code : {"ML", "KO", "ZA", "BC"}) {
      Put(" ");
      Put(std::string(" IT -> ") + code);
      // Each conversion starts from the IT group again. Without this copy the second code would be
      // applied to the result of the first.
      conv = grp;
      std::string t1 = korv::blank_text(35), t2 = korv::blank_text(35);
      korv::setting_change_conv("IT", code, conv, t1, t2);
      Put("            Applied Transformation: " + t1);
      Put(" Inverse of Applied Transformation: " + t2);
      korv::write_spacegroup(conv);
      Put(" ");
      Pause();
    }
    return;
  }
}

// Builds a group from typed generators, reports it, then rewrites it in the cell and origin of a
// typed transformation. After an error the message is held by Pause, because the next round clears
// the screen, and the dialogue starts over from the generators.
void Non_Standard_From_Generators() {
  korv::Space_Group_Type grp;
  korv::NS_Space_Group_Type ns;
  korv::Array1<std::string> gen;
  const char* t1 = "                Generation of Non-standard Space Groups     ";
  const char* t2 = "     Provided generators should be in string form separated by ';' and";
  const char* t3 = " Tranformations in form: m1a+m2b+m3c, m4a+m5b+m6c, m7a+m8b+m9c ; t1,t2,t3";
  const char* rule = " ==========================================================================";
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", t1, t2, t3, rule, " "}) Put(l);
    for (const char* l : {" ", t1, t2, t3, rule, " "}) Log(l);
    Put(" ");
    Prompt(" Give the string with generators: ");
    const std::string line = Read_Answer(200);
    if (korv::text_equal(line, "")) return;
    const int ngen = Cut_Generators(line, gen);
    // In "GEN" mode the group comes from the first ngen entries of gen; the symbol argument is
    // left blank.
    korv::Set_SpaceGroup(" ", grp, &gen, ngen, "GEN");
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    korv::write_spacegroup(grp, std::nullopt, true);
    korv::write_spacegroup(grp, Log_Unit, true);
    Pause();
    Prompt(" Give the string with setting transformation: ");
    std::string setting = Read_Answer(90);
    if (korv::text_equal(setting, "")) setting = "a,b,c;0,0,0";
    // Packing lets an answer such as " a, b, c ; 0,0,0" compare equal to the identity text below.
    setting = korv::pack_string(setting);
    if (setting.substr(0, 11) == "a,b,c;0,0,0") {
      Pause();
      return;
    }
    korv::Mat3f mat{};
    korv::Vec3f orig{};
    korv::get_transf(setting, mat, orig);
    if (korv::String_Error_Flag) {
      Put(korv::trimmed(korv::String_Error_Message));
      Pause();
      continue;
    }
    // The matrix has to be invertible: "a,b,a;0,0,0" has two equal rows, so the call raises
    // Symm_Error_Flag and ns must not be used.
    korv::Setting_Change_NonConv(mat, orig, grp, ns);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    both(" => Setting: " + std::string(korv::trimmed(ns.Setting_Type)));
    if (ns.Num_Latt > 1) {
      std::string text = korv::blank_text(40);
      // The numbering starts at 2, so a cell with Num_Latt of 2 prints a single line, "# 2". For P
      // -1 taken to a-b,a+b,c that vector is (1/2,1/2,0).
      for (int k = 2; k <= ns.Num_Latt; ++k) {
        korv::frac_trans_2dig(korv::Vec3f{{ns.Latt_trans(1, k), ns.Latt_trans(2, k), ns.Latt_trans(3, k)}}, text);
        both("   Lattice centring vector # " + io::fmt("(i3)", k) + "   " + std::string(korv::trimmed(text)));
      }
    }
    std::string symbol = korv::blank_text(80);
    for (int i = 1; i <= ns.Multiplicity; ++i) {
      const std::string& op = ns.SymopSymb(i);
      bool ok = false;
      korv::check_generator(op, ok);
      if (ok) korv::symmetry_symbol_xyz(op, symbol);
      else symbol = korv::blank_text(80);
      // The label is padded to 13 characters and the operator to 48, so "Symbol:" starts at offset
      // 61 on each line.
      std::string l = korv::fixed_text("SymmOp" + io::fmt("(i4)", i) + ":", 13) + korv::fixed_text(op, 48) +
                      "Symbol: " + std::string(korv::trimmed(symbol));
      both(l);
    }
    Pause();
    return;
  }
}

// Reads a group, three matrix rows and an origin, and reports the group in that basis on the
// screen. After a report the loop asks for another group; only a blank symbol leaves.
void Group_In_New_Basis() {
  korv::Space_Group_Type grp, report;
  korv::NS_Space_Group_Type ns;
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "                   GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ",
                          "     Space Group in a new base and origin", "   ==========================================",
                          " ", " "})
      Put(l);
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(80));
    if (korv::text_equal(symbol, "")) return;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    // Rows of P, then the origin: the first three numbers of each line.
    const auto three = [](std::vector<float>& v) {
      // 200 characters hold at most 100 numbers with a separator between them, which is the size
      // of the arrays below.
      const std::string line = Read_Answer(200);
      korv::Array1<float> vet(100);  // room for every number of the line
      korv::Array1<int> ivet(100);
      int iv = 0;
      korv::GETNUM(line, vet, ivet, iv);
      // v gets three entries even when the line is short, because the caller reads all three
      // before it looks at good. "1 0" leaves 1, 0, 0 and returns false; "1 0 0 5" keeps 1, 0, 0
      // and returns true.
      v.assign(3, 0.0f);
      for (int i = 1; i <= std::min(iv, 3); ++i) v[size_t(i - 1)] = vet(i);
      return iv >= 3 && !korv::String_Error_Flag;
    };
    Put(" ");
    Put(" Write the P Matrix (3x3)");
    korv::Mat3f p{};
    std::vector<float> row;
    bool good = true;
    for (int i = 1; i <= 3; ++i) {
      // three(row) stands before good so that it runs even after a bad row. With the operands
      // swapped, the remaining lines would stay unread and be taken as answers to the next
      // questions.
      good = three(row) && good;
      for (int j = 1; j <= 3; ++j) p(i, j) = row[size_t(j - 1)];
    }
    Put(" ");
    Put(" Write the new Origin");
    std::vector<float> o;
    good = three(o) && good;
    if (!good) {
      Put(" => Each line must hold three numbers");
      Pause();
      continue;
    }
    korv::Setting_Change_NonConv(p, korv::Vec3f{{o[0], o[1], o[2]}}, grp, ns, "IT");
    if (korv::Symm_Error_Flag) {
      // A singular P spans no cell.
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    // The report needs a Space_Group_Type, so the converted group is copied out of its NS form
    // first.
    korv::copy_ns_spg_to_spg(ns, report);
    korv::write_spacegroup(report, std::nullopt, true);
    Put(" ");
    Pause();
  }
}

}  // namespace tabulix

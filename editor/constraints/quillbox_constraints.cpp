#include "quillbox_constraints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_codes.h"
#include "quillbox_main_window.h"
#include "quillbox_refined_names.h"
#include "quillbox_run.h"
#include "refine_codewords.h"
#include "refine_dimensions.h"
#include "refine_param_names.h"
#include "refine_phase_symmetry.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int constraints_dialog = 129, tab = 1443;
constexpr int new_button = 1449, add_button = 1454, delete_button = 1455, modify_button = 1453;
constexpr int pick_dialog = 246, pick_names = 1046, pick_factor = 1444;
constexpr int max_members = Max_Relation_Members;

struct Page {
  int dialog, tree;
  const char* kind;
};
constexpr Page pages[4] = {{279, 1446, "glb"}, {285, 1448, "xl"}, {284, 1447, "par"}, {281, 1445, "nvk"}};

int number_of(float w) { return refine::Split_Codeword(w).number; }
float factor_of(float w) { return refine::Split_Codeword(w).multiplier; }

// Every codeword of job with its name, kind letter and the order of the
// parameter names (per phase its atoms, vectors and, with domains, its
// magnetic-domain populations (kind 'd'); then per pattern the phase values
// and the pattern values).
struct Code_Place {
  char kind;
  float* code;
  std::function<std::string()> name;
};

void visit(refine::Job_Model_Type& job, const std::function<void(const Code_Place&)>& f, bool domains = false) {
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  const int npat = std::clamp(refine::Run_Dimensions.NPATT, 0, job.Patterns.size());
  int atom = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    refine::Refine_Phase_Type& p = job.Phases(ph);
    const int nat = std::clamp(p.Nat, 0, std::max(job.Atoms.size() - atom, 0));
    for (int i = atom + 1; i <= atom + nat; ++i)
      for (int k = 1; k <= refine::N_Atom_Params; ++k)
        f({'x', &job.Atoms(i).Codes(k), [&job, i, k, ph] { return refine::Atom_Param_Name(i, k, ph, job); }});
    atom += nat;
    for (int v = 1; v <= std::clamp(p.Nvk, 0, p.Kvec_Codes.extent(1)); ++v)
      for (int c = 1; c <= 3; ++c) f({'n', &p.Kvec_Codes(v, c), [ph, v, c] { return refine::Kvec_Param_Name(ph, v, c); }});
    const int d = p.Magdom_Index;
    if (domains && d >= 1 && d <= static_cast<int>(job.Magnetic_Domains.size())) {
      refine::Magdom_Refine_Type& m = job.Magnetic_Domains[static_cast<size_t>(d - 1)];
      const int nd = std::clamp(m.Domain.domain_count, 0, korv::Max_Mag_Domains);
      for (int id = 1; id <= nd; ++id)
        for (int k = 1; k <= (m.Domain.chirality ? 2 : 1); ++k)
          f({'d', &m.Mpop(k, id), [ph, k, id] { return refine::MagDomain_Param_Name(ph, k, id); }});
    }
  }
  for (int pt = 1; pt <= npat; ++pt) {
    refine::Refine_Pattern_Type& a = job.Patterns(pt);
    for (int ph = 1; ph <= std::min(nph, a.Phase.size()); ++ph)
      for (int k = 1; k <= refine::N_Phase_Params; ++k)
        f({'p', &a.Phase(ph).Params.Codes(k), [&job, ph, k, pt] { return refine::Phase_Param_Name(ph, k, pt, job); }});
    for (int k = 1; k <= refine::N_Pattern_Params; ++k)
      f({'g', &a.Pattern_Codes(k), [&job, k, pt] { return refine::Pattern_Param_Name(k, pt, job); }});
  }
}

std::string trimmed(const std::string& s) { return std::string(korv::trimmed(s)); }

// The codeword behind a name in job (nullptr when none); a relation's head
// may be a domain population.
float* code_of(refine::Job_Model_Type& job, const std::string& name) {
  float* found = nullptr;
  const std::string want = trimmed(name);
  visit(
      job, [&](const Code_Place& c) {
        if (!found && number_of(*c.code) != 0 && trimmed(c.name()) == want) found = c.code;
      },
      true);
  return found;
}

struct Dialog_State {
  refine::Job_Model_Type& job = refine::Job;  // the buttons edit the job itself
  std::vector<Constraint_Relation_Type> lists[4];
  std::vector<std::string> names[4];
  int npar = 0;  // relations a page may hold: the refined parameters
  bool changed = false;
};

// The factor a text shows after its "Factor:" (1.0 when none reads).
float text_factor(const std::string& text) {
  const size_t at = text.find("Factor:");
  if (at == std::string::npos) return 1.0f;
  float f = 1.0f;
  if (std::sscanf(text.c_str() + at + 7, "%f", &f) != 1 || !std::isfinite(f)) return 1.0f;
  return f;
}

void fill_tree(const Dialog_State& s, int page) {
  gui::select_dialog(pages[page].dialog);
  gui::tree_clear(pages[page].tree);
  for (const Constraint_Relation_Type& r : s.lists[page]) {
    gui::tree_add(pages[page].tree, r.Id, 0, r.Text);
    for (size_t k = 0; k < r.Member_Ids.size(); ++k) gui::tree_add(pages[page].tree, r.Member_Ids[k], r.Id, r.Member_Texts[k]);
  }
  gui::select_dialog(constraints_dialog);
}

void renumber(std::vector<Constraint_Relation_Type>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].Id = static_cast<int>(i) + 1;
    for (size_t k = 0; k < list[i].Member_Ids.size(); ++k)
      list[i].Member_Ids[k] = Member_Node(list[i].Id, static_cast<int>(k) + 1);
  }
}

bool valid_factor(float f) {
  if (!(std::fabs(f) < 9.5f)) {
    korv::Error_Message("A factor must be below 9.5 in magnitude: it is kept in the codeword beside the "
                        "parameter number.");
    return false;
  }
  return true;
}

// Dialog 246: a name of the page's list and a factor; false on Cancel.
bool pick(Dialog_State& s, int page, std::string& name, float& factor, const std::string& fixed_name = {}) {
  if (!gui::dialog_load(pick_dialog)) return false;
  std::vector<std::string> items;
  for (const std::string& n : s.names[page]) items.push_back(trimmed(n));
  int entry = 1;
  if (!fixed_name.empty())
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k] == trimmed(fixed_name)) entry = static_cast<int>(k) + 1;
  gui::dialog_put_items(pick_names, items, items.empty() ? 0 : entry);
  float shown = 1.0f;  // the factor last put into the field
  auto show_factor = [&] {
    int e = 0;
    gui::dialog_get_option(pick_names, e);
    float f = 1.0f;
    if (e >= 1 && e <= static_cast<int>(items.size()))
      if (float* c = code_of(s.job, items[static_cast<size_t>(e - 1)])) f = factor_of(*c);
    gui::dialog_put_real(pick_factor, f, "(f12.4)");
    shown = f;
  };
  if (!fixed_name.empty()) {
    gui::dialog_field_state(pick_names, gui::field_disabled);
    gui::dialog_put_real(pick_factor, factor, "(f12.4)");
    shown = factor;
  } else {
    show_factor();
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  bool ok = false;
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == pick_dialog) {
      // a name chosen: the focus only moving into the list keeps the factor typed
      if (m.value1 == pick_names && m.value2 == pick_names && fixed_name.empty()) show_factor();
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != pick_dialog) continue;
    if (m.value1 == 2) break;
    if (m.value1 != 1) continue;
    int e = 0;
    gui::dialog_get_option(pick_names, e);
    // a field that does not read leaves the factor last put into it
    float f = shown;
    if (!gui::dialog_get_real(pick_factor, f)) gui::info_error();
    if (!valid_factor(f)) {
      gui::select_dialog(pick_dialog);
      continue;
    }
    if (e < 1 || e > static_cast<int>(items.size())) break;
    name = items[static_cast<size_t>(e - 1)];
    factor = f;
    ok = true;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(pick_dialog);
  gui::select_dialog(constraints_dialog);
  return ok;
}

int selected(int page) {
  gui::select_dialog(pages[page].dialog);
  int node = 0;
  if (!gui::tree_get_selected(pages[page].tree, node)) node = 0;
  gui::info_error();
  gui::select_dialog(constraints_dialog);
  return node;
}

// The relation (0-based) and member (1-based, 0 the head) of a node.
bool locate(const Dialog_State& s, int page, int node, size_t& relation, size_t& member) {
  for (size_t i = 0; i < s.lists[page].size(); ++i) {
    const Constraint_Relation_Type& r = s.lists[page][i];
    if (r.Id == node) {
      relation = i;
      member = 0;
      return true;
    }
    for (size_t k = 0; k < r.Member_Ids.size(); ++k)
      if (r.Member_Ids[k] == node) {
        relation = i;
        member = k + 1;
        return true;
      }
  }
  return false;
}

void New_Constraint_Relation(Dialog_State& s, int page) {
  if (static_cast<int>(s.lists[page].size()) >= s.npar) {
    korv::Error_Message("Exceed limits on List Constraints");
    return;
  }
  std::string name;
  float factor = 1.0f;
  if (!pick(s, page, name, factor)) return;
  // the list only: the head's value keeps its codeword
  Constraint_Relation_Type r;
  if (const float* c = code_of(s.job, name)) r.Number = number_of(*c);
  r.Text = Edited_Relation_Text(name, factor, true);
  s.lists[page].push_back(r);
  renumber(s.lists[page]);
  // a new item after the last head: the tree is not filled again
  gui::select_dialog(pages[page].dialog);
  gui::tree_add(pages[page].tree, s.lists[page].back().Id, 0, s.lists[page].back().Text);
  gui::select_dialog(constraints_dialog);
  s.changed = true;
}

void Add_Constraint(Dialog_State& s, int page) {
  size_t i = 0, k = 0;
  if (!locate(s, page, selected(page), i, k)) {
    korv::Error_Message("Not found the Parent");
    return;
  }
  std::string name;
  float factor = 1.0f;
  if (!pick(s, page, name, factor)) return;
  Constraint_Relation_Type& r = s.lists[page][i];
  if (static_cast<int>(r.Member_Texts.size()) >= max_members) {
    korv::Error_Message("A relation holds at most " + std::to_string(max_members) + " further values.");
    return;
  }
  // the head's parameter number, as its value's codeword carries it now
  const float* head = code_of(s.job, Relation_Name(r.Text));
  float* c = code_of(s.job, name);
  if (head && c) *c = Compose_Codeword(number_of(*head), factor);
  r.Member_Texts.push_back(Edited_Relation_Text(name, factor, false));
  r.Member_Ids.push_back(Member_Node(r.Id, static_cast<int>(r.Member_Texts.size())));
  gui::select_dialog(pages[page].dialog);
  gui::tree_add(pages[page].tree, r.Member_Ids.back(), r.Id, r.Member_Texts.back());
  gui::select_dialog(constraints_dialog);
  s.changed = true;
}

void Modify_Constraint(Dialog_State& s, int page) {
  size_t i = 0, k = 0;
  if (!locate(s, page, selected(page), i, k)) return;
  Constraint_Relation_Type& r = s.lists[page][i];
  std::string& text = k == 0 ? r.Text : r.Member_Texts[k - 1];
  const std::string name = Relation_Name(text);
  float* c = code_of(s.job, name);
  float factor = c ? factor_of(*c) : text_factor(text);
  std::string chosen;
  if (!pick(s, page, chosen, factor, name)) return;
  if (c) *c = Compose_Codeword(number_of(*c), factor);
  text = Edited_Relation_Text(name, factor, k == 0);
  // only the item's text changes: the relations keep their open or closed
  // state and the item stays selected
  gui::select_dialog(pages[page].dialog);
  const int tree = pages[page].tree;
  int node = 0;
  gui::tree_get_selected(tree, node);
  std::vector<std::pair<int, bool>> states;
  for (const Constraint_Relation_Type& q : s.lists[page]) {
    bool expanded = true;
    gui::tree_get_state(tree, q.Id, expanded);
    states.push_back({q.Id, expanded});
  }
  gui::info_error();
  fill_tree(s, page);
  gui::select_dialog(pages[page].dialog);
  for (const auto& [id, expanded] : states)
    if (!expanded) gui::tree_set_state(tree, id, false);  // an item added is open
  if (node > 0) gui::tree_select(tree, node);
  gui::select_dialog(constraints_dialog);
  s.changed = true;
}

void Delete_Constraint(Dialog_State& s, int page) {
  size_t i = 0, k = 0;
  if (!locate(s, page, selected(page), i, k)) {
    korv::Error_Message("Not found the Parent");
    return;
  }
  Constraint_Relation_Type& r = s.lists[page][i];
  bool expanded = true;  // the relation's own, given back when a member goes
  gui::select_dialog(pages[page].dialog);
  gui::tree_get_state(pages[page].tree, r.Id, expanded);
  gui::select_dialog(constraints_dialog);
  const int head = r.Id;
  const std::string name = Relation_Name(k == 0 ? r.Text : r.Member_Texts[k - 1]);
  if (float* c = code_of(s.job, name)) *c = 1.0f;  // refined on its own
  if (k > 0 && r.Member_Texts.size() >= 2) {
    r.Member_Texts.erase(r.Member_Texts.begin() + static_cast<long>(k - 1));
    r.Member_Ids.pop_back();
  } else {
    s.lists[page].erase(s.lists[page].begin() + static_cast<long>(i));
  }
  renumber(s.lists[page]);
  fill_tree(s, page);
  if (k > 0) {
    gui::select_dialog(pages[page].dialog);
    gui::tree_set_state(pages[page].tree, head, expanded);
    gui::select_dialog(constraints_dialog);
  }
  s.changed = true;
}

}  // namespace

std::unordered_map<std::string, int> Named_Parameters(const refine::Job_Model_Type& job) {
  std::unordered_map<std::string, int> numbers;
  // visit walks the codewords in place; nothing is written through them here
  visit(const_cast<refine::Job_Model_Type&>(job), [&](const Code_Place& c) {
    if (const int n = number_of(*c.code); n != 0) numbers.emplace(trimmed(c.name()), n);
  });
  return numbers;
}

int Member_Node(int relation, int member) { return relation * 1000 + member; }

std::string Relation_Text(const std::string& name, float factor, bool head) {
  return korv::fixed_text(trimmed(name), head ? 29 : 27) + "Factor:" + korv::io::fmt("(f12.4)", factor);
}

std::string Edited_Relation_Text(const std::string& name, float factor, bool head) {
  const std::string t = korv::fixed_text(trimmed(name), head ? 29 : 27) + "Factor: " + korv::io::fmt("(f12.4)", factor);
  return korv::fixed_text(korv::fixed_text(t, 60), 50);
}

std::string Relation_Name(const std::string& text) {
  const size_t at = text.find("Factor:");
  return trimmed(at == std::string::npos ? text : text.substr(0, at));
}

std::vector<Constraint_Relation_Type> Build_Relation_List(const std::string& kind, const refine::Job_Model_Type& job) {
  refine::Job_Model_Type& j = const_cast<refine::Job_Model_Type&>(job);  // visited, not changed
  const char letter = kind.empty() ? ' ' : kind[0];
  // one pass: per parameter number the values carrying it, in job order
  struct Value {
    char kind;
    std::string name;
    float factor;
  };
  std::map<int, std::vector<Value>> by_number;
  std::vector<int> order;  // numbers of the kind, in the order their first value of the kind comes
  std::map<int, float> first_factor;  // per number, the factor of its first value of the kind
  visit(
      j,
      [&](const Code_Place& c) {
        const int n = number_of(*c.code);
        if (n == 0) return;
        by_number[n].push_back({c.kind, trimmed(c.name()), factor_of(*c.code)});
        if (c.kind == letter && !first_factor.count(n)) {
          first_factor[n] = factor_of(*c.code);
          order.push_back(n);
        }
      },
      true);
  std::vector<Constraint_Relation_Type> list;
  for (int n : order) {
    const std::vector<Value>& values = by_number[n];
    // shared with no other value of the four kinds: refined on its own
    const long shared = std::count_if(values.begin(), values.end(), [](const Value& v) { return v.kind != 'd'; });
    if (shared < 2) continue;
    // a vector relation with more further values than a relation holds is left out
    if (letter == 'n' && shared - 1 > max_members) continue;
    Constraint_Relation_Type r;
    r.Number = n;
    // the head: the name of the parameter (its first value in the order the
    // parameter names are given, a domain population too) with the factor
    // of the first value of this list's kind; the members: every other value
    // of the parameter but the domain populations, the patterns' values
    // first, then the phases' own
    const std::string& head = values.front().name;
    r.Text = Relation_Text(head, first_factor[n], true);
    for (bool pattern_values : {true, false})
      for (const Value& v : values)
        if (v.kind != 'd' && v.name != head && (v.kind == 'g' || v.kind == 'p') == pattern_values &&
            r.Member_Texts.size() < static_cast<size_t>(max_members))
          r.Member_Texts.push_back(Relation_Text(v.name, v.factor, false));
    r.Member_Ids.resize(r.Member_Texts.size());
    list.push_back(r);
  }
  renumber(list);
  return list;
}

namespace {

// The codes of the whole job from its codewords: the -k phases' vectors
// halved for the symmetry step to complete them again, then decoded and
// encoded.  Gives the refined parameters decoding counted.
int Prepare_Job_Codes(refine::Job_Model_Type& job) {
  for (int f = 1; f <= std::clamp(job.Options.Nph, 0, job.Phases.size()); ++f)
    if (job.Phases(f).Minus_K) job.Phases(f).Nvk /= 2;
  refine::Set_Phase_Symmetry_Codes(false, job);
  refine::Decode_Codewords(job);
  refine::Encode_Codewords(job);
  return refine::Run_Arrays.Param.N_Refined;
}

}  // namespace

void Constraints_Dialog() {
  Dialog_State s;
  s.npar = Prepare_Job_Codes(s.job);
  s.changed = false;
  if (s.npar < 1) {
    korv::Error_Message("Nor refinable parameters were found!");
    return;
  }
  refine::Build_Param_Names(s.npar, s.job);
  Build_All_Refined_Name_Lists(s.job);
  const Refined_Names_Type& names = Refined_Names;
  s.names[0] = names.Refined_Names_Glb;
  s.names[0].resize(static_cast<size_t>(names.N_Refined_Glb));
  s.names[1] = names.Refined_Names_Xl;
  s.names[1].resize(static_cast<size_t>(names.N_Refined_Xl));
  s.names[2] = names.Refined_Names_Par;
  s.names[2].resize(static_cast<size_t>(names.N_Refined_Par));
  s.names[3] = names.Refined_Names_Nvk;
  s.names[3].resize(static_cast<size_t>(names.N_Refined_Nvk));
  for (int p = 0; p < 4; ++p) s.lists[p] = Build_Relation_List(pages[p].kind, s.job);
  if (!gui::dialog_load(constraints_dialog)) return;
  bool vectors = false;
  for (int f = 1; f <= std::min(s.job.Options.Nph, s.job.Phases.size()); ++f) vectors = vectors || s.job.Phases(f).Nvk > 0;
  if (!vectors) gui::dialog_tab_enable(tab, 4, false);
  for (int p = 0; p < 4; ++p)
    if (p < 3 || vectors) fill_tree(s, p);
  gui::select_dialog(constraints_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind != gui::MessageKind::PushButton || m.dialog != constraints_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_constraints.htm");
    if (b == 2) break;
    if (b == 1) {
      // the codes of the whole job again (Cancel leaves the edited codewords as they are)
      if (s.changed) Prepare_Job_Codes(s.job);
      break;
    }
    if (b == new_button || b == add_button || b == delete_button || b == modify_button) {
      int page = 1;
      gui::dialog_tab_get(tab, page);
      if (page >= 1 && page <= 4) {
        if (b == new_button) New_Constraint_Relation(s, page - 1);
        if (b == add_button) Add_Constraint(s, page - 1);
        if (b == delete_button) Delete_Constraint(s, page - 1);
        if (b == modify_button) Modify_Constraint(s, page - 1);
      }
    }
    gui::select_dialog(constraints_dialog);
  }
  gui::dialog_unload(constraints_dialog);
  Free_Refined_Name_Lists();
}

void Install_Constraints_Dialog() { Job_Dialogs.Constraints = Constraints_Dialog; }

}  // namespace quillbox

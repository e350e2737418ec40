/*
 * Collects the names of the job's refined codewords into the shared Refined_Names.
 * Build_Refined_Name_List picks one count and one list from the kind, then runs the same scan
 * twice, first to count the hits and then to store their names. A kind without hits returns before
 * its list is touched, so the count, not the list's size, tells how many names are current.
 */
#include "quillbox_refined_names.h"

#include <algorithm>

#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_dimensions.h"
#include "refine_param_names.h"

namespace quillbox {

Refined_Names_Type Refined_Names;

namespace {

// A nonzero codeword is not enough: 0.5 and 1.0 have number 0 and are passed over, while 11.0 and
// -30.5 count.
bool refined(float w) { return refine::Split_Codeword(w).number != 0; }

// Calls add(name) for each refined codeword of the kind, in model order.
template <class Add>
void scan(char kind, const refine::Job_Model_Type& job, Add&& add) {
  // Clamped to the array sizes, so the 1-based loops stay in range; a negative count gives no
  // passes.
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  const int npat = std::clamp(refine::Run_Dimensions.NPATT, 0, job.Patterns.size());
  switch (kind) {
    case 'g':
      for (int p = 1; p <= npat; ++p)
        for (int k = 1; k <= refine::N_Pattern_Params; ++k)
          if (refined(job.Patterns(p).Pattern_Codes(k))) add([&] { return refine::Pattern_Param_Name(k, p, job); });
      break;
    case 'x': {
      // Atoms of all phases lie in one array, and this counts those before phase f. With 3 atoms
      // in phase 1, phase 2 starts at i = 4.
      int atom = 0;
      for (int f = 1; f <= nph; ++f) {
        const int nat = std::clamp(job.Phases(f).Nat, 0, std::max(job.Atoms.size() - atom, 0));
        for (int i = atom + 1; i <= atom + nat; ++i)
          for (int k = 1; k <= refine::N_Atom_Params; ++k)
            if (refined(job.Atoms(i).Codes(k))) add([&] { return refine::Atom_Param_Name(i, k, f, job); });
        atom += nat;
      }
      break;
    }
    case 'p':
      for (int p = 1; p <= npat; ++p)
        for (int f = 1; f <= std::min(nph, job.Patterns(p).Phase.size()); ++f)
          for (int k = 1; k <= refine::N_Phase_Params; ++k)
            if (refined(job.Patterns(p).Phase(f).Params.Codes(k)))
              add([&] { return refine::Phase_Param_Name(f, k, p, job); });
      break;
    case 'n':
      for (int f = 1; f <= nph; ++f) {
        const refine::Refine_Phase_Type& ph = job.Phases(f);
        for (int v = 1; v <= std::clamp(ph.Nvk, 0, ph.Kvec_Codes.extent(1)); ++v)
          for (int c = 1; c <= 3; ++c)
            if (refined(ph.Kvec_Codes(v, c))) add([&] { return refine::Kvec_Param_Name(f, v, c); });
      }
      break;
    default: break;
  }
}

}  // namespace

void Build_Refined_Name_List(std::string_view kind, const refine::Job_Model_Type& job) {
  if (kind.size() < 2) return;
  const std::string k(kind.substr(0, 2));
  int* count = nullptr;
  std::vector<std::string>* list = nullptr;
  if (k == "gl") {
    count = &Refined_Names.N_Refined_Glb;
    list = &Refined_Names.Refined_Names_Glb;
  } else if (k == "xl") {
    count = &Refined_Names.N_Refined_Xl;
    list = &Refined_Names.Refined_Names_Xl;
  } else if (k == "pa") {
    count = &Refined_Names.N_Refined_Par;
    list = &Refined_Names.Refined_Names_Par;
  } else if (k == "nv") {
    count = &Refined_Names.N_Refined_Nvk;
    list = &Refined_Names.Refined_Names_Nvk;
  } else {
    return;
  }
  int n = 0;
  // Names arrive as callables, so this pass formats none.
  scan(k[0], job, [&](auto&&) { ++n; });
  *count = n;
  if (n == 0) return;
  list->clear();
  list->reserve(static_cast<size_t>(n));
  // Entries are 20 characters wide, so a shorter name such as "SySin_pat1" must be trimmed before
  // comparing.
  scan(k[0], job, [&](auto&& name) { list->push_back(korv::fixed_text(name(), 20)); });
}

void Build_All_Refined_Name_Lists(const refine::Job_Model_Type& job) {
  Refined_Names.N_Refined_Glb = Refined_Names.N_Refined_Xl = Refined_Names.N_Refined_Par = Refined_Names.N_Refined_Nvk =
      0;
  for (const char* kind : {"glb", "xl", "par", "nvk"}) Build_Refined_Name_List(kind, job);
}

// Until the next build a count can exceed its emptied list, so don't index by it.
void Free_Refined_Name_Lists() {
  Refined_Names.Refined_Names_Glb.clear();
  Refined_Names.Refined_Names_Xl.clear();
  Refined_Names.Refined_Names_Par.clear();
  Refined_Names.Refined_Names_Nvk.clear();
}

}  // namespace quillbox

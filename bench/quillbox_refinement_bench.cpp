// The editor's refinement cells on a job of 7 patterns and 16 phases with
// 830 atoms, 500 of them in phase 1 with every position, B and occupancy
// refined: filling the crystal atoms grids (the sharing histogram of every
// codeword made first, as the dialog does when it opens) and a click on a
// code box; the four refined-name lists; and the constraints dialog's
// opening (names and relations).
#include <benchmark/benchmark.h>

#include <string>

#include "korv_gui.h"
#include "korv_text.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_constraints.h"
#include "quillbox_dialog_support.h"
#include "quillbox_refined_names.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace {

namespace gui = korv::gui;
constexpr int patterns = 7, phases = 16, atoms = 830, first_phase_atoms = 500;

struct Setup {
  Setup() {
    gui::init_gui(gui::recording_backend(""));
    gui::ResourceSet set;
    std::string error;
    if (!gui::resource_load(QUILLBOX_RESOURCES, set, error)) std::abort();
    refine::Job = refine::Job_Model_Type{};
    if (!refine::Create_Job_Model(refine::Job, patterns, phases, atoms)) std::abort();
    refine::Job.Options.Nph = phases;
    refine::Run_Dimensions.NPATT = patterns;
    refine::Job.Phases(1).Nat = first_phase_atoms;
    for (int f = 2; f <= phases; ++f) refine::Job.Phases(f).Nat = (atoms - first_phase_atoms) / (phases - 1);
    int number = 0;
    for (int i = 1; i <= atoms; ++i) {
      korv::set_text(refine::Job.Atoms(i).Label, "A" + std::to_string(i));
      for (int k = 1; k <= 5; ++k) refine::Job.Atoms(i).Codes(k) = static_cast<float>(10 * (++number % 4000) + 1);
    }
    for (int p = 1; p <= patterns; ++p)
      for (int f = 1; f <= phases; ++f)
        for (int k = 1; k <= 12; ++k) refine::Job.Patterns(p).Phase(f).Params.Codes(k) = static_cast<float>(10 * (++number) + 1);
  }
};

void setup() { static const Setup s; }

void BM_CrystalAtomsFill500RefinedAtoms16Phases7Patterns(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    quillbox::Count_Job_Codes();
    quillbox::Load_Dialog_Captioned(174, "Atoms Information: Phase 1");
    int a = 0, f = 0, s = 0;
    quillbox::Fill_Atom_Grids(1, 0, a, f, s);
    gui::Message m;
    m.kind = gui::MessageKind::FieldChanged;
    m.dialog = 174;
    m.value1 = m.value2 = 1353;
    m.entered_column = 4;
    m.entered_row = first_phase_atoms;
    gui::grid_put_cell_check(1353, 4, first_phase_atoms, 0);
    quillbox::Grid_Code_Toggled(m, 2, "(f10.5)");
    gui::dialog_unload(174);
  }
}
BENCHMARK(BM_CrystalAtomsFill500RefinedAtoms16Phases7Patterns)->Unit(benchmark::kMillisecond);

void BM_RefinedNameLists830Atoms16Phases7Patterns(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    quillbox::Build_All_Refined_Name_Lists();
    benchmark::DoNotOptimize(quillbox::Refined_Names.N_Refined_Xl);
    quillbox::Free_Refined_Name_Lists();
  }
}
BENCHMARK(BM_RefinedNameLists830Atoms16Phases7Patterns)->Unit(benchmark::kMillisecond);

// What the constraints dialog does before it shows: the four name lists and
// the four relation lists (every third atom value shares its number).
void BM_ConstraintsOpening830Atoms16Phases7Patterns(benchmark::State& state) {
  setup();
  for (int i = 3; i <= atoms; i += 3) refine::Job.Atoms(i).Codes(1) = refine::Job.Atoms(i - 1).Codes(1);
  for (auto _ : state) {
    quillbox::Build_All_Refined_Name_Lists();
    size_t n = 0;
    for (const char* kind : {"glb", "xl", "par", "nvk"}) n += quillbox::Build_Relation_List(kind, refine::Job).size();
    benchmark::DoNotOptimize(n);
    quillbox::Free_Refined_Name_Lists();
  }
}
BENCHMARK(BM_ConstraintsOpening830Atoms16Phases7Patterns)->Unit(benchmark::kMillisecond);

}  // namespace

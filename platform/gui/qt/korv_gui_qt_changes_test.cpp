#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <map>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_qt_changes_test {

// Widgets of one kind in the window the dialog opened, in the dialog's order.
template <class T>
std::vector<T*> shown(QWidget* top) {
  std::vector<T*> all;
  for (T* t : top->findChildren<T*>())
    if (t->isVisible()) all.push_back(t);
  return all;
}

// The user changes each plain control of the real window twice: every
// change reaches the program as a FieldChanged with both values the
// control, after the one of the focus moving into it.
TEST_F(GuiQt, EachChangeOfACheckBoxRadioListComboOrSpinIsTold) {
  test::Scratch_Dir dir{"gui_qt_changes"};
  struct Resources_Dropped {
    ~Resources_Dropped() { resource_use(ResourceSet{}); }
  } dropped;
  ResourceSet set;
  std::string error;
  const std::string path = (dir.path / "changes.rc").string();
  std::ofstream(path) << "dialog 340 \"Changes\"\n"
                         "  check 1201 \"Refine\"\n"
                         "  radio 1202 \"Kind\" items \"A\" \"B\" \"C\"\n"
                         "  list 1203 \"Names\" items \"x1\" \"x2\" \"x3\"\n"
                         "  combo 1207 \"Shape\" items \"Gauss\" \"Lorentz\" \"Voigt\"\n"
                         "  integer 1204 \"Atoms:\" range 0 500\n"
                         "  real 1205 \"Step:\" format \"(f6.2)\" range 0 10 step 0.5\n"
                         "  button 1 \"OK\"\n"
                         "end\n";
  ASSERT_TRUE(resource_load(path, set, error)) << error;
  open_main_window({"Main", 40, 40, 400, 300, 0});
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(340));
  ASSERT_TRUE(dialog_put_real(1205, 1.0, "(f6.2)"));
  bool acted = false;
  QTimer::singleShot(50, [&] {
    QPushButton* ok = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->text() == "OK") ok = b;
    if (!ok) {
      ADD_FAILURE() << "no dialog shown";
      return;
    }
    QWidget* top = ok->window();
    const auto boxes = shown<QCheckBox>(top);
    const auto radios = shown<QRadioButton>(top);
    const auto lists = shown<QListWidget>(top);
    const auto combos = shown<QComboBox>(top);
    const auto spins = shown<QSpinBox>(top);
    const auto reals = shown<QDoubleSpinBox>(top);
    if (boxes.size() == 1 && radios.size() == 3 && lists.size() == 1 && combos.size() == 1 && spins.size() == 1 &&
        reals.size() == 1) {
      acted = true;
      boxes[0]->click();  // ticked
      boxes[0]->click();  // cleared
      radios[1]->click();
      radios[2]->click();
      lists[0]->setCurrentRow(1);
      lists[0]->setCurrentRow(0);
      combos[0]->setCurrentIndex(1);
      combos[0]->setCurrentIndex(2);
      spins[0]->stepUp();
      spins[0]->stepUp();
      reals[0]->stepUp();
      reals[0]->stepUp();
    }
    ok->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  ASSERT_TRUE(acted) << "the dialog's controls were not all shown";
  std::map<int, int> told, kept;  // control entered: changes told, and of them with the focus kept
  Message m;
  while (poll_message(m))
    if (m.kind == MessageKind::FieldChanged) {
      ++told[m.value2];
      kept[m.value2] += m.value1 == m.value2;
    }
  // the focus moving into it, then each of the two changes
  for (const int control : {1201, 1202, 1203, 1207, 1204, 1205}) {
    EXPECT_EQ(told[control], 3) << control;
    EXPECT_EQ(kept[control], 2) << control;
  }
  // The values the program reads are those the user left.
  int v = -1;
  ASSERT_TRUE(dialog_get_check_box(1201, v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(dialog_get_option(1202, v));
  EXPECT_EQ(v, 3);
  ASSERT_TRUE(dialog_get_option(1203, v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(dialog_get_option(1207, v));
  EXPECT_EQ(v, 3);
  ASSERT_TRUE(dialog_get_integer(1204, v));
  EXPECT_EQ(v, 2);
  double r = 0;
  ASSERT_TRUE(dialog_get_real(1205, r));
  EXPECT_DOUBLE_EQ(r, 2.0);
}

}  // namespace korv_gui_qt_changes_test
}  // namespace korv::gui

#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMenu>
#include <QStandardItemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QIntValidator>
#include <QDoubleValidator>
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

// The resources used by a test dropped when it ends.
struct Resources_Dropped {
  ~Resources_Dropped() { resource_use(ResourceSet{}); }
};

// The resource text written into dir and used, a main window open, field
// changes enabled and the dialog id loaded.
::testing::AssertionResult load_dialog(const test::Scratch_Dir& dir, const std::string& rc, int id) {
  ResourceSet set;
  std::string error;
  const std::string path = (dir.path / "dialog.rc").string();
  std::ofstream(path) << rc;
  if (!resource_load(path, set, error)) return ::testing::AssertionFailure() << error;
  open_main_window({"Main", 40, 40, 400, 300, 0});
  enable_message(MessageKind::FieldChanged, true);
  if (!dialog_load(id)) return ::testing::AssertionFailure() << "dialog " << id << " not loaded";
  return ::testing::AssertionSuccess();
}

// The OK button of the dialog shown, null (and a failure) when none is.
QPushButton* shown_ok_button() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->text() == "OK") return b;
  ADD_FAILURE() << "no dialog shown";
  return nullptr;
}

// The user changes each plain control of the real window twice: every
// change reaches the program as a FieldChanged with both values the
// control, after the one of the focus moving into it.
TEST_F(GuiQt, EachChangeOfACheckBoxRadioListComboOrSpinIsTold) {
  test::Scratch_Dir dir{"gui_qt_changes"};
  Resources_Dropped dropped;
  ASSERT_TRUE(load_dialog(dir,
                          "dialog 340 \"Changes\"\n"
                          "  check 1201 \"Refine\"\n"
                          "  radio 1202 \"Kind\" items \"A\" \"B\" \"C\"\n"
                          "  list 1203 \"Names\" items \"x1\" \"x2\" \"x3\"\n"
                          "  combo 1207 \"Shape\" items \"Gauss\" \"Lorentz\" \"Voigt\"\n"
                          "  integer 1204 \"Atoms:\" range 0 500\n"
                          "  real 1205 \"Step:\" format \"(f6.2)\" range 0 10 step 0.5\n"
                          "  button 1 \"OK\"\n"
                          "end\n",
                          340));
  ASSERT_TRUE(dialog_put_real(1205, 1.0, "(f6.2)"));
  bool acted = false;
  QTimer::singleShot(50, [&] {
    QPushButton* ok = shown_ok_button();
    if (!ok) return;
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

// An integer field without arrows shows none on the screen, and what is
// typed into it is told as the focus leaves, not at each digit; the
// spinner beside it keeps its arrows.
TEST_F(GuiQt, AnIntegerFieldWithoutArrowsIsToldAsTheFocusLeaves) {
  test::Scratch_Dir dir{"gui_qt_integer_edit"};
  Resources_Dropped dropped;
  ASSERT_TRUE(load_dialog(dir,
                          "dialog 341 \"Numors\"\n"
                          "  integer 1204 \"Numor:\" range 0 2147483647 no-spin\n"
                          "  integer 1205 \"to:\" range 0 500\n"
                          "  button 1 \"OK\"\n"
                          "end\n",
                          341));
  bool acted = false;
  QAbstractSpinBox::ButtonSymbols typed = QAbstractSpinBox::UpDownArrows, spinner = QAbstractSpinBox::NoButtons;
  QTimer::singleShot(50, [&] {
    QPushButton* ok = shown_ok_button();
    if (!ok) return;
    const auto spins = shown<QSpinBox>(ok->window());
    if (spins.size() == 2) {
      acted = true;
      typed = spins[0]->buttonSymbols();
      spinner = spins[1]->buttonSymbols();
      spins[0]->setValue(4);  // "4", then "48", "480", "4801" as typed
      spins[0]->setValue(48);
      spins[0]->setValue(480);
      spins[0]->setValue(4801);
      spins[1]->setValue(3);  // the focus leaves the typed field
    }
    ok->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  ASSERT_TRUE(acted) << "the dialog's fields were not shown";
  EXPECT_EQ(typed, QAbstractSpinBox::NoButtons);
  EXPECT_EQ(spinner, QAbstractSpinBox::UpDownArrows);
  int in_place = 0, left = 0;
  Message m;
  while (poll_message(m))
    if (m.kind == MessageKind::FieldChanged) {
      in_place += m.value1 == 1204 && m.value2 == 1204;
      left += m.value1 == 1204 && m.value2 == 1205;
    }
  EXPECT_EQ(in_place, 0);
  EXPECT_EQ(left, 1);
  int v = -1;
  ASSERT_TRUE(dialog_get_integer(1204, v));
  EXPECT_EQ(v, 4801);
}

// On the screen: a label in bold, a field's text in its colour, a radio
// group in one row with one button greyed, a combo box with a greyed item,
// and a numbered popup of the menu greyed and checked by its number.
TEST_F(GuiQt, BoldLabelColouredFieldRadioRowGreyedItemsAndPopupStates) {
  test::Scratch_Dir dir{"gui_qt_states"};
  struct Resources_Dropped {
    ~Resources_Dropped() { resource_use(ResourceSet{}); }
  } dropped;
  ResourceSet set;
  std::string error;
  const std::string path = (dir.path / "states.rc").string();
  std::ofstream(path) << "dialog 341 \"States\"\n"
                         "  label 9 \"Program\" bold colour 0 0 255\n"
                         "  edit 10 \"Date:\" colour 255 0 255 value \"March\"\n"
                         "  radio 11 \"Pattern\" items \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" across\n"
                         "  combo 13 \"Format\" items \"PS\" \"CGM\" \"WMF\"\n"
                         "  button 1 \"OK\"\n"
                         "end\n"
                         "menu 30001\n  popup \"&Calc\"\n    popup \"Profile fitting\" 40024 checkable\n"
                         "      item 40095 \"Enable\"\n    end\n  end\nend\n";
  ASSERT_TRUE(resource_load(path, set, error)) << error;
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(set_menu(0, *resource_menu(30001)));
  ASSERT_TRUE(menu_set_enabled(40024, false));
  ASSERT_TRUE(menu_set_checked(40024, true));
  ASSERT_TRUE(dialog_load(341));
  ASSERT_TRUE(dialog_option_enable(11, 2, false));
  ASSERT_TRUE(dialog_option_enable(13, 3, false));
  struct Seen {
    bool label_bold = false, edit_bold = true, one_row = false, second_greyed = false, others_usable = false;
    bool combo_item_greyed = false, combo_item_usable = false, popup_greyed = false, popup_checked = false;
    QColor edit_text;
    bool shot = false, menu_shot = false, list_shot = false;
  } seen;
  const std::string shot = scratch(".png"), menu_shot = scratch("_menu.png"), list_shot = scratch("_list.png");
  later(
      0,
      [&] {
        QWidget* top = shown_dialog(341);
        for (QWidget* w : top->findChildren<QWidget*>()) {
          const int id = w->property("korv_control").toInt();
          if (id == 9) seen.label_bold = w->font().bold();
          if (id == 10) {
            seen.edit_bold = w->font().bold();
            seen.edit_text = w->palette().color(QPalette::Text);
          }
        }
        const auto radios = shown<QRadioButton>(top);
        if (radios.size() == 7) {
          seen.one_row = true;
          for (size_t i = 1; i < radios.size(); ++i)
            if (radios[i]->geometry().top() != radios[0]->geometry().top() ||
                radios[i]->geometry().left() <= radios[i - 1]->geometry().right())
              seen.one_row = false;
          seen.second_greyed = !radios[1]->isEnabled();
          seen.others_usable = radios[0]->isEnabled() && radios[2]->isEnabled() && radios[6]->isEnabled();
        }
        const auto combos = shown<QComboBox>(top);
        if (combos.size() == 1)
          if (auto* m = qobject_cast<QStandardItemModel*>(combos[0]->model()); m && m->rowCount() == 3) {
            seen.combo_item_greyed = !m->item(2)->isEnabled();
            seen.combo_item_usable = m->item(1)->isEnabled();
          }
        for (QMenu* menu : shown_window(0)->window()->findChildren<QMenu*>())
          if (menu->title() == "Profile fitting") {
            seen.popup_greyed = !menu->menuAction()->isEnabled();
            seen.popup_checked = menu->menuAction()->isCheckable() && menu->menuAction()->isChecked();
          }
        pause_serving(300);
        seen.shot = gui_backend().snapshot(top->property("korv_id").toInt(), shot);
        // The open menu and the open list of the combo box, for the eye.
        for (QMenu* menu : shown_window(0)->window()->findChildren<QMenu*>())
          if (menu->title() == "&Calc") {
            menu->popup(QPoint(20, 20));
            QApplication::processEvents();
            seen.menu_shot = menu->grab().save(QString::fromStdString(menu_shot));
            menu->hide();
          }
        if (combos.size() == 1) {
          combos[0]->showPopup();
          QApplication::processEvents();
          if (QWidget* list = combos[0]->view()->window()) seen.list_shot = list->grab().save(QString::fromStdString(list_shot));
          combos[0]->hidePopup();
        }
        for (QPushButton* b : shown<QPushButton>(top))
          if (b->text() == "OK") b->click();
      },
      [] { return shown_dialog(341) != nullptr; });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_TRUE(seen.label_bold);
  EXPECT_FALSE(seen.edit_bold);
  EXPECT_EQ(seen.edit_text, QColor(255, 0, 255));
  EXPECT_TRUE(seen.one_row);
  EXPECT_TRUE(seen.second_greyed);
  EXPECT_TRUE(seen.others_usable);
  EXPECT_TRUE(seen.combo_item_greyed);
  EXPECT_TRUE(seen.combo_item_usable);
  EXPECT_TRUE(seen.popup_greyed);
  EXPECT_TRUE(seen.popup_checked);
  EXPECT_TRUE(seen.shot);
  keep_snapshot(shot, "KORV_GUI_KEEP_STATES");
  EXPECT_TRUE(seen.menu_shot);
  EXPECT_TRUE(seen.list_shot);
  keep_snapshot(menu_shot, "KORV_GUI_KEEP_STATES_MENU");
  keep_snapshot(list_shot, "KORV_GUI_KEEP_STATES_LIST");
  // The popup usable again by its number.
  ASSERT_TRUE(menu_set_enabled(40024, true));
  bool usable = false;
  for (QMenu* menu : shown_window(0)->window()->findChildren<QMenu*>())
    if (menu->title() == "Profile fitting") usable = menu->menuAction()->isEnabled();
  EXPECT_TRUE(usable);
  dialog_unload(341);
}

// Typed into the real window, an edit field and a grid's text column of a
// length take no more characters than that; Return in the cell's editor
// gives its text to the record.  The grid shows no row labels.
TEST_F(GuiQt, TypedTextStopsAtTheLengthOfAFieldAndOfAGridColumn) {
  test::Scratch_Dir dir{"gui_qt_length"};
  struct Resources_Dropped {
    ~Resources_Dropped() { resource_use(ResourceSet{}); }
  } dropped;
  ResourceSet set;
  std::string error;
  const std::string path = (dir.path / "length.rc").string();
  std::ofstream(path) << "dialog 343 \"Labels\"\n"
                         "  edit 10 \"Label:\" length 4\n"
                         "  grid 20 \"\" template 344 rows 2 no-row-labels\n"
                         "  button 1 \"OK\"\n"
                         "end\n"
                         "dialog 344\n"
                         "  edit 1 \"Atom\" length 2\n"
                         "  edit 2 \"Note\"\n"
                         "end\n";
  ASSERT_TRUE(resource_load(path, set, error)) << error;
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(343));
  auto type = [](QWidget* w, const QString& text) {
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
    }
  };
  struct Seen {
    bool row_labels = true;
    int field_length = 0, cell_length = 0, note_length = 0;
    QString field, cell, note;
  } seen;
  later(
      0,
      [&] {
        QWidget* top = shown_dialog(343);
        QLineEdit* field = nullptr;
        QTableWidget* grid = nullptr;
        for (QWidget* w : top->findChildren<QWidget*>()) {
          if (w->property("korv_control").toInt() == 10) field = qobject_cast<QLineEdit*>(w);
          if (w->property("korv_control").toInt() == 20) grid = qobject_cast<QTableWidget*>(w);
        }
        if (field) {
          field->setFocus();
          type(field, "Mn2ab");
          seen.field_length = field->maxLength();
          seen.field = field->text();
        }
        if (grid) {
          seen.row_labels = grid->verticalHeader()->isVisible();
          for (int column : {0, 1}) {
            grid->setCurrentCell(0, column);
            grid->editItem(grid->item(0, column));
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
              if (e->isVisible()) editor = e;
            if (!editor) continue;
            type(editor, column == 0 ? "Mn2" : "a longer note");
            (column == 0 ? seen.cell_length : seen.note_length) = editor->maxLength();
            (column == 0 ? seen.cell : seen.note) = editor->text();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &enter);
            QApplication::processEvents();  // the editor gives its text to the cell
          }
        }
      },
      [] { return shown_dialog(343) != nullptr; });
  later(50, [&] { post_message(message(MessageKind::PushButton, 1, 343, shown_dialog(343)->property("korv_id").toInt())); });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_FALSE(seen.row_labels);  // the grid's rows carry no labels
  EXPECT_EQ(seen.field_length, 4);
  EXPECT_EQ(seen.field, "Mn2a");
  EXPECT_EQ(seen.cell_length, 2);
  EXPECT_EQ(seen.cell, "Mn");
  EXPECT_EQ(seen.note, "a longer note");
  std::string text;
  EXPECT_TRUE(dialog_get_string(10, text));
  EXPECT_EQ(text, "Mn2a");
  EXPECT_TRUE(grid_get_cell(20, 1, 1, text));
  EXPECT_EQ(text, "Mn");
  EXPECT_TRUE(grid_get_cell(20, 2, 1, text));
  EXPECT_EQ(text, "a longer note");
  dialog_unload(343);
}

// Typed into the real window, a grid's integer and real columns of a range
// take only a number in it, as the plain field of that kind does: the cell
// editor's validator holds the range (a key that would leave it is not
// taken, a number beyond it is not given to the cell), and a text that
// reaches the record outside the range is refused, the cell showing the
// record's value again.  A column without a range takes what is typed.
TEST_F(GuiQt, AGridColumnOfARangeTakesOnlyANumberInIt) {
  test::Scratch_Dir dir{"gui_qt_ranged_columns"};
  struct Resources_Dropped {
    ~Resources_Dropped() { resource_use(ResourceSet{}); }
  } dropped;
  ResourceSet set;
  std::string error;
  const std::string path = (dir.path / "ranged.rc").string();
  std::ofstream(path) << "dialog 345 \"Atoms\"\n"
                         "  grid 20 \"\" template 346 rows 6\n"
                         "  button 1 \"OK\"\n"
                         "end\n"
                         "dialog 346\n"
                         "  integer 1 \"Species\" range 0 16\n"
                         "  real 2 \"Occupancy\" format \"(f6.3)\" range 0 1\n"
                         "  integer 3 \"Count\"\n"
                         "end\n";
  ASSERT_TRUE(resource_load(path, set, error)) << error;
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(345));
  for (int r = 1; r <= 6; ++r) {
    ASSERT_TRUE(grid_put_cell_integer(20, 1, r, 9));
    ASSERT_TRUE(grid_put_cell_real(20, 2, r, 0.5));
  }
  struct Typed {
    int column, row;
    QString keys;
    std::string held;  // the record's cell after Return
  };
  const Typed typed[] = {
      {1, 1, "16", "16"},    // the top of the range
      {1, 2, "0", "0"},      // its bottom
      {1, 3, "17", "9"},     // beyond the range: not given to the cell
      {1, 4, "-3", "3"},     // no minus in 0..16
      {2, 1, "0.25", "0.25"},
      {2, 2, "1.5", "0.500"},  // beyond the range: not given to the cell
      {3, 1, "99999", "99999"},
  };
  auto type = [](QWidget* w, const QString& text) {
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
    }
  };
  struct Seen {
    std::vector<std::pair<double, double>> bounds;  // of each editor's validator (none: 1, 0)
    QString shown_after_refusal;
  } seen;
  later(
      0,
      [&] {
        QWidget* top = shown_dialog(345);
        QTableWidget* grid = nullptr;
        for (QWidget* w : top->findChildren<QWidget*>())
          if (w->property("korv_control").toInt() == 20) grid = qobject_cast<QTableWidget*>(w);
        if (!grid) return;
        for (const Typed& t : typed) {
          grid->setCurrentCell(t.row - 1, t.column - 1);
          grid->editItem(grid->item(t.row - 1, t.column - 1));
          QLineEdit* editor = nullptr;
          for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
          if (!editor) {
            seen.bounds.emplace_back(-1, -1);
            continue;
          }
          if (const auto* v = qobject_cast<const QIntValidator*>(editor->validator()))
            seen.bounds.emplace_back(v->bottom(), v->top());
          else if (const auto* d = qobject_cast<const QDoubleValidator*>(editor->validator()))
            seen.bounds.emplace_back(d->bottom(), d->top());
          else
            seen.bounds.emplace_back(1, 0);
          editor->selectAll();
          type(editor, t.keys);
          QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QApplication::sendEvent(editor, &enter);
          QApplication::processEvents();
          if (editor->isVisible()) {  // a text the validator does not accept stays in the editor
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(editor, &escape);
            QApplication::processEvents();
          }
        }
        // A text reaching the cell past the editor: the record refuses it.
        grid->item(4, 0)->setText("40");
        QApplication::processEvents();
        seen.shown_after_refusal = grid->item(4, 0)->text();
      },
      [] { return shown_dialog(345) != nullptr; });
  later(50, [&] { post_message(message(MessageKind::PushButton, 1, 345, shown_dialog(345)->property("korv_id").toInt())); });
  EXPECT_EQ(dialog_show(), 1);
  ASSERT_EQ(seen.bounds.size(), std::size(typed));
  for (size_t i = 0; i < std::size(typed); ++i) {
    SCOPED_TRACE(typed[i].keys.toStdString());
    const std::pair<double, double> want = typed[i].column == 1   ? std::pair<double, double>(0, 16)
                                           : typed[i].column == 2 ? std::pair<double, double>(0, 1)
                                                                  : std::pair<double, double>(1, 0);
    EXPECT_EQ(seen.bounds[i], want);
    std::string text;
    EXPECT_TRUE(grid_get_cell(20, typed[i].column, typed[i].row, text));
    EXPECT_EQ(text, typed[i].held);
  }
  EXPECT_EQ(seen.shown_after_refusal, "9");
  std::string text;
  EXPECT_TRUE(grid_get_cell(20, 1, 5, text));
  EXPECT_EQ(text, "9");
  dialog_unload(345);
}

}  // namespace korv_gui_qt_changes_test
}  // namespace korv::gui

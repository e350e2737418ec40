#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QSpinBox>
#include <QKeyEvent>

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "korv_gui.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_qt_dialog_test {

struct GuiQtDialogs : ::testing::Test {
  test::Scratch_Dir dir{"gui_qt_dialogs"};
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    init_gui(qt_backend());
  }
  void TearDown() override {
    finish_gui();
    resource_use(ResourceSet{});
  }
  void load(const std::string& text) {
    ResourceSet set;
    std::string error;
    const std::string path = (dir.path / "prog.rc").string();
    std::ofstream(path) << text;
    ASSERT_TRUE(resource_load(path, set, error)) << error;
  }
};

// The dialog the layer shows: the frame it marks as a dialog, once shown.
QWidget* shown_dialog() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->property("korv_dialog").toBool() && w->isVisible()) return w;
  return nullptr;
}

// Runs act once the layer shows its dialog (a look every 10 ms), however
// slow the machine or its window manager; a dialog not shown in 30 s fails.
void soon(std::function<void()> act) {
  auto* timer = new QTimer();
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  QObject::connect(timer, &QTimer::timeout, [timer, act, since] {
    if (!shown_dialog()) {
      if (since->elapsed() < 30000) return;
      ADD_FAILURE() << "no dialog shown in 30 s";
    }
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start(10);
}

// Every character of text takes the same advance in font: columns of it
// line up, whatever family the machine's font matcher gave.
bool same_advances(const QFont& font, const QString& text) {
  const QFontMetrics m(font);
  const int w = m.horizontalAdvance(QLatin1Char('M'));
  for (const QChar c : text + QStringLiteral("il.W0 |:-_8"))
    if (m.horizontalAdvance(c) != w) return false;
  return w > 0;
}

template <class T>
T* widget_of() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// A dialog of 140 units cut to 70 while hidden and given its 140 again while
// shown: half the height, whatever the font; the button at 100 units lies
// below the cut window, inside the whole one.
TEST_F(GuiQtDialogs, HeightSetCutsTheControlsBelowIt) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 166 \"Cut\"\n"
                               "  size 160 140\n"
                               "  button 1342 \"Refine All\" at 10 20 60 14\n"
                               "  button 1416 \"Thermal\" at 10 100 60 14\n"
                               "end\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(166));
  ASSERT_TRUE(dialog_set_height(70));
  EXPECT_EQ(dialog_show(ShowMode::Modeless), 0);
  pause_serving(300);
  QWidget* frame = shown_dialog();
  ASSERT_NE(frame, nullptr);
  QPushButton* low = nullptr;
  for (QPushButton* b : frame->findChildren<QPushButton*>())
    if (b->text() == "Thermal") low = b;
  ASSERT_NE(low, nullptr);
  const int cut = frame->height();
  EXPECT_GE(low->mapTo(frame, QPoint(0, 0)).y(), cut);
  ASSERT_TRUE(dialog_set_height(140));
  pause_serving(300);
  const int whole = frame->height();
  EXPECT_NEAR(whole, 2 * cut, 2);
  EXPECT_LT(low->mapTo(frame, QPoint(0, low->height())).y(), whole);
  dialog_unload(166);
}

// The buttons of a placed group box stand where the dialog's units put them
// when each starts inside the box, also when one reaches past its right
// edge (cut at the box, above OK and Cancel); buttons that do not start in
// the box are in the box's own units.
TEST_F(GuiQtDialogs, GroupBoxButtonsStayInTheDialogsUnitsWhenTheyStartInTheBox) {
  struct Case {
    const char* radio;
    double below_box_top;  // dialog units from the box's top to the buttons'
  };
  const Case cases[] = {
      {"at 10 31 100 88", 11.0},  // inside the box
      {"at 10 31 130 88", 11.0},  // reaching 25 units past its right edge
      {"at 10 31 106 88", 11.0},  // one unit past it
      {"at 5 5 90 80", 5.0},      // above the box: in its own units
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    ASSERT_NO_FATAL_FAILURE(load(std::string("dialog 170 \"Formats\"\n"
                                             "  size 150 152\n"
                                             "  default 4\n"
                                             "  cancel 5\n"
                                             "  group 2 \"\" at 5 20 110 100\n"
                                             "  radio 3 \"\" items \"51. one\" \"52. two\" in 2 ") +
                                 c.radio +
                                 "\n"
                                 "  button 4 \"OK\" at 10 130 40 14\n"
                                 "  button 5 \"Cancel\" at 60 130 40 14\n"
                                 "end\n"));
    ASSERT_TRUE(dialog_load(170));
    EXPECT_EQ(dialog_show(ShowMode::Modeless), 0);
    pause_serving(100);
    QWidget* frame = shown_dialog();
    ASSERT_NE(frame, nullptr);
    QWidget *box = nullptr, *radios = nullptr, *ok = nullptr;
    for (QWidget* w : frame->findChildren<QWidget*>()) {
      bool is = false;
      const int id = w->property("korv_control").toInt(&is);
      if (!is) continue;
      if (id == 2) box = w;
      if (id == 3) radios = w;
      if (id == 4) ok = w;
    }
    ASSERT_TRUE(box && radios && ok);
    const QRect b(box->mapTo(frame, QPoint(0, 0)), box->size());
    const QRect r(radios->mapTo(frame, QPoint(0, 0)), radios->size());
    const QRect o(ok->mapTo(frame, QPoint(0, 0)), ok->size());
    const double unit = b.height() / 100.0;  // the box is 100 units high
    EXPECT_NEAR((r.top() - b.top()) / unit, c.below_box_top, 1.0);
    EXPECT_TRUE(box->rect().contains(radios->geometry())) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_FALSE(r.intersects(o));
    dialog_unload(170);
    pause_serving(0);
  }
}

TEST_F(GuiQtDialogs, PaneDialogSitsInsideItsWindowLeftOfTheOtherPane) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 165 \"Panel\"\n"
                               "  size 120 300\n"
                               "  edit 1003 \"Numor:\"\n"
                               "  button 1628 \"Search\"\n"
                               "  combo 1577 \"\" items \"SC\" \"M3P\" value 1 at 10 14 80 80\n"
                               "end\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  const int child = open_child_window({"Two panes", 60, 60, 800, 500, 0});
  const std::vector<int> panes = split_window(child, {300, 500});
  ASSERT_EQ(panes.size(), 2u);
  select_window(panes[0]);
  ASSERT_TRUE(dialog_load(165));
  EXPECT_EQ(dialog_show(ShowMode::Pane), 0);
  pause_serving(300);
  QPushButton* search = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "Search") search = b;
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  QWidget* top = search->window();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->property("korv_id").toInt(), child) << "no window of its own";
  // The button lies in the left pane: left of 300 of the window's 800 pixels.
  const QPoint at = search->mapTo(top, QPoint(0, 0));
  EXPECT_LT(at.x() + search->width(), top->width() * 3 / 8 + 8);
  // 300 dialog units are 600 pixels, taller than the window: it scrolls.
  QScrollArea* scroll = nullptr;
  for (QWidget* p = search->parentWidget(); p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // The combo's 80 units of height are its open list's: the box is one line.
  QComboBox* combo = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() == 2 && c->itemText(1) == "M3P") combo = c;
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->height(), combo->sizeHint().height());
  EXPECT_LT(combo->height(), 80);
  // Its push comes to the program's loop with its dialog.
  search->click();
  Message m;
  bool pushed = false;
  for (int k = 0; k < 20 && !pushed; ++k)
    if (poll_message(m) && m.kind == MessageKind::PushButton) pushed = m.value1 == 1628 && m.dialog == 165;
  EXPECT_TRUE(pushed);
}

// A main window opened narrower and lower than the dialog of its client
// area grows to hold it: the button at the dialog's right edge is inside
// the window.
TEST_F(GuiQtDialogs, MainWindowGrowsToItsClientAreaDialog) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 182 \"Job\"\n"
                               "  size 330 200\n"
                               "  edit 1002 \"Code:\" at 12 14 240 12\n"
                               "  button 1023 \"Browse...\" at 260 30 56 14\n"
                               "end\n"));
  open_main_window({"Front end", 40, 40, 200, 150, 0});
  ASSERT_TRUE(dialog_load(182));
  EXPECT_EQ(dialog_show(ShowMode::ClientArea), 0);
  pause_serving(300);
  QPushButton* browse = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "Browse...") browse = b;
  ASSERT_NE(browse, nullptr);
  QWidget* top = browse->window();
  const QPoint right = browse->mapTo(top, QPoint(browse->width(), browse->height()));
  EXPECT_LE(right.x(), top->width()) << top->width();
  EXPECT_LE(right.y(), top->height()) << top->height();
  EXPECT_GT(top->width(), 200);
}

TEST_F(GuiQtDialogs, ClientAreaDialogShowsItsPictureBesideTheStatusBar) {
  // A logo of our own: red with a blue square in its lower right quarter.
  QImage logo(64, 64, QImage::Format_RGB32);
  logo.fill(QColor(255, 0, 0));
  {
    QPainter p(&logo);
    p.fillRect(32, 32, 32, 32, QColor(0, 0, 255));
  }
  ASSERT_TRUE(logo.save(QString::fromStdString((dir.path / "logo.png").string()), "PNG"));
  ASSERT_NO_FATAL_FAILURE(load("bitmap 201 \"logo.png\"\n"
                               "dialog 181 \"Files\"\n"
                               "  size 220 70\n"
                               "  picture 1001 image 201 at 4 4 40 40\n"
                               "  label 1002 \"Control file:\" at 60 8 60 10\n"
                               "  edit 1003 at 120 6 90 12\n"
                               "end\n"
                               "strings\n  40001 \"Open a control file\"\nend\n"
                               "menu 30001\n  popup \"&File\"\n    item 40001 \"&Open...\" \"Ctrl+O\"\n  end\nend\n"));
  open_main_window({"Editor", 40, 40, 640, 360, 0});
  set_status_parts(0, {30, 20, 20, 15, -1});
  set_status_text(0, 1, "Ready");
  ASSERT_NE(resource_menu(30001), nullptr);
  set_menu(0, *resource_menu(30001));
  ASSERT_TRUE(menu_help_part(0, 2));
  ASSERT_TRUE(dialog_load(181));
  ASSERT_TRUE(dialog_put_string(1003, "lamno3.pcr"));
  EXPECT_EQ(dialog_show(ShowMode::ClientArea), 0);
  pause_serving(300);
  const std::string shot = (dir.path / "dialog181.png").string();
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  if (const char* keep = std::getenv("KORV_KEEP_SNAPSHOTS"))  // to look at it
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / "dialog181.png",
                               std::filesystem::copy_options::overwrite_existing);
  QImage im(QString::fromStdString(shot));
  ASSERT_FALSE(im.isNull());
  // The picture is scaled into 40 x 40 dialog units (square here, as the
  // logo): both its colours show, red above blue.
  int red = 0, blue = 0, red_y = 0, blue_y = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QColor c = im.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 50 && c.blue() < 50) {
        ++red;
        red_y += y;
      }
      if (c.blue() > 200 && c.green() < 50 && c.red() < 50) {
        ++blue;
        blue_y += y;
      }
    }
  EXPECT_GT(red, 400);
  EXPECT_GT(blue, 100);
  if (red > 0 && blue > 0) {
    EXPECT_LT(red_y / red, blue_y / blue);
  }
  QStatusBar* bar = widget_of<QStatusBar>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  // Highlighting the menu item shows its string-table line in part 2.
  QAction* open = nullptr;
  for (QAction* a : bar->window()->findChildren<QAction*>())
    if (a->text().startsWith("&Open")) open = a;
  ASSERT_NE(open, nullptr);
  open->hover();
  bool help = false;
  for (QLabel* l : bar->findChildren<QLabel*>()) help = help || l->text() == "Open a control file";
  EXPECT_TRUE(help);
}

// A notifying list on a tab page: each row the user chooses is a change of
// the list itself; the items the program puts in give none.
TEST_F(GuiQtDialogs, NotifyingListOnAPageReportsTheUsersChoices) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 109 \"General\"\n  list 1069 \"Atoms\" items \"Na\" \"Cl\" \"-New-\" notify\nend\n"
                               "dialog 107 \"Atoms\"\n  tab 1072 pages 109\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(107));
  soon([] {
    if (QListWidget* l = widget_of<QListWidget>()) {
      l->setCurrentRow(1);  // the user chooses Cl, then -New-
      l->setCurrentRow(2);
      select_dialog(109);
      dialog_put_items(1069, {"Na", "Cl", "O", "-New-"}, 1);
      EXPECT_EQ(l->count(), 4);
    } else {
      ADD_FAILURE() << "no list shown";
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  int changes = 0;
  Message m;
  while (poll_message(m))
    if (m.kind == MessageKind::FieldChanged && m.value1 == 1069 && m.value2 == 1069) {
      EXPECT_EQ(m.dialog, 109);
      ++changes;
    }
  EXPECT_EQ(changes, 2);
}

// A radio group shows its headings between its buttons, top to bottom in
// the box, and its buttons stay one group across them; a list in its own
// fixed-pitch face (one the screen lacks: a fixed-pitch face it has) and
// points.
TEST_F(GuiQtDialogs, RadioHeadingsStandBetweenOneGroupsButtonsAndAListTakesItsFont) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 5 \"Pick\"\n  radio 10 \"First kind:\" items \"a1\" \"a2\" \"b1\" \"b2\" "
                               "heading 3 \"\" heading 3 \"Second kind:\" heading 5 \"Last line\"\n"
                               "  list 11 items \"(Fe1  - O1_555)\" font \"Courier New\" 10\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(5));
  std::vector<std::string> order;  // the box's rows, top to bottom
  bool first_off = false, fixed = false;
  int points = 0;
  soon([&] {
    QGroupBox* g = widget_of<QGroupBox>();
    if (!g || !g->layout()) {
      ADD_FAILURE() << "no group shown";
    } else {
      QLayout* l = g->layout();
      int last_y = -1;
      for (int i = 0; i < l->count(); ++i) {
        QWidget* w = l->itemAt(i)->widget();
        if (!w) continue;
        if (w->geometry().top() <= last_y) ADD_FAILURE() << "row " << i << " not below the one before";
        last_y = w->geometry().top();
        if (auto* b = qobject_cast<QRadioButton*>(w)) order.push_back("button " + b->text().toStdString());
        if (auto* h = qobject_cast<QLabel*>(w)) order.push_back("label " + h->text().trimmed().toStdString());
      }
      QList<QRadioButton*> bs = g->findChildren<QRadioButton*>();
      bs[2]->click();  // b1, past the headings
      first_off = !bs[0]->isChecked();
    }
    if (QListWidget* lw = widget_of<QListWidget>()) {
      fixed = lw->count() == 1 && same_advances(lw->font(), lw->item(0)->text());
      points = lw->font().pointSize();
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  const std::vector<std::string> want = {"button a1", "button a2", "label ", "label Second kind:",
                                         "button b1", "button b2", "label Last line"};
  EXPECT_EQ(order, want);
  EXPECT_TRUE(first_off);
  int option = 0;
  ASSERT_TRUE(dialog_get_option(10, option));
  EXPECT_EQ(option, 3);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(points, 10);
}

// A radio button with a picture shows it at 16 x 16 before its text (a red
// square file here, drawn back red in its middle), the one without none;
// each button is as wide as its circle, picture and text need.
TEST_F(GuiQtDialogs, RadioButtonsShowTheirPictures) {
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString((dir.path / "turn.png").string())));
  ASSERT_NO_FATAL_FAILURE(
      load("dialog 5 \"Mouse\"\n  radio 10 \"Mode\" items \"Turn\" \"Move\" images \"turn.png\" \"\"\n"
           "  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(5));
  bool first_red = false, second_none = false, sized = false, whole = true;
  soon([&] {
    QGroupBox* g = widget_of<QGroupBox>();
    QList<QRadioButton*> bs = g ? g->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
    if (bs.size() != 2) {
      ADD_FAILURE() << "no two buttons shown";
    } else {
      const QImage shown = bs[0]->icon().pixmap(16, 16).toImage();
      first_red = !shown.isNull() && (shown.pixel(8, 8) & 0xFFFFFFu) == 0xFF0000u;
      second_none = bs[1]->icon().isNull();
      sized = bs[0]->iconSize() == QSize(16, 16);
      for (QRadioButton* b : bs) whole = whole && b->width() >= b->sizeHint().width();
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_TRUE(first_red);
  EXPECT_TRUE(second_none);
  EXPECT_TRUE(sized);
  EXPECT_TRUE(whole);
}

// A bold group box or radio group is its caption alone: the field inside
// the box and the group's buttons keep the dialog's face.
TEST_F(GuiQtDialogs, ABoldBoxIsItsCaptionAlone) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 5 \"Fonts\"\n  group 10 \"Job\" bold\n"
                               "  real 11 \"Wavelength:\" format \"(f8.4)\" in 10\n"
                               "  radio 12 \"Kind\" items \"a\" \"b\" bold\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(5));
  int bold_boxes = 0, plain_inside = 0, bold_inside = 0;
  soon([&] {
    for (QGroupBox* g : widget_of<QGroupBox>() ? widget_of<QGroupBox>()->window()->findChildren<QGroupBox*>()
                                               : QList<QGroupBox*>{}) {
      if (g->font().bold()) ++bold_boxes;
      for (QWidget* w : g->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QRadioButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
        (w->font().bold() ? bold_inside : plain_inside)++;
      }
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_EQ(bold_boxes, 2);
  EXPECT_GE(plain_inside, 3);  // the field (and its label) and the two buttons
  EXPECT_EQ(bold_inside, 0);
}

// A picture file of another size than 16 x 16 is shown at its own size: a
// button of empty text that is its picture alone (120 x 30, red left half,
// blue right half) is drawn with the whole picture, and stands at least as
// wide and as high; a kit icon beside it stays 16 x 16.
TEST_F(GuiQtDialogs, RadioButtonsShowAPictureFileAtItsOwnSize) {
  QImage halves(120, 30, QImage::Format_RGB32);
  halves.fill(QColor(255, 0, 0));
  for (int y = 0; y < 30; ++y)
    for (int x = 60; x < 120; ++x) halves.setPixelColor(x, y, QColor(0, 0, 255));
  ASSERT_TRUE(halves.save(QString::fromStdString((dir.path / "wide.png").string())));
  ASSERT_NO_FATAL_FAILURE(
      load("dialog 5 \"Kinds\"\n  radio 10 \"Kind\" items \"None\" \"\" \"Open\" images \"\" \"wide.png\" \"icon:open\"\n"
           "  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(5));
  QSize wide_size, icon_size, wide_button;
  int red = 0, blue = 0;
  bool none_bare = false;
  soon([&] {
    QGroupBox* g = widget_of<QGroupBox>();
    QList<QRadioButton*> bs = g ? g->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
    if (bs.size() != 3) {
      ADD_FAILURE() << "no three buttons shown";
    } else {
      none_bare = bs[0]->icon().isNull();
      wide_size = bs[1]->iconSize();
      icon_size = bs[2]->iconSize();
      wide_button = bs[1]->size();
      const QImage drawn = bs[1]->grab().toImage();
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
          const QColor c = drawn.pixelColor(x, y);
          red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
          blue += c.blue() > 200 && c.green() < 60 && c.red() < 60;
        }
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_TRUE(none_bare);
  EXPECT_EQ(wide_size, QSize(120, 30));
  EXPECT_EQ(icon_size, QSize(16, 16));
  EXPECT_GE(wide_button.width(), 120);
  EXPECT_GE(wide_button.height(), 30);
  // Each half whole (60 x 30 = 1800 pixels), not a 16 x 16 thumbnail of it.
  EXPECT_GE(red, 1700);
  EXPECT_GE(blue, 1700);
}

// A tree shows each node open or closed as its record says, and a node the
// user closes is closed in the record.
TEST_F(GuiQtDialogs, TreeNodesOpenAndCloseWithTheirRecord) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 129 \"Relations\"\n  tree 1446\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(129));
  ASSERT_TRUE(tree_add(1446, 1, 0, "Scale"));
  ASSERT_TRUE(tree_add(1446, 1001, 1, "Scale 2"));
  ASSERT_TRUE(tree_add(1446, 2, 0, "Biso"));
  ASSERT_TRUE(tree_add(1446, 2001, 2, "Biso 2"));
  ASSERT_TRUE(tree_set_state(1446, 2, false));
  bool first = false, second = true;
  soon([&] {
    if (QTreeWidget* t = widget_of<QTreeWidget>()) {
      first = t->topLevelItem(0)->isExpanded();
      second = t->topLevelItem(1)->isExpanded();
      t->topLevelItem(0)->setExpanded(false);  // the user closes Scale
    } else {
      ADD_FAILURE() << "no tree shown";
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  bool open = true;
  ASSERT_TRUE(tree_get_state(1446, 1, open));
  EXPECT_FALSE(open);
}

// A button's tooltip from the resource is the one Qt shows on hover; a
// button without one shows none.
TEST_F(GuiQtDialogs, ButtonsShowTheTooltipsOfTheResource) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 107 \"Patterns\"\n  button 1136 \"Initial\" tooltip \"First Pattern\"\n"
                               "  button 1137 \"Previous\"\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(107));
  QString first, previous = "unset";
  soon([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible()) {
        if (b->text() == "Initial") first = b->toolTip();
        if (b->text() == "Previous") previous = b->toolTip();
      }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_EQ(first.toStdString(), "First Pattern");
  EXPECT_TRUE(previous.isEmpty()) << previous.toStdString();
}

// A real spinner is a spin box of the format's decimals: an arrow moves it
// by its step, Page Up and Page Down by its page step, and the dialog reads
// the values.  The spin box is the one of control 1103 in the dialog shown,
// its keys go to it directly (press and release, whichever window is
// active), and the dialog is closed by its own OK.
TEST_F(GuiQtDialogs, RealSpinnersStepByTheirStepsAndPageSteps) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 320 \"Radius\"\n"
                               "  real 1103 \"Radius\" format \"(f7.4)\" range 0 1000 step 0.1 0.3 value \"1.0000\"\n"
                               "  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(320));
  soon([] {
    QWidget* d = shown_dialog();
    QDoubleSpinBox* sp = nullptr;
    QPushButton* ok = nullptr;
    if (d) {
      for (QDoubleSpinBox* b : d->findChildren<QDoubleSpinBox*>())
        if (b->property("korv_control").toInt() == 1103) sp = b;
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->property("korv_control").toInt() == 1) ok = b;
    }
    auto key = [&sp](int k) {
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier), release(QEvent::KeyRelease, k, Qt::NoModifier);
      QApplication::sendEvent(sp, &press);
      QApplication::sendEvent(sp, &release);
    };
    auto record = [] {
      std::string text;
      EXPECT_TRUE(dialog_get_string(1103, text));
      return text;
    };
    if (sp) {
      EXPECT_EQ(sp->decimals(), 4);
      EXPECT_DOUBLE_EQ(sp->value(), 1.0);
      sp->stepBy(1);  // the up arrow
      EXPECT_NEAR(sp->value(), 1.1, 1e-9);
      EXPECT_EQ(record(), "1.1000");
      key(Qt::Key_PageUp);
      EXPECT_NEAR(sp->value(), 1.4, 1e-9);
      EXPECT_EQ(record(), "1.4000");
      key(Qt::Key_PageDown);
      EXPECT_NEAR(sp->value(), 1.1, 1e-9);
      EXPECT_EQ(record(), "1.1000");
      key(Qt::Key_PageUp);
      EXPECT_NEAR(sp->value(), 1.4, 1e-9);
    } else {
      ADD_FAILURE() << "no spin box 1103 shown";
    }
    if (ok) {
      ok->click();
    } else {
      ADD_FAILURE() << "no OK button shown";
      for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
    }
  });
  EXPECT_EQ(dialog_show(), 1);
  double r = 0;
  ASSERT_TRUE(dialog_get_real(1103, r));
  EXPECT_NEAR(r, 1.4, 1e-9);
  std::string text;
  ASSERT_TRUE(dialog_get_string(1103, text));
  EXPECT_EQ(text, "1.4000");
}

// Keys typed into a widget as the user types them: Ctrl+A, Backspace, then
// the text, then Enter.
void type_into(QWidget* w, const QString& text) {
  auto key = [w](int k, Qt::KeyboardModifiers m, const QString& t) {
    QKeyEvent press(QEvent::KeyPress, k, m, t), release(QEvent::KeyRelease, k, m, t);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  };
  key(Qt::Key_A, Qt::ControlModifier, QString());
  key(Qt::Key_Backspace, Qt::NoModifier, QString());
  // A printable ASCII character's key code is its capital's code.
  for (QChar c : text) key(static_cast<int>(c.toUpper().unicode()), Qt::NoModifier, QString(c));
}

// What the user types into a spin box never leaves its record holding what
// the spin box cannot: a blank, "nan", a number outside its range or beyond
// 32 bits; the record's value is the one the spin box shows.
TEST_F(GuiQtDialogs, SpinBoxRecordHoldsOnlyWholeNumbersOfItsRange) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 330 \"Atoms\"\n  integer 1020 \"Number of Atoms:\" range 0 100 value \"3\"\n"
                               "  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(330));
  soon([] {
    QSpinBox* sp = widget_of<QSpinBox>();
    if (!sp) {
      ADD_FAILURE() << "no spin box shown";
    } else {
      for (const char* text : {"", "nan", "-1", "1e308", "2147483648", "42"}) {
        type_into(sp, text);
        std::string value;
        int n = -1;
        EXPECT_TRUE(dialog_get_string(1020, value)) << text;
        EXPECT_TRUE(dialog_get_integer(1020, n)) << text << ": \"" << value << "\"";
        EXPECT_GE(n, 0) << text;
        EXPECT_LE(n, 100) << text;
        EXPECT_EQ(n, sp->value()) << text;
      }
      EXPECT_EQ(sp->value(), 42);
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  int n = -1;
  ASSERT_TRUE(dialog_get_integer(1020, n));
  EXPECT_EQ(n, 42);
}

TEST_F(GuiQtDialogs, GridCellsAndRealFieldsTakeTheUsersInput) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 190\n  real 1 \"Value\" format \"(f8.4)\"\n  check 2 \"Ref\"\nend\n"
                               "dialog 310 \"Codes\"\n  real 1013 \"Lambda:\" format \"(f8.3)\"\n"
                               "  grid 1100 template 190 rows 2\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(310));
  ASSERT_TRUE(grid_put_cell_real(1100, 1, 1, 0.5));
  ASSERT_TRUE(grid_put_cell_real(1100, 1, 2, 0.25));
  ASSERT_TRUE(grid_row_state(1100, 2, field_read_only));
  soon([] {
    if (QTableWidget* t = widget_of<QTableWidget>()) {
      EXPECT_EQ(t->item(0, 0)->text(), "0.5000");
      t->item(0, 1)->setCheckState(Qt::Checked);  // the user ticks row 1
      t->item(1, 1)->setCheckState(Qt::Checked);  // row 2 is read-only: undone
      EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Unchecked);
      for (QLineEdit* e : t->window()->findChildren<QLineEdit*>()) e->setText("12x");
    } else {
      ADD_FAILURE() << "no grid shown";
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  int on = -1;
  ASSERT_TRUE(grid_get_cell_check(1100, 2, 1, on));
  EXPECT_EQ(on, 1);
  ASSERT_TRUE(grid_get_cell_check(1100, 2, 2, on));
  EXPECT_EQ(on, 0);
  double lambda = 1.0;
  EXPECT_FALSE(dialog_get_real(1013, lambda));
  EXPECT_EQ(info_error(), error_not_a_number);
  // The tick moved the focus into cell (2, 1) of the grid.
  bool entered = false;
  Message m;
  while (poll_message(m))
    if (m.kind == MessageKind::FieldChanged && m.value2 == 1100 && m.entered_column == 2 && m.entered_row == 1)
      entered = true;
  EXPECT_TRUE(entered);
}


// A grid declared notify: the user ticking a box of the cell that has the
// focus gives a change with that cell left and entered; ticking it again
// gives another; a grid without the option tells only the focus moving.
TEST_F(GuiQtDialogs, ANotifyingGridTellsEachBoxTickedInTheCellKept) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 190\n  real 1 \"Value\" format \"(f8.4)\"\n  check 2 \"Ref\"\nend\n"
                               "dialog 310 \"Codes\"\n  grid 1100 template 190 rows 2 notify\n"
                               "  grid 1101 template 190 rows 2\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(310));
  soon([] {
    QWidget* d = shown_dialog();
    const QList<QTableWidget*> grids = d ? d->findChildren<QTableWidget*>() : QList<QTableWidget*>();
    if (grids.size() == 2) {
      for (QTableWidget* t : grids) {
        t->setCurrentCell(0, 1);
        t->item(0, 1)->setCheckState(Qt::Checked);
        t->item(0, 1)->setCheckState(Qt::Unchecked);
      }
    } else {
      ADD_FAILURE() << "grids shown: " << grids.size();
    }
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
  int kept[2] = {0, 0}, moved[2] = {0, 0};
  Message m;
  while (poll_message(m)) {
    if (m.kind != MessageKind::FieldChanged || (m.value2 != 1100 && m.value2 != 1101)) continue;
    const int g = m.value2 - 1100;
    const bool same = m.value1 == m.value2 && m.column == m.entered_column && m.row == m.entered_row;
    if (same) {
      EXPECT_EQ(m.entered_column, 2);
      EXPECT_EQ(m.entered_row, 1);
    }
    ++(same ? kept : moved)[g];
  }
  EXPECT_EQ(kept[0], 2);  // ticked and cleared
  EXPECT_EQ(kept[1], 0);
  EXPECT_GE(moved[1], 1);  // the focus into the plain grid
}

TEST_F(GuiQtDialogs, FlowedDialogOfEveryKindKeepsItsControlsInsideTheFrame) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 321 \"General\"\n  edit 2001 \"Title:\" value \"LaMnO3\"\nend\n"
                               "dialog 322 \"Phases\"\n  integer 2101 \"Phases:\" range 1 9\nend\n"
                               "dialog 320 \"Options\"\n"
                               "  group 10 \"Job\"\n"
                               "  real 11 \"Wavelength:\" format \"(f8.4)\" in 10\n"
                               "  radio 12 \"Radiation\" items \"X-ray\" \"Neutron\" in 10\n"
                               "  combo 13 \"Shape:\" items \"Gauss\" \"Pseudo-Voigt\"\n"
                               "  list 14 \"Files:\" items \"a.dat\" \"b.dat\"\n"
                               "  check 15 \"Save the profile file\" checked\n"
                               "  text 16 \"Notes:\" value \"first line\\nsecond line\" read-only\n"
                               "  trackbar 17 \"Zoom:\" range 0 50 value 20\n"
                               "  progress 18 \"Done:\" value 60\n"
                               "  tree 19\n"
                               "  tab 20 pages 321 322\n"
                               "  row\n  button 1 \"OK\"\n  button 2 \"Cancel\"\n  button 9 \"Help\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(320));
  ASSERT_TRUE(tree_add(19, 1, 0, "Phase 1"));
  ASSERT_TRUE(tree_add(19, 2, 1, "Atoms"));
  ASSERT_EQ(dialog_show(ShowMode::Modeless, 60, 60), 0);
  pause_serving(300);
  int window = -1;
  for (int id : window_ids())
    if (const WindowRecord* w = find_window(id); w->kind == WindowKind::Dialog && w->dialog.id == 320) window = id;
  ASSERT_GE(window, 0);
  QWidget* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "Options") frame = w;
  ASSERT_NE(frame, nullptr);
  const QRect inside = frame->rect();
  int checked = 0;
  for (QWidget* c : frame->findChildren<QWidget*>()) {
    if (!c->isVisibleTo(frame) || c->window() != frame) continue;
    const QRect r(c->mapTo(frame, QPoint(0, 0)), c->size());
    EXPECT_TRUE(inside.contains(r)) << c->metaObject()->className() << " " << r.x() << "," << r.y() << " "
                                    << r.width() << "x" << r.height();
    ++checked;
  }
  EXPECT_GT(checked, 20);
  const std::string shot = (dir.path / "dialog320.png").string();
  ASSERT_TRUE(gui_backend().snapshot(window, shot));
  if (const char* keep = std::getenv("KORV_KEEP_SNAPSHOTS"))
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / "dialog320.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// A report in a flowed dialog filling the main window: with "fill" its text
// takes the height the window leaves (the buttons at the bottom, no empty
// band below them); without it the text keeps its own height.
TEST_F(GuiQtDialogs, FillingTextTakesTheFreeHeightOfTheWindow) {
  for (const bool fill : {false, true}) {
    SCOPED_TRACE(fill ? "fill" : "no fill");
    ASSERT_NO_FATAL_FAILURE(load(std::string("dialog 330 \"Report\"\n"
                                             "  edit 1 \"Group:\"\n"
                                             "  label 2 \"Other Information\"\n"
                                             "  text 3 \"\" read-only") +
                                 (fill ? " fill" : "") +
                                 "\n  row\n  button 4 \"Go\"\n  button 5 \"Exit\"\n  flow\nend\n"));
    open_main_window({"Main", 40, 40, 600, 700, 0});
    ASSERT_TRUE(dialog_load(330));
    EXPECT_EQ(dialog_show(ShowMode::ClientArea), 0);
    pause_serving(300);
    auto* text = widget_of<QPlainTextEdit>();
    ASSERT_NE(text, nullptr);
    QWidget* top = text->window();
    const int text_bottom = text->mapTo(top, QPoint(0, text->height())).y();
    int buttons_bottom = 0;
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->isVisible()) buttons_bottom = std::max(buttons_bottom, b->mapTo(top, QPoint(0, b->height())).y());
    const int client = top->height();
    if (fill) {
      // of the 700 pixels the edit, the label and the buttons take some 100
      EXPECT_GT(text->height(), client / 2) << text->height() << " of " << client;
      EXPECT_GT(buttons_bottom, client - 60) << buttons_bottom << " of " << client;
      EXPECT_GT(buttons_bottom, text_bottom);
    } else {
      EXPECT_LT(text->height(), client / 2) << text->height() << " of " << client;
    }
    dialog_unload(330);
    finish_gui();
    resource_use(ResourceSet{});
    init_gui(qt_backend());
  }
}

TEST_F(GuiQtDialogs, WindowUnderADialogLoopThatDropsExposesIsNotLeftBlank) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 131 \"Codes\"\n  edit 11 \"Name:\"\n  button 1 \"OK\"\nend\n"));
  open_main_window({"Main", 40, 40, 320, 200, 0});
  pause_serving(100);
  ASSERT_TRUE(draw_select_window(0));
  ASSERT_TRUE(draw_clear(rgb_colour(0, 160, 0)));
  ASSERT_TRUE(dialog_load(131));
  soon([] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(ShowMode::Modal, 60, 60), 1);  // its loop takes no expose of the main window
  dialog_unload();
  clear_messages();  // nor does the program's: the expose messages are dropped
  pause_serving(100);
  const std::string shot = (dir.path / "main.png").string();
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  QImage im(QString::fromStdString(shot));
  ASSERT_FALSE(im.isNull());
  const QColor c = im.pixelColor(im.width() / 2, im.height() / 2);
  EXPECT_EQ(c.green(), 160);
  EXPECT_EQ(c.red(), 0);
}

// Two pages of one tab holding a check box of the same number: each shows
// its own page's mark.
TEST_F(GuiQtDialogs, PagesWithTheSameControlNumberShowTheirOwnValues) {
  ASSERT_NO_FATAL_FAILURE(load("dialog 300 \"Tabs\"\n  tab 5 \"\" pages 301 302\n  button 1 \"OK\"\nend\n"
                               "dialog 301 \"One\"\n  check 7 \"First\"\nend\n"
                               "dialog 302 \"Two\"\n  check 7 \"Second\"\nend\n"));
  open_main_window({"Main", 40, 40, 400, 300, 0});
  ASSERT_TRUE(dialog_load(300));
  soon([] {
    select_dialog(302);
    dialog_put_check_box(7, 1);
    select_dialog(300);
    QApplication::processEvents();
    int first = -1, second = -1;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QCheckBox*>(w)) (b->text() == "First" ? first : second) = b->isChecked() ? 1 : 0;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "OK") b->click();
  });
  EXPECT_EQ(dialog_show(), 1);
}

}  // namespace korv_gui_qt_dialog_test

}  // namespace korv::gui

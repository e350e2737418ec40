// Every dialog of every program's resource file on the Qt backend: each text
// fits inside its control and no two controls lie on each other.
#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "korv_gui.h"

namespace korv::gui {
namespace korv_gui_qt_fit_test {

// The resource files of the programs, from the top of the source tree.
const char* const resource_files[] = {
    "plotter_classic/curvidex.res",    "plotter/curvidex2006.res",       "editor/shell/quillbox.rc",
    "viewer/lattiview.rc",             "tools/extinction/extinction.rc", "fourier/densiview/densiview.rc",
    "toolbar/tpv.rc",                  "tools/helixgrp/helixgrp.rc",     "tools/gintegrax/gintegrax.rc",
    "tools/tracegen/tracegen.rc",      "tools/gvaltrix/gvaltrix.rc",     "tools/groupcalc/groupcalc.rc",
    "irreps/gsymmodes/gsymmodes.rc",   "recipscope/recipscope.rc",
};

// Pictures of a few dialogs when KORV_FIT_SHOTS names a folder and a suffix
// ("/tmp/shots:after").
struct Shot {
  // Must be spelled exactly as in resource_files, since the two strings are compared whole.
  const char* file;
  int dialog;
  // Start of the picture's name: with the setting above, quillbox-main is written to
  // /tmp/shots/quillbox-main-after.png.
  const char* name;
};
const Shot shots[] = {
    {"editor/shell/quillbox.rc", 181, "quillbox-main"},
    {"plotter_classic/curvidex.res", 5551, "classic-peak-search"},
    {"plotter/curvidex2006.res", 165, "detector-panel"},
    {"plotter/curvidex2006.res", 170, "fit-dialog"},
    {"plotter/curvidex2006.res", 122, "export-dialog"},
};

QString plain(const QString& text) {  // "&OK" shows "OK", "&&" one "&"
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Steps over the ampersand and keeps the character after it, so "R&&D" gives "R&D". An
    // ampersand at the very end has nothing to mark and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The widget belongs to the dialog, so a Found must not be kept beyond dialog_unload.
struct Found {
  QWidget* widget;
  int id;         // the control's number (a radio item or caption: its control's)
  QString what;   // the text shown
};

// One Checker serves one dialog: the checks add to its counts and its fault text, and the test
// sums them afterwards. A fault does not stop the run, so one run reports the faults of many
// dialogs.
struct Checker {
  std::string file;
  int dialog = 0;
  std::ostringstream faults;
  int fault_count = 0;
  // Texts actually measured, so a test can tell a clean result from one where nothing was checked.
  int texts = 0;

  void fault(const Found& f, const std::string& why) {
    ++fault_count;
    faults << file << " dialog " << dialog << " control " << f.id << " \"" << f.what.toStdString() << "\": " << why
           << "\n";
  }
  static std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }
  // Both sizes are those of the whole widget, frame and indicator included. An exact fit passes.
  void need(const Found& f, int need_w, int need_h) {
    ++texts;
    const QSize given = f.widget->size();
    if (need_w > given.width() || need_h > given.height())
      fault(f, "needs " + size(need_w, need_h) + ", given " + size(given.width(), given.height()));
  }

  // The text of one control against its size.
  void check_text(const Found& f) {
    // Controls of a type not handled below, such as edit fields, fall through without being
    // measured or counted.
    QWidget* w = f.widget;
    const QFontMetrics fm(w->font());
    QStyle* st = w->style();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty()) return;
      const QRect room = l->contentsRect();
      // The text is laid out in the label's real width, with a height so large that it never
      // limits the result. Wrapped text therefore shows a lack of room as extra height, unwrapped
      // text as extra width.
      const QRect r = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                      Qt::AlignLeft | Qt::AlignTop | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
      // Adds back what the label's border takes. A label 100 wide with 96 inside and a text of 90
      // needs 94.
      need(f, r.width() + w->width() - room.width(), r.height() + w->height() - room.height());
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      if (b->text().isEmpty()) return;
      // The indicator, the gap and the text stand side by side, so their widths add up, while the
      // height is that of the taller one. plain() drops the mnemonic marks, which take no room on
      // the screen.
      need(f, st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) +
                  fm.horizontalAdvance(plain(b->text())),
           std::max(st->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w), fm.height()));
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
      if (r->text().isEmpty()) return;
      // Same sum as for a check box, but with the style's own metrics for radio buttons, which may
      // differ.
      need(f, st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                  st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w) + fm.horizontalAdvance(plain(r->text())),
           std::max(st->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, w), fm.height()));
    } else if (auto* p = qobject_cast<QPushButton*>(w)) {
      if (p->text().isEmpty()) return;
      // Twice the frame width, for the two opposite sides.
      const int frame = 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
      need(f, fm.horizontalAdvance(plain(p->text())) + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) + frame,
           fm.height() + frame);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      // The caption within the box's width and above everything in it.
      if (!g->title().isEmpty()) {
        // Filled by hand because QGroupBox keeps its own initStyleOption protected. The style
        // needs the title and the subcontrols to place the label.
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = st->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        // The caption starts at the label's left edge, so that offset counts towards the width
        // needed; a negative offset counts as 0.
        need(f, std::max(label.left(), 0) + fm.horizontalAdvance(plain(g->title())), fm.height());
        // Direct children only, because y() is relative to the parent and would mean something
        // else for deeper widgets.
        for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (c->isVisibleTo(g) && c->y() < fm.height())
            fault(f, "caption covered by a control at y " + std::to_string(c->y()) + " below " + std::to_string(fm.height()));
      }
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      QTabBar* bar = t->tabBar();
      for (int i = 0; i < t->count(); ++i) {
        const QString text = plain(t->tabText(i));
        const QRect r = bar->tabRect(i);
        // Tab captions do not go through need(), so they are counted here.
        ++texts;
        // right() is the last pixel inside the rectangle. In a bar 200 wide a tab at 150 with
        // width 50 ends at 199 and fits; one pixel more gives 200 and is a fault.
        if (r.width() < fm.horizontalAdvance(text) || r.right() >= bar->width() || bar->width() > t->width())
          fault({w, f.id, text}, "tab caption needs " + std::to_string(fm.horizontalAdvance(text)) + " of " +
                                     std::to_string(r.width()) + " wide at " + std::to_string(r.x()) + " in " +
                                     std::to_string(t->width()));
      }
    } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
      // At least one row can be seen whole.
      if (grid->rowCount() > 0 && grid->viewport()->height() < grid->rowHeight(0))
        fault(f, "a row needs " + std::to_string(grid->rowHeight(0)) + " pixels, the grid shows " +
                     std::to_string(grid->viewport()->height()));
    }
  }
};

// Brings widgets with different parents into one coordinate system; mapTo requires frame to be an
// ancestor of w.
QRect in_frame(QWidget* w, QWidget* frame) { return QRect(w->mapTo(frame, QPoint(0, 0)), w->size()); }

// Starts at the parent, so a widget does not count as its own ancestor.
bool ancestor(QWidget* a, QWidget* b) {  // a holds b
  for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
    if (p == a) return true;
  return false;
}

// The controls of a dialog's window (radio items and field captions with
// them) and their faults.
void check_dialog(QWidget* frame, Checker& ck, int& controls) {
  // Works in two passes: first the numbered widgets are gathered, then each is checked alone and
  // against the others.
  std::vector<Found> found;
  for (QWidget* w : frame->findChildren<QWidget*>()) {
    // Judged relative to the frame, which also leaves out tab pages that are not the current one.
    if (!w->isVisibleTo(frame)) continue;
    // ok tells a missing property from a control whose number is 0, as toInt returns 0 for both.
    bool ok = false;
    int id = w->property("korv_control").toInt(&ok);
    if (!ok) id = w->property("korv_caption").toInt(&ok);
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      text = g->title();
    }
    if (!ok && qobject_cast<QRadioButton*>(w)) {
      // An item of a radio group: the group's number.
      if (QWidget* g = w->parentWidget()) id = g->property("korv_control").toInt(&ok);
    }
    // Widgets with no number from any of these sources, such as the parts Qt builds inside a
    // control, drop out here.
    if (!ok) continue;
    found.push_back({w, id, text});
  }
  // Added to the caller's count, which can run over several dialogs.
  controls += static_cast<int>(found.size());
  for (const Found& f : found) {
    ck.check_text(f);
    // Inside what holds it.
    QWidget* parent = f.widget->parentWidget();
    // geometry() is in the parent's coordinates, the same as parent->rect(), so no mapping is
    // needed.
    const QRect mine = f.widget->geometry();
    if (parent && !parent->rect().contains(mine))
      ck.fault(f, "outside its frame: " + std::to_string(mine.x()) + "," + std::to_string(mine.y()) + " " +
                      Checker::size(mine.width(), mine.height()) + " in " + Checker::size(parent->width(), parent->height()));
  }
  // Starting j after i visits each pair once, so an overlap is reported once, under the control
  // found first.
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j) {
      QWidget* a = found[i].widget;
      QWidget* b = found[j].widget;
      // A container and its contents overlap by design.
      if (ancestor(a, b) || ancestor(b, a)) continue;
      const QRect ra = in_frame(a, frame), rb = in_frame(b, frame);
      // Controls that merely touch do not intersect: x 0 to 9 and x 10 to 19 share no pixel.
      if (!ra.intersects(rb)) continue;
      // A control lying wholly inside a group box is in that box.
      if ((qobject_cast<QGroupBox*>(a) && ra.contains(rb)) || (qobject_cast<QGroupBox*>(b) && rb.contains(ra))) continue;
      const QRect both = ra.intersected(rb);
      ck.fault(found[i], "overlaps control " + std::to_string(found[j].id) + " \"" + found[j].what.toStdString() +
                             "\" by " + Checker::size(both.width(), both.height()));
    }
}

// Gives the first match, so it is unambiguous only while a single dialog is open. The tests
// therefore unload each dialog before they load the next.
QWidget* dialog_frame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->property("korv_dialog").toBool()) return w;
  return nullptr;
}

// Snapshots take a window number, which is not the dialog's number from the resource file. Gives
// -1 when no window shows the dialog.
int window_of_dialog(int dialog) {
  for (int id : window_ids())
    if (const WindowRecord* w = find_window(id); w && w->kind == WindowKind::Dialog && w->dialog.id == dialog) return id;
  return -1;
}

TEST(GuiQtFit, EveryTextOfEveryProgramsDialogsFitsAndNoControlsOverlap) {
  // Qt reads this variable when the application object is created, so it is set before init_gui.
  // The last argument 0 keeps a platform the caller has already chosen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  init_gui(qt_backend());
  std::string shot_dir, shot_tag;
  if (const char* s = std::getenv("KORV_FIT_SHOTS")) {
    const std::string v = s;
    // Splits at the last colon, so the folder's name may contain one itself. Without a colon the
    // whole value is the folder and the tag is "shot".
    const size_t colon = v.rfind(':');
    shot_dir = v.substr(0, colon);
    shot_tag = colon == std::string::npos ? "shot" : v.substr(colon + 1);
    std::filesystem::create_directories(shot_dir);
  }
  int dialogs = 0, controls = 0, texts = 0, faults = 0;
  std::string report;
  for (const char* file : resource_files) {
    const std::string path = std::string(KORV_TEST_DATA_DIR) + "/" + file;
    ResourceSet set;
    std::string error;
    // No resource_use follows, so dialog_load below relies on the load itself having made the set
    // current.
    ASSERT_TRUE(resource_load(path, set, error)) << error;
    // The column templates of grids are no dialogs of their own.
    std::set<int> templates;
    // Collected from the whole file before any dialog is shown, since a template may come earlier
    // in the map than the dialog whose grid names it.
    for (const auto& [id, record] : set.dialogs)
      for (const Control& c : record.controls)
        if (c.kind == ControlKind::Grid) templates.insert(c.grid.template_dialog);
    for (const auto& [id, record] : set.dialogs) {
      if (templates.count(id)) continue;
      ASSERT_TRUE(dialog_load(id)) << file << " " << id;
      // Modeless, so the call returns while the dialog stays up to be measured.
      dialog_show(ShowMode::Modeless);
      pause_serving(0);
      QWidget* frame = dialog_frame();
      ASSERT_NE(frame, nullptr) << file << " dialog " << id;
      Checker ck;
      ck.file = file;
      ck.dialog = id;
      check_dialog(frame, ck, controls);
      ++dialogs;
      texts += ck.texts;
      faults += ck.fault_count;
      report += ck.faults.str();
      // Pictures are taken before dialog_unload, while the window still exists.
      for (const Shot& s : shots) {
        if (!shot_dir.empty() && s.dialog == id && std::string(s.file) == file) {
          EXPECT_TRUE(gui_backend().snapshot(window_of_dialog(id), shot_dir + "/" + s.name + "-" + shot_tag + ".png"));
        }
      }
      // The dialog has to be gone before the next round, or dialog_frame could return the old
      // window.
      dialog_unload(id);
      pause_serving(0);
    }
  }
  finish_gui();
  // An empty set replaces the last file's dialogs, so they do not carry over into the next test.
  resource_use(ResourceSet{});
  std::cout << "checked " << dialogs << " dialogs, " << controls << " controls, " << texts << " texts; " << faults
            << " faults\n";
  // Guards against an empty success: with hardly any dialogs loaded, zero faults would mean
  // nothing.
  EXPECT_GT(dialogs, 250);
  EXPECT_EQ(faults, 0) << report;
}

// A dialog's font line gives its controls that font, and its units grow with
// it: the same dialog at 16 points is about twice as wide as at 8; the
// bold, italic and strikeout marks of a dialog's font reach its controls.
TEST(GuiQtFit, ADialogsOwnFontSetsItsControlsFontAndItsUnits) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  init_gui(qt_backend());
  ResourceSet set;
  std::string error;
  // The two dialogs differ in number, caption and font size, so a difference in their measures
  // comes from the font.
  ASSERT_TRUE(resource_parse("dialog 1 \"Small\"\n  size 100 40\n  font \"DejaVu Sans\" 8\n"
                             "  label 10 \"Text\" at 60 8 30 10\nend\n"
                             "dialog 2 \"Large\"\n  size 100 40\n  font \"DejaVu Sans\" 16\n"
                             "  label 10 \"Text\" at 60 8 30 10\nend\n",
                             "fonts.rc", set, error))
      << error;
  // Underline stays unset, to show that the marks are carried over one by one and not all
  // together.
  set.dialogs[2].italic = true;
  set.dialogs[2].strikeout = true;
  set.dialogs[2].bold = true;
  resource_use(set);
  // Indexed by dialog number, so slot 0 is unused.
  int width[3] = {}, left[3] = {}, points[3] = {};
  bool italic[3] = {}, underline[3] = {}, strikeout[3] = {}, bold[3] = {};
  for (int id : {1, 2}) {
    ASSERT_TRUE(dialog_load(id));
    dialog_show(ShowMode::Modeless);
    pause_serving(0);
    QWidget* frame = dialog_frame();
    ASSERT_NE(frame, nullptr);
    width[id] = frame->width();
    for (QLabel* l : frame->findChildren<QLabel*>())
      if (l->text() == "Text") {
        left[id] = l->x();
        points[id] = l->font().pointSize();
        italic[id] = l->font().italic();
        underline[id] = l->font().underline();
        strikeout[id] = l->font().strikeOut();
        bold[id] = l->font().bold();
      }
    dialog_unload(id);
    pause_serving(0);
  }
  finish_gui();
  resource_use(ResourceSet{});
  EXPECT_EQ(points[1], 8);
  EXPECT_EQ(points[2], 16);
  EXPECT_FALSE(italic[1] || underline[1] || strikeout[1] || bold[1]);
  EXPECT_TRUE(italic[2] && !underline[2] && strikeout[2] && bold[2]);
  // Whole-number arithmetic for factors of 1.6 and 2.4: if the small dialog is 200 wide, the large
  // one must lie between 320 and 480. The slack allows for rounding and for fonts that do not
  // scale exactly.
  EXPECT_GT(width[2], 16 * width[1] / 10);
  EXPECT_LT(width[2], 24 * width[1] / 10);
  EXPECT_GT(left[2], 16 * left[1] / 10);
  EXPECT_LT(left[2], 24 * left[1] / 10);
}

// A flowed dialog holds its texts whatever its font: the simulated-annealing
// options of quillbox (rows of captions and fields in a box, a wrapped line,
// a box with a grid below) at sizes from 8 to 14 points.
TEST(GuiQtFit, AFlowedDialogHoldsItsTextsAtEveryFontSize) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  init_gui(qt_backend());
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_load(std::string(KORV_TEST_DATA_DIR) + "/editor/shell/quillbox.rc", set, error)) << error;
  // Makes sure the at(146) calls below cannot throw.
  ASSERT_EQ(set.dialogs.count(146), 1u);
  std::string report;
  int faults = 0;
  for (int points = 8; points <= 14; ++points) {
    set.dialogs.at(146).font = "DejaVu Sans";
    set.dialogs.at(146).font_size = points;
    // The changed set is handed over again in each round, before the dialog is loaded from it.
    resource_use(set);
    ASSERT_TRUE(dialog_load(146));
    dialog_show(ShowMode::Modeless);
    pause_serving(0);
    QWidget* frame = dialog_frame();
    ASSERT_NE(frame, nullptr);
    Checker ck;
    // Puts the font size into each fault line, as the dialog number is the same in all rounds.
    ck.file = "quillbox.rc at " + std::to_string(points) + " points";
    ck.dialog = 146;
    int controls = 0;
    check_dialog(frame, ck, controls);
    // A dialog that came up nearly empty would have no faults either, so a minimum of measured
    // texts is required.
    EXPECT_GT(ck.texts, 20);
    faults += ck.fault_count;
    report += ck.faults.str();
    dialog_unload(146);
    pause_serving(0);
  }
  finish_gui();
  resource_use(ResourceSet{});
  EXPECT_EQ(faults, 0) << report;
}

}  // namespace korv_gui_qt_fit_test
}  // namespace korv::gui

// The front ends' parameter dialogs on the Qt backend: every text, check
// box and radio button of each dialog fits the place the dialog gives it
// (nothing cut or wrapped), and the TREOR dialog photographed shows its
// texts and fields.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_cw_dialog.h"
#include "curvidex_front_end_dialogs.h"
#include "curvidex_profiles.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace curvidex_front_end_dialogs_qt_test {

using korv::gui::GuiQt;
namespace gui = korv::gui;
using namespace curvidex_classic;

// Returns the id of the first window whose kind is Dialog and whose dialog record carries the
// given id, or -1 when none is open. Callers have to deal with the -1 before they use it as a
// window number.
int dialog_window(int dialog) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id); w && w->kind == gui::WindowKind::Dialog && w->dialog.id == dialog)
      return id;
  return -1;
}

// The texts of the shown widgets that do not fit their places.
std::vector<std::string> cut_texts() {
  std::vector<std::string> cut;
  // allWidgets lists the widgets of the whole application, the main window's and hidden ones
  // included, so the check has to run while the dialog is on the screen; once it is closed its
  // widgets fail the visibility test and nothing would be reported.
  for (QWidget* w : QApplication::allWidgets()) {
    if (!w->isVisible()) continue;
    QString text;
    QSize need;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      // The width is measured as one unbroken line, so a label that Qt would wrap into two lines
      // is reported as too narrow even if its wrapped text fits.
      need = QSize(l->fontMetrics().horizontalAdvance(text), l->fontMetrics().height());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      // A push button's text with its frame; a check box's or radio
      // button's with its mark.
      need = qobject_cast<QPushButton*>(w) ? QSize(b->fontMetrics().horizontalAdvance(text) + 8, b->fontMetrics().height())
                                           : b->sizeHint();
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      text = e->text();
      // Four pixels are added for the space the edit field takes around its text.
      need = QSize(e->fontMetrics().horizontalAdvance(text) + 4, e->fontMetrics().height());
    } else {
      // Other widgets, group boxes with their captions among them, are not measured.
      continue;
    }
    if (text.isEmpty()) continue;
    // A button's place inside its group counts too.
    bool inside = true;
    // The button's geometry and the group's contentsRect are both in the group's coordinates, so
    // they compare directly. QRect's bottom is top + height - 1: in a group 40 high a button may
    // end at row 39 at the latest.
    if (auto* g = qobject_cast<QGroupBox*>(w->parentWidget()))
      inside = g->contentsRect().contains(w->geometry()) && w->geometry().bottom() < g->height();
    // The entry starts with the text and " (", then the size given and the size needed. The second
    // test finds labels by that beginning, so the format must stay in step with it.
    if (w->width() < need.width() || w->height() < need.height() || !inside)
      cut.push_back(text.toStdString() + " (" + std::to_string(w->width()) + "x" + std::to_string(w->height()) +
                    ", needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) + ")");
  }
  return cut;
}

// The controls of a record that overlap another or leave the dialog.
std::vector<std::string> misplaced(const gui::DialogRecord& r) {
  std::vector<std::string> out;
  const auto& c = r.controls;
  for (size_t i = 0; i < c.size(); ++i) {
    // Sizes count from the position, so a control may end exactly at the dialog's edge: x 90 and
    // width 10 fit a width of 100, x 91 does not.
    if (c[i].x < 0 || c[i].y < 0 || c[i].x + c[i].width > r.width || c[i].y + c[i].height > r.height)
      out.push_back(std::to_string(c[i].id) + " outside");
    // Each pair is tested once. Controls that merely touch do not overlap: one at x 10 of width 20
    // and another at x 30 give 30 < 30, which is false.
    for (size_t j = i + 1; j < c.size(); ++j)
      if (c[i].x < c[j].x + c[j].width && c[j].x < c[i].x + c[i].width && c[i].y < c[j].y + c[j].height &&
          c[j].y < c[i].y + c[i].height)
        out.push_back(std::to_string(c[i].id) + " over " + std::to_string(c[j].id));
  }
  return out;
}

std::string lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

TEST_F(GuiQt, FrontEndDialogsShowEveryTextWhole) {
  gui::open_main_window(gui::WindowLayout{"curvidex", 40, 40, 900, 600, 0});
  Treor_Params t;
  t.title = "LaMnO3 50 K";
  t.wavelength = 1.540598f;
  Dicvol_Params d;
  d.n = 20, d.spacing_shown = 2, d.wave = 1.5406f, d.eps = 0.03f, d.zero_ref = 1;
  supercell_module q;
  q.nobs = 12, q.idat = 1, q.cell = {5.43102f, 5.43102f, 5.43102f, 90.0f, 90.0f, 90.0f}, q.lambda = 1.5406f;
  propscan_module k;
  k.propscan_title = "LaMnO3 magnetic phase";
  k.lattice = "P n m a";
  k.cell = "5.73294   7.67415   5.53570   90.0000   90.0000   90.0000";
  k.wavelength_text = "1.5406";
  // Empty rows are included on purpose of coverage; cut_texts passes over empty texts, so the
  // filled fields are the ones measured.
  const Application_Rows apps{"/usr/bin/editor", "xdg-open", "", "/usr/bin/evince", "", "", ""};
  Seq_Run_Args seq;
  seq.pcr_file = "lamno3.pcr", seq.x_legend = "Temperature (K)", seq.temperatures_file = "temps.txt";
  curvidex_params sx;
  sx.state.kind.sx_intensity_plot = true;
  std::vector<std::string> seq_names{"GLOBAL_CHI_2", "RB_1 (%)", "RF_1 (%)", "Unit_Cell_Volume_1", "Weight_Fraction_1"};
  // With the five names above this makes 23, more than the 20 check boxes of one column, so the
  // layout of a further column is tested too.
  for (int i = 1; i <= 18; ++i) seq_names.push_back("Biso_Mn" + std::to_string(i));
  const gui::DialogRecord records[] = {treor_dialog_record(t, 2),    dicvol_dialog_record(d),
                                       supercell_dialog_record(q),   kvt_0_dialog_record(q),
                                       kvt_1_dialog_record(q),       propscan_dialog_record(k),
                                       applications_dialog_record(apps), pvseq_dialog_record(seq),
                                       plot_type_dialog_record(sx),
                                       indexing_dialog_record("Input parameters for ITO.", "LaMnO3", 1.5406f, 0.0f),
                                       seq_curves_dialog_record(sx, 1, seq_names, "lamno3.SEQ"),
                                       skip_background_dialog_record(),
                                       viewer_question_dialog_record("Launch the PostScript viewer ?")};
  for (const gui::DialogRecord& r : records) {
    SCOPED_TRACE(r.caption + " " + std::to_string(r.id));
    EXPECT_TRUE(misplaced(r).empty()) << lines(misplaced(r));
    ASSERT_TRUE(gui::dialog_load(r));
    // The dialog's id in the name keeps the pictures of the different dialogs apart.
    const std::string shot = scratch(("_" + std::to_string(r.id) + ".png").c_str());
    std::vector<std::string> cut;
    int window = -1;
    bool taken = false;
    // The callback works while dialog_show below is running and writes its findings into these
    // locals, which are read after dialog_show has returned.
    later(600, [&] {
      gui::pause_serving(300);
      window = dialog_window(r.id);
      cut = cut_texts();
      if (window >= 0) taken = gui::gui_backend().snapshot(window, shot);
      // Posted last, since button 2 ends the dialog and the texts and the picture must be taken
      // before. A window not found (-1) is sent as 0, and taken then stays false, which fails the
      // test further down.
      gui::post_message(message(gui::MessageKind::PushButton, 2, r.id, std::max(window, 0)));
    }, [&r] { return shown_dialog(r.id) != nullptr; });
    EXPECT_EQ(gui::dialog_show(), 2);
    gui::dialog_unload(r.id);
    EXPECT_TRUE(cut.empty()) << lines(cut);
    ASSERT_TRUE(taken);
    const QImage img(QString::fromStdString(shot));
    ASSERT_FALSE(img.isNull());
    // Its texts and fields: TREOR's dialog has 16 texts, 3 radio buttons,
    // 8 fields and 2 buttons; the background question a line and 2 buttons.
    EXPECT_GT(count_dark_pixels(shot, 0).first,
              r.id == treor_dialog_id                                                        ? 1500
              : r.id == skip_background_dialog_id || r.id == viewer_question_dialog_id ? 500
                                                                                       : 1000);
    // When the variable is set, its value is the beginning of the kept file's name: "/tmp/shot"
    // gives "/tmp/shot_5710.png" for the TREOR dialog. Overwriting lets a repeated run replace the
    // earlier picture, where copy_file would otherwise throw.
    if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
      std::filesystem::copy_file(shot, std::string(keep) + "_" + std::to_string(r.id) + ".png",
                                 std::filesystem::copy_options::overwrite_existing);
    // Removed after the pixel count and the copy, which both read it; an ASSERT that fails earlier
    // leaves the picture on disk.
    std::filesystem::remove(shot);
  }
}

// The fit parameter dialogs of two peaks: no control over another, every
// label on one line in its place; the output buttons of the constant-wavelength dialog side by side, left to
// right in one row, each inside its box.
TEST_F(GuiQt, FitParameterDialogsKeepTheirControlsApart) {
  gui::open_main_window(gui::WindowLayout{"curvidex", 40, 40, 900, 600, 0});
  CW_Fit_Context cw;
  cw.model.Nbac = 2;
  cw.npeaks = 2;
  CW_Dialog_Setting setting;
  setting.create_irf = true;
  TOF_Fit_Context tof;
  tof.model.Nbac = 2;
  tof.npeaks = 2;
  const gui::DialogRecord records[] = {cwl_dialog_record(cwl_dialog_open(cw, setting), 2),
                                       tof_dialog_record(tof_dialog_open(tof, IRF_Resolution{}, false), 2)};
  for (const gui::DialogRecord& r : records) {
    SCOPED_TRACE(r.caption);
    EXPECT_TRUE(misplaced(r).empty()) << lines(misplaced(r));
    ASSERT_TRUE(gui::dialog_load(r));
    std::vector<QRect> radios;
    bool inside = true;
    std::vector<std::string> cut;
    later(600, [&] {
      gui::pause_serving(300);
      cut = cut_texts();
      for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QRadioButton*>(w); b && b->isVisible()) {
          // Positions are mapped to the window because each button's own geometry is relative to
          // its parent, and buttons in different boxes could not be compared by it.
          radios.push_back(QRect(b->mapTo(b->window(), QPoint(0, 0)), b->size()));
          auto* g = qobject_cast<QGroupBox*>(b->parentWidget());
          // A radio button whose parent is no group box counts as outside, and one failure keeps
          // the flag false for the rest.
          inside = inside && g && g->contentsRect().contains(b->geometry());
        }
      gui::post_message(message(gui::MessageKind::PushButton, 2, r.id, std::max(dialog_window(r.id), 0)));
    }, [&r] { return shown_dialog(r.id) != nullptr; });
    EXPECT_EQ(gui::dialog_show(), 2);
    gui::dialog_unload(r.id);
    EXPECT_TRUE(inside);
    // Every label whole on its line in its 60 units ("Right background:",
    // "I(Ka2)/I(Ka1) ratio:", "Number of cycles:" ...); the edits' values
    // may scroll.
    std::vector<std::string> labels_cut;
    // rfind from position 0 tests the beginning alone: a cut label "Number of cycles:" is listed
    // as "Number of cycles: (" and its sizes. Entries that match no label's text, such as long
    // edit values, are dropped.
    for (const std::string& t : cut)
      for (const gui::Control& c : r.controls)
        if (c.kind == gui::ControlKind::Label && !c.text.empty() && t.rfind(c.text + " (", 0) == 0) labels_cut.push_back(t);
    EXPECT_TRUE(labels_cut.empty()) << lines(labels_cut);
    if (r.id != cw_dialog_id) continue;
    // Stops the test before radios[0] is read from an empty list.
    ASSERT_EQ(radios.size(), 3u);
    // allWidgets promises no order, so the buttons are sorted by x before neighbours are compared.
    std::sort(radios.begin(), radios.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    for (size_t i = 1; i < radios.size(); ++i) {
      EXPECT_EQ(radios[i].y(), radios[0].y());
      // QRect's right is left + width - 1: after a button at x 10 of width 50 the next may start
      // at 59 or later.
      EXPECT_GE(radios[i].left(), radios[i - 1].right());
    }
  }
}

}  // namespace curvidex_front_end_dialogs_qt_test

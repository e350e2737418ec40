/*
 * Turns the window records of the facade into Qt toolbars, icons, choosers and window flags. A
 * toolbar change either rebuilds one slot of a window or refreshes the buttons of one command in
 * place. Both paths share a table kept by window id, which tracks the live bars and their actions.
 * User input travels back out: a button press goes to the facade with window id and command, and a
 * closed chooser posts a ModalAnswer message.
 */
#include <QAction>
#include <QBoxLayout>
#include <QColorDialog>
#include <QFontDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <map>
#include <string>

#include "korv_gui_core.h"
#include "korv_gui_icons.h"
#include "korv_gui_qt_internal.h"
#include "korv_gui_services.h"
#include "korv_gui_toolbar.h"

namespace korv::gui::qt_detail {

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The QPointers turn null when Qt deletes a bar or action, for example together with its window,
// so entries are tested before use. One command may have several actions, on either slot, hence
// the multimap.
struct Bars {
  std::array<QPointer<QToolBar>, 2> bar_slots;
  std::multimap<int, QPointer<QAction>> actions;  // by command
};
std::map<int, Bars>& bars() {
  static std::map<int, Bars> b;
  return b;
}

// Icon colours hold red in the high byte: 0xFF8000 gives 255, 128, 0. The chooser's colour in
// open_choice is packed the other way round.
QColor icon_colour(int rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// An icon of the kit's table drawn on a size x size pixmap, antialiased.
QPixmap icon_pixmap(const Icon& icon, int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing, true);
  // From here on coordinates and stroke widths are in units of the icon grid, so one shape table
  // serves every pixel size.
  const double scale = static_cast<double>(size) / icon_grid;
  g.scale(scale, scale);
  for (const IconShape& s : icon.shapes) {
    if (s.stroke < 0) {
      g.setPen(Qt::NoPen);
    } else {
      QPen pen(icon_colour(s.stroke), s.width, s.dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      // Qt counts dash lengths in pen widths. Dividing by the width keeps dashes of 2 and gaps of
      // 1.5 grid units: a width of 0.5 gives 4 and 3.
      if (s.dashed) pen.setDashPattern({2.0 / s.width, 1.5 / s.width});
      g.setPen(pen);
    }
    g.setBrush(s.fill < 0 ? QBrush(Qt::NoBrush) : QBrush(icon_colour(s.fill)));
    const std::vector<float>& v = s.values;
    QPolygonF points;
    // Values are read as x, y pairs and an odd last one is dropped; i + 1 < size also holds off an
    // empty list. Only Line and Polygon use the points.
    for (size_t i = 0; i + 1 < v.size(); i += 2) points << QPointF(v[i], v[i + 1]);
    switch (s.kind) {
      case IconShapeKind::Line: g.drawPolyline(points); break;
      case IconShapeKind::Polygon: g.drawPolygon(points); break;
      case IconShapeKind::Circle: g.drawEllipse(QPointF(v[0], v[1]), v[2], v[2]); break;
      case IconShapeKind::Rectangle: g.drawRect(QRectF(v[0], v[1], v[2], v[3])); break;
      case IconShapeKind::Arc:
        // Values are centre x, centre y, radius, start and span in degrees. Qt wants sixteenths of
        // a degree, so 90 becomes 1440.
        g.drawArc(QRectF(v[0] - v[2], v[1] - v[2], 2 * v[2], 2 * v[2]), qRound(v[3] * 16), qRound(v[4] * 16));
        break;
    }
  }
  g.end();
  return p;
}

// A button's image: an icon of the kit, its file, or a glyph of our own (a
// framed initial of the tip).
QIcon button_icon(const ToolbarButton& b, int size) {
  if (const Icon* icon = image_icon(b.image)) {
    QIcon i(icon_pixmap(*icon, size));
    // QIcon does not enlarge a pixmap, so the drawing at double size serves larger requests and
    // dense screens.
    i.addPixmap(icon_pixmap(*icon, 2 * size));
    return i;
  }
  QPixmap file(qs(b.image));
  if (!file.isNull()) return QIcon(file.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QPen(QColor(60, 60, 60), 1));
  g.setBrush(QColor(225, 232, 245));
  g.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), 3, 3);
  const QString tip = qs(toolbar_tip(b)).trimmed();
  // Without a tip the last two digits of the command stand in: 40012 shows 12, 40005 shows 5.
  const QString letter = tip.isEmpty() ? QString::number(b.command % 100) : tip.left(1).toUpper();
  QFont f = g.font();
  f.setPixelSize(size * 2 / 3);
  f.setBold(true);
  g.setFont(f);
  g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
  g.end();
  return QIcon(p);
}

// Copies the record's state to the action. setChecked does not emit triggered, so a refresh sends
// no command.
void show_state(QAction* a, const ToolbarButton& b) {
  a->setEnabled(b.enabled);
  a->setCheckable(b.checkable);
  a->setChecked(b.checkable && b.checked);
}

// A main window's toolbars go in its toolbar area, the second under the
// first; a child window's at the top of its layout.
void build_slot(QWidget* frame, const WindowRecord& w, int slot) {
  auto* mw = qobject_cast<QMainWindow*>(frame);
  auto* box = mw ? nullptr : qobject_cast<QBoxLayout*>(frame->layout());
  if (!mw && !box) return;
  Bars& bs = bars()[w.id];
  QPointer<QToolBar>& tb = bs.bar_slots[static_cast<size_t>(slot - 1)];
  if (tb) {
    // Actions are children of their bar, so the parent tells which entries belong to this slot;
    // the other slot's stay. This has to come before the delete, while the parent can still be
    // compared.
    for (auto it = bs.actions.begin(); it != bs.actions.end();)
      it = (!it->second || it->second->parent() == tb.data()) ? bs.actions.erase(it) : std::next(it);
    if (mw) mw->removeToolBar(tb);
    // The delete also nulls tb, which refers to the stored slot, so the returns below leave the
    // slot empty. That is how a toolbar is taken away.
    delete tb.data();
  }
  if (slot > static_cast<int>(w.toolbars.size())) return;
  const Toolbar& t = w.toolbars[static_cast<size_t>(slot - 1)];
  if (t.id == 0 && t.buttons.empty()) return;
  tb = new QToolBar(QString("Toolbar %1").arg(t.id), frame);
  tb->setObjectName(QString("korv_toolbar_%1").arg(slot));
  tb->setIconSize(QSize(t.icon_size, t.icon_size));
  tb->setMovable(false);
  if (mw) {
    if (slot == 2) mw->addToolBarBreak();
    mw->addToolBar(Qt::TopToolBarArea, tb);
  } else {
    // The second bar goes below the first only if there is one; otherwise it takes the top place.
    box->insertWidget(slot == 2 && bs.bar_slots[0] ? 1 : 0, tb);
  }
  const int id = w.id;
  for (const ToolbarButton& b : t.buttons) {
    if (b.command == 0) {
      tb->addSeparator();
      continue;
    }
    auto* a = new QAction(button_icon(b, t.icon_size), qs(toolbar_tip(b)), tb);
    a->setToolTip(qs(toolbar_tip(b)));
    a->setProperty("korv_command", b.command);
    show_state(a, b);
    const int command = b.command;
    // Qt flips a checkable action before triggered arrives, so the record is looked up anew and
    // its mark restored before the press is reported. Id and command are captured by value, which
    // leaves the handler independent of the record passed in.
    QObject::connect(a, &QAction::triggered, a, [a, id, command] {
      // The check mark is the program's to set.
      if (const ToolbarButton* r = find_toolbar_button(id, command)) show_state(a, *r);
      detail::toolbar_user_press(id, command);
    });
    tb->addAction(a);
    bs.actions.emplace(command, a);
  }
}

}  // namespace

// For Change::Toolbar detail is a slot, counted from 1; otherwise it is a command, whose buttons
// are updated without rebuilding the bar.
void toolbar_change(QWidget* frame, const WindowRecord& w, Change c, int detail) {
  if (!frame) return;
  if (c == Change::Toolbar) {
    if (detail >= 1 && detail <= toolbar_slots) build_slot(frame, w, detail);
    return;
  }
  const ToolbarButton* b = find_toolbar_button(w.id, detail);
  if (!b) return;
  auto range = bars()[w.id].actions.equal_range(detail);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second) show_state(it->second, *b);
}

// Returns at once with the dialog showing. On acceptance the answer's text is "points style
// family" or "red green blue", such as "14 2 Sans" or "10 20 30"; on cancel it is empty. The
// family comes last because it may contain spaces.
QWidget* open_choice(QWidget* parent, const WindowRecord& w) {
  const int id = w.id;
  QDialog* d = nullptr;
  if (w.choice.font) {
    QFont f(qs(w.choice.initial.face), w.choice.initial.points > 0 ? w.choice.initial.points : 10);
    // Style bits are 1 bold, 2 italic and 4 underline, so 5 is bold and underlined; the answer
    // packs them the same way.
    f.setBold((w.choice.initial.style & 1) != 0);
    f.setItalic((w.choice.initial.style & 2) != 0);
    f.setUnderline((w.choice.initial.style & 4) != 0);
    auto* fd = new QFontDialog(f, parent);
    fd->setOption(QFontDialog::DontUseNativeDialog, true);
    QObject::connect(fd, &QDialog::finished, fd, [fd, id](int result) {
      Message m;
      m.kind = MessageKind::ModalAnswer;
      m.window = id;
      m.value1 = exit_cancel;
      if (result == QDialog::Accepted) {
        const QFont s = fd->selectedFont();
        const int style = (s.bold() ? 1 : 0) | (s.italic() ? 2 : 0) | (s.underline() ? 4 : 0);
        // pointSize is -1 for a font sized in pixels; 10 is then reported.
        const int points = s.pointSize() > 0 ? s.pointSize() : 10;
        m.value1 = exit_ok;
        m.text = std::to_string(points) + " " + std::to_string(style) + " " + s.family().toStdString();
      }
      post(m);
    });
    d = fd;
  } else {
    const int c = w.choice.colour;
    // Red is in the low byte: 0x1E140A opens the dialog at 10, 20, 30.
    auto* cd = new QColorDialog(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), parent);
    cd->setOption(QColorDialog::DontUseNativeDialog, true);
    QObject::connect(cd, &QDialog::finished, cd, [cd, id](int result) {
      Message m;
      m.kind = MessageKind::ModalAnswer;
      m.window = id;
      m.value1 = exit_cancel;
      if (result == QDialog::Accepted) {
        const QColor s = cd->selectedColor();
        m.value1 = exit_ok;
        m.text = std::to_string(s.red()) + " " + std::to_string(s.green()) + " " + std::to_string(s.blue());
      }
      post(m);
    });
    d = cd;
  }
  d->setWindowTitle(qs(w.title));
  // Set before show, since a change of modality does not take effect on a visible window until it
  // is hidden and shown again.
  d->setWindowModality(Qt::ApplicationModal);
  d->show();
  return d;
}

void apply_window_flags(QWidget* frame, QWidget* client, const WindowRecord& w) {
  // Changing a window flag hides a visible window, so this belongs before the frame is first
  // shown.
  if (w.flags & window_on_top) frame->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (w.flags & window_bars_only) {
    // Menu bar and toolbars only: the client area takes no room.
    client->setMaximumHeight(0);
    client->hide();
  }
}

// Several buttons held are combined by OR; those beyond left, middle and right are ignored.
int held_buttons(Qt::MouseButtons b) {
  return ((b & Qt::LeftButton) ? mouse_left : 0) | ((b & Qt::MiddleButton) ? mouse_middle : 0) |
         ((b & Qt::RightButton) ? mouse_right : 0);
}

QIcon image_of(const std::string& image, int size) {
  if (const Icon* icon = image_icon(image)) {
    QIcon i(icon_pixmap(*icon, size));
    i.addPixmap(icon_pixmap(*icon, 2 * size));
    return i;
  }
  // A file Qt cannot read gives a null icon here, without the framed letter that button_icon falls
  // back to.
  return QIcon(QPixmap(qs(image)));
}

}  // namespace korv::gui::qt_detail

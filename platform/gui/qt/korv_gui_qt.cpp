#include "korv_gui_qt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QIcon>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLocale>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "korv_gui_callbacks.h"
#include "korv_gui_controls.h"
#include "korv_gui_core.h"
#include "korv_gui_dialog.h"
#include "korv_gui_icons.h"
#include "korv_gui_draw.h"
#include "korv_gui_modal.h"
#include "korv_gui_qt_internal.h"
#include "korv_gui_qt_text.h"
#include "korv_gui_raster_internal.h"
#include "korv_gui_resource.h"
#include "korv_gui_dialog_internal.h"
#include "korv_io_replace.h"
#include "korv_gui_shell.h"
#include "korv_gui_viewer.h"

// On an X display the system's D-Bus library keeps a buffer to the end of
// the process, and the font configuration that Qt's fonts load keeps its
// patterns: LeakSanitizer (sanitizer builds) is told to ignore both in every
// program and test on this backend.  Mesa's driver (swrast_dri.so under
// Xvfb) keeps a few blocks too; the GL views keep it loaded to the end so
// that they are known by it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:_dri.so\n";
}

namespace korv::gui {

namespace {

// The widest status text, in pixels, that its part always shows whole.
constexpr int status_caption_limit = 160;

// Role of a widget that reports events: the window's frame (close requests)
// or its client area (mouse, resize, expose).
enum class Role { Frame, Client, Editor, Marking };

// The client area of a window or pane: shows the image drawn into it.
class Canvas : public QWidget {
 public:
  explicit Canvas(QWidget* parent) : QWidget(parent) {}
  QImage image;  // null until something is drawn or put into the window

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, image);
  }
};

struct QtWindow {
  QWidget* frame = nullptr;    // QMainWindow, child window, or the pane widget
  QWidget* client = nullptr;   // where content goes and mouse events come from
  Canvas* canvas = nullptr;    // the client as a drawing target
  std::map<std::pair<int, int>, QWidget*> dialog_controls;  // a dialog's controls by dialog and id
  QPlainTextEdit* text = nullptr;
  QWidget* text_box = nullptr;  // the text view with its command line
  bool command_line = false;    // text_box holds the command entry line
  QSplitter* splitter = nullptr;
  std::vector<QLabel*> status;
  QStatusBar* child_status = nullptr;  // a child window's status bar
  QTextBrowser* browser = nullptr;     // a help viewer's page
  std::map<int, QAction*> actions;
};

class EventFilter;

struct QtState {
  std::unique_ptr<QApplication> app;
  std::map<int, QtWindow> windows;
  std::map<int, QTimer*> timers;
  EventFilter* filter = nullptr;
  long posted = 0;        // messages this backend put in the queue
  bool inserting = false; // a programmatic text change, not the user's
  std::map<int, QImage> bitmaps;
  std::unique_ptr<QPrinter> printer;  // the one the print dialog set up last
};

QtState& qs() {
  static QtState s;
  return s;
}

void post(const Message& m) {
  if (post_message(m)) ++qs().posted;
}

int key_state(Qt::KeyboardModifiers k) {
  int s = 0;
  if (k & Qt::ShiftModifier) s |= key_shift;
  if (k & Qt::ControlModifier) s |= key_control;
  if (k & Qt::AltModifier) s |= key_alt;
  return s;
}

int mouse_button(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

// The layer's key code: the character typed, a letter as its capital with
// Ctrl or Alt, function keys and the editing keys as the layer numbers them.
int key_code(const QKeyEvent* ke) {
  const int k = ke->key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return key_function_base + (k - Qt::Key_F1) + 1;
  switch (k) {
    case Qt::Key_Escape: return key_escape;
    case Qt::Key_Delete: return key_delete;
    case Qt::Key_Insert: return key_insert;
    case Qt::Key_Home: return key_home;
    case Qt::Key_End: return key_end;
    case Qt::Key_PageUp: return key_page_up;
    case Qt::Key_PageDown: return key_page_down;
    default: break;
  }
  const QString t = ke->text();
  if ((ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 && !t.isEmpty() && t[0].unicode() >= 32)
    return t[0].unicode();
  return (!t.isEmpty() && t[0].unicode() >= 32) ? t[0].unicode() : k;
}

class EventFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    // Page Up and Page Down of a real spinner move it by its page step.
    if (ev->type() == QEvent::KeyPress) {
      auto* sp = qobject_cast<QDoubleSpinBox*>(obj);
      const QVariant page = obj->property("korv_page_step");
      const int key = static_cast<QKeyEvent*>(ev)->key();
      if (sp && page.isValid() && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        if (!sp->isReadOnly()) sp->setValue(sp->value() + (key == Qt::Key_PageUp ? 1.0 : -1.0) * page.toDouble());
        return true;
      }
    }
    QVariant idv = obj->property("korv_id");
    if (!idv.isValid()) return false;
    const int id = idv.toInt();
    const Role role = static_cast<Role>(obj->property("korv_role").toInt());
    Message m;
    m.window = id;
    switch (ev->type()) {
      case QEvent::Close:
        if (role != Role::Frame) return false;
        ev->ignore();  // the program decides
        m.kind = MessageKind::CloseRequest;
        post(m);
        return true;
      case QEvent::Show:
        if (role != Role::Client) return false;
        m.kind = MessageKind::Expose;
        post(m);
        return false;
      case QEvent::Resize: {
        if (role != Role::Client) return false;
        auto* r = static_cast<QResizeEvent*>(ev);
        m.kind = MessageKind::Resize;
        m.x = r->size().width();
        m.y = r->size().height();
        const WindowRecord* w = find_window(id);
        if (w && w->width == m.x && w->height == m.y) return false;
        post(m);
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        if (role == Role::Marking) {
          // The left button released over a line window's text: what it
          // marked comes to the layer (the view keeps its own handling).
          auto* me = static_cast<QMouseEvent*>(ev);
          auto* te = qobject_cast<QPlainTextEdit*>(obj->parent());
          if (ev->type() != QEvent::MouseButtonRelease || me->button() != Qt::LeftButton || !te) return false;
          const QString marked = te->textCursor().selectedText();
          if (marked.isEmpty()) return false;
          m.kind = MessageKind::Command;
          m.value1 = kit_copy_text;
          m.text = QString(marked).replace(QChar::ParagraphSeparator, QChar('\n')).toStdString();
          post(m);
          return false;
        }
        if (role != Role::Client) return false;
        auto* me = static_cast<QMouseEvent*>(ev);
        m.kind = ev->type() == QEvent::MouseButtonPress     ? MessageKind::MouseDown
                 : ev->type() == QEvent::MouseButtonRelease ? MessageKind::MouseUp
                                                            : MessageKind::MouseMove;
        m.value1 = mouse_button(me->button());
        m.key_state = key_state(me->modifiers());
        m.buttons = qt_detail::held_buttons(me->buttons());
        QPoint p = me->position().toPoint();
        m.x = p.x();
        m.y = p.y();
        post(m);
        return true;  // taken here, so that no parent window reports it again
      }
      case QEvent::Wheel: {
        // The wheel as the X server gives it: a press of button 4 for each
        // notch away from the user, of button 5 for each towards.
        if (role != Role::Client) return false;
        auto* we = static_cast<QWheelEvent*>(ev);
        const int dy = we->angleDelta().y();
        if (dy == 0) return false;
        const int notches = std::max(1, std::abs(dy) / 120);
        const QPoint p = we->position().toPoint();
        for (int k = 0; k < notches; ++k) {
          Message w = m;
          w.kind = MessageKind::MouseDown;
          w.value1 = dy > 0 ? 4 : 5;
          w.key_state = key_state(we->modifiers());
          w.x = p.x();
          w.y = p.y();
          post(w);
        }
        ev->accept();
        return true;
      }
      case QEvent::KeyPress: {
        if (role == Role::Marking) return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (obj->property("korv_dialog").toBool()) {
          // A dialog's keys are its controls'; Return or Enter that no
          // control took presses the focused push button, else the
          // dialog's default one; Escape closes it.
          if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            auto* frame = qobject_cast<QWidget*>(obj);
            if (!frame) return false;
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (focused && frame->isAncestorOf(focused) && focused->isEnabled()) {
              focused->click();
              return true;
            }
            for (QPushButton* b : frame->findChildren<QPushButton*>())
              if (b->isDefault() && b->isEnabled() && b->isVisible()) {
                b->click();
                return true;
              }
            return false;
          }
          if (ke->key() != Qt::Key_Escape) return false;
          m.kind = MessageKind::CloseRequest;
          post(m);
          return true;
        }
        m.kind = MessageKind::Key;
        m.value1 = key_code(ke);
        m.key_state = key_state(ke->modifiers());
        if (role == Role::Editor) {
          // An editor's keys are its text's (undo, cut, copy, paste, ...) but
          // for the commands the layer carries out: save and print.
          const int command = accelerator_command(m.value1, m.key_state);
          if (command != editor_command_save && command != editor_command_print) return false;
          post(m);
          return true;
        }
        post(m);
        return true;  // as for the mouse: one message per key
      }
      default:
        return false;
    }
  }
};

// A grid's editors: a text column with a length takes no more characters
// than that (the table's "korv_lengths", one a column, 0 no limit); a ranged
// integer or real column only a number in its range, as its plain field
// (the table's "korv_ranges", one a column: empty, or kind, low and high).
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const QVariantList lengths = this->parent() ? this->parent()->property("korv_lengths").toList() : QVariantList();
    const QVariantList ranges = this->parent() ? this->parent()->property("korv_ranges").toList() : QVariantList();
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (e && index.column() < lengths.size() && lengths[index.column()].toInt() > 0)
      e->setMaxLength(lengths[index.column()].toInt());
    if (e && index.column() < ranges.size()) {
      const QVariantList r = ranges[index.column()].toList();
      if (r.size() == 3 && r[0].toInt() == static_cast<int>(ControlKind::IntegerField)) {
        e->setValidator(new QIntValidator(r[1].toInt(), r[2].toInt(), e));
      } else if (r.size() == 3) {
        auto* v = new QDoubleValidator(r[1].toDouble(), r[2].toDouble(), 1000, e);
        v->setNotation(QDoubleValidator::ScientificNotation);
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v->setLocale(c);
        e->setValidator(v);
      }
    }
    return editor;
  }
};

void tag(QWidget* w, int id, Role role) {
  w->setProperty("korv_id", id);
  w->setProperty("korv_role", static_cast<int>(role));
  w->installEventFilter(qs().filter);
  if (role == Role::Client) w->setMouseTracking(true);
}

// The font of listings and text boxes: the system's fixed font when each
// character of a listing takes the same advance in it (fontconfig may name a
// "monospace" whose metrics do not say so, or one that is not), else the
// first installed family where they do.  Columns of numbers line up in it.
bool advances_equal(const QFont& f) {
  const QFontMetrics m(f);
  const int w = m.horizontalAdvance(QLatin1Char('M'));
  for (const char* c = "il.W0 |:-_8"; *c != '\0'; ++c)
    if (m.horizontalAdvance(QLatin1Char(*c)) != w) return false;
  return w > 0;
}

QFont fixed_font() {
  static const QFont chosen = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (advances_equal(f)) return f;
    for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Noto Mono", "FreeMono",
                               "Nimbus Mono PS", "Courier New", "Courier", "Monospace"}) {
      QFont g(QString::fromLatin1(family), f.pointSize() > 0 ? f.pointSize() : 10);
      g.setStyleHint(QFont::TypeWriter);
      g.setFixedPitch(true);
      if (advances_equal(g)) return g;
    }
    for (const QString& family : QFontDatabase::families()) {
      QFont g(family, f.pointSize() > 0 ? f.pointSize() : 10);
      if (advances_equal(g)) return g;
    }
    return f;
  }();
  return chosen;
}

QString qstr(const std::string& s);

// A control's own face and points.  A face the screen lacks is left to the
// font matcher, except a fixed-pitch one (Courier and its kin, a "Mono"),
// which becomes the kit's fixed font, so that columns still line up; so
// does a fixed-pitch face the screen has whose characters do not all take
// one advance (an alias the matcher filled with another family).
QFont control_font(const Control& c, const QFont& base) {
  QFont f = base;
  if (!c.font.empty()) {
    const QString face = qstr(c.font);
    const bool fixed_face = face.contains(QLatin1String("Courier"), Qt::CaseInsensitive) ||
                            face.contains(QLatin1String("Mono"), Qt::CaseInsensitive) ||
                            face.compare(QLatin1String("Consolas"), Qt::CaseInsensitive) == 0 ||
                            face.compare(QLatin1String("Lucida Console"), Qt::CaseInsensitive) == 0;
    f.setFamily(face);
    if (fixed_face && (!QFontDatabase::hasFamily(face) || !advances_equal(f))) f = fixed_font();
  }
  if (c.font_size > 0) f.setPointSize(c.font_size);
  if (c.bold) f.setBold(true);
  return f;
}

QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string without_cr(const std::string& s) {
  std::string o;
  o.reserve(s.size());
  for (char c : s)
    if (c != '\r') o += c;
  return o;
}

// A box's text: a carriage return alone breaks the line, as a line feed
// does (CR LF is one break).
std::string box_lines(const std::string& s) {
  std::string o;
  o.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') o += s[i];
    else if (i + 1 >= s.size() || s[i + 1] != '\n') o += '\n';
  }
  return o;
}

QWidget* parent_frame() {
  auto it = qs().windows.find(0);
  return it == qs().windows.end() ? nullptr : it->second.frame;
}

// Menus.
void fill_menu(QtWindow& qw, int id, QMenu* menu, const std::vector<MenuItem>& items);

QAction* make_action(QtWindow& qw, int id, QObject* owner, const MenuItem& it) {
  auto* a = new QAction(qstr(it.text), owner);
  a->setEnabled(it.enabled);
  a->setCheckable(it.checkable);
  a->setChecked(it.checkable && it.checked);
  const int command = it.command;
  QObject::connect(a, &QAction::triggered, a, [a, id, command] {
    // The check mark is the program's to set.
    if (const MenuItem* r = find_menu_item(command, id)) a->setChecked(r->checkable && r->checked);
    Message m;
    m.kind = MessageKind::Command;
    m.window = id;
    m.value1 = command;
    post(m);
  });
  QObject::connect(a, &QAction::hovered, a, [id, command] { detail::menu_user_highlight(id, command); });
  // The key the label names after its tab is the action's shortcut.
  if (const size_t tab = it.text.find('\t'); tab != std::string::npos) {
    const QKeySequence keys(qstr(it.text.substr(tab + 1)));
    if (!keys.isEmpty()) a->setShortcut(keys);
  }
  qw.actions[command] = a;
  return a;
}

// A popup's own state; one with a number is reached by it as an item is.
// Highlighted, a numbered popup shows its help line as an item does.
void popup_state(QtWindow& qw, int id, QMenu* sub, const MenuItem& it) {
  QAction* a = sub->menuAction();
  a->setEnabled(it.enabled);
  a->setCheckable(it.checkable);
  a->setChecked(it.checkable && it.checked);
  if (it.command == 0) return;
  qw.actions[it.command] = a;
  const int command = it.command;
  QObject::connect(a, &QAction::hovered, a, [id, command] { detail::menu_user_highlight(id, command); });
}

void fill_menu(QtWindow& qw, int id, QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    if (!it.items.empty()) {
      QMenu* sub = menu->addMenu(qstr(it.text));
      popup_state(qw, id, sub, it);
      fill_menu(qw, id, sub, it.items);
    } else if (it.command == 0 && it.text.find_first_not_of(' ') == std::string::npos) {
      menu->addSeparator();
    } else {
      menu->addAction(make_action(qw, id, menu, it));
    }
  }
}

void build_menu_bar(QtWindow& qw, const WindowRecord& w) {
  auto* mw = qobject_cast<QMainWindow*>(qw.frame);
  // A child window's bar sits in its layout above the content.
  if (!mw && (w.kind != WindowKind::Child || !qw.frame->layout())) return;
  qw.actions.clear();
  QMenuBar* bar = new QMenuBar(qw.frame);
  for (const MenuItem& it : w.menu) {
    if (!it.items.empty()) {
      QMenu* m = bar->addMenu(qstr(it.text));
      popup_state(qw, w.id, m, it);
      fill_menu(qw, w.id, m, it.items);
    } else if (it.command != 0) {
      bar->addAction(make_action(qw, w.id, bar, it));
    }
  }
  if (mw) {
    mw->setMenuBar(bar);  // the old bar is deleted
  } else {
    QWidget* old = qw.frame->layout()->menuBar();
    qw.frame->layout()->setMenuBar(bar);
    delete old;
  }
}

const MenuItem* item_of(const std::vector<MenuItem>& items, int command) {
  for (const MenuItem& it : items) {
    if (it.command == command && command != 0) return &it;
    if (const MenuItem* in = item_of(it.items, command)) return in;
  }
  return nullptr;
}

// Content area of a window: its layout gets the text view or the splitter.
QVBoxLayout* content_layout(QtWindow& qw) {
  auto* l = qobject_cast<QVBoxLayout*>(qw.client->layout());
  if (!l) {
    l = new QVBoxLayout(qw.client);
    l->setContentsMargins(0, 0, 0, 0);
  }
  return l;
}

void open_frame(const WindowRecord& w) {
  QtState& s = qs();
  QtWindow qw;
  if (w.kind == WindowKind::Main) {
    auto* mw = new QMainWindow();
    qw.frame = mw;
    qw.canvas = new Canvas(mw);
    qw.client = qw.canvas;
    mw->setCentralWidget(qw.client);
  } else {
    auto* f = new QWidget(parent_frame(), Qt::Window);
    qw.frame = f;
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(0, 0, 0, 0);
    qw.canvas = new Canvas(f);
    qw.client = qw.canvas;
    l->addWidget(qw.client);
  }
  qw.frame->setAttribute(Qt::WA_DeleteOnClose, false);
  qw.frame->setWindowTitle(qstr(w.title));
  qw.frame->move(w.x, w.y);
  qw.frame->resize(w.width, w.height);
  tag(qw.frame, w.id, Role::Frame);
  tag(qw.client, w.id, Role::Client);
  qt_detail::apply_window_flags(qw.frame, qw.client, w);
  s.windows[w.id] = qw;
  qw.frame->show();
}

void open_box(const WindowRecord& w) {
  auto* box = new QMessageBox(parent_frame());
  box->setWindowTitle(qstr(w.box.title));
  box->setText(qstr(box_lines(w.box.text)));
  switch (w.box.icon) {
    case BoxIcon::Stop: box->setIcon(QMessageBox::Critical); break;
    case BoxIcon::Question: box->setIcon(QMessageBox::Question); break;
    case BoxIcon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box->setIcon(QMessageBox::Information); break;
    case BoxIcon::None: box->setIcon(QMessageBox::NoIcon); break;
  }
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  switch (w.box.buttons) {
    case BoxButtons::Ok: buttons = {{QMessageBox::Ok, exit_ok}}; break;
    case BoxButtons::YesNo: buttons = {{QMessageBox::Yes, exit_yes}, {QMessageBox::No, exit_no}}; break;
    case BoxButtons::OkCancel: buttons = {{QMessageBox::Ok, exit_ok}, {QMessageBox::Cancel, exit_cancel}}; break;
    case BoxButtons::YesNoCancel:
      buttons = {{QMessageBox::Yes, exit_yes}, {QMessageBox::No, exit_no}, {QMessageBox::Cancel, exit_cancel}};
      break;
  }
  const int id = w.id;
  for (size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* b = box->addButton(buttons[i].first);
    const int code = buttons[i].second;
    if (static_cast<int>(i) + 1 == w.box.default_button) box->setDefaultButton(b);
    QObject::connect(b, &QAbstractButton::clicked, box, [id, code] {
      Message m;
      m.kind = MessageKind::PushButton;
      m.window = id;
      m.value1 = code;
      post(m);
    });
  }
  // Closing the box without a button: the layer gives its escape answer.
  // A No or Cancel button also rejects the box, before its own clicked
  // signal comes: its answer, not the escape one, is the box's.
  QObject::connect(box, &QDialog::rejected, box, [id, box] {
    if (box->clickedButton()) return;
    Message m;
    m.kind = MessageKind::CloseRequest;
    m.window = id;
    post(m);
  });
  box->setWindowModality(Qt::ApplicationModal);
  // Placed by the program: moved before it is shown, so that it stays there.
  if (w.x >= 0 && w.y >= 0) box->move(w.x, w.y);
  QtWindow qw;
  qw.frame = box;
  qs().windows[id] = qw;
  box->show();
}

QStringList name_filters(const std::string& filter) {
  QStringList out;
  for (const FileFilter& f : parse_filter(filter)) {
    QString pats;
    for (const std::string& p : f.patterns) pats += (pats.isEmpty() ? "" : " ") + qstr(p);
    out << qstr(f.description) + " (" + pats + ")";
  }
  return out;
}

// A proposed name holding "*" or "?" ("*.XY;*.DAT") is patterns: the
// dialog lists the files they match and proposes no file.  The filter pair
// of the same patterns is chosen, else a pair of them shown after the
// request's pairs (answered as none of them).
bool is_pattern_name(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

void show_pattern_name(QFileDialog* d, const std::string& name, const std::string& filter, const QStringList& filters) {
  const std::vector<FileFilter> pairs = parse_filter(filter);
  const std::vector<FileFilter> proposed = parse_filter("|" + name);
  const std::vector<std::string> patterns = proposed.empty() ? std::vector<std::string>{} : proposed.front().patterns;
  auto same = [&patterns](const std::vector<std::string>& other) {
    if (other.size() != patterns.size()) return false;
    for (size_t k = 0; k < other.size(); ++k)
      if (QString::compare(qstr(other[k]), qstr(patterns[k]), Qt::CaseInsensitive) != 0) return false;
    return true;
  };
  for (size_t k = 0; k < pairs.size() && static_cast<qsizetype>(k) < filters.size(); ++k)
    if (same(pairs[k].patterns)) {
      d->selectNameFilter(filters[static_cast<qsizetype>(k)]);
      return;
    }
  QString shown;
  for (const std::string& p : patterns) shown += (shown.isEmpty() ? "" : " ") + qstr(p);
  const QString added = qstr(name) + " (" + shown + ")";
  d->setNameFilters(QStringList(filters) << added);
  d->selectNameFilter(added);
}

void open_file_dialog(const WindowRecord& w) {
  auto* d = new QFileDialog(parent_frame(), qstr(w.file.title));
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  d->setOption(QFileDialog::DontConfirmOverwrite, true);  // the layer asks
  QStringList filters;
  if (w.file.directory) {
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly, true);
    if (!w.file.start_name.empty()) d->setDirectory(qstr(w.file.start_name));
  } else {
    const bool several = (w.file.flags & file_multiple) && !(w.file.flags & file_save);
    d->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    d->setAcceptMode((w.file.flags & file_save) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    filters = name_filters(w.file.filter);
    if (!filters.isEmpty()) {
      d->setNameFilters(filters);
      int i = w.file.filter_index;
      if (i >= 1 && i <= filters.size()) d->selectNameFilter(filters[i - 1]);
    }
    if (!w.file.start_name.empty()) {
      QFileInfo fi(qstr(w.file.start_name));
      d->setDirectory(fi.absolutePath());
      if (is_pattern_name(fi.fileName().toStdString()))
        show_pattern_name(d, fi.fileName().toStdString(), w.file.filter, filters);
      else
        d->selectFile(fi.fileName());
    }
  }
  const int id = w.id;
  QObject::connect(d, &QDialog::finished, d, [d, id, filters](int result) {
    Message m;
    m.kind = MessageKind::ModalAnswer;
    m.window = id;
    m.value1 = exit_cancel;
    if (result == QDialog::Accepted && !d->selectedFiles().isEmpty()) {
      m.value1 = exit_ok;
      // several names go to select_files one a line
      m.text = d->fileMode() == QFileDialog::ExistingFiles ? d->selectedFiles().join('\n').toStdString()
                                                           : d->selectedFiles().first().toStdString();
      m.value2 = static_cast<int>(filters.indexOf(d->selectedNameFilter())) + 1;
    }
    post(m);
  });
  d->setWindowModality(Qt::ApplicationModal);
  QtWindow qw;
  qw.frame = d;
  qs().windows[id] = qw;
  d->show();
}

// The system's print dialog on the kept printer; its answer is the printer,
// the file of its print to a file, the printable area in millimetres and
// the copies, one a line.
void open_print_dialog(const WindowRecord& w) {
  QtState& s = qs();
  if (!s.printer) s.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (w.print.start_portrait) s.printer->setPageOrientation(QPageLayout::Portrait);
  auto* d = new QPrintDialog(s.printer.get(), parent_frame());
  d->setWindowTitle(qstr(w.title));
  const int id = w.id;
  QObject::connect(d, &QDialog::finished, d, [id](int result) {
    Message m;
    m.kind = MessageKind::ModalAnswer;
    m.window = id;
    m.value1 = exit_cancel;
    QPrinter* p = qs().printer.get();
    if (result == QDialog::Accepted && p) {
      const QRectF area = p->pageLayout().paintRect(QPageLayout::Millimeter);
      m.value1 = exit_ok;
      m.text = p->printerName().toStdString() + "\n" +
               (p->outputFormat() == QPrinter::PdfFormat ? p->outputFileName().toStdString() : std::string()) + "\n" +
               std::to_string(area.width()) + "\n" + std::to_string(area.height()) + "\n" +
               std::to_string(std::max(1, p->copyCount()));
    }
    post(m);
  });
  d->setWindowModality(Qt::ApplicationModal);
  QtWindow qw;
  qw.frame = d;
  qs().windows[id] = qw;
  d->show();
}

// Dialogs: a top-level widget of the controls, shown without an event loop
// of its own; closing it is the frame's close request.
void post_button(int window, int dialog, int control) {
  Message m;
  m.kind = MessageKind::PushButton;
  m.window = window;
  m.dialog = dialog;
  m.value1 = control;
  post(m);
}

QColor colour_of(int rgb);

// A dialog's own font (its face, points and marks), else the application's.
QFont font_of(const DialogRecord& d) {
  QFont font = QApplication::font();
  if (!d.font.empty()) {
    font.setFamily(qstr(d.font));
    if (d.font_size > 0) font.setPointSize(d.font_size);
    if (d.bold) font.setBold(true);
    font.setItalic(d.italic);
    font.setUnderline(d.underline);
    font.setStrikeOut(d.strikeout);
  }
  return font;
}

// Dialog units in pixels: a quarter and an eighth of the font's average
// character, its width that of the 52 letters as dialog base units take it.
ScreenSize font_units(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return ScreenSize{std::max(1, (letters / 26 + 1) / 2), std::max(1, fm.height())};
}

ScreenSize dialog_font(const DialogRecord& d) { return font_units(font_of(d)); }

QRect unit_rect(const Control& c, ScreenSize f) {
  return QRect(c.x * f.width / 4, c.y * f.height / 8, c.width * f.width / 4, c.height * f.height / 8);
}

void apply_state(QWidget* widget, const Control& c) {
  widget->setEnabled(c.enabled);
  widget->setVisible(!c.hidden);
  widget->setToolTip(qstr(c.tooltip));
  if (auto* e = qobject_cast<QLineEdit*>(widget)) e->setReadOnly(c.read_only);
  if (auto* sp = qobject_cast<QAbstractSpinBox*>(widget)) sp->setReadOnly(c.read_only);
  if (auto* t = qobject_cast<QPlainTextEdit*>(widget)) t->setReadOnly(c.read_only);
  if (c.text_colour >= 0 || c.back_colour >= 0) {
    QPalette pal = widget->palette();
    if (c.text_colour >= 0) {
      pal.setColor(QPalette::Text, colour_of(c.text_colour));
      pal.setColor(QPalette::WindowText, colour_of(c.text_colour));
    }
    if (c.back_colour >= 0) {
      pal.setColor(QPalette::Base, colour_of(c.back_colour));
      pal.setColor(QPalette::Window, colour_of(c.back_colour));
      widget->setAutoFillBackground(true);
    }
    widget->setPalette(pal);
  }
}

// A grid's cells from the record.
void fill_grid_cell(QTableWidget* t, const GridRecord& g, int column, int row) {
  const GridColumn& col = g.columns[static_cast<size_t>(column - 1)];
  const GridCell* cell = g.cell(column, row);
  QTableWidgetItem* item = t->item(row - 1, column - 1);
  if (!item) {
    item = new QTableWidgetItem();
    t->setItem(row - 1, column - 1, item);
  }
  const int state = grid_effective_state(g, column, row);
  Qt::ItemFlags flags = Qt::ItemIsSelectable;
  if (state != field_disabled) flags |= Qt::ItemIsEnabled;
  if (col.kind == ControlKind::CheckBox) {
    if (state == field_enabled) flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(cell->text == "1" ? Qt::Checked : Qt::Unchecked);
  } else {
    if (state == field_enabled) flags |= Qt::ItemIsEditable;
    item->setText(qstr(cell->text));
  }
  item->setFlags(flags);
  item->setForeground(cell->text_colour >= 0 ? QBrush(colour_of(cell->text_colour)) : QBrush());
  item->setBackground(cell->back_colour >= 0 ? QBrush(colour_of(cell->back_colour)) : QBrush());
}

void fill_grid(QTableWidget* t, const GridRecord& g) {
  t->setRowCount(g.rows);
  t->setColumnCount(static_cast<int>(g.columns.size()));
  QStringList titles, labels;
  for (const GridColumn& c : g.columns) titles << qstr(c.title);
  t->setHorizontalHeaderLabels(titles);
  QVariantList lengths;
  for (const GridColumn& c : g.columns) lengths << (c.kind == ControlKind::EditField ? c.max_length : 0);
  t->setProperty("korv_lengths", lengths);
  QVariantList ranges;
  for (const GridColumn& c : g.columns) {
    QVariantList r;
    if (c.ranged && c.kind == ControlKind::IntegerField) r << static_cast<int>(c.kind) << c.minimum << c.maximum;
    else if (c.ranged && c.kind == ControlKind::RealField) r << static_cast<int>(c.kind) << c.real_minimum << c.real_maximum;
    ranges << QVariant(r);
  }
  t->setProperty("korv_ranges", ranges);
  for (int r = 1; r <= g.rows; ++r) {
    const std::string& l = g.row_labels[static_cast<size_t>(r - 1)];
    labels << (l.empty() ? QString::number(r) : qstr(l));
    t->setRowHidden(r - 1, g.row_states[static_cast<size_t>(r - 1)] == field_hidden);
    for (int c = 1; c <= static_cast<int>(g.columns.size()); ++c) fill_grid_cell(t, g, c, r);
  }
  t->setVerticalHeaderLabels(labels);
  t->verticalHeader()->setVisible(g.row_labels_shown);
  const int unit = font_units(t->font()).width;
  for (int c = 1; c <= static_cast<int>(g.columns.size()); ++c) {
    const GridColumn& col = g.columns[static_cast<size_t>(c - 1)];
    t->setColumnHidden(c - 1, col.state == field_hidden);
    if (col.width > 0) t->setColumnWidth(c - 1, col.width * unit / 4);  // dialog units
  }
}

void fill_tree(QTreeWidget* t, const Control& c) {
  t->clear();
  std::map<int, QTreeWidgetItem*> items;
  for (const TreeNode& n : c.tree) {
    auto p = items.find(n.parent);
    QTreeWidgetItem* item = p == items.end() ? new QTreeWidgetItem(t) : new QTreeWidgetItem(p->second);
    item->setText(0, qstr(n.text));
    item->setData(0, Qt::UserRole, n.id);
    items[n.id] = item;
    if (n.id == c.option) t->setCurrentItem(item);
  }
  for (const TreeNode& n : c.tree) items[n.id]->setExpanded(n.expanded);
}

// The value of a control from its record into its widget.
void show_value(QWidget* widget, const Control& c) {
  qs().inserting = true;
  switch (c.kind) {
    case ControlKind::EditField:
    case ControlKind::RealField:
      if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        // A text longer than its field shows its start (the caret at the end
        // would scroll the field to the text's tail).
        if (e->text() != qstr(c.value)) {
          e->setText(qstr(c.value));
          if (!e->hasFocus()) e->setCursorPosition(0);
        }
      }
      if (auto* sp = qobject_cast<QDoubleSpinBox*>(widget)) {
        const double big = 1.0e12;
        sp->setRange(std::isfinite(c.real_minimum) ? c.real_minimum : -big,
                     std::isfinite(c.real_maximum) ? c.real_maximum : big);
        double v = 0;
        if (detail::parse_real(c.value, v)) sp->setValue(v);
      }
      break;
    case ControlKind::IntegerField:
      if (auto* sp = qobject_cast<QSpinBox*>(widget)) {
        sp->setRange(c.minimum, c.maximum);
        bool ok = false;
        const int v = QString::fromStdString(c.value).trimmed().toInt(&ok);
        if (ok) sp->setValue(v);
      }
      break;
    case ControlKind::TextBox:
      if (auto* t = qobject_cast<QPlainTextEdit*>(widget))
        if (t->toPlainText() != qstr(without_cr(c.value))) t->setPlainText(qstr(without_cr(c.value)));
      break;
    case ControlKind::CheckBox:
      if (auto* b = qobject_cast<QCheckBox*>(widget)) {
        b->setChecked(c.state != 0);
        b->setText(qstr(c.text));
      }
      break;
    case ControlKind::RadioGroup:
      if (auto* g = qobject_cast<QGroupBox*>(widget)) {
        const QList<QRadioButton*> bs = g->findChildren<QRadioButton*>();
        for (QRadioButton* b : bs) {
          b->setChecked(b->property("korv_option").toInt() == c.option);
          b->setEnabled(option_enabled(c, b->property("korv_option").toInt()));
        }
      }
      break;
    case ControlKind::ComboBox:
      if (auto* cb = qobject_cast<QComboBox*>(widget)) {
        cb->clear();
        for (const std::string& i : c.items) cb->addItem(qstr(i));
        // A greyed item: the box's model holds it without the enabled flag.
        if (auto* m = qobject_cast<QStandardItemModel*>(cb->model()))
          for (int i = 0; i < m->rowCount(); ++i)
            if (QStandardItem* item = m->item(i)) item->setEnabled(option_enabled(c, i + 1));
        cb->setCurrentIndex(c.option - 1);
      }
      break;
    case ControlKind::ListBox:
      if (auto* l = qobject_cast<QListWidget*>(widget)) {
        l->clear();
        for (const std::string& i : c.items) l->addItem(qstr(i));
        for (int i = 0; i < l->count(); ++i)
          if (!option_enabled(c, i + 1)) l->item(i)->setFlags(l->item(i)->flags() & ~Qt::ItemIsEnabled);
        l->setCurrentRow(c.option - 1);
      }
      break;
    case ControlKind::Trackbar:
      if (auto* sl = qobject_cast<QSlider*>(widget)) {
        sl->setRange(c.minimum, c.maximum);
        sl->setValue(c.option);
      }
      break;
    case ControlKind::ProgressBar:
      if (auto* pb = qobject_cast<QProgressBar*>(widget)) {
        pb->setRange(c.minimum, c.maximum);
        pb->setValue(c.option);
      }
      break;
    case ControlKind::TreeView:
      if (auto* t = qobject_cast<QTreeWidget*>(widget)) fill_tree(t, c);
      break;
    case ControlKind::Grid:
      if (auto* t = qobject_cast<QTableWidget*>(widget)) fill_grid(t, c.grid);
      break;
    case ControlKind::Tab:
      if (auto* t = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < t->count(); ++i)
          t->setTabEnabled(i, i >= static_cast<int>(c.page_enabled.size()) || c.page_enabled[static_cast<size_t>(i)]);
        t->setCurrentIndex(c.page - 1);
      }
      break;
    case ControlKind::Picture:
      if (auto* l = qobject_cast<QLabel*>(widget)) {
        QPixmap pm(qstr(c.image));
        if (c.width > 0 && !pm.isNull()) pm = pm.scaled(unit_rect(c, font_units(l->font())).size(), Qt::KeepAspectRatio);
        l->setPixmap(pm);
      }
      break;
    case ControlKind::PictureButton:
      if (auto* b = qobject_cast<QPushButton*>(widget)) {
        if (is_icon_image(c.image)) {
          b->setIcon(qt_detail::image_of(c.image, 24));
          b->setIconSize(QSize(24, 24));
        } else {
          QPixmap pm(qstr(c.image));
          b->setIcon(QIcon(pm));
          b->setIconSize(pm.size());
        }
      }
      break;
    case ControlKind::PushButton:
      if (auto* b = qobject_cast<QAbstractButton*>(widget)) b->setText(qstr(c.text));
      break;
    case ControlKind::Label:
      if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(qstr(c.text));
      break;
    case ControlKind::GroupBox:
      if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(qstr(c.text));
      break;
  }
  qs().inserting = false;
  apply_state(widget, c);
}

// The widget of one control; id the dialog's window, dialog the dialog
// (a tab page's own number) holding it.
QWidget* make_control(QtWindow& qw, QWidget* f, const Control& c, int id, int dialog, int default_button) {
  const int control = c.id;
  QWidget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::Label: {
      // Static text wraps at the width the dialog gives it.
      auto* l = new QLabel(qstr(c.text), f);
      l->setWordWrap(true);
      widget = l;
      break;
    }
    case ControlKind::GroupBox: widget = new QGroupBox(qstr(c.text), f); break;
    case ControlKind::RealField:
      if (c.real_step > 0.0) {
        // A spinner: its decimals those of its format, its range the field's.
        auto* sp = new QDoubleSpinBox(f);
        sp->setDecimals(detail::format_decimals(c.format));
        const double big = 1.0e12;
        sp->setRange(std::isfinite(c.real_minimum) ? c.real_minimum : -big,
                     std::isfinite(c.real_maximum) ? c.real_maximum : big);
        sp->setSingleStep(c.real_step);
        sp->setProperty("korv_page_step", c.real_page_step > 0.0 ? c.real_page_step : c.real_step);
        sp->installEventFilter(qs().filter);
        double v = 0;
        if (detail::parse_real(c.value, v)) sp->setValue(v);
        const std::string format = c.format;
        QObject::connect(sp, &QDoubleSpinBox::valueChanged, sp, [id, dialog, control, format](double v) {
          if (qs().inserting) return;
          std::string text;
          if (!detail::format_real(v, format, text)) text = std::to_string(v);
          detail::dialog_user_entry(id, dialog, control, text);
        });
        widget = sp;
        break;
      }
      [[fallthrough]];
    case ControlKind::EditField: {
      auto* e = new QLineEdit(qstr(c.value), f);
      if (c.kind == ControlKind::EditField && c.max_length > 0) e->setMaxLength(c.max_length);
      e->setCursorPosition(0);  // a long text shows its start
      QObject::connect(e, &QLineEdit::textChanged, e, [id, dialog, control](const QString& t) {
        if (qs().inserting) return;
        detail::dialog_user_focus(id, dialog, control, 0, 0);
        detail::dialog_user_value(id, control, t.toStdString());
      });
      QObject::connect(e, &QLineEdit::returnPressed, e,
                       [id, dialog, default_button] { post_button(id, dialog, default_button); });
      widget = e;
      break;
    }
    case ControlKind::IntegerField: {
      auto* sp = new QSpinBox(f);
      sp->setRange(c.minimum, c.maximum);
      sp->setSingleStep(c.step);
      if (c.no_spin) sp->setButtonSymbols(QAbstractSpinBox::NoButtons);
      QObject::connect(sp, &QSpinBox::valueChanged, sp, [id, dialog, control](int v) {
        if (qs().inserting) return;
        detail::dialog_user_entry(id, dialog, control, std::to_string(v));
      });
      widget = sp;
      break;
    }
    case ControlKind::TextBox: {
      auto* t = new QPlainTextEdit(f);
      t->setFont(fixed_font());
      QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, id, control] {
        if (!qs().inserting) detail::dialog_user_value(id, control, t->toPlainText().toStdString());
      });
      widget = t;
      break;
    }
    case ControlKind::CheckBox: {
      auto* b = new QCheckBox(qstr(c.text), f);
      QObject::connect(b, &QCheckBox::toggled, b, [id, dialog, control](bool on) {
        if (qs().inserting) return;
        detail::dialog_user_check(id, dialog, control, on ? 1 : 0);
      });
      widget = b;
      break;
    }
    case ControlKind::RadioGroup: {
      auto* g = new QGroupBox(qstr(c.text), f);
      QBoxLayout* l = c.across ? static_cast<QBoxLayout*>(new QHBoxLayout(g)) : new QVBoxLayout(g);
      // Items a line each, as close as the box allows.
      l->setSpacing(0);
      l->setContentsMargins(4, 0, 4, 0);
      // The headings standing before button at (one past the last: after
      // them all): labels of the box, the buttons still one group.
      const int n = static_cast<int>(c.items.size());
      auto headings = [&](int at) {
        for (const ItemHeading& h : c.headings)
          if (std::min(h.before, n + 1) == at) {
            auto* hl = new QLabel(h.text.empty() ? QStringLiteral(" ") : qstr(h.text), g);
            hl->setProperty("korv_heading", at);
            l->addWidget(hl);
          }
      };
      for (size_t i = 0; i < c.items.size(); ++i) {
        headings(static_cast<int>(i) + 1);
        auto* b = new QRadioButton(qstr(c.items[i]), g);
        const int option = static_cast<int>(i) + 1;
        b->setProperty("korv_option", option);
        // A picture before the text: a kit icon 16 x 16, a file at its own size.
        int picture = 0, picture_high = 0;
        if (i < c.item_images.size() && !c.item_images[i].empty()) {
          const std::string& im = c.item_images[i];
          QSize size(16, 16);
          if (is_icon_image(im)) {
            b->setIcon(qt_detail::image_of(im, 16));
          } else {
            const QPixmap pm(qstr(im));
            size = pm.isNull() ? QSize() : pm.size();
            if (!pm.isNull()) b->setIcon(QIcon(pm));
          }
          if (!size.isEmpty()) {
            b->setIconSize(size);
            picture = size.width() + 4;
            picture_high = size.height();
          }
        }
        // No narrower than its circle, picture and text.
        const QFontMetrics fm(b->font());
        QStyle* st = b->style();
        b->setMinimumSize(st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                              st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b) + picture +
                              fm.horizontalAdvance(b->text().remove('&')) + 2,
                          std::max({st->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, b), fm.height(),
                                    picture_high}));
        b->setEnabled(option_enabled(c, option));
        QObject::connect(b, &QRadioButton::toggled, b, [id, control, option](bool on) {
          if (on && !qs().inserting) detail::dialog_user_option(id, control, option);
        });
        // as wide as its circle and text: a label placed beside it is not under it
        l->addWidget(b, 0, c.across ? Qt::Alignment() : Qt::AlignLeft);
      }
      headings(n + 1);
      widget = g;
      break;
    }
    case ControlKind::ComboBox: {
      auto* cb = new QComboBox(f);
      QObject::connect(cb, &QComboBox::currentIndexChanged, cb, [id, control](int i) {
        if (!qs().inserting) detail::dialog_user_option(id, control, i + 1);
      });
      widget = cb;
      break;
    }
    case ControlKind::ListBox: {
      auto* lw = new QListWidget(f);
      QObject::connect(lw, &QListWidget::currentRowChanged, lw, [id, control](int i) {
        if (!qs().inserting) detail::dialog_user_option(id, control, i + 1);
      });
      widget = lw;
      break;
    }
    case ControlKind::Picture: widget = new QLabel(f); break;
    case ControlKind::PictureButton:
    case ControlKind::PushButton: {
      auto* b = new QPushButton(c.kind == ControlKind::PushButton ? qstr(c.text) : QString(), f);
      if (c.id == default_button) b->setDefault(true);
      QObject::connect(b, &QPushButton::clicked, b, [id, dialog, control] { post_button(id, dialog, control); });
      widget = b;
      break;
    }
    case ControlKind::Trackbar: {
      auto* sl = new QSlider(Qt::Horizontal, f);
      QObject::connect(sl, &QSlider::valueChanged, sl, [id, control](int v) {
        if (!qs().inserting) detail::dialog_user_track(id, control, v);
      });
      widget = sl;
      break;
    }
    case ControlKind::ProgressBar: widget = new QProgressBar(f); break;
    case ControlKind::TreeView: {
      auto* t = new QTreeWidget(f);
      t->setHeaderHidden(true);
      QObject::connect(t, &QTreeWidget::currentItemChanged, t, [id, control](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && !qs().inserting) detail::dialog_user_tree(id, control, item->data(0, Qt::UserRole).toInt());
      });
      for (const bool expanded : {true, false}) {
        auto state = [id, control, expanded](QTreeWidgetItem* item) {
          if (item && !qs().inserting) detail::dialog_user_tree_state(id, control, item->data(0, Qt::UserRole).toInt(), expanded);
        };
        if (expanded) QObject::connect(t, &QTreeWidget::itemExpanded, t, state);
        else QObject::connect(t, &QTreeWidget::itemCollapsed, t, state);
      }
      widget = t;
      break;
    }
    case ControlKind::Grid: {
      auto* t = new QTableWidget(f);
      t->setItemDelegate(new GridDelegate(t));
      QObject::connect(t, &QTableWidget::currentCellChanged, t, [id, dialog, control](int r, int col, int, int) {
        if (!qs().inserting && r >= 0 && col >= 0) detail::dialog_user_focus(id, dialog, control, col + 1, r + 1);
      });
      QObject::connect(t, &QTableWidget::itemChanged, t, [t, id, control](QTableWidgetItem* item) {
        if (qs().inserting) return;
        const int r = item->row() + 1, col = item->column() + 1;
        const bool check = (item->flags() & Qt::ItemIsUserCheckable) != 0;
        const std::string text = check ? (item->checkState() == Qt::Checked ? "1" : "0") : item->text().toStdString();
        if (!detail::dialog_user_cell(id, control, col, r, text)) {
          // Refused: the cell shows the record's value again.
          int d = 0;
          if (const Control* c = detail::dialog_user_control(id, control, d)) {
            qs().inserting = true;
            fill_grid_cell(t, c->grid, col, r);
            qs().inserting = false;
          }
        }
      });
      widget = t;
      break;
    }
    case ControlKind::Tab: {
      auto* t = new QTabWidget(f);
      t->setElideMode(Qt::ElideNone);
      t->setUsesScrollButtons(false);
      for (int p : c.pages) {
        auto* page = new QWidget(t);
        const DialogRecord* pd = find_dialog(p);
        t->addTab(page, pd ? qstr(pd->caption) : QString::number(p));
      }
      QObject::connect(t, &QTabWidget::currentChanged, t, [id, control](int i) {
        if (!qs().inserting) detail::dialog_user_tab(id, control, i + 1);
      });
      widget = t;
      break;
    }
  }
  if (!c.font.empty() || c.font_size > 0 || c.bold) widget->setFont(control_font(c, widget->font()));
  if (c.bold) widget->setProperty("korv_bold", true);
  qw.dialog_controls[{dialog, c.id}] = widget;
  widget->setProperty("korv_control", c.id);
  return widget;
}

// Placed controls (those with a geometry) of one dialog or tab page, in its
// pixels, grown to what their texts need.  A control grows into the free
// room to its right or below; where there is none, a band is put into the
// dialog at its edge: what lies beyond moves on, what spans the band (a
// group box around it, a list beside it) grows, so that no two controls
// come onto each other.  The dialog grows by the bands.
struct Placed {
  QWidget* widget = nullptr;
  const Control* c = nullptr;
  QRect r;             // in the dialog's pixels
  int parent = -1;     // the placed group box it is a child widget of
  int holder = -1;     // the placed group box around it (its parent, else the smallest one)
  bool flowed = false; // a group box with controls of its own layout in it
};

struct Fitting {
  std::vector<Placed> p;
  int width = 0, height = 0;
};

constexpr int fit_gap = 2;  // pixels kept between controls grown towards each other

bool spans_bands(const Placed& q) {
  switch (q.c->kind) {
    case ControlKind::GroupBox:
    case ControlKind::ListBox:
    case ControlKind::TextBox:
    case ControlKind::TreeView:
    case ControlKind::Grid:
    case ControlKind::Tab:
    case ControlKind::Picture: return true;
    default: return false;
  }
}

bool held_by(const Fitting& fit, int i, int g) {
  for (int h = fit.p[static_cast<size_t>(i)].holder; h >= 0; h = fit.p[static_cast<size_t>(h)].holder)
    if (h == g) return true;
  return false;
}

// A band of dh pixels at y (vertical) or of dw at x; self and what it holds stay.
void insert_band(Fitting& fit, bool vertical, int at, int by, int self) {
  for (size_t k = 0; k < fit.p.size(); ++k) {
    const int ki = static_cast<int>(k);
    if (ki == self || (self >= 0 && held_by(fit, ki, self))) continue;
    QRect& q = fit.p[k].r;
    const int lo = vertical ? q.y() : q.x();
    const int hi = lo + (vertical ? q.height() : q.width());
    if (lo >= at) {
      q.translate(vertical ? 0 : by, vertical ? by : 0);
    } else if (spans_bands(fit.p[k]) ? hi >= at : hi > at) {
      if (!spans_bands(fit.p[k]))
        q.translate(vertical ? 0 : by, vertical ? by : 0);
      else if (vertical)
        q.setHeight(q.height() + by);
      else
        q.setWidth(q.width() + by);
    }
  }
  (vertical ? fit.height : fit.width) += by;
}

// The group box frame's width inside its edges.
int box_frame(const QWidget* w) { return std::max(2, w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w)); }

// How far control i may reach to the right (vertical false) or down.
int room(const Fitting& fit, int i, bool vertical) {
  const Placed& me = fit.p[static_cast<size_t>(i)];
  const QRect& r = me.r;
  int limit = vertical ? fit.height - fit_gap : fit.width - fit_gap;
  if (me.holder >= 0) {
    const Placed& h = fit.p[static_cast<size_t>(me.holder)];
    limit = vertical ? h.r.y() + h.r.height() - box_frame(h.widget) : h.r.x() + h.r.width() - box_frame(h.widget);
  }
  for (size_t k = 0; k < fit.p.size(); ++k) {
    const int ki = static_cast<int>(k);
    if (ki == i || held_by(fit, i, ki) || held_by(fit, ki, i) || fit.p[k].c->hidden) continue;
    const QRect& q = fit.p[k].r;
    if (vertical) {
      if (q.y() >= r.y() + r.height() && q.x() < r.x() + r.width() && q.x() + q.width() > r.x())
        limit = std::min(limit, q.y() - fit_gap);
    } else if (q.x() >= r.x() + r.width() && q.y() < r.y() + r.height() && q.y() + q.height() > r.y()) {
      limit = std::min(limit, q.x() - fit_gap);
    }
  }
  return limit;
}

QString shown_text(const QString& text) {  // a button's "&OK" shows "OK"
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The size control i needs at the width it has (0: what it has is enough).
QSize text_need(const Placed& q, QSize page) {
  QWidget* w = q.widget;
  const QFontMetrics fm(w->font());
  QStyle* st = w->style();
  const QSize now = q.r.size();
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().isEmpty() || q.c->kind == ControlKind::Picture) return {};
    const int one = fm.horizontalAdvance(l->text());
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, now.width()), 100000),
                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l->text());
    return {one, std::max(fm.height(), r.height())};
  }
  if (auto* b = qobject_cast<QCheckBox*>(w)) {
    if (b->text().isEmpty()) return {};
    return {st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) +
                fm.horizontalAdvance(shown_text(b->text())) + fit_gap,
            std::max(st->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w), fm.height())};
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    if (b->text().isEmpty()) return {};
    const int frame = 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    return {fm.horizontalAdvance(shown_text(b->text())) + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) + frame + fit_gap,
            fm.height() + frame};
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    // A radio group, or a box of flowed controls, by its layout; else its caption.
    if (q.c->kind == ControlKind::RadioGroup || q.flowed) return g->minimumSizeHint() + QSize(2 * fit_gap, fit_gap);
    if (g->title().isEmpty()) return {};
    return {fm.horizontalAdvance(shown_text(g->title())) + 4 * fm.averageCharWidth(), fm.height()};
  }
  if (auto* t = qobject_cast<QTabWidget*>(w)) {
    const int bar = t->tabBar()->sizeHint().height();
    return {std::max(t->tabBar()->sizeHint().width() + fit_gap, page.width()), page.height() + bar};
  }
  if (auto* t = qobject_cast<QTableWidget*>(w)) {
    // A grid of a few rows shows one whole.
    if (t->rowCount() < 1) return {};
    const int frame = 2 * t->frameWidth();
    int columns = (t->verticalHeader()->isHidden() ? 0 : t->verticalHeader()->sizeHint().width()) + frame;
    for (int c = 0; c < t->columnCount(); ++c) columns += t->isColumnHidden(c) ? 0 : t->columnWidth(c);
    const int bar = columns > now.width() ? st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t) : 0;
    return {0, frame + t->horizontalHeader()->sizeHint().height() + t->rowHeight(0) + bar};
  }
  return {};
}

void fit_placed(Fitting& fit, const std::map<int, QSize>& pages) {
  std::vector<int> order(fit.p.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Top to bottom, a box before what it holds.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Placed& pa = fit.p[static_cast<size_t>(a)];
    const Placed& pb = fit.p[static_cast<size_t>(b)];
    if (held_by(fit, b, a)) return true;
    if (held_by(fit, a, b)) return false;
    return std::pair(pa.r.y(), pa.r.x()) < std::pair(pb.r.y(), pb.r.x());
  });
  for (int i : order) {
    Placed& me = fit.p[static_cast<size_t>(i)];
    if (me.c->hidden) continue;
    // Room for the caption of the box around it.
    if (me.holder >= 0) {
      const Placed& h = fit.p[static_cast<size_t>(me.holder)];
      if (auto* g = qobject_cast<QGroupBox*>(h.widget); g && !g->title().isEmpty()) {
        const int top = h.r.y() + QFontMetrics(g->font()).height() + 1;
        if (me.r.y() < top) insert_band(fit, true, me.r.y(), top - me.r.y(), -1);
      }
    }
    auto page = pages.find(i);
    QSize need = text_need(me, page == pages.end() ? QSize() : page->second);
    if (need.width() > me.r.width()) {
      const int limit = room(fit, i, false);
      if (me.r.x() + need.width() <= limit) {
        me.r.setWidth(need.width());
      } else if (qobject_cast<QLabel*>(me.widget)) {
        // Static text wraps at the room it has.
        me.r.setWidth(std::max(me.r.width(), limit - me.r.x()));
        need = text_need(me, QSize());
      } else {
        insert_band(fit, false, me.r.x() + me.r.width(), me.r.x() + need.width() - limit, i);
        me.r.setWidth(need.width());
      }
    }
    if (need.height() > me.r.height()) {
      const int limit = room(fit, i, true);
      if (me.r.y() + need.height() > limit) insert_band(fit, true, me.r.y() + me.r.height(), me.r.y() + need.height() - limit, i);
      me.r.setHeight(need.height());
    }
  }
}

// Controls top to bottom (a row side by side), those with a geometry placed
// in dialog units of the dialog's font (inside a placed group box too: the
// box's child widgets); push buttons of no group in a row at the bottom.
// Returns the size the controls need.
// A bold group box or radio group is its caption alone: what it holds
// (its fields, their captions, its buttons) keeps the face of the dialog,
// but for a control that is bold itself.
void plain_inside(QWidget* box) {
  for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool own = w->property("korv_bold").toBool();
    if (own && !qobject_cast<QGroupBox*>(w)) continue;
    if (!own && w->font().bold()) {
      QFont plain = w->font();
      plain.setBold(false);
      w->setFont(plain);
    }
    plain_inside(w);
  }
}

void plain_inside_bold_boxes(QWidget* f) {
  for (QGroupBox* g : f->findChildren<QGroupBox*>())
    if (g->property("korv_bold").toBool()) plain_inside(g);
}

QSize build_dialog(QtWindow& qw, QWidget* f, const DialogRecord& d, int id, int default_button, int depth) {
  const ScreenSize units = font_units(f->font());
  auto* top = new QVBoxLayout(f);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  std::map<int, QVBoxLayout*> groups;
  std::map<int, QHBoxLayout*> group_rows;  // a flowed group box of the top column: its row
  std::map<int, int> placed_groups;        // group id: index in fit.p
  std::map<int, QSize> pages;        // a placed tab: what its pages need
  Fitting fit;
  dialog_pixels(d, fit.width, fit.height);
  QHBoxLayout* row = nullptr;
  std::map<int, QVBoxLayout*> captions;  // a button with a caption: its column
  bool placed = false, in_buttons = false, filled = false;
  for (const Control& c : d.controls) {
    auto g = groups.find(c.group);
    QWidget* parent = g == groups.end() ? f : g->second->parentWidget();
    QWidget* widget = make_control(qw, parent, c, id, d.id, default_button);
    QSize page_need;
    if (c.kind == ControlKind::Tab && depth < 4) {
      auto* t = static_cast<QTabWidget*>(widget);
      for (size_t i = 0; i < c.pages.size(); ++i)
        if (const DialogRecord* pd = find_dialog(c.pages[i])) {
          QWidget* page = t->widget(static_cast<int>(i));
          if (!pd->font.empty()) page->setFont(font_of(*pd));
          page_need = page_need.expandedTo(build_dialog(qw, page, *pd, id, default_button, depth + 1));
        }
    }
    show_value(widget, c);
    if (c.kind == ControlKind::GroupBox) groups[c.id] = new QVBoxLayout(widget);
    auto pg = placed_groups.find(c.group);
    if (c.width > 0 && c.height > 0) {
      QRect at = unit_rect(c, units);
      // A drop-down list's height in the resource is that of its open list:
      // the closed box keeps its own.
      if (auto* box = qobject_cast<QComboBox*>(widget))
        at.setHeight(std::min(at.height(), box->sizeHint().height()));
      placed = true;
      if (g != groups.end() && pg == placed_groups.end()) {
        widget->setGeometry(at);  // in a flowed box: its own pixels
        continue;
      }
      Placed q;
      q.widget = widget;
      q.c = &c;
      q.r = at;
      q.parent = pg == placed_groups.end() ? -1 : pg->second;
      if (c.kind == ControlKind::Tab) pages[static_cast<int>(fit.p.size())] = page_need;
      if (c.kind == ControlKind::GroupBox) placed_groups[c.id] = static_cast<int>(fit.p.size());
      fit.p.push_back(q);
      continue;
    }
    if (pg != placed_groups.end()) fit.p[static_cast<size_t>(pg->second)].flowed = true;
    if (c.width > 0) widget->setMinimumWidth(c.width * units.width / 4);
    QBoxLayout* into = g == groups.end() ? static_cast<QBoxLayout*>(top) : g->second;
    // Push buttons of no group stand in the bottom row, with the row they start.
    if (c.kind == ControlKind::PushButton && g == groups.end() && (!c.same_row || in_buttons)) {
      buttons->addWidget(widget);
      in_buttons = true;
      continue;
    }
    in_buttons = false;
    // A caption stands centred under its button.
    if (c.caption_of != 0) {
      if (auto cap = captions.find(c.caption_of); cap != captions.end()) {
        widget->setParent(cap->second->parentWidget());
        cap->second->addWidget(widget, 0, Qt::AlignHCenter);
        continue;
      }
    }
    QWidget* item = widget;
    const bool captioned = (c.kind == ControlKind::PushButton || c.kind == ControlKind::PictureButton) &&
                           &c != &d.controls.back() && (&c + 1)->caption_of == c.id;
    if (captioned) {
      item = new QWidget(parent);
      auto* v = new QVBoxLayout(item);
      v->setContentsMargins(0, 0, 0, 0);
      v->setSpacing(1);
      widget->setParent(item);
      v->addWidget(widget, 0, Qt::AlignHCenter);
      captions[c.id] = v;
    }
    if (c.kind == ControlKind::GroupBox) widget->setProperty("korv_flowed", true);
    const bool labelled = (c.kind == ControlKind::EditField || c.kind == ControlKind::IntegerField ||
                           c.kind == ControlKind::RealField || c.kind == ControlKind::ComboBox ||
                           c.kind == ControlKind::ListBox || c.kind == ControlKind::TextBox ||
                           c.kind == ControlKind::Trackbar || c.kind == ControlKind::ProgressBar) &&
                          c.text.find_first_not_of(' ') != std::string::npos;
    if (labelled) {
      item = new QWidget(parent);
      auto* h = new QHBoxLayout(item);
      h->setContentsMargins(0, 0, 0, 0);
      auto* caption = new QLabel(qstr(c.text), item);
      caption->setProperty("korv_caption", c.id);
      h->addWidget(caption);
      widget->setParent(item);
      h->addWidget(widget, 1);
      item->setVisible(!c.hidden);
    }
    if (c.same_row && row) {
      row->addWidget(item);
    } else {
      row = new QHBoxLayout();
      row->addWidget(item);
      // A filling text's row takes the free height instead of the stretch
      // below; in a group box of the top column, the box's row takes it.
      const auto holder = group_rows.find(c.group);
      const bool fills = c.fill && !c.hidden && (into == top || holder != group_rows.end());
      into->addLayout(row, fills ? 1 : 0);
      if (fills && into != top) top->setStretchFactor(holder->second, 1);
      filled = filled || fills;
    }
    if (c.kind == ControlKind::GroupBox && into == top) group_rows[c.id] = row;
  }
  // The controls of a placed group box are in the dialog's units, unless
  // they do not all start in the box so: then in the box's own.  One that
  // starts in the box and reaches past its edge is cut at the box.
  for (const auto& [gid, gi] : placed_groups) {
    const QRect box = fit.p[static_cast<size_t>(gi)].r;
    bool inside = true;
    for (const Placed& q : fit.p)
      if (q.parent == gi && !box.contains(q.r.topLeft())) inside = false;
    for (Placed& q : fit.p)
      if (q.parent == gi) {
        if (!inside)
          q.r.translate(box.topLeft());
        else if (!box.contains(q.r))
          q.r = q.r.intersected(box);
      }
  }
  // The box around each placed control: its group, else the smallest placed
  // group box holding it whole.
  for (size_t i = 0; i < fit.p.size(); ++i) {
    Placed& q = fit.p[i];
    q.holder = q.parent;
    if (q.holder >= 0) continue;
    for (size_t k = 0; k < fit.p.size(); ++k) {
      const Placed& b = fit.p[k];
      if (k == i || b.c->kind != ControlKind::GroupBox || !b.r.contains(q.r)) continue;
      if (q.c->kind == ControlKind::GroupBox && q.r == b.r) continue;
      if (q.holder < 0 || fit.p[static_cast<size_t>(q.holder)].r.contains(b.r)) q.holder = static_cast<int>(k);
    }
  }
  // Static text reaching over a control to its right ends before it.
  for (size_t i = 0; i < fit.p.size(); ++i) {
    Placed& q = fit.p[i];
    if (q.c->kind != ControlKind::Label && q.c->kind != ControlKind::CheckBox) continue;
    for (size_t k = 0; k < fit.p.size(); ++k) {
      const Placed& o = fit.p[k];
      if (k == i || o.c->hidden || o.c->kind == ControlKind::GroupBox || o.r.x() <= q.r.x()) continue;
      if (o.r.intersects(q.r)) q.r.setWidth(std::max(1, o.r.x() - fit_gap - q.r.x()));
    }
  }
  const int width0 = fit.width, height0 = fit.height;
  fit_placed(fit, pages);
  int right = 0, bottom = 0;
  for (const Placed& q : fit.p) {
    QRect at = q.r;
    if (q.parent >= 0) at.translate(-fit.p[static_cast<size_t>(q.parent)].r.topLeft());
    q.widget->setGeometry(at);
    if (!q.c->hidden) {
      right = std::max(right, q.r.x() + q.r.width());
      bottom = std::max(bottom, q.r.y() + q.r.height());
    }
  }
  if (!placed && !filled) top->addStretch(1);
  if (buttons->count() > 1)
    top->addLayout(buttons);
  else
    delete buttons;
  QSize need(right + fit_gap, bottom + fit_gap);
  if (fit.width > width0 || fit.height > height0) need = need.expandedTo(QSize(fit.width, fit.height));
  // Flowed controls: the least their layout takes.
  if (top->count() > (placed ? 0 : 1)) need = need.expandedTo(top->minimumSize());
  return need;
}

// A flowed group box holding wrapped text is given by its layout the height
// its text takes at the box's width, which can be less than its rows need
// (by a pixel a row with some fonts): each such box is held at the least
// height of its rows, and a window of no fixed size grows to hold them.
void hold_flowed_boxes(QWidget* f, bool grow) {
  bool held = false;
  for (QGroupBox* g : f->findChildren<QGroupBox*>())
    if (g->property("korv_flowed").toBool()) {
      const int least = g->minimumSizeHint().height();
      if (g->minimumHeight() < least) {
        g->setMinimumHeight(least);
        held = true;
      }
    }
  QLayout* l = f->layout();
  if (!held || !l) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  l->invalidate();
  l->activate();
  if (!grow) return;
  QSize least = l->totalMinimumSize();
  if (l->hasHeightForWidth()) least.setHeight(std::max(least.height(), l->totalHeightForWidth(f->width())));
  f->setMinimumSize(f->minimumSize().expandedTo(least));
  if (least.width() > f->width() || least.height() > f->height()) f->resize(f->size().expandedTo(least));
  l->invalidate();
  l->activate();
}

// A pane dialog of a fixed size declared `fit` and taller than its pane is
// laid out in a smaller font, so that all its controls lie inside the pane.
void fit_to_pane(QWidget* f, const DialogRecord& d, const QtWindow& pane, int record_height) {
  if (!d.fit || d.height <= 0) return;
  int room = record_height;
  if (pane.client && pane.client->isVisible() && pane.client->height() > 0)
    room = room > 0 ? std::min(room, pane.client->height()) : pane.client->height();
  if (room <= 0) return;
  QFont font = f->font();
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 0.75 * font.pixelSize();
  if (points <= 0) return;
  const auto height_of = [&](const QFont& ft) { return d.height * font_units(ft).height / 8; };
  if (height_of(font) <= room) return;
  for (double size = points * room / height_of(font); size >= 1.0; size -= 0.25) {
    font.setPointSizeF(size);
    if (height_of(font) <= room) break;
  }
  f->setFont(font);
}

void open_dialog(const WindowRecord& w) {
  QtState& s = qs();
  const ShowMode mode = w.dialog.mode;
  QWidget* f = nullptr;
  const bool in_pane = mode == ShowMode::Pane && s.windows.count(w.parent);
  QScrollArea* scroll = nullptr;
  if (mode == ShowMode::ClientArea && s.windows.count(0)) {
    QtWindow& main = s.windows[0];
    f = new QWidget(main.client);
    content_layout(main)->addWidget(f);
  } else if (in_pane) {
    // In a scroll area, so that a dialog taller or wider than its pane
    // can be scrolled.
    QtWindow& pane = s.windows[w.parent];
    scroll = new QScrollArea(pane.client);
    scroll->setFrameShape(QFrame::NoFrame);
    content_layout(pane)->addWidget(scroll);
    f = new QWidget();
  } else {
    f = new QWidget(parent_frame(), Qt::Dialog);
  }
  f->setWindowTitle(qstr(w.dialog.caption));
  QtWindow qw;
  qw.frame = f;
  if (!w.dialog.font.empty()) f->setFont(font_of(w.dialog));
  if (in_pane) fit_to_pane(f, w.dialog, s.windows[w.parent], w.height);
  const QSize need = build_dialog(qw, f, w.dialog, w.id, w.dialog.default_button, 0);
  plain_inside_bold_boxes(f);
  const bool placed = mode == ShowMode::ClientArea || in_pane;
  if (w.dialog.width > 0 && w.dialog.height > 0 && !placed)
    f->setFixedSize(std::max(w.width, need.width()), w.dialog.cut ? w.height : std::max(w.height, need.height()));
  else if (!placed)
    f->setMinimumSize(need);
  if (w.x >= 0 && w.y >= 0 && !placed) f->move(w.x, w.y);
  if (mode == ShowMode::ClientArea && s.windows.count(0)) {
    // The main window grows to hold the whole width of the dialog and the
    // height its controls take (a window opened smaller would cut the
    // fields at its edge).
    int width = 0, height = 0;
    dialog_pixels(w.dialog, width, height);
    f->setMinimumSize(std::max(width, need.width()), need.height());
    QWidget* frame = s.windows[0].frame;
    if (frame) {
      if (frame->layout()) frame->layout()->activate();
      frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
    }
  }
  tag(f, w.id, Role::Frame);
  f->setProperty("korv_dialog", true);
  if (mode == ShowMode::Modal || mode == ShowMode::SemiModeless) f->setWindowModality(Qt::ApplicationModal);
  if (scroll) {
    int width = 0, height = 0;
    dialog_pixels(w.dialog, width, height);
    if (w.dialog.fit && w.dialog.height > 0) height = w.dialog.height * font_units(f->font()).height / 8;
    width = std::max(width, need.width());
    height = std::max(height, need.height());
    f->setMinimumSize(width, height);
    scroll->setWidget(f);
    scroll->setWidgetResizable(true);
    // The pane keeps the dialog's width; only its height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(width + scroll->verticalScrollBar()->sizeHint().width());
    qw.frame = scroll;
  }
  s.windows[w.id] = qw;
  if (scroll) scroll->show();
  f->show();
  hold_flowed_boxes(f, !(w.dialog.width > 0 && w.dialog.height > 0) && !placed);
}

// The control's record and widget: of the shown dialog or one of its pages.
const Control* record_of(const WindowRecord& w, int dialog, int control, QtWindow& qw, QWidget** widget) {
  const DialogRecord* d = dialog == w.dialog.id || dialog == 0 ? &w.dialog : find_dialog(dialog);
  if (!d) return nullptr;
  for (const Control& c : d->controls)
    if (c.id == control) {
      auto it = qw.dialog_controls.find({d->id, control});
      if (it == qw.dialog_controls.end()) return nullptr;
      *widget = it->second;
      return &c;
    }
  return nullptr;
}

void dialog_field(QtWindow& qw, const WindowRecord& w, int control) {
  // The shown dialog's control, else every page control of that number
  // (pages may use the same numbers), each from its own record.
  QWidget* widget = nullptr;
  if (const Control* c = record_of(w, w.dialog.id, control, qw, &widget)) {
    show_value(widget, *c);
    return;
  }
  for (const auto& [key, wd] : qw.dialog_controls)
    if (key.second == control)
      if (const Control* c = record_of(w, key.first, control, qw, &widget)) show_value(widget, *c);
}

void on_dialog_change(const WindowRecord& w, int dialog, const DialogChange& ch) {
  auto it = qs().windows.find(w.id);
  if (it == qs().windows.end()) return;
  QWidget* widget = nullptr;
  const Control* c = record_of(w, dialog, ch.control, it->second, &widget);
  if (!c) return;
  if (ch.what == DialogChange::What::Cell || ch.what == DialogChange::What::CellState ||
      ch.what == DialogChange::What::CellColours) {
    if (auto* t = qobject_cast<QTableWidget*>(widget)) {
      qs().inserting = true;
      if (ch.column >= 1 && ch.row >= 1 && ch.row <= c->grid.rows) fill_grid_cell(t, c->grid, ch.column, ch.row);
      qs().inserting = false;
    }
    return;
  }
  show_value(widget, *c);
}

// Drawing: every target is a QImage of RGB32 pixels; a window's is shown by
// its canvas.
QColor colour_of(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// The image of a target, made (white) or remade at the target's size.
QImage* image_of(const DrawTarget& t, Canvas** canvas) {
  QtState& s = qs();
  *canvas = nullptr;
  QImage* im = nullptr;
  if (t.bitmap) {
    auto it = s.bitmaps.find(t.id);
    if (it == s.bitmaps.end()) return nullptr;
    im = &it->second;
  } else {
    auto it = s.windows.find(t.id);
    if (it == s.windows.end() || !it->second.canvas) return nullptr;
    *canvas = it->second.canvas;
    im = &(*canvas)->image;
  }
  if (im->width() != t.width || im->height() != t.height || im->isNull()) {
    *im = QImage(t.width, t.height, QImage::Format_RGB32);
    im->fill(Qt::white);
  }
  return im;
}

// The windows' text: the faces of the drawing fonts, font 0 the system's.
QFont text_font(const DrawOp& op) { return qt_detail::text_font(op, QFontDatabase::systemFont(QFontDatabase::GeneralFont)); }
using qt_detail::text_string;

void on_draw(const DrawTarget& t, const DrawOp& op) {
  Canvas* canvas = nullptr;
  QImage* im = image_of(t, &canvas);
  if (!im) return;
  const QColor colour = colour_of(op.colour);
  if (op.kind == DrawKind::Clear) {
    im->fill(colour);
  } else if (op.kind == DrawKind::Text) {
    QPainter p(im);
    p.setRenderHint(QPainter::TextAntialiasing, op.mode != DrawMode::Xor);
    if (op.mode == DrawMode::Xor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(colour);
    QFont font = text_font(op);
    p.setFont(font);
    const QString text = text_string(op);
    const int w = QFontMetrics(font).horizontalAdvance(text);
    const int shift = op.justify == TextJustify::Centre ? -w / 2 : op.justify == TextJustify::Right ? -w : 0;
    p.translate(detail::device_pixel(op.x[0], t.width), detail::device_pixel(op.y[0], t.height));
    p.rotate(-(op.vertical ? 90.0 : 0.0) - op.text_angle);
    if (op.text_style & text_opaque) {
      const QFontMetrics fm(font);
      p.fillRect(QRect(shift, -fm.ascent(), w, fm.height()), Qt::white);
    }
    p.drawText(shift, 0, text);
  } else {
    // Lines, markers and rectangles: the layer's own pixels, written into
    // the RGB32 image (0xffRRGGBB), so that both backends light the same ones.
    const auto c = static_cast<QRgb>(colour.rgb() & 0xFFFFFFu);
    const bool xor_mode = op.mode == DrawMode::Xor;
    const int w = im->width(), h = im->height();
    uchar* bits = im->bits();
    const qsizetype stride = im->bytesPerLine();
    detail::raster_shape(op, w, h, [=](int x, int y) {
      if (x < 0 || y < 0 || x >= w || y >= h) return;
      QRgb& px = reinterpret_cast<QRgb*>(bits + y * stride)[x];
      px = xor_mode ? (px ^ c) : (0xFF000000u | c);
    });
  }
  if (canvas) canvas->update();
}

// The window's popup menu at a point of its client area or of the screen;
// no loop of its own: the choice comes through the queue.
void show_popup_menu(const WindowRecord& w, const std::vector<MenuItem>& items, QPoint at_point, bool on_screen) {
  auto it = qs().windows.find(w.id);
  if (it == qs().windows.end()) return;
  QWidget* at = it->second.client ? it->second.client : it->second.frame;
  auto* menu = new QMenu(at);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const MenuItem& mi : items) {
    QAction* a = menu->addAction(qstr(mi.text));
    const int id = w.id, command = mi.command;
    QObject::connect(a, &QAction::triggered, a, [id, command] {
      Message m;
      m.kind = MessageKind::Command;
      m.window = id;
      m.value1 = command;
      post(m);
    });
  }
  // A screen point is taken from the window's place in its record: a window
  // moved since carries the point with it.
  const QWidget* frame = it->second.frame;
  menu->popup(on_screen ? (frame ? frame->pos() - QPoint(w.x, w.y) : QPoint()) + at_point : at->mapToGlobal(at_point));
}

void on_open(const WindowRecord& w) {
  switch (w.kind) {
    case WindowKind::Main:
    case WindowKind::Child: open_frame(w); break;
    case WindowKind::Pane: break;  // made with the split
    case WindowKind::MessageBox: open_box(w); break;
    case WindowKind::FileDialog: open_file_dialog(w); break;
    case WindowKind::Dialog: open_dialog(w); break;
    case WindowKind::PrintDialog: open_print_dialog(w); break;
    case WindowKind::Choice: {
      QtWindow qw;
      qw.frame = qt_detail::open_choice(parent_frame(), w);
      qs().windows[w.id] = qw;
      break;
    }
  }
}

void on_close(const WindowRecord& w) {
  QtState& s = qs();
  auto it = s.windows.find(w.id);
  if (it == s.windows.end()) return;
  QWidget* f = it->second.frame;
  s.windows.erase(it);
  if (!f) return;
  // A completion list (a file dialog's name field) is a popup of its own,
  // not a child of the frame: it goes with the window.
  for (QCompleter* c : f->findChildren<QCompleter*>())
    if (c->popup() != nullptr) c->popup()->hide();
  // No signal of a window that is gone may reach the queue.
  QObject::disconnect(f, nullptr, nullptr, nullptr);
  for (QObject* c : f->findChildren<QObject*>()) QObject::disconnect(c, nullptr, nullptr, nullptr);
  f->removeEventFilter(s.filter);
  for (QWidget* c : f->findChildren<QWidget*>()) c->removeEventFilter(s.filter);
  if (w.kind != WindowKind::Pane) {
    f->hide();
    f->deleteLater();
  }
}

void make_text_view(QtWindow& qw, const WindowRecord& w) {
  if (qw.text_box) {
    delete qw.text_box;
    qw.text_box = nullptr;
    qw.text = nullptr;
  }
  qw.text_box = new QWidget(qw.client);
  auto* l = new QVBoxLayout(qw.text_box);
  l->setContentsMargins(0, 0, 0, 0);
  qw.text = new QPlainTextEdit(qw.text_box);
  qw.text->setFont(fixed_font());
  qw.text->setLineWrapMode(QPlainTextEdit::NoWrap);
  qw.text->setReadOnly(w.text.read_only);
  l->addWidget(qw.text);
  qw.command_line = w.text.command_line;
  const int id = w.id;
  if (w.text.keep_lines > 0) {
    // A line window: its font, the lines it keeps (and the empty last block).
    if (!w.text.font_face.empty()) {
      QFont f(qstr(w.text.font_face), w.text.font_points > 0 ? w.text.font_points : 8);
      f.setStyleHint(QFont::Monospace);
      if (!advances_equal(f)) {
        f = fixed_font();
        f.setPointSize(w.text.font_points > 0 ? w.text.font_points : 8);
      }
      qw.text->setFont(f);
    }
    qw.text->setMaximumBlockCount(w.text.keep_lines + 1);
    tag(qw.text->viewport(), id, Role::Marking);
  } else if (w.text.font_points > 0) {
    QFont f = fixed_font();
    f.setPointSize(w.text.font_points);
    qw.text->setFont(f);
  }
  if (w.text.command_line) {
    auto* row = new QHBoxLayout();
    auto* entry = new QLineEdit(qw.text_box);
    auto* go = new QPushButton("Go", qw.text_box);
    row->addWidget(entry);
    row->addWidget(go);
    l->addLayout(row);
    if (w.text.keep_lines > 0) {
      // Enter (or Go) gives the line to line_window_read.
      auto enter = [entry, id] {
        Message m;
        m.kind = MessageKind::ModalAnswer;
        m.window = id;
        m.value1 = exit_ok;
        m.text = entry->text().toStdString();
        entry->clear();
        post(m);
      };
      QObject::connect(entry, &QLineEdit::returnPressed, entry, enter);
      QObject::connect(go, &QPushButton::clicked, entry, enter);
      entry->setFocus();
    }
  }
  QPlainTextEdit* te = qw.text;
  QObject::connect(te, &QPlainTextEdit::textChanged, te, [te, id] {
    if (qs().inserting) return;
    // The user's edit becomes the layer's text.
    WindowRecord* r = detail::window(id);
    if (r && !r->editor_path.empty())
      detail::editor_user_text(id, te->toPlainText().toStdString());
    else if (r)
      r->text.text = te->toPlainText().toStdString();
  });
  if (!w.editor_path.empty()) tag(te, id, Role::Editor);
  content_layout(qw)->addWidget(qw.text_box);
}

void make_split(QtWindow& qw, const WindowRecord& w) {
  QtState& s = qs();
  qw.splitter = new QSplitter(w.vertical_split ? Qt::Vertical : Qt::Horizontal, qw.client);
  content_layout(qw)->addWidget(qw.splitter);
  QList<int> sizes;
  for (size_t i = 0; i < w.panes.size(); ++i) {
    const WindowRecord* p = find_window(w.panes[i]);
    QtWindow pw;
    // The pane's drawing in a box of its own, which puts a toolbar of the
    // pane above it.
    auto* box = new QWidget(qw.splitter);
    auto* box_layout = new QVBoxLayout(box);
    box_layout->setContentsMargins(0, 0, 0, 0);
    box_layout->setSpacing(0);
    pw.canvas = new Canvas(box);
    box_layout->addWidget(pw.canvas);
    pw.frame = box;
    pw.client = pw.canvas;
    tag(pw.client, w.panes[i], Role::Client);
    qw.splitter->addWidget(pw.frame);
    qw.splitter->setStretchFactor(static_cast<int>(i), w.pane_weights[i] > 0 ? w.pane_weights[i] : 1);
    sizes << (p ? (w.vertical_split ? p->height : p->width) : 100);
    s.windows[w.panes[i]] = pw;
  }
  qw.splitter->setSizes(sizes);
}

void on_change(const WindowRecord& w, Change c, int detail) {
  QtState& s = qs();
  auto it = s.windows.find(w.id);
  if (it == s.windows.end()) return;
  QtWindow& qw = it->second;
  switch (c) {
    case Change::Title: qw.frame->setWindowTitle(qstr(w.title)); break;
    case Change::Geometry:
      if (w.kind == WindowKind::Dialog && w.dialog.cut) {
        qw.frame->setFixedHeight(w.height);  // dialog_set_height
      } else if (w.kind != WindowKind::Pane) {
        qw.frame->move(w.x, w.y);
        qw.frame->resize(w.width, w.height);
      }
      break;
    case Change::Status: {
      QStatusBar* bar = nullptr;
      if (auto* mw = qobject_cast<QMainWindow*>(qw.frame)) {
        bar = mw->statusBar();
      } else if (w.kind == WindowKind::Child) {
        // A child window's bar sits below its client area.
        if (!qw.child_status) {
          qw.child_status = new QStatusBar(qw.frame);
          qw.child_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the content takes the height
          if (qw.frame->layout()) qw.frame->layout()->addWidget(qw.child_status);
        }
        bar = qw.child_status;
      }
      if (!bar) break;
      for (QLabel* l : qw.status) delete l;
      qw.status.clear();
      const int rest = detail::status_rest_width(w.status.widths);
      for (size_t k = 0; k < w.status.widths.size(); ++k) {
        const int width = w.status.widths[k];
        auto* l = new QLabel(bar);
        const bool border = w.status.borders.empty() || w.status.borders[k];
        l->setFrameStyle(border ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        // A long text is cut at its part, never widening the window.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(1);
        bar->addWidget(l, width > 0 ? width : rest);
        qw.status.push_back(l);
      }
      break;
    }
    case Change::HelpPage: {
      if (!qw.browser) {
        qw.browser = new QTextBrowser(qw.client);
        qw.browser->setOpenLinks(false);
        const int id = w.id;
        QObject::connect(qw.browser, &QTextBrowser::anchorClicked, qw.browser, [id](const QUrl& url) {
          detail::help_user_link(id, (url.isRelative() ? url.toString() : url.toString()).toStdString());
        });
        content_layout(qw)->addWidget(qw.browser);
      }
      qw.browser->setSource(QUrl::fromLocalFile(qstr(w.help_page)));
      break;
    }
    case Change::StatusText:
      if (detail >= 1 && detail <= static_cast<int>(qw.status.size())) {
        QLabel* l = qw.status[static_cast<size_t>(detail - 1)];
        l->setText(qstr(w.status.texts[static_cast<size_t>(detail - 1)]));
        // A short text (a caption such as "Space group:") is never cut:
        // its part takes the width it needs from the others.  A long one is
        // cut at its part, so that a text cannot widen the window.
        const QMargins m = l->contentsMargins();
        const int need = l->fontMetrics().horizontalAdvance(l->text()) + m.left() + m.right() + 2 * l->frameWidth() + 4;
        l->setMinimumWidth(need <= status_caption_limit ? need : 1);
      }
      break;
    case Change::Menu: build_menu_bar(qw, w); break;
    case Change::MenuItem: {
      auto a = qw.actions.find(detail);
      const MenuItem* r = item_of(w.menu, detail);
      if (a == qw.actions.end() || !r) break;
      a->second->setText(qstr(r->text));
      a->second->setEnabled(r->enabled);
      a->second->setCheckable(r->checkable);
      a->second->setChecked(r->checkable && r->checked);
      break;
    }
    case Change::TextView:
      if (!qw.text) {
        make_text_view(qw, w);
      } else if ((w.text.text.empty() && !qw.text->toPlainText().isEmpty()) ||
                 w.text.command_line != qw.command_line) {
        make_text_view(qw, w);  // opened again: a fresh view with its options
      } else {
        qw.text->setReadOnly(w.text.read_only);
      }
      break;
    case Change::Split: make_split(qw, w); break;
    case Change::DialogField: dialog_field(qw, w, detail); break;
    case Change::Toolbar:
    case Change::ToolbarButton: qt_detail::toolbar_change(qw.frame, w, c, detail); break;
  }
}

void on_text_insert(const WindowRecord& w, int pos0, const std::string& t) {
  auto it = qs().windows.find(w.id);
  if (it == qs().windows.end() || !it->second.text) return;
  QPlainTextEdit* te = it->second.text;
  // The view follows the text while it shows the end; scrolled up by the
  // user, it stays where it is.
  QScrollBar* sb = te->verticalScrollBar();
  const bool following = sb->value() >= sb->maximum();
  const int kept = sb->value();
  qs().inserting = true;
  if (static_cast<size_t>(pos0) + t.size() == w.text.text.size()) {
    QTextCursor cur(te->document());
    cur.movePosition(QTextCursor::End);
    const auto& runs = w.text.colour_runs;
    if (!runs.empty() && runs.back().start == static_cast<size_t>(pos0)) {
      // A coloured line of a line window; its line break in the default format.
      const int c = runs.back().colour;
      QTextCharFormat f;
      f.setForeground(QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255));
      cur.insertText(qstr(without_cr(t.substr(0, runs.back().length))), f);
      cur.insertText(qstr(without_cr(t.substr(runs.back().length))), QTextCharFormat());
    } else {
      cur.insertText(qstr(without_cr(t)));
    }
  } else {
    te->setPlainText(qstr(without_cr(w.text.text)));
  }
  qs().inserting = false;
  sb->setValue(following ? sb->maximum() : kept);
}

bool pump(int timeout_ms) {
  QtState& s = qs();
  const long start = s.posted;
  // Messages the layer posts from inside Qt's handlers (a toolbar button's
  // press) count as arrivals too.
  const int queued = pending_messages();
  auto arrived = [&] { return s.posted != start || pending_messages() > queued; };
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (timeout_ms < 0) {
    while (!arrived()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  } else if (timeout_ms > 0 && !arrived()) {
    bool due = false;
    QTimer t;
    t.setSingleShot(true);
    QObject::connect(&t, &QTimer::timeout, [&due] { due = true; });
    t.start(timeout_ms);
    while (!due && !arrived())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// During long work: repaints, and the user's input taken from the window
// system (a menu opened and chosen, a key, a close button) so that the
// screen follows it; what it asks stays in the layer's queue.
void serve() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void pause(int ms) {
  bool due = false;
  QTimer t;
  t.setSingleShot(true);
  QObject::connect(&t, &QTimer::timeout, [&due] { due = true; });
  t.start(ms);
  while (!due) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The printer of a setup: the one its dialog set up, else one by its name
// (its file, when the print goes to a file).
QPrinter& setup_printer(const PrintSetup& setup) {
  QtState& s = qs();
  const bool same = s.printer && s.printer->printerName().toStdString() == setup.printer &&
                    (setup.file.empty() ? s.printer->outputFormat() != QPrinter::PdfFormat
                                        : s.printer->outputFileName().toStdString() == setup.file);
  if (!same) {
    s.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!setup.file.empty()) {
      s.printer->setOutputFormat(QPrinter::PdfFormat);
      s.printer->setOutputFileName(qstr(setup.file));
    } else {
      s.printer->setPrinterName(qstr(setup.printer));
    }
    s.printer->setCopyCount(setup.copies);
  }
  if (setup.landscape) s.printer->setPageOrientation(QPageLayout::Landscape);
  return *s.printer;
}

// Text pages on a printer: a fixed-pitch font, the header on top.
bool paint_text_pages(QPrinter& printer, const PrintJob& job, const std::string& where, std::string& reason) {
  printer.setDocName(qstr(job.file));
  QPainter p;
  if (!p.begin(&printer)) {
    reason = "cannot print to " + where;
    return false;
  }
  QFont font = fixed_font();
  font.setPointSizeF(8.0);
  p.setFont(font);
  const int line = QFontMetrics(font, &printer).lineSpacing();
  for (size_t i = 0; i < job.pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) {
      reason = "cannot add page " + std::to_string(i + 1) + " to " + where;
      return false;
    }
    int y = line;
    p.drawText(0, y, qstr(job.pages[i].header));
    y += 2 * line;
    for (const std::string& l : job.pages[i].lines) {
      p.drawText(0, y, qstr(l));
      y += line;
    }
  }
  if (!p.end()) {
    reason = "cannot finish the print to " + where;
    return false;
  }
  return true;
}

// A hardcopy page on the printer, width_mm x height_mm from the top-left
// corner of its printable area.
bool print_page_image(const Image& page, float width_mm, float height_mm, const PrintSetup& setup,
                      std::string& reason) {
  QPrinter& printer = setup_printer(setup);
  printer.setDocName("hardcopy");
  QImage im(page.width, page.height, QImage::Format_RGB32);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const int c = page.at(x, y);
      im.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  QPainter p;
  const std::string where = setup.file.empty() ? "printer " + setup.printer : setup.file;
  if (!p.begin(&printer)) {
    reason = "cannot print to " + where;
    return false;
  }
  const double dots = printer.resolution() / 25.4;
  p.drawImage(QRectF(0, 0, width_mm * dots, height_mm * dots), im);
  if (!p.end()) {
    reason = "cannot finish the print to " + where;
    return false;
  }
  return true;
}

// Plain-text pages into a PDF, or on the printer of the job.  A PDF's pages
// go to a temporary file, then replace the output whole.
bool print_pdf(const PrintJob& job, std::string& reason) {
  if (job.to_printer)
    return paint_text_pages(setup_printer(job.printer), job,
                            job.printer.file.empty() ? "printer " + job.printer.printer : job.printer.file, reason);
  QTemporaryFile pages(QDir::temp().filePath("korv-print-XXXXXX.pdf"));
  if (!pages.open()) {
    reason = "cannot write " + job.output + ": " + pages.errorString().toStdString();
    return false;
  }
  pages.close();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pages.fileName());
  printer.setPageSize(QPageSize(QPageSize::A4));
  if (!paint_text_pages(printer, job, job.output, reason)) return false;
  if (!pages.open()) {
    reason = "cannot finish " + job.output;
    return false;
  }
  const QByteArray bytes = pages.readAll();
  return io::write_file_replacing(job.output, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                  reason);
}

}  // namespace

void qt_detail::post(const Message& m) { korv::gui::post(m); }

QWidget* qt_detail::view_host(int window, int field) {
  auto it = qs().windows.find(window);
  if (it == qs().windows.end()) return nullptr;
  if (field == 0) return it->second.client;
  for (const auto& [key, widget] : it->second.dialog_controls)
    if (key.second == field) return widget;
  return nullptr;
}

Backend qt_backend() {
  Backend b;
  b.name = "qt";
  b.raster_text = qt_raster_text;
  b.start = [] {
    QtState& s = qs();
    if (!QApplication::instance()) {
      // Pixel ratio 1: dialog units and snapshots in device pixels.
      if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
      static int argc = 1;
      static char name[] = "korv";
      static char* argv[] = {name, nullptr};
      s.app = std::make_unique<QApplication>(argc, argv);
    }
    if (!s.filter) s.filter = new EventFilter();
    s.posted = 0;
    qt_detail::register_gl();
  };
  b.finish = [] {
    QtState& s = qs();
    qt_detail::finish_gl();
    for (auto& [n, t] : s.timers) delete t;
    s.timers.clear();
    s.bitmaps.clear();
    for (auto& [id, w] : s.windows)
      if (w.frame && !w.frame->parentWidget()) delete w.frame;
    s.windows.clear();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete s.filter;
    s.filter = nullptr;
    // An application object of our own ends with the layer: destroyed among
    // the static objects at exit it would outlive Qt's own.
    s.app.reset();
  };
  b.screen = [] {
    QScreen* sc = QGuiApplication::primaryScreen();
    if (!sc) return ScreenSize{1280, 1024};
    return ScreenSize{sc->size().width(), sc->size().height()};
  };
  b.open = on_open;
  b.close = on_close;
  b.change = on_change;
  b.dialog_change = on_dialog_change;
  b.dialog_font = dialog_font;
  b.print = print_pdf;
  b.print_page = print_page_image;
  // A popup at a point of the client area, or of the screen.
  b.popup = [](const WindowRecord& w, const std::vector<MenuItem>& items, int x, int y) {
    show_popup_menu(w, items, QPoint(x, y), false);
  };
  b.popup_on_screen = [](const WindowRecord& w, const std::vector<MenuItem>& items, int x, int y) {
    show_popup_menu(w, items, QPoint(x, y), true);
  };
  b.text_insert = on_text_insert;
  b.text_unmark = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.text) return;
    QTextCursor c = it->second.text->textCursor();
    c.clearSelection();
    it->second.text->setTextCursor(c);
  };
  b.clipboard_put = [](const std::string& t) { QGuiApplication::clipboard()->setText(qstr(t)); };
  b.clipboard_get = [] { return QGuiApplication::clipboard()->text().toStdString(); };
  b.text_scroll_end = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.text) return;
    QScrollBar* sb = it->second.text->verticalScrollBar();
    sb->setValue(sb->maximum());
  };
  b.text_scroll_to = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.text) return;
    QPlainTextEdit* t = it->second.text;
    const QTextBlock block = t->document()->findBlockByNumber(w.text.scroll_line - 1);
    if (!block.isValid()) return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::min(w.text.scroll_column - 1, block.length() - 1));
    t->setTextCursor(c);
    t->verticalScrollBar()->setValue(w.text.scroll_line - 1);  // a plain text view scrolls by blocks
  };
  b.raise = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.frame) return;
    QWidget* top = it->second.frame->window();
    top->raise();
    top->activateWindow();
  };
  b.alert = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.frame) return;
    QApplication::alert(it->second.frame->window());
  };
  b.cursor = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end()) return;
    QWidget* at = it->second.client ? it->second.client : it->second.frame;
    if (!at) return;
    switch (w.cursor) {
      case CursorShape::Cross: at->setCursor(Qt::CrossCursor); break;
      case CursorShape::Edit: at->setCursor(Qt::PointingHandCursor); break;
      case CursorShape::Shift: at->setCursor(Qt::SizeAllCursor); break;
      default: at->setCursor(Qt::ArrowCursor); break;
    }
  };
  b.wait_cursor = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  b.icon = [](const WindowRecord& w) {
    auto it = qs().windows.find(w.id);
    if (it == qs().windows.end() || !it->second.frame) return;
    it->second.frame->window()->setWindowIcon(QIcon(QString::fromStdString(w.icon)));
  };
  b.pump = pump;
  b.serve = serve;
  b.pause = pause;
  b.timer_start = [](int number, int ms) {
    QtState& s = qs();
    QTimer*& t = s.timers[number];
    if (!t) {
      t = new QTimer();
      QObject::connect(t, &QTimer::timeout, [number] {
        Message m;
        m.kind = MessageKind::Timer;
        m.value1 = number;
        post(m);
      });
    }
    t->start(ms);
  };
  b.timer_stop = [](int number) {
    QtState& s = qs();
    auto it = s.timers.find(number);
    if (it == s.timers.end()) return;
    delete it->second;
    s.timers.erase(it);
  };
  b.snapshot = [](int window, const std::string& path) {
    auto it = qs().windows.find(window);
    if (it == qs().windows.end() || !it->second.frame) return false;
    QCoreApplication::processEvents();
    QPixmap p = it->second.frame->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (p.isNull() || !buffer.open(QIODevice::WriteOnly) || !p.save(&buffer, "PNG")) return false;
    std::string reason;
    return io::write_file_replacing(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                    reason);
  };
  b.draw = on_draw;
  b.bitmap_create = [](int id, int width, int height) {
    QImage im(width, height, QImage::Format_RGB32);
    im.fill(Qt::white);
    qs().bitmaps[id] = im;
  };
  b.bitmap_destroy = [](int id) { qs().bitmaps.erase(id); };
  b.bitmap_put = [](const DrawTarget& t, int bitmap, int x, int y) {
    auto it = qs().bitmaps.find(bitmap);
    if (it == qs().bitmaps.end()) return;
    Canvas* canvas = nullptr;
    QImage* im = image_of(t, &canvas);
    if (!im) return;
    QPainter p(im);
    p.drawImage(x, y, it->second);
    p.end();
    if (canvas) canvas->update();
  };
  b.read_image = [](const DrawTarget& t, Image& image) {
    Canvas* canvas = nullptr;
    const QImage* im = image_of(t, &canvas);
    if (!im) return false;
    image.width = im->width();
    image.height = im->height();
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(im->constScanLine(y));
      for (int x = 0; x < image.width; ++x)
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
            rgb_colour(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
    }
    return true;
  };
  b.save_image = [](const DrawTarget& t, const std::string& path) {
    Canvas* canvas = nullptr;
    const QImage* im = image_of(t, &canvas);
    return im && im->save(qstr(path), "PNG");
  };
  return b;
}

}  // namespace korv::gui

/*
 * Keeps the GUI layer's state in one static object and moves messages through it. Input enters at
 * post_message, which filters by kind, turns some keys into commands or close requests, and
 * appends to the queue. From there take hands messages to the program's loop, while run_modal_loop
 * picks out the answers of one window; both call pump when the queue has nothing for them. The
 * modal stack decides which queued messages take passes over. init_gui comes first: until it runs,
 * every message kind is off and posting fails unless enable_message was called.
 */
#include "korv_gui_core.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>

#include "korv_gui_resource.h"
#include "korv_os.h"

namespace korv::gui {

namespace {

struct Layer {
  Backend backend;
  GuiState state;
  std::deque<Message> queue;
  std::array<bool, message_kind_count> enabled{};
  std::map<int, int> timers;  // number -> interval
  // Records sit behind unique_ptr, so a WindowRecord reference or pointer stays valid while other
  // windows are added or removed.
  std::map<int, std::unique_ptr<WindowRecord>> windows;
  std::vector<int> modal_stack;
  bool script_ended = false;  // the backend's pump said nothing can come
  long serve_calls = 0;
};

// Built on first use, so a call from another file's static initialisation still finds a
// constructed layer. Nothing here locks.
Layer& layer() {
  static Layer l;
  return l;
}

void default_enabling(Layer& l) {
  l.enabled.fill(true);
  for (MessageKind k : {MessageKind::MouseMove, MessageKind::MouseUp, MessageKind::FieldChanged,
                        MessageKind::TabChanged, MessageKind::Timer})
    l.enabled[static_cast<int>(k)] = false;
}

bool pump(int timeout_ms) {
  Layer& l = layer();
  // Returns false without setting script_ended: with no pump the waiting loops give up at once,
  // yet input_ended() stays false.
  if (!l.backend.pump) return false;
  bool more = l.backend.pump(timeout_ms);
  os::reap_children();  // children started without waiting leave no zombies
  if (!more) l.script_ended = true;
  return more;
}

bool is_mouse(MessageKind k) {
  return k == MessageKind::MouseDown || k == MessageKind::MouseUp || k == MessageKind::MouseMove;
}

// A message that belongs to a modal loop rather than to the program's loop.
bool ends_modal(const Message& m, int window) {
  return m.window == window && (m.kind == MessageKind::PushButton || m.kind == MessageKind::CloseRequest ||
                                m.kind == MessageKind::ModalAnswer);
}

}  // namespace

namespace detail {

GuiState& state() { return layer().state; }

// The pointer is borrowed from the table and is valid until remove_window drops that id; null for
// an unknown id.
WindowRecord* window(int id) {
  auto& w = layer().windows;
  auto it = w.find(id);
  return it == w.end() ? nullptr : it->second.get();
}

WindowRecord& new_window(WindowKind kind, int parent, int wanted_id) {
  Layer& l = layer();
  int id = wanted_id;
  // A negative id asks for the lowest free number from 1 up: with 0, 1, 2 and 4 in use the new
  // window gets 3. Numbers of closed windows are therefore reused, and 0 is given only when asked
  // for.
  if (id < 0) {
    id = 1;
    while (l.windows.count(id)) ++id;
  }
  auto rec = std::make_unique<WindowRecord>();
  rec->id = id;
  rec->kind = kind;
  rec->parent = parent;
  // Taken before the move, which leaves rec empty; the record itself does not move, so the
  // reference stays good.
  WindowRecord& r = *rec;
  l.windows[id] = std::move(rec);
  if (kind == WindowKind::MessageBox || kind == WindowKind::FileDialog || kind == WindowKind::Dialog ||
      kind == WindowKind::Choice || kind == WindowKind::PrintDialog)
    l.modal_stack.push_back(id);
  return r;
}

void remove_window(int id) {
  Layer& l = layer();
  // The panes are walked over a copy of the list, so a change to w->panes during their removal
  // cannot upset the loop.
  WindowRecord* w = window(id);
  if (!w) return;
  // Panes go with their window.
  for (int p : std::vector<int>(w->panes)) remove_window(p);
  // The backend is told while the record is still in the table, because it receives the record
  // itself; erasing first would leave w dangling.
  if (l.backend.close) l.backend.close(*w);
  std::erase(l.modal_stack, id);
  // Messages still queued for a window that is gone are dropped.
  std::erase_if(l.queue, [id](const Message& m) { return m.window == id; });
  l.windows.erase(id);
  // Falls back to 0, the main window's number, so the current state does not keep naming a closed
  // window.
  if (l.state.current_window == id) l.state.current_window = 0;
  if (l.state.drawing_window == id) l.state.drawing_window = 0;
}

const std::vector<int>& modal_windows() { return layer().modal_stack; }

void set_modal(int id, bool modal) {
  Layer& l = layer();
  // Erasing first keeps an id on the stack once and moves an already modal window to the top.
  std::erase(l.modal_stack, id);
  if (modal && window(id)) l.modal_stack.push_back(id);
}

// Splits the height (vertical_split) or the width by weight. Extent 100 with weights 1, 1, 1 gives
// 33, 33 and the remaining 34, so the panes add up to the extent. Negative weights count as 0.
void size_panes(WindowRecord& w) {
  long long total = 0;
  for (int p : w.pane_weights) total += p > 0 ? p : 0;
  // Avoids a division by zero; with no positive weight the last pane gets the whole extent and the
  // others 0.
  if (total <= 0) total = 1;
  const int extent = w.vertical_split ? w.height : w.width;
  int used = 0;
  for (size_t i = 0; i < w.panes.size(); ++i) {
    WindowRecord* p = window(w.panes[i]);
    if (!p) continue;
    const int weight = i < w.pane_weights.size() && w.pane_weights[i] > 0 ? w.pane_weights[i] : 0;
    // The last pane takes what the rounding left.
    const int share = i + 1 == w.panes.size() ? extent - used : static_cast<int>(static_cast<long long>(extent) * weight / total);
    used += share;
    p->width = w.vertical_split ? w.width : share;
    p->height = w.vertical_split ? share : w.height;
  }
}

}  // namespace detail

void init_gui(const Backend& backend) {
  Layer& l = layer();
  // Must come before the new backend is stored: finish_gui closes the old windows through the old
  // backend and then clears it.
  if (l.state.started) finish_gui();
  l.backend = backend;
  l.state = GuiState{};
  l.queue.clear();
  l.timers.clear();
  l.windows.clear();
  l.modal_stack.clear();
  l.script_ended = false;
  l.serve_calls = 0;
  detail::reset_dialogs();
  detail::reset_drawing();
  detail::reset_models();
  default_enabling(l);
  // Set before the backend starts, so that calls made from its start callback, such as
  // wait_cursor, are not turned away.
  l.state.started = true;
  if (l.backend.start) l.backend.start();
}

void finish_gui() {
  Layer& l = layer();
  if (!l.state.started) return;
  for (auto& [n, ms] : l.timers)
    if (l.backend.timer_stop) l.backend.timer_stop(n);
  l.timers.clear();
  // Children before the main window.
  std::vector<int> ids = window_ids();
  // The ids come in ascending order, so 0, 1, 3 close as 3, 1, 0. A pane already removed along
  // with its window is simply not found.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) detail::remove_window(*it);
  detail::reset_dialogs();
  detail::reset_drawing();
  detail::reset_models();
  // Needs both the started flag and the backend, so it has to precede the resets below.
  wait_cursor(false);
  if (l.backend.finish) l.backend.finish();
  l.queue.clear();
  l.state = GuiState{};
  l.backend = Backend{};
}

const GuiState& gui_state() { return layer().state; }

void wait_cursor(bool on) {
  Layer& l = layer();
  if (!l.state.started || l.state.waiting == on) return;
  l.state.waiting = on;
  if (l.backend.wait_cursor) l.backend.wait_cursor(on);
}
const Backend& gui_backend() { return layer().backend; }

namespace {

// The command of an enabled menu item whose label names the key after its
// tab ("&Open\tCtrl+O"), 0 when none does.
int menu_label_command(const std::vector<MenuItem>& items, int key, int key_state) {
  // Depth-first search in menu order; the first match wins. A disabled item also hides its whole
  // submenu.
  for (const MenuItem& it : items) {
    if (!it.enabled) continue;
    if (const int c = menu_label_command(it.items, key, key_state); c != 0) return c;
    const size_t tab = it.text.find('\t');
    int k = 0, s = 0;
    if (it.command != 0 && it.items.empty() && tab != std::string::npos &&
        parse_key_name(std::string_view(it.text).substr(tab + 1), k, s) && k == key && s == key_state)
      return it.command;
  }
  return 0;
}

}  // namespace

bool post_message(Message m) {
  Layer& l = layer();
  int k = static_cast<int>(m.kind);
  // The range check comes before k is used as an index into enabled.
  if (k < 0 || k >= message_kind_count || m.kind == MessageKind::None) return false;
  if (!l.enabled[k]) return false;
  // A tick that arrives after its timer was stopped is dropped here.
  if (m.kind == MessageKind::Timer && !l.timers.count(m.value1)) return false;
  WindowRecord* w = detail::window(m.window);
  if (w && is_mouse(m.kind)) {
    // Pixels run down from the top-left corner, graphics units up from the bottom-left.
    float fx = w->width > 0 ? static_cast<float>(m.x) / static_cast<float>(w->width) : 0.0f;
    float fy = w->height > 0 ? static_cast<float>(m.y) / static_cast<float>(w->height) : 0.0f;
    // In a 200 by 100 window with units 0 to 1 on both axes, pixel (50, 25) gives gx 0.25 and gy
    // 0.75.
    m.gx = w->units.x1 + fx * (w->units.x2 - w->units.x1);
    m.gy = w->units.y2 - fy * (w->units.y2 - w->units.y1);
  }
  if (m.kind == MessageKind::Key) {
    // Keys of the active accelerator tables are commands.
    if (const int command = accelerator_command(m.value1, m.key_state); command != 0) {
      m.kind = MessageKind::Command;
      m.value1 = command;
      m.key_state = 0;
      // The kind has changed since the first check, so the new kind's switch is asked as well.
      if (!l.enabled[static_cast<int>(MessageKind::Command)]) return false;
    }
  }
  if (m.kind == MessageKind::Key) {
    // A key a menu item's label names is that item's command (the window's
    // menu; a pane's window's).
    const WindowRecord* owner = w;
    while (owner && owner->kind == WindowKind::Pane) owner = detail::window(owner->parent);
    // Lower-case letters are folded to capitals for the label comparison: 'o' (111) becomes 'O'
    // (79). The accelerator lookup above got the key as posted.
    const int key = m.value1 >= 'a' && m.value1 <= 'z' ? m.value1 - ('a' - 'A') : m.value1;
    if (const int command = owner ? menu_label_command(owner->menu, key, m.key_state) : 0; command != 0) {
      m.kind = MessageKind::Command;
      m.window = owner->id;
      m.value1 = command;
      m.key_state = 0;
      if (!l.enabled[static_cast<int>(MessageKind::Command)]) return false;
    }
  }
  if (m.kind == MessageKind::Key && m.value1 == key_escape && m.key_state == 0) {
    // Escape that no accelerator takes asks to close the window (a pane's:
    // the window it lies in); the main window's stays a key: a stray Escape
    // must not end the program.
    const WindowRecord* closed = w;
    // Stops at a pane whose parent is not in the table, so closed stays non-null once w was found.
    while (closed && closed->kind == WindowKind::Pane && detail::window(closed->parent))
      closed = detail::window(closed->parent);
    if (closed && closed->id != 0) {
      m.kind = MessageKind::CloseRequest;
      m.window = closed->id;
      m.value1 = 0;
      if (!l.enabled[static_cast<int>(MessageKind::CloseRequest)]) return false;
    }
  }
  // The record takes the new size at posting time, so find_window already shows it before the
  // program reads the message. Panes are laid out again from that size.
  if (w && m.kind == MessageKind::Resize) {
    w->width = m.x;
    w->height = m.y;
    if (!w->panes.empty()) detail::size_panes(*w);
  }
  l.queue.push_back(std::move(m));
  return true;
}

namespace {

// A help viewer closes on its close request: no program has to.
bool help_viewer_closed(const Message& m) {
  if (m.kind != MessageKind::CloseRequest) return false;
  const WindowRecord* w = detail::window(m.window);
  if (!w || w->kind != WindowKind::Child || w->help_page.empty() || !w->editor_path.empty()) return false;
  // This also erases m, which refers into the queue. The id is passed by value, and m must not be
  // touched afterwards.
  detail::remove_window(m.window);
  return true;
}

// The first queued message that is not an answer of an open modal thing.
bool take(Message& m) {
  Layer& l = layer();
  for (auto it = l.queue.begin(); it != l.queue.end();) {
    if (help_viewer_closed(*it)) {
      // Its messages are gone with it; look again from the front.
      it = l.queue.begin();
      continue;
    }
    bool modal = false;
    for (int w : l.modal_stack) {
      // A semi-modeless dialog's buttons are for the program's own loop.
      const WindowRecord* r = detail::window(w);
      // Such a dialog may be on the modal stack, but skipping it here lets its messages reach
      // wait_message and poll_message.
      if (r && r->kind == WindowKind::Dialog && r->dialog.mode != ShowMode::Modal) continue;
      if (ends_modal(*it, w)) modal = true;
    }
    // Left in place, in order, for the run_modal_loop that waits for it.
    if (modal) {
      ++it;
      continue;
    }
    m = std::move(*it);
    l.queue.erase(it);
    return true;
  }
  return false;
}

}  // namespace

Message wait_message() {
  Layer& l = layer();
  Message m;
  for (;;) {
    if (take(m)) return m;
    // The last pump may return false and still have queued something, hence the second take. After
    // that, each further call gives the close request again without blocking.
    if (l.script_ended || !pump(-1)) {
      if (take(m)) return m;
      m = Message{};
      m.kind = MessageKind::CloseRequest;
      m.window = 0;
      return m;
    }
  }
}

bool poll_message(Message& m) {
  if (take(m)) return true;
  if (!layer().script_ended) pump(0);
  if (take(m)) return true;
  m = Message{};
  return false;
}

bool wait_message_timed(Message& m, int timeout_ms) {
  if (take(m)) return true;
  // The timeout goes to a single pump; if that queues nothing take can hand out, the call returns
  // false without pumping again.
  if (!layer().script_ended) pump(timeout_ms < 0 ? 0 : timeout_ms);
  if (take(m)) return true;
  m = Message{};
  return false;
}

void serve_events() {
  ++layer().serve_calls;
  os::reap_children();
  // Goes around pump, so serving never marks the input as ended.
  if (layer().backend.serve) layer().backend.serve();
}

long serve_calls() { return layer().serve_calls; }

void pause_serving(int timeout_ms) {
  Layer& l = layer();
  ++l.serve_calls;
  os::reap_children();
  // Without a pause callback the time is not waited out: the screen is served once and the call
  // returns.
  if (l.backend.pause)
    l.backend.pause(timeout_ms < 0 ? 0 : timeout_ms);
  else if (l.backend.serve)
    l.backend.serve();
}

int pending_messages() { return static_cast<int>(layer().queue.size()); }
bool input_ended() { return layer().script_ended; }
void clear_messages() { layer().queue.clear(); }

void enable_message(MessageKind kind, bool on) {
  int k = static_cast<int>(kind);
  if (k > 0 && k < message_kind_count) layer().enabled[k] = on;
}

bool message_enabled(MessageKind kind) {
  int k = static_cast<int>(kind);
  return k > 0 && k < message_kind_count && layer().enabled[k];
}

bool start_timer(int number, int interval_ms) {
  Layer& l = layer();
  if (number < 1 || interval_ms < 1) return false;
  // Recorded before the backend is told, because post_message drops ticks of numbers missing from
  // this table.
  l.timers[number] = interval_ms;
  if (l.backend.timer_start) l.backend.timer_start(number, interval_ms);
  return true;
}

void stop_timer(int number) {
  Layer& l = layer();
  if (!l.timers.erase(number)) return;
  if (l.backend.timer_stop) l.backend.timer_stop(number);
  // Ticks already queued go too, so the program sees none from this timer after stopping it.
  std::erase_if(l.queue, [number](const Message& m) { return m.kind == MessageKind::Timer && m.value1 == number; });
}

bool timer_running(int number) { return layer().timers.count(number) != 0; }

void select_window(int window) {
  if (detail::window(window)) layer().state.current_window = window;
}
int current_window() { return layer().state.current_window; }
void select_dialog(int dialog) { layer().state.current_dialog = dialog; }
int current_dialog() { return layer().state.current_dialog; }
void select_drawing(int window, int field) {
  // An unknown window leaves the field unchanged as well, so the pair stays matched.
  if (!detail::window(window)) return;
  layer().state.drawing_window = window;
  layer().state.drawing_field = field;
}
int last_exit_button() { return layer().state.last_exit_button; }
void set_last_exit_button(int button) { layer().state.last_exit_button = button; }

int info_error() {
  int e = layer().state.error_code;
  layer().state.error_code = 0;
  return e;
}
void set_info_error(int code) { layer().state.error_code = code; }

const WindowRecord* find_window(int id) { return detail::window(id); }

// Ascending, as the map is ordered by number; finish_gui relies on this to close the main window
// last.
std::vector<int> window_ids() {
  std::vector<int> ids;
  for (auto& [id, w] : layer().windows) ids.push_back(id);
  return ids;
}

int modal_window() {
  auto& s = layer().modal_stack;
  // -1 marks "none" because 0 is a valid window number.
  return s.empty() ? -1 : s.back();
}

Message run_modal_loop(int window) {
  Layer& l = layer();
  Message m;
  if (!detail::window(window)) {
    // Nothing to wait for: as if it had been closed.
    m.kind = MessageKind::CloseRequest;
    m.window = window;
    return m;
  }
  // Paired with the decrement after the loop; exits from the loop use break, not return, so the
  // count stays balanced.
  ++l.state.modal_depth;
  for (;;) {
    // Searches the queue directly, since take passes over the very messages wanted here. Messages
    // of other windows are neither removed nor reordered.
    auto it = std::find_if(l.queue.begin(), l.queue.end(), [window](const Message& q) { return ends_modal(q, window); });
    if (it != l.queue.end()) {
      m = std::move(*it);
      l.queue.erase(it);
      break;
    }
    if (l.script_ended || !pump(-1)) {
      // Re-check once: the last pump may have delivered the answer.
      auto jt = std::find_if(l.queue.begin(), l.queue.end(), [window](const Message& q) { return ends_modal(q, window); });
      if (jt != l.queue.end()) {
        m = std::move(*jt);
        l.queue.erase(jt);
        break;
      }
      m = Message{};
      m.kind = MessageKind::CloseRequest;
      m.window = window;
      break;
    }
  }
  // The window itself is still open at this point; the loop only delivers the answer and does not
  // remove it.
  --l.state.modal_depth;
  return m;
}

}  // namespace korv::gui

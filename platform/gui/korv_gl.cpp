/*
 * Forwards the free GL and GLU calls to function pointers in one current table, and supplies two
 * tables: one that counts calls without drawing and one that writes each call as text to the GUI's
 * recording log. A successful gl_select or gl_offscreen_begin looks up the backend by the running
 * GUI's name and installs its table; until then the counting table takes the calls. With
 * recording, gl_swap closes a frame with its call count and checksum. An off-screen drawing is
 * begun first and then ended by one save or one image read. The state is shared by the whole
 * process and has no lock.
 */
#include "korv_gl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "korv_gui_core.h"
#include "korv_gui_recording.h"

namespace korv::gl {

namespace {

// Counting table: every call adds one.
long count_calls = 0;
unsigned count_next_list = 1;
// The counting functions are shared by signature: c_u fills the slots of enable, clear, call_list
// and others that take one unsigned. Arguments are ignored, so the pointers given to c_pf and
// c_uupf are not read.
void c0() { ++count_calls; }
void c_u(unsigned) { ++count_calls; }
void c_uu(unsigned, unsigned) { ++count_calls; }
void c_f(float) { ++count_calls; }
void c_fff(float, float, float) { ++count_calls; }
void c_ffff(float, float, float, float) { ++count_calls; }
void c_iiii(int, int, int, int) { ++count_calls; }
void c_d6(double, double, double, double, double, double) { ++count_calls; }
void c_d9(double, double, double, double, double, double, double, double, double) { ++count_calls; }
void c_d4(double, double, double, double) { ++count_calls; }
void c_pf(const float*) { ++count_calls; }
void c_uupf(unsigned, unsigned, const float*) { ++count_calls; }
void c_ui(unsigned, int) { ++count_calls; }
// Callers use the returned numbers, so they must advance: with the counter at 1, n = 2 returns 1
// and moves the counter to 3. A zero or negative n reserves nothing but still returns the next
// number.
unsigned c_gen(int n) {
  ++count_calls;
  const unsigned first = count_next_list;
  count_next_list += static_cast<unsigned>(n > 0 ? n : 0);
  return first;
}
void c_sphere(double, int, int) { ++count_calls; }
void c_cyl(double, double, double, int, int) { ++count_calls; }
void c_disk(double, double, int, int) { ++count_calls; }
void c_uf(unsigned, float) { ++count_calls; }
void c_text(const char*, int, int) { ++count_calls; }
void c_ff(float, float) { ++count_calls; }

// Entries match the members of Table by position. The compiler rejects a wrong signature but not
// two exchanged entries of the same signature, so a member added to Table needs its entry at the
// same place here and in the recording table.
const Table counting{c_u, c_u, c_ffff, c_u, c_iiii, c_u, c0, c_d6, c0, c0, c_fff, c_ffff, c_fff, c_pf,
                     c_u, c0, c_fff, c_fff, c_ffff, c_uupf, c_uupf, c_uf, c_u, c_uu, c_f, c_u, c0, c_gen, c_uu,
                     c0, c_u, c_ui, c_u, c_u, c0, c0, c_sphere, c_cyl, c_disk, c_d4, c_d9, c_text, c_ff, c_u};

// Recording table: one log line a call.
struct RecordingGl {
  size_t log_mark = 0;      // the recording log's size at the last select (a shorter log: a new session)
  unsigned next_list = 1;
  int frame = 0;
  long calls = 0;           // calls of this frame
  std::uint32_t hash = 2166136261u;
  int depth = 0;            // inside a list being compiled
};
RecordingGl& rg() {
  static RecordingGl r;
  return r;
}

// The recorded GL calls all pass through here to be counted and hashed. Select, swap and
// off-screen lines go to gui::recording_line directly and so stay out of both totals. The indent
// is part of the hashed text.
void line(const std::string& text) {
  RecordingGl& r = rg();
  const std::string l = std::string(r.depth > 0 ? "  gl " : "gl ") + text;
  ++r.calls;
  for (unsigned char ch : l) {
    // FNV-1a order: xor the byte, then multiply modulo 2^32. Reading the characters as unsigned
    // keeps bytes above 127 from sign-extending into the upper bits of the hash.
    r.hash ^= ch;
    r.hash *= 16777619u;
  }
  gui::recording_line(l);
}

std::string num(double v) {
  char b[32];
  // Values that would round to zero are replaced by 0.0, so -0.00003 prints as 0.0000 and not as
  // -0.0000, which would alter the text and the checksum.
  std::snprintf(b, sizeof b, "%.4f", std::fabs(v) < 5e-5 ? 0.0 : v);
  return b;
}
std::string nums(std::initializer_list<double> v) {
  std::string s;
  for (double x : v) s += " " + num(x);
  return s;
}

// The lookup goes by value alone, so two constants with the same number cannot both be named here:
// colour_buffer_bit and light0 are both 0x4000, which is why clear_bits does its own naming. An
// unlisted value comes out in hex, padded to four digits.
std::string name_of(unsigned e) {
  static const std::map<unsigned, const char*> names = {
      {lighting, "lighting"}, {light0, "light0"}, {depth_test, "depth-test"}, {line_smooth, "line-smooth"},
      {blend, "blend"}, {normalize, "normalize"}, {cull_face, "cull-face"}, {colour_material, "colour-material"},
      {polygon_offset_fill, "polygon-offset-fill"},
      {modelview, "modelview"}, {projection, "projection"}, {front, "front"}, {back, "back"},
      {front_and_back, "front-and-back"}, {ambient, "ambient"}, {diffuse, "diffuse"}, {specular, "specular"},
      {position, "position"}, {emission, "emission"}, {shininess, "shininess"},
      {ambient_and_diffuse, "ambient-and-diffuse"}, {src_alpha, "src-alpha"},
      {one_minus_src_alpha, "one-minus-src-alpha"}, {flat, "flat"}, {smooth, "smooth"}, {compile, "compile"},
      {compile_and_execute, "compile-and-execute"}, {light_model_two_side, "two-side"}};
  auto it = names.find(e);
  if (it != names.end()) return it->second;
  char b[16];
  std::snprintf(b, sizeof b, "0x%04x", e);
  return b;
}

// The value is the array index, so the names must stay in the order of the constants from points
// to polygon: 4 gives triangles. The comparison keeps larger values out of the array.
std::string primitive_name(unsigned p) {
  static const char* const n[] = {"points",    "lines",          "line-loop",    "line-strip", "triangles",
                                  "triangle-strip", "triangle-fan", "quads", "quad-strip", "polygon"};
  return p < 10 ? n[p] : name_of(p);
}

// A mask combines bits, so each is tested on its own: 0x4100 gives colour and depth. Bits left
// over are logged together as one number, so none is lost.
std::string clear_bits(unsigned m) {
  std::string s;
  if (m & colour_buffer_bit) s += " colour";
  if (m & depth_buffer_bit) s += " depth";
  if (m & ~(colour_buffer_bit | depth_buffer_bit)) s += " " + name_of(m & ~(colour_buffer_bit | depth_buffer_bit));
  return s;
}

// Decides how many floats are read through the caller's pointer, so an array passed with a
// parameter other than shininess needs four elements.
int values_of(unsigned parameter) { return parameter == shininess ? 1 : 4; }

void r_enable(unsigned c) { line("enable " + name_of(c)); }
void r_disable(unsigned c) { line("disable " + name_of(c)); }
int recording_clear = gui::colour_black;  // the last clear colour, for an off-screen image
void r_clear_colour(float r, float g, float b, float a) {
  // Clamping first keeps the result within 0 to 255, and lround takes halves away from zero: 0.9f
  // times 255 is 229.5 in float and becomes 230. The log line below gets the values unclamped.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  recording_clear = gui::rgb_colour(byte(r), byte(g), byte(b));
  line("clear-colour" + nums({r, g, b, a}));
}
void r_clear(unsigned m) { line("clear" + clear_bits(m)); }
void r_viewport(int x, int y, int w, int h) {
  line("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
}
void r_matrix_mode(unsigned m) { line("matrix-mode " + name_of(m)); }
void r_load_identity() { line("load-identity"); }
void r_ortho(double l, double r, double b, double t, double n, double f) { line("ortho" + nums({l, r, b, t, n, f})); }
void r_push_matrix() { line("push-matrix"); }
void r_pop_matrix() { line("pop-matrix"); }
void r_translate(float x, float y, float z) { line("translate" + nums({x, y, z})); }
void r_rotate(float a, float x, float y, float z) { line("rotate" + nums({a, x, y, z})); }
void r_scale(float x, float y, float z) { line("scale" + nums({x, y, z})); }
// The 16 values are logged in memory order, column by column, so a matrix's translation shows as
// the 13th to 15th numbers.
void r_mult_matrix(const float* m) {
  std::string s = "mult-matrix";
  for (int i = 0; i < 16; ++i) s += " " + num(m[i]);
  line(s);
}
void r_begin(unsigned p) { line("begin " + primitive_name(p)); }
void r_end() { line("end"); }
void r_vertex3(float x, float y, float z) { line("vertex" + nums({x, y, z})); }
void r_normal3(float x, float y, float z) { line("normal" + nums({x, y, z})); }
void r_colour4(float r, float g, float b, float a) { line("colour" + nums({r, g, b, a})); }
std::string param_values(unsigned p, const float* v) {
  std::string s;
  for (int i = 0; i < values_of(p); ++i) s += " " + num(v[i]);
  return s;
}
void r_material(unsigned face, unsigned p, const float* v) {
  line("material " + name_of(face) + " " + name_of(p) + param_values(p, v));
}
void r_light(unsigned l, unsigned p, const float* v) { line("light " + name_of(l) + " " + name_of(p) + param_values(p, v)); }
void r_light_model(unsigned p, float v) { line("light-model " + name_of(p) + " " + num(v)); }
void r_text3d(const char* text, int font, int justify) {
  line("text3d " + gui::quoted(text) + " font=" + std::to_string(font) +
       (justify == 1 ? " centre" : justify == 2 ? " right" : " left"));
}
void r_shade_model(unsigned m) { line("shade-model " + name_of(m)); }
void r_blend_func(unsigned s, unsigned d) { line("blend-func " + name_of(s) + " " + name_of(d)); }
void r_line_width(float w) { line("line-width " + num(w)); }
void r_polygon_offset(float f, float u) { line("polygon-offset " + num(f) + " " + num(u)); }
// The mask is printed as hex without name_of, which would give it the name of an unrelated
// constant with the same value, such as light0 for 0x4000.
void r_push_attrib(unsigned m) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04x", m);
  line(std::string("push-attrib ") + b);
}
void r_pop_attrib() { line("pop-attrib"); }
// Numbers come from the session's own counter, so the same calls get the same numbers in each new
// session and logs can be compared as text. Asking for 3 lists first returns 1, and the next
// request returns 4.
unsigned r_gen_lists(int n) {
  const unsigned first = rg().next_list;
  rg().next_list += static_cast<unsigned>(n > 0 ? n : 0);
  line("gen-lists " + std::to_string(n) + " = " + std::to_string(first));
  return first;
}
void r_new_list(unsigned l, unsigned mode) {
  line("new-list " + std::to_string(l) + " " + name_of(mode));
  // Raised after the line is logged, so new-list itself keeps the outer indent and only the calls
  // that follow are indented.
  ++rg().depth;
}
void r_end_list() {
  // Lowered before the line is logged, so end-list aligns with its new-list. The test keeps an
  // unmatched end_list from taking the depth below zero.
  if (rg().depth > 0) --rg().depth;
  line("end-list");
}
// The list's contents are not replayed, so this counts as one call however much was compiled.
void r_call_list(unsigned l) { line("call-list " + std::to_string(l)); }
void r_delete_lists(unsigned l, int n) { line("delete-lists " + std::to_string(l) + " " + std::to_string(n)); }
void r_read_buffer(unsigned b) { line("read-buffer " + name_of(b)); }
void r_draw_buffer(unsigned b) { line("draw-buffer " + name_of(b)); }
void r_flush() { line("flush"); }
void r_finish() { line("finish"); }
void r_sphere(double r, int sl, int st) { line("glu-sphere " + num(r) + " " + std::to_string(sl) + " " + std::to_string(st)); }
void r_cylinder(double b, double t, double h, int sl, int st) {
  line("glu-cylinder" + nums({b, t, h}) + " " + std::to_string(sl) + " " + std::to_string(st));
}
void r_disk(double i, double o, int sl, int lo) {
  line("glu-disk" + nums({i, o}) + " " + std::to_string(sl) + " " + std::to_string(lo));
}
void r_quadric_orientation(unsigned o) {
  line(std::string("glu-orientation ") + (o == glu_inside ? "inside" : o == glu_outside ? "outside" : std::to_string(o)));
}
void r_perspective(double f, double a, double n, double z) { line("glu-perspective" + nums({f, a, n, z})); }
void r_look_at(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy, double uz) {
  line("glu-look-at" + nums({ex, ey, ez, cx, cy, cz, ux, uy, uz}));
}

const Table recording{r_enable, r_disable, r_clear_colour, r_clear, r_viewport, r_matrix_mode, r_load_identity,
                      r_ortho, r_push_matrix, r_pop_matrix, r_translate, r_rotate, r_scale, r_mult_matrix,
                      r_begin, r_end, r_vertex3, r_normal3, r_colour4, r_material, r_light, r_light_model, r_shade_model,
                      r_blend_func, r_line_width, r_push_attrib, r_pop_attrib, r_gen_lists, r_new_list,
                      r_end_list, r_call_list, r_delete_lists, r_read_buffer, r_draw_buffer, r_flush, r_finish, r_sphere,
                      r_cylinder, r_disk, r_perspective, r_look_at, r_text3d, r_polygon_offset,
                      r_quadric_orientation};

bool recording_select(int window, int field, bool double_buffered, std::string& reason) {
  if (!gui::find_window(window)) {
    reason = "no window " + std::to_string(window);
    return false;
  }
  RecordingGl& r = rg();
  const size_t size = gui::recording_log().size();
  // A log shorter than at the last mark has been restarted, so list numbers, frame number and
  // checksum start again: a mark of 40 and a size of 3 reset the state. The size is taken before
  // the select line is written, because that line makes the log longer.
  if (size < r.log_mark) r = RecordingGl{};  // a new recording
  gui::recording_line("gl select @" + std::to_string(window) + " field " + std::to_string(field) +
                      (double_buffered ? " double" : " single"));
  r.log_mark = gui::recording_log().size();
  return true;
}

// The summary line reports the frame's totals and is not part of them. Only the call count and the
// checksum restart; the frame number, list numbers and list depth carry on.
void recording_swap() {
  RecordingGl& r = rg();
  char b[16];
  std::snprintf(b, sizeof b, "%08x", r.hash);
  gui::recording_line("gl frame " + std::to_string(++r.frame) + " calls=" + std::to_string(r.calls) + " checksum=" + b);
  r.calls = 0;
  r.hash = 2166136261u;
  r.log_mark = gui::recording_log().size();
}

int offscreen_width = 0, offscreen_height = 0;
bool recording_offscreen_begin(int width, int height, std::string&) {
  offscreen_width = width;
  offscreen_height = height;
  gui::recording_line("gl offscreen " + std::to_string(width) + "x" + std::to_string(height));
  return true;
}
bool recording_offscreen_save(const std::string& path, std::string&) {
  gui::recording_line("gl offscreen-save " + gui::quoted(path) + " " + std::to_string(offscreen_width) + "x" +
                      std::to_string(offscreen_height));
  return true;
}

bool recording_offscreen_image(gui::Image& image, std::string&) {
  gui::recording_line("gl offscreen-image " + std::to_string(offscreen_width) + "x" + std::to_string(offscreen_height));
  image.width = offscreen_width;
  image.height = offscreen_height;
  // The factors are widened before the multiplication, so a large size does not overflow int.
  // gl_offscreen_begin has already refused sizes below 1, which the casts would turn into huge
  // counts.
  image.pixels.assign(static_cast<size_t>(offscreen_width) * static_cast<size_t>(offscreen_height), recording_clear);
  return true;
}

// The active and offscreen pointers refer to entries of backends or to the static recording
// backend. Map entries do not move when others are added, so the pointers survive later
// registrations; registering a name again overwrites its entry in place.
struct Facade {
  const Table* table = &counting;
  std::map<std::string, Backend, std::less<>> backends;
  const Backend* active = nullptr;
  const Backend* offscreen = nullptr;  // an off-screen drawing begun and not yet saved
};
// Built on first use, so register_backend also works from the initialiser of a global in another
// source file.
Facade& fa() {
  static Facade f;
  return f;
}

// Registered entries are searched first, so one registered as "recording" takes the place of the
// built-in one. The nullptr in rb is offscreen_end, as recording has nothing to release. A null
// result means the GUI's backend has no GL side.
const Backend* backend_of_gui() {
  Facade& f = fa();
  auto it = f.backends.find(gui::gui_backend().name);
  if (it != f.backends.end()) return &it->second;
  if (gui::gui_backend().name == "recording") {
    static const Backend rb{&recording, recording_select, recording_swap, recording_offscreen_begin,
                            recording_offscreen_save, nullptr, recording_offscreen_image};
    return &rb;
  }
  return nullptr;
}

const Table& t() { return *fa().table; }

}  // namespace

const Table& counting_table() { return counting; }
const Table& recording_table() { return recording; }
long counted_calls() { return count_calls; }
// Only the address is kept, so the table must outlive its use. The active backend is unchanged,
// and gl_swap still goes to it.
void use_table(const Table& table) { fa().table = &table; }
const Table& current_table() { return *fa().table; }

// The Backend is copied but the Table it points to is not. That pointer must be set and stay
// valid, because gl_select installs it as it stands.
void register_backend(std::string_view name, const Backend& backend) {
  fa().backends[std::string(name)] = backend;
}

// The facade changes only after the backend's own select has succeeded. After a failure the
// earlier table and active backend stay in use, so callers must check the result before they draw.
bool gl_select(int window, int field, bool double_buffered, std::string& reason) {
  const Backend* b = backend_of_gui();
  if (!b || !b->select) {
    reason = "the " + gui::gui_backend().name + " backend has no OpenGL";
    gui::set_info_error(error_no_context);
    return false;
  }
  if (!b->select(window, field, double_buffered, reason)) {
    gui::set_info_error(error_no_context);
    return false;
  }
  fa().active = b;
  fa().table = b->table;
  return true;
}

bool gl_select(int window, int field, bool double_buffered) {
  std::string reason;
  return gl_select(window, field, double_buffered, reason);
}

// Does nothing before the first successful select or off-screen begin, or when the backend has no
// swap.
void gl_swap() {
  if (fa().active && fa().active->swap) fa().active->swap();
}

// A size below 1 is refused first and leaves info_error as it was; the other failures set
// error_no_context. Success replaces the active backend and table, and ending the drawing does not
// put the earlier ones back.
bool gl_offscreen_begin(int width, int height, std::string& reason) {
  const Backend* b = backend_of_gui();
  if (width <= 0 || height <= 0) {
    reason = "an off-screen size of no pixels";
    return false;
  }
  if (!b || !b->offscreen_begin) {
    reason = "the " + gui::gui_backend().name + " backend has no OpenGL";
    gui::set_info_error(error_no_context);
    return false;
  }
  if (!b->offscreen_begin(width, height, reason)) {
    gui::set_info_error(error_no_context);
    return false;
  }
  fa().active = b;
  fa().offscreen = b;
  fa().table = b->table;
  return true;
}

bool gl_offscreen_save(const std::string& path, std::string& reason) {
  const Backend* b = fa().offscreen;
  // Cleared before anything can fail, so a begun drawing can be used once: a second save or image
  // read reports that none was begun.
  fa().offscreen = nullptr;
  if (!b || !b->offscreen_save) {
    reason = "no off-screen drawing was begun";
    return false;
  }
  // The save needs the target, so offscreen_end comes after it, and runs whether or not the save
  // worked.
  const bool ok = b->offscreen_save(path, reason);
  if (b->offscreen_end) b->offscreen_end();
  return ok;
}

bool gl_offscreen_image(gui::Image& image, std::string& reason) {
  const Backend* b = fa().offscreen;
  fa().offscreen = nullptr;
  // Two failures share this branch, told apart by b: null means nothing was begun; otherwise the
  // backend cannot read pixels back, and its drawing is still ended here.
  if (!b || !b->offscreen_image) {
    reason = b ? "the off-screen drawing cannot be read back" : "no off-screen drawing was begun";
    if (b && b->offscreen_end) b->offscreen_end();
    return false;
  }
  const bool ok = b->offscreen_image(image, reason);
  if (b->offscreen_end) b->offscreen_end();
  return ok;
}

void gl_enable(unsigned cap) { t().enable(cap); }
void gl_disable(unsigned cap) { t().disable(cap); }
void gl_clear_colour(float r, float g, float b, float a) { t().clear_colour(r, g, b, a); }
void gl_clear(unsigned mask) { t().clear(mask); }
void gl_viewport(int x, int y, int width, int height) { t().viewport(x, y, width, height); }
void gl_matrix_mode(unsigned mode) { t().matrix_mode(mode); }
void gl_load_identity() { t().load_identity(); }
// Any infinite or NaN bound makes the sum non-finite, so one isfinite test covers all six; NaN
// would pass the != tests. Finite bounds so large that their sum overflows are refused too.
// Reversed bounds such as left 1 and right -1 pass, since only equality is refused.
bool gl_ortho(double left, double right, double bottom, double top, double near_z, double far_z) {
  // A zero extent would make the projection singular.
  if (!(right != left && top != bottom && far_z != near_z) || !std::isfinite(left + right + bottom + top + near_z + far_z)) {
    gui::set_info_error(error_degenerate_ortho);
    return false;
  }
  t().ortho(left, right, bottom, top, near_z, far_z);
  return true;
}
void gl_push_matrix() { t().push_matrix(); }
void gl_pop_matrix() { t().pop_matrix(); }
void gl_translate(float x, float y, float z) { t().translate(x, y, z); }
void gl_rotate(float degrees, float x, float y, float z) { t().rotate(degrees, x, y, z); }
void gl_scale(float x, float y, float z) { t().scale(x, y, z); }
void gl_mult_matrix(const float* m16) { t().mult_matrix(m16); }
void gl_begin(unsigned primitive) { t().begin(primitive); }
void gl_end() { t().end(); }
void gl_vertex3(float x, float y, float z) { t().vertex3(x, y, z); }
void gl_normal3(float x, float y, float z) { t().normal3(x, y, z); }
void gl_colour3(float r, float g, float b) { t().colour4(r, g, b, 1.0f); }
void gl_colour4(float r, float g, float b, float a) { t().colour4(r, g, b, a); }
void gl_material(unsigned face, unsigned parameter, const float* values) { t().material(face, parameter, values); }
void gl_material(unsigned face, unsigned parameter, float value) {
  // Padded to four elements, so a table that reads four values for the parameter stays inside the
  // array.
  const float v[4] = {value, 0.0f, 0.0f, 0.0f};
  t().material(face, parameter, v);
}
void gl_light(unsigned light, unsigned parameter, const float* values) { t().light(light, parameter, values); }
void gl_light_model(unsigned parameter, float value) { t().light_model(parameter, value); }
void gl_shade_model(unsigned mode) { t().shade_model(mode); }
void gl_blend_func(unsigned source, unsigned destination) { t().blend_func(source, destination); }
void gl_line_width(float width) { t().line_width(width); }
void gl_polygon_offset(float factor, float units) { t().polygon_offset(factor, units); }
void gl_push_attrib(unsigned mask) { t().push_attrib(mask); }
void gl_pop_attrib() { t().pop_attrib(); }
unsigned gen_lists(int count) { return t().gen_lists(count); }
void new_list(unsigned list, unsigned mode) { t().new_list(list, mode); }
void end_list() { t().end_list(); }
void call_list(unsigned list) { t().call_list(list); }
void delete_lists(unsigned list, int count) { t().delete_lists(list, count); }
void gl_read_buffer(unsigned buffer) { t().read_buffer(buffer); }
void gl_draw_buffer(unsigned buffer) { t().draw_buffer(buffer); }
void gl_flush() { t().flush(); }
void gl_finish() { t().finish(); }
void glu_sphere(double radius, int slices, int stacks) { t().sphere(radius, slices, stacks); }
void glu_cylinder(double base, double top, double height, int slices, int stacks) {
  t().cylinder(base, top, height, slices, stacks);
}
void glu_disk(double inner, double outer, int slices, int loops) { t().disk(inner, outer, slices, loops); }
void glu_quadric_orientation(unsigned orientation) { t().quadric_orientation(orientation); }
void glu_perspective(double fovy_degrees, double aspect, double near_z, double far_z) {
  t().perspective(fovy_degrees, aspect, near_z, far_z);
}
void glu_look_at(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
                 double up_x, double up_y, double up_z) {
  t().look_at(eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, up_x, up_y, up_z);
}

void gl_text3d(std::string_view text, int font, int justify) {
  // A string_view need not end in a null character, so the text is copied to get one. The copy
  // dies when this function returns, so a table function must not keep the pointer. A null
  // character inside the text ends it early for a reader of C strings.
  const std::string t0(text);
  t().text3d(t0.c_str(), font, justify);
}

}  // namespace korv::gl

// A structure scene of 10,000 atoms and their bonds built through the GL
// facade: on the counting table (the facade's own cost, no logging) and,
// when the Qt backend is built and a display offers OpenGL, compiled into a
// display list and drawn off screen (Mesa's llvmpipe under Xvfb).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_gl.h"
#include "korv_gui.h"
#ifdef KORV_GUI_HAVE_QT
#include "korv_gui_qt.h"
#endif

namespace {

namespace gl = korv::gl;
namespace gui = korv::gui;

constexpr int atom_count = 10000;

struct Atom {
  float x, y, z;
  float colour[4];
};

// Atoms on a jittered cubic grid, 22 x 22 x 21, 2.0 apart.
const std::vector<Atom>& atoms() {
  static std::vector<Atom> a = [] {
    std::vector<Atom> v;
    v.reserve(atom_count);
    for (int i = 0; static_cast<int>(v.size()) < atom_count; ++i) {
      const int ix = i % 22, iy = (i / 22) % 22, iz = i / 484;
      const float j = 0.2f * std::sin(static_cast<float>(i));
      v.push_back(Atom{2.0f * ix - 21 + j, 2.0f * iy - 21 - j, 2.0f * iz - 20 + j,
                       {i % 3 == 0 ? 1.0f : 0.2f, i % 3 == 1 ? 1.0f : 0.2f, i % 3 == 2 ? 1.0f : 0.2f, 1.0f}});
    }
    return v;
  }();
  return a;
}

// One sphere an atom; a bond (cylinder turned from +z onto the bond) to the
// next atom along x and along y.
void build_scene() {
  const std::vector<Atom>& a = atoms();
  const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
  for (const Atom& at : a) {
    gl::gl_push_matrix();
    gl::gl_translate(at.x, at.y, at.z);
    gl::gl_material(gl::front, gl::ambient_and_diffuse, at.colour);
    gl::glu_sphere(0.4, 10, 6);
    gl::gl_pop_matrix();
  }
  gl::gl_material(gl::front, gl::ambient_and_diffuse, grey);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t step : {size_t{1}, size_t{22}}) {
      const size_t k = i + step;
      if (k >= a.size() || (step == 1 && k % 22 == 0) || (step == 22 && (k / 22) % 22 == 0)) continue;
      const float dx = a[k].x - a[i].x, dy = a[k].y - a[i].y, dz = a[k].z - a[i].z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Turn +z onto the bond: about z x d by the angle between them.
      const float angle = std::acos(dz / length) * 57.29578f;
      gl::gl_push_matrix();
      gl::gl_translate(a[i].x, a[i].y, a[i].z);
      gl::gl_rotate(angle, -dy, dx, 0.0f);
      gl::glu_cylinder(0.1, 0.1, length, 6, 1);
      gl::gl_pop_matrix();
    }
}

void BM_AtomScene10k_Facade(benchmark::State& st) {
  atoms();
  gl::use_table(gl::counting_table());
  long calls = 0;
  for (auto _ : st) {
    const long before = gl::counted_calls();
    const unsigned list = gl::gen_lists(1);
    gl::new_list(list);
    build_scene();
    gl::end_list();
    gl::call_list(list);
    calls = gl::counted_calls() - before;
  }
  st.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_AtomScene10k_Facade)->Unit(benchmark::kMillisecond);

#ifdef KORV_GUI_HAVE_QT
// Compiling the scene's list on the GPU (llvmpipe: the CPU), then drawing
// it into a 600 x 480 framebuffer, lit, with depth test.
struct QtScene {
  bool ok = false;
  std::string reason;
  unsigned list = 0;
};

QtScene& qt_scene() {
  static QtScene s = [] {
    QtScene q;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gui::init_gui(gui::qt_backend());
    q.ok = gl::gl_offscreen_begin(600, 480, q.reason);
    return q;
  }();
  // Made after the backend's own statics, so ended before them at exit.
  static struct Finish {
    ~Finish() { gui::finish_gui(); }
  } finish;
  return s;
}

void draw_frame(unsigned list) {
  gl::gl_clear_colour(0.9f, 0.9f, 0.9f);
  gl::gl_clear(gl::colour_buffer_bit | gl::depth_buffer_bit);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_load_identity();
  gl::gl_ortho(-30, 30, -24, 24, -300, 300);
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_load_identity();
  gl::gl_rotate(30, 1, 1, 0);
  gl::gl_enable(gl::depth_test);
  gl::gl_enable(gl::lighting);
  gl::gl_enable(gl::light0);
  gl::call_list(list);
  gl::gl_finish();
}

void BM_AtomScene10k_ListCompile_Llvmpipe(benchmark::State& st) {
  QtScene& q = qt_scene();
  if (!q.ok) {
    st.SkipWithError(("no GL context: " + q.reason).c_str());
    return;
  }
  for (auto _ : st) {
    if (q.list) gl::delete_lists(q.list, 1);
    q.list = gl::gen_lists(1);
    gl::new_list(q.list);
    build_scene();
    gl::end_list();
    gl::gl_finish();
  }
}
BENCHMARK(BM_AtomScene10k_ListCompile_Llvmpipe)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AtomScene10k_Render_Llvmpipe(benchmark::State& st) {
  QtScene& q = qt_scene();
  if (!q.ok || !q.list) {
    st.SkipWithError(q.ok ? "the list was not compiled" : ("no GL context: " + q.reason).c_str());
    return;
  }
  for (auto _ : st) draw_frame(q.list);
}
BENCHMARK(BM_AtomScene10k_Render_Llvmpipe)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

}  // namespace

// The GL side of the Qt backend: OpenGL 1.1 through QOpenGLFunctions_1_1 and
// GLU, in a QOpenGLWidget (compatibility profile) filling a window's client
// area or a dialog control, and off screen in a QOpenGLFramebufferObject.
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <QPainterPath>
#include <QPointer>
#include <QSurfaceFormat>
#include <QVBoxLayout>

#include <GL/glu.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "korv_gl.h"
#include "korv_gui_core.h"
#include "korv_gui_hardcopy_pcx.h"
#include "korv_gui_qt_internal.h"
#include "korv_io_replace.h"

namespace korv::gui::qt_detail {

namespace {

// One target is drawn on at a time: the off-screen framebuffer while fbo is set, otherwise the
// view in current. Since f belongs to whichever context was made current last, it has to be
// replaced or cleared whenever the target changes.
struct QtGl {
  // The widgets belong to their host windows. A QPointer turns null when its widget is deleted, so
  // an entry left by a closed window reads as empty and qt_select makes a new widget for it.
  std::map<std::pair<int, int>, QPointer<QOpenGLWidget>> views;  // by window and field
  QPointer<QOpenGLWidget> current;
  QOpenGLFunctions_1_1* f = nullptr;  // of the current context
  std::map<QOpenGLContext*, GLUquadric*> quadrics;
  // Off screen.
  std::unique_ptr<QOffscreenSurface> surface;
  // This order matters: the surface must outlive the context made current on it, and the
  // framebuffer must go before its context. end_offscreen releases them in that sequence.
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
};
QtGl& qg() {
  static QtGl g;
  return g;
}

// The backend draws with glBegin, matrix stacks and display lists, which a core profile no longer
// has; hence the compatibility profile and version 2.1.
QSurfaceFormat view_format(bool double_buffered) {
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setVersion(2, 1);
  fmt.setDepthBufferSize(24);
  fmt.setSwapBehavior(double_buffered ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
  return fmt;
}

// Makes the GLU quadric of the current context on first use and returns the same one afterwards,
// so state set on it, such as its orientation, carries over to later spheres, cylinders and disks.
// Null when no context is current.
GLUquadric* quadric() {
  QOpenGLContext* c = QOpenGLContext::currentContext();
  if (!c) return nullptr;
  GLUquadric*& q = qg().quadrics[c];
  if (!q) {
    q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    // Drops the entry together with its context. Otherwise a later context allocated at the same
    // address would find a deleted context's quadric under its key.
    QObject::connect(c, &QOpenGLContext::aboutToBeDestroyed, [c] {
      auto it = qg().quadrics.find(c);
      if (it == qg().quadrics.end()) return;
      gluDeleteQuadric(it->second);
      qg().quadrics.erase(it);
    });
  }
  return q;
}

// The functions of the current view or off-screen target; none once the
// view's window is gone (its context went with it).
QOpenGLFunctions_1_1* fn() {
  QtGl& g = qg();
  // Reads as (fbo or current) ? f : nullptr. After off-screen drawing ends, f is null even if
  // current still names a view, so drawing does nothing until qt_select is called again.
  return g.fbo || g.current ? g.f : nullptr;
}

// The table's functions from here on ask fn() first and do nothing without a target, so callers
// need not check for one.
void q_enable(unsigned c) { if (auto* f = fn()) f->glEnable(c); }
void q_disable(unsigned c) { if (auto* f = fn()) f->glDisable(c); }
void q_clear_colour(float r, float g, float b, float a) { if (auto* f = fn()) f->glClearColor(r, g, b, a); }
void q_clear(unsigned m) { if (auto* f = fn()) f->glClear(m); }
void q_viewport(int x, int y, int w, int h) { if (auto* f = fn()) f->glViewport(x, y, w, h); }
void q_matrix_mode(unsigned m) { if (auto* f = fn()) f->glMatrixMode(m); }
void q_load_identity() { if (auto* f = fn()) f->glLoadIdentity(); }
void q_ortho(double l, double r, double b, double t, double n, double z) { if (auto* f = fn()) f->glOrtho(l, r, b, t, n, z); }
void q_push_matrix() { if (auto* f = fn()) f->glPushMatrix(); }
void q_pop_matrix() { if (auto* f = fn()) f->glPopMatrix(); }
void q_translate(float x, float y, float z) { if (auto* f = fn()) f->glTranslatef(x, y, z); }
void q_rotate(float a, float x, float y, float z) { if (auto* f = fn()) f->glRotatef(a, x, y, z); }
void q_scale(float x, float y, float z) { if (auto* f = fn()) f->glScalef(x, y, z); }
void q_mult_matrix(const float* m) { if (auto* f = fn()) f->glMultMatrixf(m); }
void q_begin(unsigned p) { if (auto* f = fn()) f->glBegin(p); }
void q_end() { if (auto* f = fn()) f->glEnd(); }
void q_vertex3(float x, float y, float z) { if (auto* f = fn()) f->glVertex3f(x, y, z); }
void q_normal3(float x, float y, float z) { if (auto* f = fn()) f->glNormal3f(x, y, z); }
void q_colour4(float r, float g, float b, float a) { if (auto* f = fn()) f->glColor4f(r, g, b, a); }
// Shininess is a single number, so only v[0] is read. For other parameters v must point to as many
// floats as p takes, four for a colour.
void q_material(unsigned face, unsigned p, const float* v) {
  if (auto* f = fn()) p == gl::shininess ? f->glMaterialf(face, p, v[0]) : f->glMaterialfv(face, p, v);
}
void q_light(unsigned l, unsigned p, const float* v) { if (auto* f = fn()) f->glLightfv(l, p, v); }
void q_light_model(unsigned p, float v) { if (auto* f = fn()) f->glLightModelf(p, v); }
void q_shade_model(unsigned m) { if (auto* f = fn()) f->glShadeModel(m); }
void q_blend_func(unsigned s, unsigned d) { if (auto* f = fn()) f->glBlendFunc(s, d); }
void q_line_width(float w) { if (auto* f = fn()) f->glLineWidth(w); }
void q_polygon_offset(float factor, float units) { if (auto* f = fn()) f->glPolygonOffset(factor, units); }
void q_push_attrib(unsigned m) { if (auto* f = fn()) f->glPushAttrib(m); }
void q_pop_attrib() { if (auto* f = fn()) f->glPopAttrib(); }
// Returns 0 without a target, the same value glGenLists gives when it fails, so a caller has one
// value to test.
unsigned q_gen_lists(int n) { auto* f = fn(); return f ? f->glGenLists(n) : 0; }
void q_new_list(unsigned l, unsigned m) { if (auto* f = fn()) f->glNewList(l, m); }
void q_end_list() { if (auto* f = fn()) f->glEndList(); }
void q_call_list(unsigned l) { if (auto* f = fn()) f->glCallList(l); }
void q_delete_lists(unsigned l, int n) { if (auto* f = fn()) f->glDeleteLists(l, n); }
void q_read_buffer(unsigned b) { if (auto* f = fn()) f->glReadBuffer(b); }
void q_draw_buffer(unsigned b) { if (auto* f = fn()) f->glDrawBuffer(b); }
void q_flush() { if (auto* f = fn()) f->glFlush(); }
void q_finish() { if (auto* f = fn()) f->glFinish(); }
void q_sphere(double r, int sl, int st) { if (GLUquadric* q = fn() ? quadric() : nullptr) gluSphere(q, r, sl, st); }
void q_cylinder(double b, double t, double h, int sl, int st) {
  if (GLUquadric* q = fn() ? quadric() : nullptr) gluCylinder(q, b, t, h, sl, st);
}
void q_disk(double i, double o, int sl, int lo) { if (GLUquadric* q = fn() ? quadric() : nullptr) gluDisk(q, i, o, sl, lo); }
// The setting stays on the context's quadric until changed. A value other than glu_inside selects
// outside.
void q_quadric_orientation(unsigned o) {
  if (GLUquadric* q = fn() ? quadric() : nullptr) gluQuadricOrientation(q, o == korv::gl::glu_inside ? GLU_INSIDE : GLU_OUTSIDE);
}
// GLU works on the current context directly; fn() serves only as the test that there is a target.
// The result multiplies the current matrix, so the caller picks the matrix mode and loads the
// identity first if needed.
void q_perspective(double fy, double a, double n, double z) { if (fn()) gluPerspective(fy, a, n, z); }
void q_look_at(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy, double uz) {
  if (fn()) gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}

// Outline text: the glyphs' outlines from Qt, filled through the GLU
// tessellator (odd winding, so the counters of "a", "b", "e" stay open).
std::deque<std::array<double, 3>>& tess_points() {
  // A deque, because GLU keeps pointers to these points until the polygon ends and push_back on a
  // deque does not move existing elements. A vector could reallocate and leave those pointers
  // dangling.
  static std::deque<std::array<double, 3>> p;
  return p;
}
// These callbacks use fn() unchecked: they run only while q_text3d drives the tessellator, and it
// returns early when fn() is null.
void GLAPIENTRY tess_begin(GLenum type) { fn()->glBegin(type); }
void GLAPIENTRY tess_vertex(void* data) { fn()->glVertex3dv(static_cast<const GLdouble*>(data)); }
void GLAPIENTRY tess_end() { fn()->glEnd(); }
// GLU calls this where contours cross and needs a new vertex. The point has to be stored here,
// since GLU keeps only the pointer. The neighbours and weights are ignored because a vertex
// carries nothing but its position.
void GLAPIENTRY tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
  tess_points().push_back({coords[0], coords[1], coords[2]});
  *out = tess_points().back().data();
}

// Draws the text in the z = 0 plane with its baseline at the origin, under the current matrix.
// Justify 1 centres it, 2 ends it at the origin, and other values start it there. A text 200
// pixels wide with justify 1 gets a shift of -100 and so runs from x = -2 to 2.
void q_text3d(const char* text, int font, int justify) {
  auto* f = fn();
  if (!f || !text || !*text) return;
  const char* family = font == 101 ? "Liberation Mono" : font == 103 ? "Liberation Serif" : "Liberation Sans";
  QFont qf(family);
  // A size in pixels rather than points keeps the text's scale independent of the screen's
  // resolution. At 50 pixels a unit, the font size comes to 2 units.
  qf.setPixelSize(100);
  const QString t = QString::fromUtf8(text);
  const double width = QFontMetricsF(qf).horizontalAdvance(t);
  const double shift = justify == 1 ? -width / 2 : justify == 2 ? -width : 0.0;
  QPainterPath path;
  path.addText(0, 0, qf, t);
  const QList<QPolygonF> polygons = path.toSubpathPolygons();
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(tess_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(tess_vertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(tess_end));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(tess_combine));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // Giving the normal keeps GLU from working one out from the points, whose sign could vary, so
  // the faces point to +z like the normal sent for lighting on the next line.
  gluTessNormal(tess, 0, 0, 1);
  f->glNormal3f(0, 0, 1);
  tess_points().clear();
  gluTessBeginPolygon(tess, nullptr);
  for (const QPolygonF& poly : polygons) {
    gluTessBeginContour(tess);
    for (const QPointF& p : poly) {
      // Qt's y runs down: one unit fifty pixels of the font (its capitals
      // about 1.4 units tall), y up.
      tess_points().push_back({(p.x() + shift) / 50.0, -p.y() / 50.0, 0.0});
      // The first pointer gives the coordinates GLU computes with, the second is the data it later
      // hands to tess_vertex. Both point into the deque, so the point must be stored before this
      // call.
      gluTessVertex(tess, tess_points().back().data(), tess_points().back().data());
    }
    gluTessEndContour(tess);
  }
  // The triangles are produced here through the callbacks, so the points may be cleared only after
  // this returns.
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  tess_points().clear();
}

// The entries are matched by position with the fields of gl::Table. Many share a signature, so two
// swapped entries would still compile and call the wrong GL function. The order differs from that
// of the definitions above.
const gl::Table qt_table{q_enable, q_disable, q_clear_colour, q_clear, q_viewport, q_matrix_mode, q_load_identity,
                         q_ortho, q_push_matrix, q_pop_matrix, q_translate, q_rotate, q_scale, q_mult_matrix,
                         q_begin, q_end, q_vertex3, q_normal3, q_colour4, q_material, q_light, q_light_model, q_shade_model,
                         q_blend_func, q_line_width, q_push_attrib, q_pop_attrib, q_gen_lists, q_new_list,
                         q_end_list, q_call_list, q_delete_lists, q_read_buffer, q_draw_buffer, q_flush, q_finish, q_sphere,
                         q_cylinder, q_disk, q_perspective, q_look_at, q_text3d, q_polygon_offset,
                         q_quadric_orientation};

// The GL driver (Mesa's *_dri.so) is unloaded when the last display
// connection closes; kept loaded, the blocks it keeps to the end of the
// process stay known by their module (the sanitizers' leak report).
void keep_driver_loaded() {
  // The search runs once per process, on the first successful take_functions, when a context
  // exists and its driver has been loaded.
  static bool done = false;
  if (done) return;
  done = true;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        // RTLD_NOLOAD loads nothing new; it only lets RTLD_NODELETE be added to a library already
        // present. The handle is not needed afterwards. "_dri.so" has 7 characters, so a longer
        // name is required.
        if (name.size() > 7 && name.find("_dri.so") != std::string::npos) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// The 1.1 functions of the current context; false with the reason when it has none.
bool take_functions(QOpenGLContext* c, std::string& reason) {
  // The context must already be current. On failure f is left null, so later drawing calls do
  // nothing instead of using the functions of an earlier context.
  qg().f = c ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(c) : nullptr;
  if (!qg().f) {
    reason = "the OpenGL context offers no OpenGL 1.1 (compatibility profile)";
    return false;
  }
  keep_driver_loaded();
  return true;
}

// Also serves when nothing was begun, or when qt_offscreen_begin failed halfway and there is a
// context but no framebuffer yet.
void end_offscreen() {
  QtGl& g = qg();
  if (g.fbo) {
    // Deleting the framebuffer frees GL objects, which needs its own context current; a view's
    // context may have been made current since.
    g.context->makeCurrent(g.surface.get());
    g.fbo.reset();
    g.context->doneCurrent();
  }
  g.context.reset();
  g.surface.reset();
  g.f = nullptr;
}

// Makes the view of a window (field 0) or of one of its controls the drawing target, creating its
// widget the first time. The buffering asked for counts only at that creation; an existing view
// keeps its format. Off-screen drawing still open is ended and its picture lost.
bool qt_select(int window, int field, bool double_buffered, std::string& reason) {
  QtGl& g = qg();
  if (g.fbo) end_offscreen();
  // Indexing adds an empty entry when there is none. If creation fails below, the entry stays null
  // and the next call tries again.
  QPointer<QOpenGLWidget>& v = g.views[{window, field}];
  if (!v) {
    QWidget* host = view_host(window, field);
    if (!host) {
      reason = field ? "no control " + std::to_string(field) + " in window " + std::to_string(window)
                     : "no window " + std::to_string(window);
      return false;
    }
    // A platform without OpenGL (Qt's off-screen one) cannot make a context:
    // ask before any widget is made.
    QOpenGLContext probe;
    probe.setFormat(view_format(double_buffered));
    if (!probe.create()) {
      reason = "no OpenGL context on the " + QGuiApplication::platformName().toStdString() + " platform";
      return false;
    }
    auto* w = new QOpenGLWidget(host);
    // The format has to be set before the widget is shown, because its context is made from it
    // then.
    w->setFormat(view_format(double_buffered));
    w->setUpdateBehavior(QOpenGLWidget::PartialUpdate);  // drawing outside paintGL stays
    auto* l = qobject_cast<QVBoxLayout*>(host->layout());
    // A host without a layout gets one with no margins, so the view fills it and follows its size.
    // A host with a layout of another kind keeps it, and the view is then a plain child.
    if (!l && !host->layout()) {
      l = new QVBoxLayout(host);
      l->setContentsMargins(0, 0, 0, 0);
    }
    if (l) l->addWidget(w);
    w->show();
    v = w;
    // The widget gets its context only once it has been shown and its events have run, so up to 20
    // rounds are given for that. The check below reports a view that still has none.
    for (int i = 0; i < 20 && !w->isValid(); ++i) QCoreApplication::processEvents();
  }
  if (!v->isValid() || !v->context()) {
    reason = "no OpenGL context for the view (no display with GLX?)";
    return false;
  }
  // This must come before take_functions, which looks up the functions of the current context. The
  // view becomes the target only after both have worked.
  v->makeCurrent();
  if (!take_functions(v->context(), reason)) return false;
  g.current = v;
  return true;
}

// Does nothing during off-screen drawing. update() only schedules the repaint, so the events are
// run at once to bring the picture to the screen. User input is left out so that no click or key
// is handled in the middle of the program's drawing.
void qt_swap() {
  QtGl& g = qg();
  if (!g.current || g.fbo) return;
  if (g.f) g.f->glFlush();
  g.current->update();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Replaces any off-screen drawing still open. The steps build on each other: the context needs the
// surface, the functions need the context current, and so does the framebuffer. A failure at any
// step goes through end_offscreen, so nothing half made remains.
bool qt_offscreen_begin(int width, int height, std::string& reason) {
  QtGl& g = qg();
  end_offscreen();
  g.surface = std::make_unique<QOffscreenSurface>();
  g.surface->setFormat(view_format(false));
  g.surface->create();
  g.context = std::make_unique<QOpenGLContext>();
  g.context->setFormat(view_format(false));
  if (!g.context->create() || !g.context->makeCurrent(g.surface.get())) {
    reason = "no OpenGL context off screen";
    end_offscreen();
    return false;
  }
  if (!take_functions(g.context.get(), reason)) {
    end_offscreen();
    return false;
  }
  // The depth attachment is asked for because a framebuffer object has none by default, and depth
  // testing would then have no effect.
  g.fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
  if (!g.fbo->isValid() || !g.fbo->bind()) {
    reason = "no framebuffer object of " + std::to_string(width) + "x" + std::to_string(height);
    end_offscreen();
    return false;
  }
  // A new context's viewport takes the size of the surface it was first made current on, not that
  // of the framebuffer, so it is set here.
  g.f->glViewport(0, 0, width, height);
  return true;
}

// The framebuffer's colours as drawn: its alpha (blending leaves it below
// one) is no premultiplication to undo, so the image is read as plain ARGB
// and the alpha dropped.
QImage fbo_pixels(QtGl& g) {
  g.f->glFinish();
  QImage raw = g.fbo->toImage();
  // Only the label changes, not the bytes. Converting from the premultiplied format would divide
  // by alpha: a red of 200 at alpha 128 would come out as 255 instead of 200. Which of the three
  // formats arrives depends on the framebuffer and the platform.
  if (raw.format() == QImage::Format_ARGB32_Premultiplied) raw.reinterpretAsFormat(QImage::Format_ARGB32);
  if (raw.format() == QImage::Format_RGBA8888_Premultiplied) raw.reinterpretAsFormat(QImage::Format_RGBA8888);
  if (raw.format() == QImage::Format_RGBA64_Premultiplied) raw.reinterpretAsFormat(QImage::Format_RGBA64);
  return raw.convertToFormat(QImage::Format_RGB32);
}

// The source must have 32-bit QRgb pixels, as fbo_pixels returns. Pixels are stored row by row
// from the top: in an image 100 wide, x = 3, y = 2 lands at index 203. The casts come before the
// multiplication so that it is not done in int.
void kit_image(const QImage& im, Image& image) {
  image.width = im.width();
  image.height = im.height();
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(im.constScanLine(y));
    for (int x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
          rgb_colour(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
  }
}

// Leaves the drawing open, so it can be continued, read again or saved until it is ended.
bool qt_offscreen_image(Image& image, std::string& reason) {
  QtGl& g = qg();
  if (!g.fbo) {
    reason = "no off-screen drawing was begun";
    return false;
  }
  kit_image(fbo_pixels(g), image);
  return true;
}

// The picture is encoded completely in memory and written in the last step, so an unknown
// extension or a failed encoding leaves a file already at path untouched.
bool qt_offscreen_save(const std::string& path, std::string& reason) {
  QtGl& g = qg();
  if (!g.fbo) {
    reason = "no off-screen drawing was begun";
    return false;
  }
  const QImage im = fbo_pixels(g);
  // The file part's extension names the format (a dot in a folder does not).
  std::string ext = std::filesystem::path(path).extension().string();
  // extension() includes the dot: "run.1/plot.PNG" gives ".PNG", then "PNG" and finally "png". A
  // name without an extension leaves ext empty and ends in the "no image format" reason.
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string bytes;
  if (ext == "pcx") {
    Image image;
    kit_image(im, image);
    bytes = detail::write_pcx(image);
  } else if (ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "png") {
    // The quality passed to save is 90 of 100 for JPEG; -1 leaves BMP and PNG at Qt's default.
    const char* format = ext == "bmp" ? "BMP" : ext == "png" ? "PNG" : "JPG";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !im.save(&buffer, format, ext == "bmp" || ext == "png" ? -1 : 90)) {
      reason = "cannot encode " + path;
      return false;
    }
    bytes.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
  } else {
    reason = "no image format for " + path + " (.bmp, .jpg, .pcx or .png)";
    return false;
  }
  return io::write_file_replacing(path, bytes, reason);
}

}  // namespace

void register_gl() {
  // The members are filled by position, so their order must follow gl::Backend. The table is a
  // namespace-scope constant, so the pointer to it stays valid for the whole run.
  gl::register_backend("qt", gl::Backend{&qt_table, qt_select, qt_swap, qt_offscreen_begin, qt_offscreen_save,
                                         end_offscreen, qt_offscreen_image});
}

void finish_gl() {
  QtGl& g = qg();
  // The off-screen objects are released here because qg() is a static destroyed only after main
  // returns, when the Qt application they depend on may be gone. Clearing the views drops only the
  // pointers; the widgets go with their windows.
  end_offscreen();
  g.views.clear();
  g.current = nullptr;
  g.f = nullptr;
}

}  // namespace korv::gui::qt_detail

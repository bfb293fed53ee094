// The OpenGL context of the stand-in host: freeglut's hidden window under an X server, with
// drawing redirected into framebuffer objects so views of any size draw the same offscreen.

#define GL_GLEXT_PROTOTYPES 1
#include <mayahost/GlContext.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mhost {
namespace {

struct ContextState {
  bool tried = false;
  bool ready = false;
  std::string failure;
  std::string display;
  int window = 0;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  int targetWidth = 0;
  int targetHeight = 0;
};

ContextState& context() {
  static ContextState s;
  return s;
}

pid_t privateServer = 0;

void stopPrivateServer() {
  if (privateServer <= 0) return;
  kill(privateServer, SIGTERM);
  waitpid(privateServer, nullptr, 0);
  privateServer = 0;
}

// Starts Xvfb on a display number of its own choosing (it writes the number to a pipe once it
// accepts clients) and points DISPLAY at it. The server is told to die with this process.
bool startPrivateServer(std::string* display, std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return false;
  }
  std::string fdText = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                        "-noreset", nullptr};
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    *error = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    execvp("Xvfb", const_cast<char* const*>(argv));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char c;
    ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    *error = "DISPLAY is not set and no Xvfb server could be started (is the xvfb package installed?)";
    return false;
  }
  privateServer = pid;
  std::atexit(stopPrivateServer);
  *display = ":" + number;
  setenv("DISPLAY", display->c_str(), 1);
  return true;
}

// Keeps the GL driver mapped until the process ends, so that the driver's own process-lifetime
// allocations stay attributed to it (the sanitizer build suppresses leak reports by module).
int pinDriver(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) {
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

void noDisplayCallback() {}

bool createContext(ContextState& s) {
  const char* named = std::getenv("DISPLAY");
  if (named && *named) {
    s.display = named;
  } else if (!startPrivateServer(&s.display, &s.failure)) {
    return false;
  }
  // freeglut ends the process when it cannot open the display, so try it first. The probe
  // stays connected until freeglut is: an X server resets when its last client leaves, and
  // refuses connections while it does.
  Display* probe = XOpenDisplay(s.display.c_str());
  if (!probe) {
    s.failure = "cannot open the X display " + s.display;
    return false;
  }

  static char programName[] = "throng-host";
  static char* argv[] = {programName, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  XCloseDisplay(probe);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(1, 1);
  s.window = glutCreateWindow("throng-host view");
  if (s.window <= 0) {
    s.failure = "freeglut could not open a window with an OpenGL context";
    return false;
  }
  glutDisplayFunc(noDisplayCallback);
  glutHideWindow();
  glutMainLoopEvent();
  dl_iterate_phdr(pinDriver, nullptr);

  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  bool hasFbo = (version && std::atoi(version) >= 3) ||
                (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object"));
  if (!hasFbo) {
    s.failure = std::string("the OpenGL driver offers no framebuffer objects (version ") +
                (version ? version : "unknown") + ")";
    return false;
  }
  glGenFramebuffers(1, &s.framebuffer);
  glGenRenderbuffers(1, &s.colour);
  glGenRenderbuffers(1, &s.depth);
  return true;
}

}  // namespace

MStatus makeGlContextCurrent(std::string* error) {
  ContextState& s = context();
  if (!s.tried) {
    s.tried = true;
    s.ready = createContext(s);
  }
  if (!s.ready) {
    if (error) *error = s.failure;
    return MS::kFailure;
  }
  if (glutGetWindow() != s.window) glutSetWindow(s.window);
  return MS::kSuccess;
}

bool glContextExists() { return context().ready; }

std::string glDisplayName() { return context().ready ? context().display : std::string(); }

MStatus bindOffscreenTarget(int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "a view needs a positive size";
    return MS::kInvalidParameter;
  }
  MStatus status = makeGlContextCurrent(error);
  if (!status) return status;
  ContextState& s = context();
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  if (s.targetWidth != width || s.targetHeight != height) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) {
      if (error) *error = "a view of " + std::to_string(width) + "x" + std::to_string(height) +
                          " is larger than the driver allows (" + std::to_string(largest) + ")";
      return MS::kInvalidParameter;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      s.targetWidth = s.targetHeight = 0;
      if (error) *error = "the offscreen target is not complete";
      return MS::kFailure;
    }
    s.targetWidth = width;
    s.targetHeight = height;
  }
  glViewport(0, 0, width, height);
  return MS::kSuccess;
}

MStatus readOffscreenPixels(int width, int height, std::vector<unsigned char>* rgba) {
  ContextState& s = context();
  if (!s.ready || width != s.targetWidth || height != s.targetHeight) return MS::kFailure;
  makeGlContextCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glFinish();
  rgba->assign(size_t(width) * height * 4, 0);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
  glPopClientAttrib();
  return MS::kSuccess;
}

}  // namespace mhost

#if defined(__SANITIZE_ADDRESS__)
// The Mesa driver keeps a few allocations for the life of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dri.so\n"; }
#endif

#include "support/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace korva::test {

bool set_x_desktop_dpi(int dpi) {
  // Kept open to the process's end: a server whose last client goes resets, and
  // its root window's properties with it.
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  const Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
  if (dpi <= 0) {
    XDeleteProperty(display, root, property);
  } else {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  }
  XSync(display, False);
  return true;
}

}  // namespace korva::test

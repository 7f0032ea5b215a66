#include "support/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace korva::test {

bool set_x_desktop_dpi(int dpi) {
  // Kept open to the process's end: a server whose last client goes resets, and
  // its root window's properties with it. A server that other runs keep busy may
  // turn a connection away for a moment: asked again for a while before giving up.
  static Display* display = nullptr;
  for (int tries = 0; display == nullptr && tries < 100; ++tries) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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

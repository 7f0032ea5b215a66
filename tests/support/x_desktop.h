// The desktop's scale as X desktops publish it: the Xft.dpi resource on the X
// server's root window (96 dots per inch is 100 %). Set before the window system
// is started in the process: GLFW reads it once, as it starts.
#pragma once

namespace korva::test {

// Sets "Xft.dpi" in the server's RESOURCE_MANAGER property (0 removes the property)
// and keeps a connection to the server open, so the server keeps it. False without
// an X display.
bool set_x_desktop_dpi(int dpi);

// The dpi of a scale: 1 -> 96, 1.5 -> 144, 2 -> 192.
inline int dpi_of_scale(double scale) { return static_cast<int>(scale * 96.0 + 0.5); }

}  // namespace korva::test

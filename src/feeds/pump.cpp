#include "feeds/pump.h"

#include "shell/app.h"

namespace korva {

void pump_background_jobs(App& app, double now) {
  (void)app;
  (void)now;
}

}  // namespace korva

// The fixture of a tab's walk tests: the whole program headless with that tab open
// and the pilot file as it stood then, so each step can check the tab wrote nothing
// to it. A walk names its fixture by its tab:
//   using IndustryWalk = test::TabWalk<Tab::Industry>;
//   TEST_F(IndustryWalk, ...) { ui.choose("-", "Ships"); expect_store_untouched(); }
#pragma once
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/app.h"
#include "store/store_record.h"
#include "support/ui_harness.h"

namespace korva::test {

class TabWalkFixture : public ::testing::Test {
 protected:
  explicit TabWalkFixture(Tab tab) : tab_(tab) {}
  void SetUp() override;
  // The tab keeps what the user does in memory only: the pilot file is as it was.
  void expect_store_untouched() const;

  UiHarness ui;
  Store before;

 private:
  Tab tab_;
};

template <Tab kTab>
class TabWalk : public TabWalkFixture {
 protected:
  TabWalk() : TabWalkFixture(kTab) {}
};

// The rectangles of the popup windows (open combo lists) the last frame drew.
std::vector<ImRect> shown_popups();

}  // namespace korva::test

// The armoury and the garage tell an owned item from one for sale: an owned item shows that it is
// owned where a locked one shows its price, and the unlock dialog names the item and its price.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

// Each screen under its own field names.
struct Screen {
  const char* script;      // the screen's class
  const char* open;        // the main menu's button
  const char* priceText;   // its price label
  const char* names;       // its list of name labels
  const char* shownPrice;  // its list of shown prices
  const char* charged;     // what the second item costs
};

class OwnedOrForSale : public MenuScene, public ::testing::WithParamInterface<Screen> {
 protected:
  std::string field(const std::string& f) { return std::string(GetParam().script) + "." + f; }
};

TEST_P(OwnedOrForSale, AnOwnedItemSaysSoAndTheBuyDialogNamesTheItemAndItsPrice) {
  const Screen& s = GetParam();
  eng().store().setInt("TotalEarning", 100000);
  load();
  ok(std::string("click ") + s.open);
  ok("seconds 0.6");
  ok("frames 1");
  // The free first item is owned: no price.
  EXPECT_TRUE(active(field("ownedTag")));
  EXPECT_FALSE(active(field(s.priceText)));
  ok("click RightFun");
  ok("frames 1");
  EXPECT_FALSE(active(field("ownedTag")));
  EXPECT_TRUE(active(field(s.priceText)));
  EXPECT_EQ(run("field " + field(s.priceText)), run("field " + field(s.shownPrice) + "[1]") + "$");
  ok("click NextBtnFun");
  EXPECT_TRUE(active(field("unlockDialog")));
  const std::string name = run("field " + field(s.names) + "[1]");
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(run("field " + field("unlockText")),
            "Buy " + name + " for " + run("field " + field(s.charged)) + "$?");
  ok("click UnlockYesFun");
  ok("frames 1");
  EXPECT_TRUE(active(field("ownedTag"))) << "bought: owned at once";
  EXPECT_FALSE(active(field(s.priceText)));
}

INSTANTIATE_TEST_SUITE_P(Screens, OwnedOrForSale,
                         ::testing::Values(Screen{"WeaponSelection", "PlayButton", "Weaponpricetxt",
                                                  "Weapons", "Weaponprice", "Weapon2Price"},
                                           Screen{"VehicleSelection", "GarageButton",
                                                  "vehiclepricetxt", "vehicles", "vehicleprice",
                                                  "Vehicle2Price"}),
                         [](const auto& info) { return std::string(info.param.script); });

}  // namespace
}  // namespace menu_test

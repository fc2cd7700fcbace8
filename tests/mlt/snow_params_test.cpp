// The MLT filter's values and its descriptions: property names and what
// melt, Kdenlive and Shotcut are told. (The value translations are the
// adapters' shared ones: tests/adapters.)
#include <gtest/gtest.h>

#include <string>

#include "snow_catalog.h"
#include "snow_descriptions.h"
#include "snow_params.h"

namespace brivane_mlt {
namespace {

TEST(SnowParams, PropertyNamesFromDeclaredNames) {
  const struct {
    const char* declared;
    const char* property;
  } cases[] = {{"Amount", "amount"},           {"Flake Size", "flake_size"}, {"Source  Depth", "source_depth"},
               {" Opacity (0-1) ", "opacity_0_1"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(PropertyName(c.declared), c.property) << c.declared;
}

class Descriptions : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_ = LoadSnowCatalog(BRIVANE_PLUGIN_PATH);
    ASSERT_TRUE(catalog_->loaded()) << catalog_->failure;
  }
  std::unique_ptr<SnowCatalog> catalog_;
};

TEST_F(Descriptions, EverySliderAndTheShutterAreKeyframableInTheirOwnUnits) {
  ASSERT_EQ(catalog_->params.size(), 9u);
  const std::string yaml = MltMetadata(catalog_->params, "2.2.0");
  const std::string kdenlive = KdenliveEffect(catalog_->params);
  const std::string meta = ShotcutMeta(catalog_->params);
  const std::string ui = ShotcutUi(catalog_->params);
  for (const SnowParam& param : catalog_->params) {
    SCOPED_TRACE(param.title);
    EXPECT_NE(yaml.find("identifier: " + param.property + "\n"), std::string::npos);
    EXPECT_NE(ui.find("'" + param.property + "'"), std::string::npos);
    if (param.kind == ParamKind::kQuality) {
      EXPECT_NE(kdenlive.find("<parameter type=\"bool\" name=\"quality\" default=\"1\">"), std::string::npos);
      continue;
    }
    EXPECT_NE(kdenlive.find("<parameter type=\"animated\" name=\"" + param.property + "\""), std::string::npos);
    EXPECT_NE(meta.find("property: '" + param.property + "'"), std::string::npos);
  }
  EXPECT_NE(kdenlive.find("name=\"amount\" default=\"1000\" min=\"0\" max=\"32000\""), std::string::npos);
  EXPECT_NE(kdenlive.find("name=\"speed\" default=\"1\" min=\"-30\" max=\"30\""), std::string::npos);
  EXPECT_NE(kdenlive.find("name=\"shutter_angle\" default=\"0\" min=\"-720\" max=\"720\""), std::string::npos);
  EXPECT_NE(kdenlive.find("<effect tag=\"brivane\" id=\"brivane\">"), std::string::npos);
  size_t animated = 0;
  for (size_t at = yaml.find("animation: yes"); at != std::string::npos; at = yaml.find("animation: yes", at + 1)) {
    ++animated;
  }
  EXPECT_EQ(animated, 8u);
  EXPECT_NE(meta.find("mlt_service: 'brivane'"), std::string::npos);
  EXPECT_NE(meta.find("qml: 'ui_brivane.qml'"), std::string::npos);
  // Shotcut's panels must leave MLT's slicing alone.
  EXPECT_EQ(ui.find("threads"), std::string::npos);
}

}  // namespace
}  // namespace brivane_mlt

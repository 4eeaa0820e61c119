// The route flags' minimum zoom read from the style's route record at zoom 18.
#include <gtest/gtest.h>

#include "shared/vxcc/overlays/routes/RouteLayer.h"
#include "tests/shared/vxcc/style/StyleFixture.h"

namespace {

using RouteLayerStyleTest = StyleFixture;

TEST_F(RouteLayerStyleTest, FlagsTakeTheRouteRecordsMinimumZoomOrFour) {
  const auto routeFromNine = load(R"({"style": [
      {"id": "0.9", "line": {"fill": {"color": "0000FF", "width": 4.0}}}, {"id": "0.18"},
      {"id": "1.5", "line": {"fill": {"color": "808080", "width": 3.0}}}, {"id": "1.18"}]})");
  EXPECT_EQ(RouteLayer::customPoiStyleValue(routeFromNine.get()), 9);
  const auto withoutRoute = load(R"({"style": [
      {"id": "1.7", "line": {"fill": {"color": "808080", "width": 3.0}}}, {"id": "1.18"}]})");
  EXPECT_EQ(RouteLayer::customPoiStyleValue(withoutRoute.get()), 4);
  // A route record that stops short of zoom 18 is no record at 18.
  const auto routeToSixteen = load(R"({"style": [
      {"id": "0.9", "line": {"fill": {"color": "0000FF", "width": 4.0}}}, {"id": "0.16"}]})");
  EXPECT_EQ(RouteLayer::customPoiStyleValue(routeToSixteen.get()), 4);
  EXPECT_EQ(RouteLayer::customPoiStyleValue(nullptr), 4);
}

}  // namespace

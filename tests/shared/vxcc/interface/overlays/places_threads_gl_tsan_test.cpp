// The application's places, taps, shapes and heat map driven from four host threads while the
// GL thread draws frames of the map places' layer and a cluster layer with the heat map on: no
// data race, no lock taken against another's order, and afterwards no own texture lost or left
// behind.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/interface/overlays/SolidSquare.h"

namespace {

constexpr double kCentreLongitude = 7.4246;
constexpr double kCentreLatitude = 43.7384;
constexpr int32_t kClusterLayer = 7;
constexpr int32_t kFirstId = 2;
constexpr int32_t kPlaceCount = 12;
constexpr int kFrames = 200;
constexpr int kImageSide = 8;
constexpr int32_t kPin = 33;

// The colours of the test's two images, which no map style draws: a texture name the engine
// reused after a place's texture went reads another picture.
constexpr std::array<uint8_t, 4> kArrayColour{1, 254, 3, 255};
constexpr std::array<uint8_t, 4> kFileColour{254, 2, 253, 255};

// Places lie on a small grid about the centre, close enough for some to cluster at zoom 15.
void placePosition(int32_t id, double& longitude, double& latitude) {
  const int32_t n = id - kFirstId;
  longitude = kCentreLongitude + (n % 4 - 1.5) * 0.0012;
  latitude = kCentreLatitude + (n / 4 - 1.0) * 0.0009;
}

// Even ids stand on the map places' layer, odd ones on the cluster layer.
int32_t layerOf(int32_t id) {
  return id % 2 == 0 ? 0 : kClusterLayer;
}

// Whether `name` is a texture holding one of the test's pictures: its first pixel read back
// through a framebuffer. GL thread.
bool holdsTestPicture(uint32_t name) {
  if (glIsTexture(name) != GL_TRUE) {
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  std::array<uint8_t, 4> pixel{};
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  return complete && (pixel == kArrayColour || pixel == kFileColour);
}

class PlacesThreadsTest : public MonacoEngineGLTest {
 protected:
  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    pngPath = monaco.scratch() / "place.png";
    platform::RGBAImage image = solidSquareImage(kFileColour, kImageSide);
    ASSERT_TRUE(platform::writePNG(pngPath, image).ok());
  }

  // The record the file update sends: the kit pin's place shown with the file, clustered.
  VXCustomPOIInfo fileRecord(int32_t id) const {
    double longitude = 0.0;
    double latitude = 0.0;
    placePosition(id, longitude, latitude);
    VXCustomPOIInfo record;
    VX_GPSToMercator(longitude, latitude, &record.x, &record.y);
    record.id = id;
    record.iconCode = kPin;
    record.colorText = "FFFFFF";
    record.noCategoryIcon = 1;
    record.clusterClass = 2;
    record.minZoom = 4;
    record.anchorX = kImageSide / 2;
    record.anchorY = kImageSide - 1;
    record.ownTexture = 1;
    record.imagePath = pngPath.string();
    record.textureWidth = kImageSide;
    record.textureHeight = kImageSide;
    record.clusterLayer = layerOf(id);
    return record;
  }

  // The texture the place now shows, noted as made by the test. On the GL thread, right after
  // the call that made it.
  void noteTexture(int32_t id) {
    VXCustomPOIInfo held;
    if (renderer().customPlaces()->copyCustomPOI(id, held) && held.ownTexture == 1) {
      std::lock_guard lock(madeMutex);
      made.insert(held.texture);
    }
  }

  std::filesystem::path pngPath;
  std::mutex madeMutex;
  std::set<uint32_t> made;
};

TEST_F(PlacesThreadsTest, PlacesTapsShapesAndHeatMapFromHostThreadsBesideFrames) {
  gl->run([] {
    VX_SetViewPosition(kCentreLongitude, kCentreLatitude, 0, 0);
    VX_SetZoom(15.0f, 0, 0);
    VX_HeatMapSwitch(true, 1, {197}, true);
  });
  renderUntilComplete();
  const std::vector<uint8_t> arrayPixels = solidSquarePixels(kArrayColour, kImageSide);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};

  std::thread places([&] {
    for (int round = 0; !done.load(); ++round) {
      const int32_t id = kFirstId + round % kPlaceCount;
      double longitude = 0.0;
      double latitude = 0.0;
      placePosition(id, longitude, latitude);
      switch (round / kPlaceCount % 6) {
        case 0:
          // Markers as pixels, on both layers; an id still held refuses the add.
          gl->run([&] {
            if (VX_AddGPSUserPOIFromArray(id, arrayPixels.data(), longitude, latitude, 5,
                                          kImageSide, kImageSide, kImageSide / 2, kImageSide - 1, 4,
                                          layerOf(id), "", VXAnimationInfo{}) == 1) {
              noteTexture(id);
            }
          });
          break;
        case 1:
          gl->run([&] {
            if (VX_UpdateCustomPOIFromArray(id, arrayPixels.data(), kImageSide, kImageSide, 1, 2) ==
                1) {
              noteTexture(id);
            }
          });
          break;
        case 2: {
          // Places held only as the kit's pin take the file; the rest have it replaced.
          VXCustomPOIInfo pin = fileRecord(id);
          pin.ownTexture = 0;
          pin.imagePath.clear();
          VX_AddCustomPOI(id, pin.x, pin.y, kPin, 0, 0, "FFFFFF", 1, 2, 4, pin);
          gl->run([&] {
            if (VX_UpdateCustomPOI(id, fileRecord(id)) == 1) {
              noteTexture(id);
            }
          });
          break;
        }
        case 3:
          VX_BringToFrontCustomPOI(id, round % 2);
          break;
        case 4:
          // Off the GL thread: the texture's deletion waits for the next frame.
          if (round % 3 == 0) {
            VX_DeleteCustomPOI(id);
          }
          break;
        default:
          if (id == kFirstId && round % 5 == 0) {
            VX_DeleteAllCustomPOIs();
          }
          break;
      }
    }
  });

  std::thread taps([&] {
    for (int round = 0; !done.load(); ++round) {
      const int32_t id = kFirstId + round % kPlaceCount;
      double longitude = 0.0;
      double latitude = 0.0;
      placePosition(id, longitude, latitude);
      double x = 0.0;
      double y = 0.0;
      VX_GPSToScreen(longitude, latitude, &x, &y);
      VXCustomPOIInfo place;
      if (VX_GetCustomPOI(x, y - 3.0, 32.0, &place) == 1 &&
          (place.id < kFirstId || place.id >= kFirstId + kPlaceCount)) {
        wrong.fetch_add(1);
      }
      std::map<int, VXClusterPOIs> clusters;
      VX_GetAllLayersClustersPOIs(x, y, &clusters, 16.0);
      VXMapPOIInfo mapPlace;
      VX_GetPOI(x + 20.0, y, &mapPlace);
    }
  });

  std::thread shapes([&] {
    const VXCoordinate centre{kCentreLatitude, kCentreLongitude};
    const double d = 0.0008;
    const std::vector<VXCoordinate> square{{kCentreLatitude - d, kCentreLongitude - d},
                                           {kCentreLatitude - d, kCentreLongitude + d},
                                           {kCentreLatitude + d, kCentreLongitude + d},
                                           {kCentreLatitude + d, kCentreLongitude - d}};
    const float fill[4] = {1.0f, 0.0f, 0.0f, 0.4f};
    const float border[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int round = 0; !done.load(); ++round) {
      const int identifier = 1 + round % 3;
      switch (round % 5) {
        case 0:
          VX_AddObjectPolygon(identifier, square, fill, border, 3, 0, 0, 0);
          break;
        case 1:
          VX_AddObjectCircle(identifier, centre, 80.0f, 0, fill, border, 3, 5, 5, 0);
          break;
        case 2:
          VX_AddObjectPolyline(identifier, square, border, 5, fill, 8, 0, 0, 0);
          break;
        case 3:
          VX_RemoveObject(identifier);
          break;
        default: {
          const int found = VX_GetObjectAtLocation(centre);
          if (found < 0 || found > 3) {
            wrong.fetch_add(1);
          }
          break;
        }
      }
    }
  });

  std::thread heatMap([&] {
    const std::vector<std::vector<int>> filters{{197}, {}, {69, 197, 313}, {-1, 70000}};
    for (int round = 0; !done.load(); ++round) {
      VX_HeatMapSwitch(round % 4 != 3, 1, filters[static_cast<std::size_t>(round) % filters.size()],
                       round % 2 == 0);
    }
  });

  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_TRUE(render());
  }
  done.store(true);
  places.join();
  taps.join();
  shapes.join();
  heatMap.join();
  EXPECT_EQ(wrong.load(), 0);

  // Deletions made off the GL thread are carried out by the next frame.
  render();
  render();
  const std::set<uint32_t> madeNames = made;
  ASSERT_FALSE(madeNames.empty());
  gl->run([&] {
    CustomPoiLayer& layer = *renderer().customPlaces();
    std::set<uint32_t> held;
    std::set<uint32_t> kept;
    {
      std::lock_guard lock(layer.placeLock());
      for (const auto& [id, place] : layer.places()) {
        if (place.ownTexture == 1) {
          held.insert(place.texture);
        }
      }
      for (const auto& [id, texture] : layer.iconStore().textures) {
        kept.insert(texture.name);
      }
    }
    EXPECT_EQ(kept, held) << "every texture a place shows is kept, and only those";
    for (const uint32_t name : held) {
      EXPECT_TRUE(holdsTestPicture(name)) << "held texture " << name << " is gone";
    }
    for (const uint32_t name : madeNames) {
      if (held.count(name) == 0) {
        EXPECT_FALSE(holdsTestPicture(name)) << "texture " << name << " outlived its places";
      }
    }
  });
  std::cout << madeNames.size() << " own textures made, " << kFrames << " frames\n";
}

}  // namespace

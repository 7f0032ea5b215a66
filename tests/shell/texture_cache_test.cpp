/*
 * Checks how image bytes become textures: registered under a URI, decoded on first lookup, handed
 * to a backend and painted. The fixture installs a recording backend, so the tests count textures
 * created and destroyed instead of looking at a screen. Named textures take a second path, where
 * bytes are loaded at once under a name and a size limit, and a later success replaces the earlier
 * one. The last test calls the decoder directly on images from the real pack and needs no backend.
 */
#include "ui/texture_cache.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "data_pack/data_pack.h"
#include "support/png_bytes.h"

namespace korva {
namespace {

using test::png_of;

class TextureCache : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_texture_cache();
    set_texture_backend(&backend);
  }
  // The cache is global while the backend is a member of the fixture, so the pointer must be
  // cleared before the fixture is destroyed.
  void TearDown() override {
    reset_texture_cache();
    set_texture_backend(nullptr);
  }
  RecordingTextureBackend backend;
};

// The prefix is "assets/" with its slash: the bare key "assets" is left out, while "assets/"
// counts even though nothing follows it, which gives 2.
TEST_F(TextureCache, RegistersOnlyEntriesUnderAssets) {
  DataPack pack;
  pack["assets/ui/a.png"] = png_of(2, 2);
  pack["assets/"] = png_of(1, 1);
  pack["assets"] = png_of(1, 1);
  pack["db/db.json"] = Bytes{'{', '}'};
  EXPECT_EQ(register_pack_assets(pack), 2u);
  EXPECT_TRUE(image_uri_registered("bytes://assets/ui/a.png"));
  EXPECT_TRUE(image_uri_registered("bytes://assets/"));
  EXPECT_FALSE(image_uri_registered("bytes://assets"));
  EXPECT_FALSE(image_uri_registered("bytes://db/db.json"));
  EXPECT_EQ(pack_asset_uri("ui/frame.png"), "bytes://assets/ui/frame.png");
  EXPECT_TRUE(backend.created.empty()) << "nothing is decoded before it is drawn";
}

TEST_F(TextureCache, DecodesOnFirstUseOnceAndKeepsTheFirstBytes) {
  static const DataPack pack = [] {
    DataPack p;
    p["assets/ui/wide.png"] = png_of(64, 32);
    return p;
  }();
  register_pack_assets(pack);
  register_image_bytes("bytes://assets/ui/wide.png", png_of(8, 8));  // later bytes lose
  // This reference is read again after the second lookup, so a repeated lookup must leave the
  // entry in place.
  const Texture& t = pack_texture("ui/wide.png");
  EXPECT_FALSE(t.placeholder);
  EXPECT_EQ(t.width, 64);
  EXPECT_EQ(t.height, 32);
  EXPECT_EQ(pack_texture("ui/wide.png").id, t.id);
  ASSERT_EQ(backend.created.size(), 1u);
  EXPECT_EQ(backend.created[0].id, t.id);
}

TEST_F(TextureCache, MissingAndUndecodableImagesGiveThePlaceholderOnce) {
  register_image_bytes("bytes://assets/bad.png", Bytes{0x89, 'P', 'N', 'G', 0, 1, 2});
  for (const char* uri : {"bytes://assets/bad.png", "bytes://assets/missing.png"}) {
    for (int i = 0; i < 3; ++i) {
      const Texture& t = texture_for_uri(uri);
      EXPECT_TRUE(t.placeholder) << uri;
      EXPECT_EQ(t.id, placeholder_texture().id);
    }
  }
  // Two URIs looked up three times each make six lookups, yet they share one created texture.
  EXPECT_EQ(backend.created.size(), 1u) << "only the placeholder is made, and only once";
}

TEST_F(TextureCache, PlaceholderPaintsADarkBoxWithAGreyOutline) {
  ImDrawListSharedData shared;
  ImDrawList list(&shared);
  // A draw list built by hand has no command yet, and ImGui's drawing calls add to the last one.
  list.AddDrawCmd();
  paint_texture(list, placeholder_texture(), ImVec2(0, 0), ImVec2(20, 10));
  ASSERT_GT(list.VtxBuffer.Size, 0);
  // The first vertex belongs to the fill and the last to the outline only while the box is painted
  // in that order.
  ImU32 fill = list.VtxBuffer[0].col;
  ImU32 outline = list.VtxBuffer[list.VtxBuffer.Size - 1].col;
  auto grey = [](ImU32 c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); };
  EXPECT_TRUE(grey(fill));
  EXPECT_TRUE(grey(outline));
  EXPECT_LT(fill & 0xFF, 40u);
  EXPECT_GT(outline & 0xFF, 80u);
}

// The limit of 512 is inclusive and applies to each side: 513x4 fails on width, 4x600 on height.
// The failures come after both successes, so the final checks also show that a failed load leaves
// the 512 picture in place.
TEST_F(TextureCache, NamedTexturesCheckDimensionsBeforeDecoding) {
  struct Case {
    Bytes bytes;
    NamedTextureStatus status;
  } cases[] = {
      {png_of(256, 256), NamedTextureStatus::Loaded},
      {png_of(512, 512), NamedTextureStatus::Loaded},
      {png_of(513, 4), NamedTextureStatus::BadDimensions},
      {png_of(4, 600), NamedTextureStatus::BadDimensions},
      {Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, NamedTextureStatus::Undecodable},
      {Bytes{}, NamedTextureStatus::Undecodable},
  };
  for (const Case& c : cases) {
    const NamedTextureLoad load = load_texture_from_bytes("portrait", c.bytes, 512);
    EXPECT_EQ(load.status, c.status) << c.bytes.size();
    EXPECT_EQ(load.texture.placeholder, c.status != NamedTextureStatus::Loaded);
  }
  EXPECT_EQ(backend.created.size(), 3u) << "the placeholder and the two pictures that loaded";
  // Each successful load replaced the one before it.
  ASSERT_NE(named_texture("portrait"), nullptr);
  EXPECT_EQ(named_texture("portrait")->width, 512);
  EXPECT_EQ(backend.destroyed.size(), 1u);
  drop_named_texture("portrait");
  EXPECT_EQ(named_texture("portrait"), nullptr);
  EXPECT_EQ(backend.destroyed.size(), 2u);
}

TEST(TextureDecode, TheChromeImagesOfThePackDecode) {
  for (const char* path : {"ui/frame.png", "ui/topon.png", "ui/topoff.png"}) {
    // Stops here if the asset is absent, because at() below would throw.
    ASSERT_TRUE(pack_has_asset(path)) << path;
    auto decoded = decode_rgba(data_pack().at(std::string("assets/") + path));
    ASSERT_TRUE(std::holds_alternative<RgbaImage>(decoded)) << path;
  }
  auto frame = std::get<RgbaImage>(decode_rgba(data_pack().at("assets/ui/frame.png")));
  EXPECT_EQ(frame.width, 895);
  EXPECT_EQ(frame.height, 1008);
  auto error = decode_rgba(Bytes{1, 2, 3});
  ASSERT_TRUE(std::holds_alternative<std::string>(error));
  EXPECT_FALSE(std::get<std::string>(error).empty());
}

}  // namespace
}  // namespace korva

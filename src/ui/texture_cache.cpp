/*
 * Turns encoded image bytes into textures of the current backend and hands them out by URI or by
 * name. Bytes are first registered under a URI; the first request for that URI decodes and uploads
 * them, and the outcome is kept, a failure as a copy of the shared placeholder. A URI therefore
 * has to be registered before it is first asked for. Named textures skip the registry and are
 * decoded at once from the bytes given. All of this state sits in one process-wide cache, which a
 * change of backend clears in part and a reset empties.
 */
#include "ui/texture_cache.h"

#include <algorithm>

#include <stb_image.h>

#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>

#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr int kPlaceholderSide = 32;
const ImU32 kPlaceholderFill = to_imu32(colours::placeholder_fill);
const ImU32 kPlaceholderOutline = to_imu32(colours::hint_grey);

struct Registered {
  Bytes owned;                      // copied bytes, or empty for a pack view
  // What gets decoded. For a pack asset it points at bytes held elsewhere, which must outlive this
  // entry.
  std::span<const std::uint8_t> view;
};

// Failed entries in `by_uri` carry the same id as `placeholder`, so an id there is not always the
// entry's own to destroy.
struct Cache {
  RecordingTextureBackend standin;
  // Points into the object itself, so a Cache must stay where it was built; the function static
  // below ensures that.
  TextureBackend* backend = &standin;
  std::unordered_map<std::string, Registered> uris;
  std::unordered_map<std::string, Texture> by_uri;    // decoded (or failed) URIs
  std::unordered_map<std::string, Texture> by_name;   // named textures
  Texture placeholder;
};

Cache& cache() {
  static Cache c;
  return c;
}

RgbaImage placeholder_image() {
  RgbaImage image{kPlaceholderSide, kPlaceholderSide, {}};
  image.pixels.resize(static_cast<std::size_t>(kPlaceholderSide) * kPlaceholderSide * 4);
  for (int y = 0; y < kPlaceholderSide; ++y) {
    for (int x = 0; x < kPlaceholderSide; ++x) {
      const bool edge = x == 0 || y == 0 || x == kPlaceholderSide - 1 || y == kPlaceholderSide - 1;
      const ImU32 c = edge ? kPlaceholderOutline : kPlaceholderFill;
      // Four bytes a pixel, row by row: x = 2, y = 1 starts at (1 * 32 + 2) * 4 = 136.
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * kPlaceholderSide + x) * 4];
      p[0] = static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT);
      p[1] = static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT);
      p[2] = static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT);
      p[3] = 255;
    }
  }
  return image;
}

Texture upload(const RgbaImage& image, TextureFilter filter) {
  Texture t;
  t.id = cache().backend->create_texture(image, filter);
  t.width = static_cast<float>(image.width);
  t.height = static_cast<float>(image.height);
  t.placeholder = false;
  return t;
}

// stb_image takes the length as an int, so a larger size could not be passed on intact.
bool fits_decoder(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes.size() <= INT_MAX; }

}  // namespace

std::variant<RgbaImage, std::string> decode_rgba(std::span<const std::uint8_t> bytes) {
  if (!fits_decoder(bytes)) return std::string(bytes.empty() ? "no image bytes" : "image too large");
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA whatever the source holds, so a 2 x 3 picture yields 24 bytes;
  // `channels` only reports the source's own count.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    return std::string(reason != nullptr ? reason : "unknown image format");
  }
  RgbaImage image{w, h, {}};
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return image;
}

ImTextureID RecordingTextureBackend::create_texture(const RgbaImage& image, TextureFilter) {
  auto id = reinterpret_cast<ImTextureID>(next_++);
  created.push_back({id, image.width, image.height});
  return id;
}

void RecordingTextureBackend::destroy_texture(ImTextureID id) { destroyed.push_back(id); }

void set_texture_backend(TextureBackend* backend) {
  Cache& c = cache();
  c.backend = backend != nullptr ? backend : &c.standin;
  c.by_uri.clear();
  c.by_name.clear();
  c.placeholder = Texture{};
}

TextureBackend& texture_backend() { return *cache().backend; }

std::string pack_asset_uri(std::string_view asset_path) {
  std::string uri(kBytesUriScheme);
  uri += "assets/";
  uri += asset_path;
  return uri;
}

void register_image_bytes(std::string_view uri, std::span<const std::uint8_t> bytes) {
  auto [it, fresh] = cache().uris.try_emplace(std::string(uri));
  // The first registration of a URI wins; later bytes for it are ignored.
  if (!fresh) return;
  it->second.owned.assign(bytes.begin(), bytes.end());
  it->second.view = it->second.owned;
}

std::size_t register_pack_assets(const DataPack& pack) {
  constexpr std::string_view prefix = "assets/";
  std::size_t count = 0;
  for (const auto& [name, bytes] : pack) {
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    auto [it, fresh] = cache().uris.try_emplace(std::string(kBytesUriScheme) + name);
    if (!fresh) continue;
    it->second.view = bytes;
    // Counts new entries only, so registering the same pack twice in a row returns 0 the second
    // time.
    ++count;
  }
  return count;
}

bool image_uri_registered(std::string_view uri) { return cache().uris.count(std::string(uri)) != 0; }

const Texture& placeholder_texture() {
  Cache& c = cache();
  if (c.placeholder.id == nullptr) {
    c.placeholder = upload(placeholder_image(), TextureFilter::Nearest);
    // upload() marks every texture as real, so the flag has to be set after it.
    c.placeholder.placeholder = true;
  }
  return c.placeholder;
}

const Texture& texture_for_uri(std::string_view uri) {
  Cache& c = cache();
  const std::string key(uri);
  if (auto it = c.by_uri.find(key); it != c.by_uri.end()) return it->second;
  std::optional<Texture> texture;
  if (auto reg = c.uris.find(key); reg != c.uris.end()) {
    auto decoded = decode_rgba(reg->second.view);
    if (auto* image = std::get_if<RgbaImage>(&decoded)) texture = upload(*image, TextureFilter::Linear);
  }
  // Failures are stored too, so a bad picture is not decoded on every frame. The reference
  // survives later insertions, until the map is cleared.
  return c.by_uri.emplace(key, texture ? *texture : placeholder_texture()).first->second;
}

std::vector<std::string> placeholder_uris() {
  std::vector<std::string> out;
  for (const auto& [uri, texture] : cache().by_uri)
    if (texture.placeholder) out.push_back(uri);
  std::sort(out.begin(), out.end());
  return out;
}

const Texture& pack_texture(std::string_view asset_path) { return texture_for_uri(pack_asset_uri(asset_path)); }

NamedTextureLoad load_texture_from_bytes(std::string_view name, std::span<const std::uint8_t> bytes, int max_side,
                                         TextureFilter filter) {
  NamedTextureLoad result{NamedTextureStatus::Undecodable, placeholder_texture()};
  if (!fits_decoder(bytes)) return result;
  int w = 0, h = 0, channels = 0;
  // Reads just the header, so an oversized picture is turned down before its pixels are decoded:
  // with `max_side` 256, 300 x 10 gives BadDimensions.
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) == 0) return result;
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) {
    result.status = NamedTextureStatus::BadDimensions;
    return result;
  }
  auto decoded = decode_rgba(bytes);
  auto* image = std::get_if<RgbaImage>(&decoded);
  if (image == nullptr) return result;
  // Only now is the old texture of this name destroyed; every earlier return leaves it in use.
  drop_named_texture(name);
  result.status = NamedTextureStatus::Loaded;
  result.texture = upload(*image, filter);
  cache().by_name[std::string(name)] = result.texture;
  return result;
}

// Null for an unknown name. The pointer holds until that name is dropped or loaded again, or the
// cache is cleared.
const Texture* named_texture(std::string_view name) {
  auto& names = cache().by_name;
  auto it = names.find(std::string(name));
  return it == names.end() ? nullptr : &it->second;
}

void drop_named_texture(std::string_view name) {
  auto& names = cache().by_name;
  auto it = names.find(std::string(name));
  if (it == names.end()) return;
  cache().backend->destroy_texture(it->second.id);
  names.erase(it);
}

void paint_texture(ImDrawList& list, const Texture& texture, ImVec2 min, ImVec2 max, ImU32 tint) {
  // Placeholders are drawn as plain rectangles at the asked size, without `tint`.
  if (texture.placeholder || texture.id == nullptr) {
    list.AddRectFilled(min, max, kPlaceholderFill);
    list.AddRect(min, max, kPlaceholderOutline);
    return;
  }
  list.AddImage(texture.id, min, max, ImVec2(0, 0), ImVec2(1, 1), tint);
}

void reset_texture_cache() {
  Cache& c = cache();
  for (auto& [uri, texture] : c.by_uri) {
    // Three missing URIs share one placeholder id; skipping them here leaves it to be destroyed
    // once, below.
    if (!texture.placeholder) c.backend->destroy_texture(texture.id);
  }
  for (auto& [name, texture] : c.by_name) c.backend->destroy_texture(texture.id);
  if (c.placeholder.id != nullptr) c.backend->destroy_texture(c.placeholder.id);
  c.uris.clear();
  c.by_uri.clear();
  c.by_name.clear();
  c.placeholder = Texture{};
}

}  // namespace korva

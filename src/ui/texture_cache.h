// Images as GUI textures. Every pack entry under "assets/" is registered under the
// URI "bytes://" + its entry name; the first draw of a URI decodes it (PNG, JPEG and
// whatever else the decoder reads) and uploads it through the texture backend: GL
// textures in the window, recorded stand-in handles in headless tests. A missing or
// undecodable image gives the placeholder: a dark box with a grey outline.
// Interface thread only.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <imgui.h>

#include "data_pack/pack_format.h"

namespace korva {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes per pixel, rows top to bottom
};

// Decodes image bytes into 8-bit RGBA; the error is the decoder's own text.
std::variant<RgbaImage, std::string> decode_rgba(std::span<const std::uint8_t> bytes);

enum class TextureFilter { Linear, Nearest };

// Where textures are made. The window installs its GL backend; without one the
// built-in recording stand-in hands out distinct handles.
class TextureBackend {
 public:
  virtual ~TextureBackend() = default;
  virtual ImTextureID create_texture(const RgbaImage& image, TextureFilter filter) = 0;
  virtual void destroy_texture(ImTextureID id) = 0;
};

class RecordingTextureBackend final : public TextureBackend {
 public:
  struct Created {
    ImTextureID id;
    int width;
    int height;
  };
  ImTextureID create_texture(const RgbaImage& image, TextureFilter filter) override;
  void destroy_texture(ImTextureID id) override;
  std::vector<Created> created;
  std::vector<ImTextureID> destroyed;

 private:
  std::uintptr_t next_ = 1;
};

// Installs a backend (nullptr: the built-in stand-in). Textures made by the previous
// backend are forgotten without being destroyed, so call it before the first draw
// or after the old backend's resources are gone.
void set_texture_backend(TextureBackend* backend);
TextureBackend& texture_backend();

struct Texture {
  ImTextureID id = nullptr;
  float width = 0;   // pixels of the decoded image (the placeholder's own size for it)
  float height = 0;
  bool placeholder = true;
};

inline constexpr std::string_view kBytesUriScheme = "bytes://";
// "bytes://assets/" + asset path ("ui/frame.png").
std::string pack_asset_uri(std::string_view asset_path);

// Registers bytes under a URI; a URI already registered keeps its first bytes.
// The bytes are copied.
void register_image_bytes(std::string_view uri, std::span<const std::uint8_t> bytes);
// Registers every entry of the pack whose name begins "assets/" under "bytes://" +
// the entry name, without copying: the pack must outlive the registry. Returns the
// number of entries registered.
std::size_t register_pack_assets(const DataPack& pack);
bool image_uri_registered(std::string_view uri);

// The texture of a registered URI, decoded and uploaded on first use; the
// placeholder when the URI is unknown or its bytes do not decode (remembered, so a
// bad image is not decoded again every frame).
const Texture& texture_for_uri(std::string_view uri);
// texture_for_uri(pack_asset_uri(asset_path)).
const Texture& pack_texture(std::string_view asset_path);
const Texture& placeholder_texture();
// Every URI asked for so far that drew the placeholder (unknown or undecodable), sorted.
std::vector<std::string> placeholder_uris();

// A named texture from raw bytes (the pilot portrait). The image's dimensions are
// read from its header before anything is decoded.
enum class NamedTextureStatus { Loaded, Undecodable, BadDimensions };
struct NamedTextureLoad {
  NamedTextureStatus status;
  Texture texture;  // the placeholder unless Loaded
};
// Decodes and uploads `bytes` as the texture `name`, replacing an earlier texture of
// that name; a picture wider or taller than `max_side` pixels is rejected unread.
NamedTextureLoad load_texture_from_bytes(std::string_view name, std::span<const std::uint8_t> bytes,
                                         int max_side, TextureFilter filter = TextureFilter::Linear);
// The texture loaded under `name`, or null.
const Texture* named_texture(std::string_view name);
void drop_named_texture(std::string_view name);

// Paints a texture stretched over (min, max); the placeholder paints as its dark
// box and grey outline at any size.
void paint_texture(ImDrawList& list, const Texture& texture, ImVec2 min, ImVec2 max,
                   ImU32 tint = IM_COL32_WHITE);

// Forgets every texture and registered URI (destroying the textures through the
// current backend); for tests and shutdown.
void reset_texture_cache();

}  // namespace korva

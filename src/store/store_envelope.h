// The pilot file's bytes: a 24-byte random nonce, then the XChaCha20-Poly1305
// ciphertext (no associated data) of one Zstandard frame at level 3 holding the
// record's JSON text, with the 16-byte tag at the end. No header, no version.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korva {

inline constexpr std::size_t kStoreNonceBytes = 24;
inline constexpr std::size_t kStoreTagBytes = 16;
inline constexpr int kStoreZstdLevel = 3;

// A 32-byte key that wipes itself when it goes.
class StoreKey {
 public:
  StoreKey() = default;
  ~StoreKey();
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return 32; }

 private:
  std::array<std::uint8_t, 32> bytes_{};
};

// Fills the key from its three built-in pieces: byte i is the XOR of byte i of the
// data pack's two pieces and byte i mod 16 of the pilot file's own piece.
void build_store_key(StoreKey& key);

// Why a pilot file's bytes gave no JSON text.
enum class EnvelopeFault { TooShort, Integrity, Decompress };

// The JSON text inside a pilot file's bytes.
std::variant<std::string, EnvelopeFault> open_store_envelope(std::span<const std::uint8_t> file,
                                                             const StoreKey& key);

// The file bytes for a JSON text under a fresh nonce; empty when the compressor
// fails.
std::vector<std::uint8_t> seal_store_envelope(std::string_view json, const StoreKey& key);

}  // namespace korva

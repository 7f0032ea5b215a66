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
// The largest record text a pilot file unpacks to: as large as the file itself may
// be. A frame that unpacks to more (a few kilobytes of run-length blocks can claim
// gigabytes) is no pilot file of ours; no save seals more.
inline constexpr std::size_t kMaxRecordTextBytes = 256ull << 20;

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

// Why a pilot file's bytes gave no JSON text. TooLarge: the frame unpacks to more
// than kMaxRecordTextBytes (decoding stops there); OutOfMemory: memory ran out
// before its end (which says nothing of the file).
enum class EnvelopeFault { TooShort, Integrity, Decompress, TooLarge, OutOfMemory };

// The JSON text inside a pilot file's bytes, of at most `limit` bytes.
std::variant<std::string, EnvelopeFault> open_store_envelope(std::span<const std::uint8_t> file,
                                                             const StoreKey& key,
                                                             std::size_t limit = kMaxRecordTextBytes);

// How many of a pilot file's first bytes begins_store_envelope reads: the nonce and
// the start of the frame under it.
inline constexpr std::size_t kStoreEnvelopeHeadBytes = kStoreNonceBytes + 5;
// Whether a file's first bytes (`head`, at least kStoreEnvelopeHeadBytes) begin a
// pilot file sealed under `key`: under the nonce, decrypted without the tag, they
// start a Zstandard frame as a save writes it (no dictionary), which other bytes give
// about once in four billion.
// Only the head is read, so a file of any size costs as much; what follows it (a file
// cut short, say) is checked only when the file is opened.
bool begins_store_envelope(std::span<const std::uint8_t> head, const StoreKey& key);

// The file bytes for a JSON text under a fresh nonce, compressed on the calling
// thread; empty when the compressor fails or the text is larger than
// kMaxRecordTextBytes.
std::vector<std::uint8_t> seal_store_envelope(std::string_view json, const StoreKey& key);
// The file bytes for compressed bytes as they stand (a frame made elsewhere), under
// a fresh nonce.
std::vector<std::uint8_t> seal_store_frame(std::span<const std::uint8_t> frame, const StoreKey& key);

// Seals a JSON text handed over in pieces: each piece goes to the compressor as it
// comes, and with workers the compressor cuts the text into jobs that its own
// threads compress at once while more text arrives. The result is still one frame
// at level 3 without checksum or dictionary, read like any other. The compressor,
// its threads and the buffers stay for the next text.
class EnvelopeSealer {
 public:
  // workers: compressor threads besides the caller (0: all on the caller); the
  // longest text it takes.
  explicit EnvelopeSealer(int workers, std::size_t max_text = kMaxRecordTextBytes);
  ~EnvelopeSealer();
  EnvelopeSealer(const EnvelopeSealer&) = delete;
  EnvelopeSealer& operator=(const EnvelopeSealer&) = delete;

  // Starts a new frame. False on a compressor error.
  bool begin();
  // The next piece of the text. False on a compressor error, or once the text
  // would pass its longest (the next load would not unpack it).
  bool add(std::string_view piece);
  // Ends the frame and encrypts it under a fresh nonce. The file bytes stay valid
  // until the next begin(); empty on a compressor error.
  std::span<const std::uint8_t> finish(const StoreKey& key);

 private:
  bool feed(std::string_view piece, int directive);

  struct Context;
  Context* ctx_;
  bool ready_ = false;  // the parameters took
  std::vector<std::uint8_t> frame_;
  std::size_t frame_size_ = 0;
  std::size_t max_text_;
  std::size_t text_size_ = 0;  // of the frame begun
  std::vector<std::uint8_t> file_;
};

}  // namespace korva

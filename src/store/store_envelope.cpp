#include "store/store_envelope.h"

#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "korva/key_pieces.h"

namespace korva {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

enum class Unpacked { Done, Fault, TooLarge, NoMemory };

// The decoder's output: grown as it fills, never zeroed, and (for large blocks) moved
// by the system's remapping rather than copied.
class Growing {
 public:
  ~Growing() { std::free(data_); }
  char* data() { return data_; }
  std::size_t size() const { return size_; }
  bool grow_to(std::size_t size) {
    void* more = std::realloc(data_, size);
    if (more == nullptr) return false;
    data_ = static_cast<char*>(more);
    size_ = size;
    return true;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Every frame in the input, decompressed to its end into at most `limit` bytes;
// input that stops inside a frame is a fault. The output grows only as the decoder
// fills it, so a few bytes that claim gigabytes cost what they unpack to up to the
// limit, and no more: past it decoding stops (TooLarge), as it does when memory runs
// out first (NoMemory).
Unpacked decompress_frames(std::span<const std::uint8_t> frame, std::string& out, std::size_t limit) {
  std::unique_ptr<ZSTD_DCtx, DctxFree> ctx(ZSTD_createDCtx());
  if (!ctx) return Unpacked::Fault;
  // Room for one byte more than the limit: a text that fills it is too large.
  const std::size_t most = limit + 1;
  Growing text;
  if (!text.grow_to(std::min(most, std::max<std::size_t>(ZSTD_DStreamOutSize(), frame.size() * 4))))
    return Unpacked::NoMemory;
  std::size_t produced = 0;
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  std::size_t hint = 1;  // 0 once a frame has been completely decoded and flushed
  while (in.pos < in.size || hint != 0) {
    if (produced == text.size()) {
      if (text.size() == most) return Unpacked::TooLarge;
      if (!text.grow_to(std::min(most, text.size() * 2))) return Unpacked::NoMemory;
    }
    ZSTD_outBuffer o{text.data() + produced, text.size() - produced, 0};
    hint = ZSTD_decompressStream(ctx.get(), &o, &in);
    if (ZSTD_isError(hint)) return Unpacked::Fault;
    produced += o.pos;
    // No input left and the output not full: the decoder waits for bytes that
    // will never come.
    if (in.pos == in.size && hint != 0 && o.pos < o.size) return Unpacked::Fault;
  }
  if (produced > limit) return Unpacked::TooLarge;
  try {
    out.assign(text.data(), produced);
  } catch (const std::bad_alloc&) {
    return Unpacked::NoMemory;
  }
  return Unpacked::Done;
}

}  // namespace

StoreKey::~StoreKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

void build_store_key(StoreKey& key) {
  for (std::size_t i = 0; i < StoreKey::size(); ++i) {
    key.data()[i] = static_cast<std::uint8_t>(keys::kPackKeyPieceA[i] ^ keys::kPackKeyPieceB[i] ^
                                              keys::kStoreKeyPiece[i % 16]);
  }
}

std::variant<std::string, EnvelopeFault> open_store_envelope(std::span<const std::uint8_t> file,
                                                             const StoreKey& key, std::size_t limit) {
  if (file.size() < kStoreNonceBytes) return EnvelopeFault::TooShort;
  if (!sodium_ready() || file.size() < kStoreNonceBytes + kStoreTagBytes) return EnvelopeFault::Integrity;
  std::vector<std::uint8_t> plain(file.size() - kStoreNonceBytes - kStoreTagBytes);
  unsigned long long plain_len = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr, file.data() + kStoreNonceBytes,
                                                 file.size() - kStoreNonceBytes, nullptr, 0, file.data(),
                                                 key.data()) != 0) {
    return EnvelopeFault::Integrity;
  }
  std::string json;
  const Unpacked unpacked =
      decompress_frames(std::span(plain.data(), static_cast<std::size_t>(plain_len)), json, limit);
  sodium_memzero(plain.data(), plain.size());
  switch (unpacked) {
    case Unpacked::Done: break;
    case Unpacked::Fault: return EnvelopeFault::Decompress;
    case Unpacked::TooLarge: return EnvelopeFault::TooLarge;
    case Unpacked::NoMemory: return EnvelopeFault::OutOfMemory;
  }
  return json;
}

bool begins_store_envelope(std::span<const std::uint8_t> head, const StoreKey& key) {
  // The frame's magic number and its header's first byte, under the nonce.
  constexpr std::size_t kLooked = 5;
  if (!sodium_ready() || head.size() < kStoreNonceBytes + kLooked) return false;
  // The message's keystream starts at block 1, as the sealing cipher's does (block 0
  // keys the tag).
  std::array<std::uint8_t, kLooked> plain{};
  crypto_stream_xchacha20_xor_ic(plain.data(), head.data() + kStoreNonceBytes, plain.size(), head.data(), 1,
                                 key.data());
  const std::uint32_t magic = plain[0] | plain[1] << 8 | plain[2] << 16 | static_cast<std::uint32_t>(plain[3]) << 24;
  // The descriptor: no dictionary (its two low bits), the reserved bit clear.
  const bool as_saved = magic == ZSTD_MAGICNUMBER && (plain[4] & 0x0b) == 0;
  sodium_memzero(plain.data(), plain.size());
  return as_saved;
}

struct EnvelopeSealer::Context {
  std::unique_ptr<ZSTD_CCtx, CctxFree> cctx{ZSTD_createCCtx()};
};

EnvelopeSealer::EnvelopeSealer(int workers, std::size_t max_text) : ctx_(new Context), max_text_(max_text) {
  ZSTD_CCtx* c = ctx_->cctx.get();
  ready_ = c != nullptr && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, kStoreZstdLevel)) &&
           !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 0));
  if (ready_ && workers > 0 && !ZSTD_isError(ZSTD_CCtx_setParameter(c, ZSTD_c_nbWorkers, workers))) {
    // The smallest jobs the compressor takes, so that a record of a few megabytes
    // is spread over all the workers (a library without threads stays on the caller).
    ZSTD_CCtx_setParameter(c, ZSTD_c_jobSize, 512 * 1024);
  }
}

EnvelopeSealer::~EnvelopeSealer() { delete ctx_; }

bool EnvelopeSealer::begin() {
  frame_size_ = 0;
  text_size_ = 0;
  return ready_ && sodium_ready() && !ZSTD_isError(ZSTD_CCtx_reset(ctx_->cctx.get(), ZSTD_reset_session_only));
}

bool EnvelopeSealer::feed(std::string_view piece, int directive) {
  const auto mode = static_cast<ZSTD_EndDirective>(directive);
  ZSTD_inBuffer in{piece.data(), piece.size(), 0};
  for (;;) {
    // Room for at least one block more; the buffer keeps its size for later saves.
    const std::size_t room = ZSTD_CStreamOutSize();
    if (frame_.size() - frame_size_ < room) {
      frame_.resize(std::max(frame_.size() * 2, frame_size_ + std::max(room, piece.size())));
    }
    ZSTD_outBuffer out{frame_.data(), frame_.size(), frame_size_};
    const std::size_t left = ZSTD_compressStream2(ctx_->cctx.get(), &out, &in, mode);
    frame_size_ = out.pos;
    if (ZSTD_isError(left)) return false;
    if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) return true;
  }
}

bool EnvelopeSealer::add(std::string_view piece) {
  if (piece.size() > max_text_ - text_size_) return false;
  text_size_ += piece.size();
  return feed(piece, ZSTD_e_continue);
}

namespace {

// The nonce, the ciphertext of `frame` and the tag, into `file` (resized to hold them).
std::size_t encrypt_frame(std::span<const std::uint8_t> frame, const StoreKey& key, std::vector<std::uint8_t>& file) {
  file.resize(kStoreNonceBytes + frame.size() + kStoreTagBytes);
  randombytes_buf(file.data(), kStoreNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + kStoreNonceBytes, &len, frame.data(), frame.size(),
                                             nullptr, 0, nullptr, file.data(), key.data());
  return kStoreNonceBytes + static_cast<std::size_t>(len);
}

}  // namespace

std::span<const std::uint8_t> EnvelopeSealer::finish(const StoreKey& key) {
  if (!feed({}, ZSTD_e_end)) {
    sodium_memzero(frame_.data(), frame_size_);
    return {};
  }
  const std::size_t size = encrypt_frame(std::span(frame_.data(), frame_size_), key, file_);
  sodium_memzero(frame_.data(), frame_size_);
  return std::span<const std::uint8_t>(file_.data(), size);
}

std::vector<std::uint8_t> seal_store_envelope(std::string_view json, const StoreKey& key) {
  thread_local EnvelopeSealer sealer(0);
  if (!sealer.begin() || !sealer.add(json)) return {};
  const auto file = sealer.finish(key);
  return {file.begin(), file.end()};
}

std::vector<std::uint8_t> seal_store_frame(std::span<const std::uint8_t> frame, const StoreKey& key) {
  std::vector<std::uint8_t> file;
  if (!sodium_ready()) return file;
  file.resize(encrypt_frame(frame, key, file));
  return file;
}

}  // namespace korva

#include "store/store_envelope.h"

#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <memory>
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

// The compressor and its output buffer stay with the thread that saves: the next
// save reuses their tables and pages instead of allocating and clearing them anew.
struct Compressor {
  std::unique_ptr<ZSTD_CCtx, CctxFree> ctx;
  std::unique_ptr<std::uint8_t[]> out;
  std::size_t capacity = 0;
};

// One frame from a streaming compressor: level 3, no checksum, no dictionary. The
// frame stays valid until the thread compresses again.
std::optional<std::span<std::uint8_t>> compress_frame(std::string_view text) {
  thread_local Compressor c;
  if (!c.ctx) c.ctx.reset(ZSTD_createCCtx());
  if (!c.ctx) return std::nullopt;
  ZSTD_CCtx_reset(c.ctx.get(), ZSTD_reset_session_and_parameters);
  if (ZSTD_isError(ZSTD_CCtx_setParameter(c.ctx.get(), ZSTD_c_compressionLevel, kStoreZstdLevel))) {
    return std::nullopt;
  }
  const std::size_t bound = ZSTD_compressBound(text.size());
  if (c.capacity < bound) {
    c.out.reset(new std::uint8_t[bound]);  // left uninitialised: only what is written gets touched
    c.capacity = bound;
  }
  ZSTD_inBuffer in{text.data(), text.size(), 0};
  ZSTD_outBuffer o{c.out.get(), c.capacity, 0};
  // With room for the bound the frame is done in one call.
  const std::size_t left = ZSTD_compressStream2(c.ctx.get(), &o, &in, ZSTD_e_end);
  if (ZSTD_isError(left) || left != 0) return std::nullopt;
  return std::span<std::uint8_t>(c.out.get(), o.pos);
}

// Every frame in the input, decompressed to its end; input that stops inside a
// frame is a fault.
bool decompress_frames(std::span<const std::uint8_t> frame, std::string& out) {
  std::unique_ptr<ZSTD_DCtx, DctxFree> ctx(ZSTD_createDCtx());
  if (!ctx) return false;
  out.assign(std::max<std::size_t>(ZSTD_DStreamOutSize(), frame.size() * 4), '\0');
  std::size_t produced = 0;
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  std::size_t hint = 1;  // 0 once a frame has been completely decoded and flushed
  while (in.pos < in.size || hint != 0) {
    if (produced == out.size()) out.resize(out.size() * 2);
    ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
    hint = ZSTD_decompressStream(ctx.get(), &o, &in);
    if (ZSTD_isError(hint)) return false;
    produced += o.pos;
    // No input left and the output not full: the decoder waits for bytes that
    // will never come.
    if (in.pos == in.size && hint != 0 && o.pos < o.size) return false;
  }
  out.resize(produced);
  return true;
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
                                                             const StoreKey& key) {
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
  const bool ok = decompress_frames(std::span(plain.data(), static_cast<std::size_t>(plain_len)), json);
  sodium_memzero(plain.data(), plain.size());
  if (!ok) return EnvelopeFault::Decompress;
  return json;
}

std::vector<std::uint8_t> seal_store_envelope(std::string_view json, const StoreKey& key) {
  if (!sodium_ready()) return {};
  const auto frame = compress_frame(json);
  if (!frame) return {};
  std::vector<std::uint8_t> file(kStoreNonceBytes + frame->size() + kStoreTagBytes);
  randombytes_buf(file.data(), kStoreNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + kStoreNonceBytes, &len, frame->data(), frame->size(),
                                             nullptr, 0, nullptr, file.data(), key.data());
  sodium_memzero(frame->data(), frame->size());
  file.resize(kStoreNonceBytes + static_cast<std::size_t>(len));
  return file;
}

}  // namespace korva

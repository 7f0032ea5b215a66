#include "store/store_envelope.h"

#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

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

// One frame from a streaming compressor: level 3, no checksum, no dictionary.
bool compress_frame(std::string_view text, std::vector<std::uint8_t>& out) {
  std::unique_ptr<ZSTD_CCtx, CctxFree> ctx(ZSTD_createCCtx());
  if (!ctx) return false;
  if (ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, kStoreZstdLevel))) return false;
  out.resize(ZSTD_compressBound(text.size()));
  ZSTD_inBuffer in{text.data(), text.size(), 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  for (;;) {
    const std::size_t left = ZSTD_compressStream2(ctx.get(), &o, &in, ZSTD_e_end);
    if (ZSTD_isError(left)) return false;
    if (left == 0) break;
    if (o.pos == o.size) {
      out.resize(out.size() * 2);
      o.dst = out.data();
      o.size = out.size();
    }
  }
  out.resize(o.pos);
  return true;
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
  std::vector<std::uint8_t> frame;
  if (!sodium_ready() || !compress_frame(json, frame)) return {};
  std::vector<std::uint8_t> file(kStoreNonceBytes + frame.size() + kStoreTagBytes);
  randombytes_buf(file.data(), kStoreNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + kStoreNonceBytes, &len, frame.data(), frame.size(),
                                             nullptr, 0, nullptr, file.data(), key.data());
  sodium_memzero(frame.data(), frame.size());
  file.resize(kStoreNonceBytes + static_cast<std::size_t>(len));
  return file;
}

}  // namespace korva

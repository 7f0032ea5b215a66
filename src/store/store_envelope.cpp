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

struct EnvelopeSealer::Context {
  std::unique_ptr<ZSTD_CCtx, CctxFree> cctx{ZSTD_createCCtx()};
};

EnvelopeSealer::EnvelopeSealer(int workers) : ctx_(new Context) {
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

bool EnvelopeSealer::add(std::string_view piece) { return feed(piece, ZSTD_e_continue); }

std::span<const std::uint8_t> EnvelopeSealer::finish(const StoreKey& key) {
  if (!feed({}, ZSTD_e_end)) {
    sodium_memzero(frame_.data(), frame_size_);
    return {};
  }
  file_.resize(kStoreNonceBytes + frame_size_ + kStoreTagBytes);
  randombytes_buf(file_.data(), kStoreNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file_.data() + kStoreNonceBytes, &len, frame_.data(), frame_size_,
                                             nullptr, 0, nullptr, file_.data(), key.data());
  sodium_memzero(frame_.data(), frame_size_);
  return std::span<const std::uint8_t>(file_.data(), kStoreNonceBytes + static_cast<std::size_t>(len));
}

std::vector<std::uint8_t> seal_store_envelope(std::string_view json, const StoreKey& key) {
  thread_local EnvelopeSealer sealer(0);
  if (!sealer.begin() || !sealer.add(json)) return {};
  const auto file = sealer.finish(key);
  return {file.begin(), file.end()};
}

}  // namespace korva

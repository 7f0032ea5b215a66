/*
 * Reads and writes the pack in mirrored steps: writing appends records to a stream, compresses it
 * and encrypts the frame, while reading decrypts, decompresses and splits. The blob is a nonce
 * followed by the ciphertext with its tag, and a record is a 2-byte name length, the name, a
 * 4-byte data length and the data, lengths little-endian. Bad input on the reading side comes back
 * as a PackError, while a libsodium that cannot start throws on both sides.
 */
#include "data_pack/pack_format.h"

#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "json/utf8.h"

namespace korva {
namespace {

// The static runs sodium_init once, even with several threads, and keeps its result, so after a
// failure each later call throws again. A positive result means it was already initialised.
void ensure_sodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

struct DctxFree {
  void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};
struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

// Goes from the highest byte down: bytes 34 12 (hex) with width 2 give 0x12, then 0x1234. The
// width may be at most 4 and the caller checks that the bytes exist.
std::uint32_t read_le(const std::uint8_t* p, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Bits above the given width are dropped, so append_pack_record checks the sizes first.
void write_le(Bytes& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string pack_error_message(const PackError& error) {
  const char* head = "data pack malformed";
  switch (error.fault) {
    case PackFault::Integrity: head = "data pack failed integrity check"; break;
    case PackFault::Decompress: head = "data pack decompress"; break;
    case PackFault::Malformed: head = "data pack malformed"; break;
  }
  return std::string(head) + ": " + error.detail;
}

// XORs the pieces byte by byte, so their order does not matter: 0x5A and 0x0F give 0x55.
PackKey combine_key_pieces(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) {
  PackKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
  return key;
}

std::variant<Bytes, PackError> decrypt_pack(std::span<const std::uint8_t> blob, const PackKey& key) {
  ensure_sodium();
  // This also keeps the nonce pointer and the iterator below within the blob. A blob of exactly
  // this size passes and holds an empty plaintext.
  if (blob.size() < kPackNonceBytes + kPackTagBytes) {
    return PackError{PackFault::Integrity, "ciphertext shorter than the authentication tag"};
  }
  const std::uint8_t* nonce = blob.data();
  // The ciphertext goes into a buffer of its own and is decrypted there in place,
  // which libsodium does only after the tag has verified.
  Bytes buffer(blob.begin() + kPackNonceBytes, blob.end());
  unsigned long long plain_len = 0;
  // The null pointer and 0 before the nonce mean no additional data; encrypt_pack must pass the
  // same or the tag will not verify.
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      buffer.data(), &plain_len, nullptr, buffer.data(), buffer.size(), nullptr, 0, nonce, key.data());
  if (rc != 0) return PackError{PackFault::Integrity, "authentication tag does not verify"};
  buffer.resize(static_cast<std::size_t>(plain_len));
  return buffer;
}

std::size_t first_output_size(std::span<const std::uint8_t> frame) {
  // The content size in the frame header is only a hint for the first allocation.
  const unsigned long long hinted = ZSTD_getFrameContentSize(frame.data(), frame.size());
  std::size_t capacity = ZSTD_DStreamOutSize();
  if (hinted != ZSTD_CONTENTSIZE_UNKNOWN && hinted != ZSTD_CONTENTSIZE_ERROR &&
      hinted < (1ull << 31)) {
    // A header may claim any size: the first allocation trusts it only as far as
    // the input could plausibly grow, and the buffer doubles from there.
    const std::size_t plausible = std::max<std::size_t>(capacity, frame.size() * 64);
    // The extra byte leaves room after output of exactly the hinted size, so the decoding loop can
    // stop without doubling. For a 10,000-byte frame the cap is 640,000: a hint of 300,000 gives
    // 300,001, a hint of 5,000,000 gives 640,000.
    capacity = std::max<std::size_t>(capacity, std::min<std::size_t>(static_cast<std::size_t>(hinted) + 1, plausible));
  }
  return capacity;
}

// Feeds the input in chunks and grows the output as needed. Empty input skips the loop and gives
// empty output.
std::variant<Bytes, PackError> decompress_pack(std::span<const std::uint8_t> frame) {
  std::unique_ptr<ZSTD_DCtx, DctxFree> ctx(ZSTD_createDCtx());
  if (!ctx) return PackError{PackFault::Decompress, "out of memory"};
  Bytes out;
  out.resize(first_output_size(frame));
  std::size_t produced = 0;
  const std::size_t chunk = ZSTD_DStreamInSize();
  std::size_t consumed = 0;
  std::size_t last = 0;  // 0: no frame open
  while (consumed < frame.size()) {
    ZSTD_inBuffer in{frame.data() + consumed, std::min(chunk, frame.size() - consumed), 0};
    for (;;) {
      // Doubling works because the first size is above zero. The output descriptor is rebuilt each
      // round since a resize can move the buffer.
      if (produced == out.size()) out.resize(out.size() * 2);
      ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
      last = ZSTD_decompressStream(ctx.get(), &o, &in);
      if (ZSTD_isError(last)) return PackError{PackFault::Decompress, ZSTD_getErrorName(last)};
      produced += o.pos;
      // Input used up and room left over: the decoder holds nothing more for now.
      if (in.pos == in.size && o.pos < o.size) break;
    }
    consumed += in.size;
  }
  // The decoder reports no error when input merely runs out, so a truncated frame shows only as a
  // last result other than 0.
  if (last != 0) return PackError{PackFault::Decompress, "input ends inside a frame"};
  out.resize(produced);
  return out;
}

std::variant<DataPack, PackError> split_pack_records(std::span<const std::uint8_t> stream) {
  DataPack pack;
  std::size_t pos = 0;
  const std::size_t end = stream.size();
  while (pos < end) {
    // pos never passes end, so end - pos cannot wrap, whereas adding a length read from the stream
    // to pos could overflow. Each check comes before the read it guards.
    if (end - pos < 2) {
      return PackError{PackFault::Malformed, "record cut short in its name length at byte " + std::to_string(pos)};
    }
    const std::size_t name_len = read_le(stream.data() + pos, 2);
    pos += 2;
    if (end - pos < name_len) {
      return PackError{PackFault::Malformed, "record name runs past the end at byte " + std::to_string(pos)};
    }
    std::string name = utf8_lossy(std::string_view(reinterpret_cast<const char*>(stream.data() + pos), name_len));
    pos += name_len;
    if (end - pos < 4) {
      return PackError{PackFault::Malformed, "record cut short in its data length at byte " + std::to_string(pos)};
    }
    const std::size_t data_len = read_le(stream.data() + pos, 4);
    pos += 4;
    if (end - pos < data_len) {
      return PackError{PackFault::Malformed, "record data runs past the end at byte " + std::to_string(pos)};
    }
    // Copies the bytes, so the pack does not depend on the stream, which open_pack then frees.
    Bytes data(stream.begin() + pos, stream.begin() + pos + data_len);
    pos += data_len;
    // When a name occurs twice, the later record replaces the earlier one.
    pack.insert_or_assign(std::move(name), std::move(data));
  }
  return pack;
}

std::variant<DataPack, PackError> open_pack(std::span<const std::uint8_t> blob, const PackKey& key) {
  auto plain = decrypt_pack(blob, key);
  if (auto* e = std::get_if<PackError>(&plain)) return *e;
  Bytes frame = std::move(std::get<Bytes>(plain));
  auto stream = decompress_pack(frame);
  // Wiped and released before the error check, so both outcomes clear the frame. The swap gives
  // the memory back before the records are copied; clear() would keep the capacity.
  sodium_memzero(frame.data(), frame.size());
  Bytes().swap(frame);
  if (auto* e = std::get_if<PackError>(&stream)) return *e;
  Bytes records = std::move(std::get<Bytes>(stream));
  auto result = split_pack_records(records);
  Bytes().swap(records);
  return result;
}

bool append_pack_record(Bytes& stream, std::string_view name, std::span<const std::uint8_t> data) {
  // Both limits are tested before anything is written, so a refused record leaves the stream
  // unchanged. The longest name is 65,535 bytes.
  if (name.size() > std::numeric_limits<std::uint16_t>::max()) return false;
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  write_le(stream, static_cast<std::uint32_t>(name.size()), 2);
  stream.insert(stream.end(), name.begin(), name.end());
  write_le(stream, static_cast<std::uint32_t>(data.size()), 4);
  stream.insert(stream.end(), data.begin(), data.end());
  return true;
}

Bytes compress_pack(std::span<const std::uint8_t> stream, int level) {
  std::unique_ptr<ZSTD_CCtx, CctxFree> ctx(ZSTD_createCCtx());
  if (!ctx) throw std::runtime_error("zstd: out of memory");
  ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1);
  // The bound is zstd's worst case for this input size, so the single compression call has enough
  // room; the excess is cut off afterwards.
  Bytes out(ZSTD_compressBound(stream.size()));
  const std::size_t n = ZSTD_compress2(ctx.get(), out.data(), out.size(), stream.data(), stream.size());
  if (ZSTD_isError(n)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

Bytes encrypt_pack(std::span<const std::uint8_t> frame, const PackKey& key) {
  ensure_sodium();
  Bytes blob(kPackNonceBytes + frame.size() + kPackTagBytes);
  // A fresh random nonce for each call makes two blobs of the same frame differ; a nonce must not
  // repeat under one key. It is stored in front because decrypt_pack needs it.
  randombytes_buf(blob.data(), kPackNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(blob.data() + kPackNonceBytes, &len, frame.data(), frame.size(),
                                             nullptr, 0, nullptr, blob.data(), key.data());
  blob.resize(kPackNonceBytes + static_cast<std::size_t>(len));
  return blob;
}

}  // namespace korva

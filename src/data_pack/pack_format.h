// The data pack's byte format: a 24-byte nonce, then the XChaCha20-Poly1305
// ciphertext (tag last) of one Zstandard frame holding the record stream. Each
// record is a u16 name length, the name, a u32 data length and the data, both
// lengths little-endian. These functions are pure: bytes and key in, result out.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace korva {

using Bytes = std::vector<std::uint8_t>;
using PackKey = std::array<std::uint8_t, 32>;
// Entry name -> the entry's own bytes.
using DataPack = std::unordered_map<std::string, Bytes>;

inline constexpr std::size_t kPackNonceBytes = 24;
inline constexpr std::size_t kPackTagBytes = 16;

enum class PackFault { Integrity, Decompress, Malformed };

struct PackError {
  PackFault fault;
  std::string detail;  // the failing step's own error text
};

// "data pack failed integrity check: <detail>" and so on: the start-up stop text.
std::string pack_error_message(const PackError& error);

// Builds the key from its two stored pieces, byte i from byte i of each.
PackKey combine_key_pieces(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b);

// Verifies, decrypts, decompresses and splits a blob into its entries.
std::variant<DataPack, PackError> open_pack(std::span<const std::uint8_t> blob, const PackKey& key);

// The three steps on their own, for tests and the benchmark.
std::variant<Bytes, PackError> decrypt_pack(std::span<const std::uint8_t> blob, const PackKey& key);
std::variant<Bytes, PackError> decompress_pack(std::span<const std::uint8_t> frame);
// The size of decompress_pack's first output buffer for a frame: what its header
// claims, but never more than the input could plausibly grow to (the buffer
// doubles from there as output actually comes).
std::size_t first_output_size(std::span<const std::uint8_t> frame);
std::variant<DataPack, PackError> split_pack_records(std::span<const std::uint8_t> stream);

// Writing side (pack tool, tests, benchmark).
// Appends one record; fails (returns false) when a length does not fit its field.
bool append_pack_record(Bytes& stream, std::string_view name, std::span<const std::uint8_t> data);
// Compresses the record stream as one frame at the given level.
Bytes compress_pack(std::span<const std::uint8_t> stream, int level);
// Encrypts a compressed stream under a fresh random nonce.
Bytes encrypt_pack(std::span<const std::uint8_t> frame, const PackKey& key);

}  // namespace korva

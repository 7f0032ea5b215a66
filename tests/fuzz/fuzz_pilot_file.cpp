// Any bytes as a pilot file: they open or give a fault, and a JSON text that reads
// is sealed, opened and read back to an equal record. The first byte chooses how
// far in the bytes start: 0 the whole file, 1 the compressed frame (encrypted here
// under the test key), 2 the JSON text (compressed and encrypted here).
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "store/store_envelope.h"
#include "store/store_json.h"

namespace {

// A fixed test key, not the program's.
const korva::StoreKey& test_key() {
  static korva::StoreKey* key = [] {
    auto* k = new korva::StoreKey;
    for (std::size_t i = 0; i < korva::StoreKey::size(); ++i) k->data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return k;
  }();
  return *key;
}

std::vector<std::uint8_t> encrypted(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> file(korva::kStoreNonceBytes + plain.size() + korva::kStoreTagBytes);
  randombytes_buf(file.data(), korva::kStoreNonceBytes);
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + korva::kStoreNonceBytes, nullptr, plain.data(),
                                             plain.size(), nullptr, 0, nullptr, file.data(), test_key().data());
  return file;
}

void read_json_text(std::string_view json) {
  const auto record = korva::read_store_json(json);
  if (!record) return;
  const std::string again = korva::write_store_json(*record);
  const auto sealed = korva::seal_store_envelope(again, test_key());
  const auto opened = korva::open_store_envelope(sealed, test_key());
  const auto* text = std::get_if<std::string>(&opened);
  if (text == nullptr || *text != again) std::abort();
  const auto back = korva::read_store_json(*text);
  if (!back || !(*back == *record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || sodium_init() < 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
    case 1: {
      const auto file = data[0] % 3 == 0 ? std::vector<std::uint8_t>(rest.begin(), rest.end()) : encrypted(rest);
      const auto opened = korva::open_store_envelope(file, test_key());
      if (const auto* json = std::get_if<std::string>(&opened)) read_json_text(*json);
      break;
    }
    default:
      read_json_text(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  }
  return 0;
}

// korva-pack: joins the data pack's inputs into the record stream, compresses it
// as one Zstandard frame and encrypts it under a fresh nonce.
//
//   korva-pack --key HEX --out FILE
//              [--entry NAME=PATH]...     a file that must exist
//              [--optional NAME=PATH]...  a file that may be missing
//              [--tree PREFIX=DIR]...     every file under DIR as PREFIX/<relative path>, sorted
//
// Entries are written in the order given, trees in byte-wise order of their names.
// An entry named db/db.json must read as the game database; otherwise the tool
// fails with the fault's text, line and column.
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "data_pack/pack_format.h"
#include "database/db.h"

namespace fs = std::filesystem;
using korva::Bytes;

namespace {

struct Input {
  std::string name;
  fs::path path;
};

bool read_file(const fs::path& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool parse_hex_key(const std::string& hex, korva::PackKey& key) {
  if (hex.size() != 64) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &v) != 1) return false;
    key[i] = static_cast<std::uint8_t>(v);
  }
  return true;
}

bool split_pair(const std::string& arg, std::string& left, std::string& right) {
  const auto eq = arg.find('=');
  if (eq == std::string::npos) return false;
  left = arg.substr(0, eq);
  right = arg.substr(eq + 1);
  return true;
}

int fail(const std::string& message) {
  std::cerr << "korva-pack: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string key_hex;
  fs::path out_path;
  std::vector<Input> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return fail("missing value after " + flag);
    const std::string value = argv[++i];
    std::string left, right;
    if (flag == "--key") {
      key_hex = value;
    } else if (flag == "--out") {
      out_path = value;
    } else if (flag == "--entry" || flag == "--optional") {
      if (!split_pair(value, left, right)) return fail(flag + " wants NAME=PATH");
      if (!fs::is_regular_file(right)) {
        if (flag == "--entry") return fail("input missing: " + right);
        continue;
      }
      inputs.push_back({left, right});
    } else if (flag == "--tree") {
      if (!split_pair(value, left, right)) return fail("--tree wants PREFIX=DIR");
      std::vector<Input> tree;
      if (fs::is_directory(right)) {
        for (const auto& e : fs::recursive_directory_iterator(right)) {
          if (!e.is_regular_file()) continue;
          const std::string rel = fs::relative(e.path(), right).generic_string();
          if (rel.empty() || rel.front() == '.' || rel.find("/.") != std::string::npos) continue;
          tree.push_back({left + "/" + rel, e.path()});
        }
      }
      std::sort(tree.begin(), tree.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
      inputs.insert(inputs.end(), tree.begin(), tree.end());
    } else {
      return fail("unknown option " + flag);
    }
  }
  korva::PackKey key{};
  if (!parse_hex_key(key_hex, key)) return fail("--key wants 64 hex digits");
  if (out_path.empty()) return fail("--out is required");
  if (sodium_init() < 0) return fail("libsodium could not be initialised");

  Bytes stream;
  for (const Input& input : inputs) {
    Bytes data;
    if (!read_file(input.path, data)) return fail("cannot read " + input.path.string());
    if (input.name == "db/db.json") {
      // The program stops at start on a database it cannot read: refuse to pack one.
      const korva::ReadResult<korva::Db> db =
          korva::read_db(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      if (!db.ok()) {
        return fail(input.path.string() + ":" + std::to_string(db.fault.line) + ":" + std::to_string(db.fault.column) +
                    ": " + db.fault.text);
      }
    }
    if (!korva::append_pack_record(stream, input.name, data)) return fail("entry too large: " + input.name);
  }
  const Bytes blob = korva::encrypt_pack(korva::compress_pack(stream, 12), key);
  sodium_memzero(key.data(), key.size());

  const fs::path tmp = out_path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    if (!out) return fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, out_path);
  return 0;
}

// Marketplace secrets at rest: client secrets and tokens are sealed with
// libsodium's secretbox (XSalsa20-Poly1305) under a key in a file only its
// owner can read. The store holds the sealed text alone, so a copy of the
// database (a backup, a CSV export, a support bundle) carries no secret.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pw::sync {

class SecretBox {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  // The key in `key_file` (64 hex digits on one line, as
  // `openssl rand -hex 32` writes it). A missing file is created with a new
  // random key, readable by its owner only; a file that others may read, or
  // that holds anything else, is refused with what to do.
  static SecretBox from_key_file(const std::string& key_file);
  // A key that lives as long as the process (a store in memory).
  static SecretBox ephemeral();

  // base64 of a fresh nonce and the sealed text.
  std::string seal(std::string_view plain) const;
  // Throws std::runtime_error when the text was not sealed under this key
  // or was changed since.
  std::string open(std::string_view sealed) const;

 private:
  explicit SecretBox(const std::array<unsigned char, kKeyBytes>& key) : key_(key) {}
  std::array<unsigned char, kKeyBytes> key_;
};

// Where the key lives when no --secrets-key-file is given: beside an SQLite
// store ("listings.db" -> "listings.db.secrets-key"); for a PostgreSQL
// store, beside where the user's own store would be (`data_folder_store`,
// the default SQLite path).
std::string default_secrets_key_file(const std::string& db, const std::string& data_folder_store);

}  // namespace pw::sync

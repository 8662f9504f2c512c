#include "sync/secrets.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/secret_file.h"

namespace pw::sync {

namespace {

void start_sodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw std::runtime_error("libsodium cannot start");
}

std::string hex_of(const unsigned char* bytes, std::size_t size) {
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

// Writes a new key to `path`, refusing to replace a file that appeared
// meanwhile (O_EXCL): two instances starting together keep one key.
void create_key_file(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return;
    throw std::runtime_error("cannot create the secrets key file " + path + ": " + std::strerror(errno));
  }
  std::array<unsigned char, SecretBox::kKeyBytes> key{};
  randombytes_buf(key.data(), key.size());
  const std::string text = hex_of(key.data(), key.size()) + "\n";
  sodium_memzero(key.data(), key.size());
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced) {
    ::unlink(path.c_str());
    throw std::runtime_error("cannot write the secrets key file " + path);
  }
}

}  // namespace

SecretBox SecretBox::from_key_file(const std::string& key_file) {
  start_sodium();
  SecretFile file = read_secret_file(key_file, /*root_may_own=*/true);
  if (file.problem == SecretFileProblem::Missing) {
    create_key_file(key_file);
    file = read_secret_file(key_file, /*root_may_own=*/true);
  }
  const std::string what = "the secrets key file " + key_file;
  switch (file.problem) {
    case SecretFileProblem::None:
      break;
    case SecretFileProblem::Missing:
    case SecretFileProblem::CannotRead:
      throw std::runtime_error("cannot read " + what + ": " + file.detail);
    case SecretFileProblem::NotRegular:
      throw std::runtime_error(what + " is not a regular file");
    case SecretFileProblem::OtherOwner:
      throw std::runtime_error(what + " belongs to another user");
    case SecretFileProblem::OpenToOthers:
      throw std::runtime_error(what + " has permissions " + file.detail +
                               ": others may read it; make it private with chmod 600 " + key_file);
    case SecretFileProblem::BadText:
      throw std::runtime_error(what + " must hold 64 hex digits on one line (make one with: openssl rand -hex 32)");
  }
  std::array<unsigned char, kKeyBytes> key{};
  std::size_t length = 0;
  if (file.text->size() != kKeyBytes * 2 ||
      sodium_hex2bin(key.data(), key.size(), file.text->data(), file.text->size(), nullptr, &length, nullptr) != 0 ||
      length != kKeyBytes) {
    sodium_memzero(file.text->data(), file.text->size());
    throw std::runtime_error(what + " must hold 64 hex digits on one line (make one with: openssl rand -hex 32)");
  }
  sodium_memzero(file.text->data(), file.text->size());
  return SecretBox(key);
}

SecretBox SecretBox::ephemeral() {
  start_sodium();
  std::array<unsigned char, kKeyBytes> key{};
  randombytes_buf(key.data(), key.size());
  return SecretBox(key);
}

std::string SecretBox::seal(std::string_view plain) const {
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), sealed.data(),
                        key_.data());
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

std::string SecretBox::open(std::string_view sealed_text) const {
  std::vector<unsigned char> sealed(sealed_text.size());
  std::size_t length = 0;
  if (sodium_base642bin(sealed.data(), sealed.size(), sealed_text.data(), sealed_text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    throw std::runtime_error("the stored secrets are damaged");
  }
  std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 sealed.data() + crypto_secretbox_NONCEBYTES, length - crypto_secretbox_NONCEBYTES,
                                 sealed.data(), key_.data()) != 0) {
    throw std::runtime_error("the stored secrets were sealed under another key (is --secrets-key-file the one "
                             "they were stored with?)");
  }
  return plain;
}

std::string default_secrets_key_file(const std::string& db, const std::string& data_folder_store) {
  if (db.rfind("postgresql://", 0) != 0 && db.rfind("postgres://", 0) != 0) return db + ".secrets-key";
  return (std::filesystem::path(data_folder_store).parent_path() / "secrets.key").string();
}

}  // namespace pw::sync

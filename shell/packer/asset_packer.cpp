#include "asset_packer.h"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace parcelwise::packer {
namespace {

std::vector<std::uint8_t> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes as a string literal body; octal-free escapes keep it valid
// whatever byte follows.
void write_bytes(std::ostringstream& out, std::span<const std::uint8_t> bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t column = 0;
  out << "    \"";
  for (std::uint8_t byte : bytes) {
    out << "\\x" << hex[byte >> 4] << hex[byte & 0x0F];
    if (++column == 40) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

// The paths of the scripts that the index page itself loads ("src" of its
// <script> elements). Only these need a hash source: the chunks they import
// come from the same origin, which the policy's 'self' admits.
std::vector<std::string> scripts_of_page(std::string_view page) {
  std::vector<std::string> paths;
  for (std::size_t at = page.find("<script"); at != std::string_view::npos; at = page.find("<script", at + 1)) {
    const auto end = page.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = page.substr(at, end - at);
    const auto src = tag.find(" src=\"");
    if (src == std::string_view::npos) continue;
    const auto value = src + 6;
    const auto close = tag.find('"', value);
    if (close == std::string_view::npos) continue;
    std::string path(tag.substr(value, close - value));
    if (!path.starts_with("/")) path.insert(0, "/");
    paths.push_back(std::move(path));
  }
  return paths;
}

std::string escape_path(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string sha256_hash_source(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(digest_size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(length)) + "'";
}

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), bytes.data(), &size, out.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::vector<PackedFile> pack_folder(const std::filesystem::path& folder) {
  if (!std::filesystem::is_regular_file(folder / "index.html")) {
    throw std::runtime_error(folder.string() + " has no index.html; build the front end first");
  }
  auto files = pack_extra_folder(folder, "");
  const auto page = read_file(folder / "index.html");
  const auto entries = scripts_of_page(std::string_view(reinterpret_cast<const char*>(page.data()), page.size()));
  for (const auto& entry : entries) {
    const bool packed = std::any_of(files.begin(), files.end(), [&](const PackedFile& file) { return file.path == entry; });
    if (!packed) throw std::runtime_error("index.html loads " + entry + ", which is not in " + folder.string());
  }
  for (auto& file : files) {
    const bool entry = std::find(entries.begin(), entries.end(), file.path) != entries.end();
    if (entry) file.script_hash_source = sha256_hash_source(read_file(folder / file.path.substr(1)));
  }
  return files;
}

std::vector<PackedFile> pack_extra_folder(const std::filesystem::path& folder, const std::string& prefix) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<PackedFile> packed;
  for (const auto& file : files) {
    const auto bytes = read_file(file);
    PackedFile entry;
    entry.path = prefix + "/" + std::filesystem::relative(file, folder).generic_string();
    entry.original_size = bytes.size();
    entry.stored = brotli_compress(bytes);
    packed.push_back(std::move(entry));
  }
  return packed;
}

std::string render_asset_table(const std::vector<PackedFile>& files) {
  std::ostringstream out;
  out << "// Generated by the asset packer from the front end's build output.\n"
         "#include \"core/asset_table.h\"\n\n"
         "namespace parcelwise {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << files[i].path << ": " << files[i].original_size << " bytes, stored in "
        << files[i].stored.size() << "\n";
    out << "constexpr std::uint8_t stored_" << i << "[] =\n";
    write_bytes(out, files[i].stored);
    out << ";\n\n";
  }
  out << "constexpr Asset assets[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {\"" << escape_path(files[i].path) << "\", {stored_" << i << ", sizeof(stored_" << i
        << ") - 1}},\n";
  }
  out << "};\n\n";
  std::vector<std::string> hashes;
  for (const auto& file : files) {
    if (!file.script_hash_source.empty()) hashes.push_back(file.script_hash_source);
  }
  out << "constexpr std::string_view script_hash_sources[] = {\n";
  for (const auto& hash : hashes) out << "    \"" << hash << "\",\n";
  if (hashes.empty()) out << "    \"\",\n";
  out << "};\n\n}  // namespace\n\n"
         "const EmbeddedFrontEnd& embedded_front_end() {\n"
         "  static const EmbeddedFrontEnd front_end{assets, {script_hash_sources, "
      << hashes.size() << "}};\n"
         "  return front_end;\n}\n\n}  // namespace parcelwise\n";
  return out.str();
}

std::string render_window_icon(std::span<const std::uint8_t> rgba) {
  std::ostringstream out;
  out << "// Generated from icons/32x32.png: 32 x 32 RGBA.\n"
         "#include \"core/asset_table.h\"\n\n"
         "namespace parcelwise {\nnamespace {\n\nconstexpr std::uint8_t icon[] =\n";
  write_bytes(out, rgba);
  out << ";\n\n}  // namespace\n\n"
         "std::span<const std::uint8_t> embedded_window_icon() {\n"
         "  return {icon, sizeof(icon) - 1};\n}\n\n"
         "}  // namespace parcelwise\n";
  return out.str();
}

}  // namespace parcelwise::packer

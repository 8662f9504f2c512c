#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace parcelwise::packer {

struct PackedFile {
  std::string path;  // below the build folder, with a leading "/"
  std::size_t original_size = 0;
  std::vector<std::uint8_t> stored;  // Brotli, best compression
  std::string script_hash_source;    // "'sha256-...'" for the scripts index.html loads, else empty
};

// The CSP source for a script: 'sha256-' + Base64 of its SHA-256 digest.
std::string sha256_hash_source(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes);

// Every regular file below `folder`, in path order, with a hash source for
// each script that index.html loads. Throws when the folder has no
// index.html (the shell would have nothing to show) or when the page loads a
// script that is not there.
std::vector<PackedFile> pack_folder(const std::filesystem::path& folder);

// Every regular file below `folder`, under `prefix` ("/__probe"), in path
// order; no index page needed, and no hash sources.
std::vector<PackedFile> pack_extra_folder(const std::filesystem::path& folder, const std::string& prefix);

// C++ source that defines parcelwise::embedded_front_end() over the files.
std::string render_asset_table(const std::vector<PackedFile>& files);

// C++ source that defines parcelwise::embedded_window_icon() over RGBA bytes.
std::string render_window_icon(std::span<const std::uint8_t> rgba);

}  // namespace parcelwise::packer

// Build step: packs the front end's build output into the table that the
// shell serves from, so that nothing is read from disk at run time.
//   pack_assets <front-end build folder> <output .cpp> [<extra folder> <path prefix>]
// Test builds add their probe pages as the extra folder.

#include <fstream>
#include <iostream>
#include <sstream>

#include "asset_packer.h"

namespace {

// Leaves an unchanged file alone so that the shell is not rebuilt for nothing.
void write_if_changed(const std::filesystem::path& file, const std::string& text) {
  {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: pack_assets <front-end build folder> <output .cpp> [<extra folder> <path prefix>]\n";
    return 2;
  }
  try {
    auto files = parcelwise::packer::pack_folder(argv[1]);
    if (argc == 5) {
      auto extra = parcelwise::packer::pack_extra_folder(argv[3], argv[4]);
      files.insert(files.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    }
    write_if_changed(argv[2], parcelwise::packer::render_asset_table(files));
  } catch (const std::exception& error) {
    std::cerr << "pack_assets: " << error.what() << '\n';
    return 1;
  }
}

#include "platform/asset_dir.h"

#include <filesystem>
#include <system_error>

namespace engine {

std::string default_asset_dir() {
  // The kernel's link to the running program, with every symbolic link on
  // the way resolved, so a link to the program finds the same data.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/cadre-clash";
  return (program.parent_path().parent_path() / "share" / "cadre-clash").string();
}

}  // namespace engine

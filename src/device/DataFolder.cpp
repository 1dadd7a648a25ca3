#include "device/DataFolder.h"

#include "platform/os/Folders.h"

namespace device {

std::filesystem::path DefaultDataFolder() {
  return os::ProgramFolder() / "DefaultData";
}

std::filesystem::path UserDataFolder() {
  const auto folder = os::LocalDataFolder() / "Halvex Keyboard Device";
  os::EnsureFolder(folder);
  return folder;
}

}  // namespace device

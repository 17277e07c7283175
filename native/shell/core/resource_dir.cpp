/*
 * Finds the running executable's folder by reading the Linux /proc/self/exe link; a failure gives
 * the error's display text.
 */
#include "shell/core/resource_dir.h"

#include <system_error>

#include "platform/os_error.h"

namespace shell {

base::Result<std::filesystem::path> resource_directory() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::fail(platform::display_text({error.value()}));
  return executable.parent_path();
}

}  // namespace shell

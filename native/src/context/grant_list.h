#pragma once

#include <string_view>

#include "base/result.h"
#include "shell/core/permissions.h"

namespace context {

// Resolves a window's permission references through the catalogue into grants. The text is a
// JSON object with "windows" (label patterns), optional "webviews" and "permissions"
// ("KEY:IDENTIFIER", the default set as "KEY:default").
base::Result<shell::GrantList> build_grant_list(const shell::PermissionCatalogue& catalogue,
                                                std::string_view capability_json);

// The grants of the window "main", from the built-in references.
base::Result<shell::GrantList> build_main_window_grants(
    const shell::PermissionCatalogue& catalogue);

// The catalogue and the main window's grants, made into the shell's authority.
base::Result<shell::PermissionAuthority> build_permission_authority();

}  // namespace context

#pragma once

#include <string_view>

#include "platform/registry/registry.h"

// Book-keeping shared by the platform implementations of the registry calls.
namespace quillan::registry::detail {

void NotifyOpen(HKEY root, std::string_view subKey);
void CountOpened();
void CountClosed();

}  // namespace quillan::registry::detail

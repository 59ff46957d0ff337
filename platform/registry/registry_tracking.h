#pragma once

#include <cstddef>
#include <string_view>

#include "platform/registry/registry.h"

// Book-keeping shared by the platform implementations of the registry calls.
namespace quillan::registry::detail {

void NotifyOpen(HKEY root, std::string_view subKey);
void CountOpened();
void CountClosed();

// Hands a value to the caller of RegQueryValueExA: its type; its `count` bytes
// when `data` holds *size bytes or more, else ERROR_MORE_DATA; *size becomes
// `count` either way. With `data` null only the size is asked for.
LONG DeliverValue(DWORD storedType, const BYTE* bytes, std::size_t count, DWORD* type, BYTE* data, DWORD* size);

}  // namespace quillan::registry::detail

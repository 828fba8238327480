#pragma once
// The seam a test answers whether there is a tray through. Only tests include
// this header (they use tests/testlib/TrayForTest.h) and SystemTray.cpp, which
// keeps it; no other file of the program does.
#include <optional>

namespace SystemTray {
// SystemTray::Available() says `available`; std::nullopt gives the
// platform's answer back.
void SetAvailableOverride(std::optional<bool> available);
}

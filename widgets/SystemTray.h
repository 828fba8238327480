#pragma once
// Whether a notification area is there to hide the main window into. Tests
// set the answer: the offscreen platform has no tray, and the rule that a
// window is never hidden into a missing tray needs both answers.
#include <optional>

namespace SystemTray {
bool Available();
// std::nullopt gives the platform's answer back.
void SetAvailableForTests(std::optional<bool> available);
}

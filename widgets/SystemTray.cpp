#include "widgets/SystemTray.h"
#include <QSystemTrayIcon>

namespace SystemTray {
namespace {
std::optional<bool> testAnswer;
}

bool Available() { return testAnswer ? *testAnswer : QSystemTrayIcon::isSystemTrayAvailable(); }
void SetAvailableForTests(std::optional<bool> available) { testAnswer = available; }
}

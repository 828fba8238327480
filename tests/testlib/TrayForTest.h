#pragma once
// Whether there is a tray, as a widget test says, while this lives; then the
// platform's answer. Header-only, so that the test support library stays
// free of widgets.
#include "widgets/SystemTraySeam.h"

class TrayForTest {
public:
    explicit TrayForTest(bool available) { SystemTray::SetAvailableOverride(available); }
    ~TrayForTest() { SystemTray::SetAvailableOverride(std::nullopt); }
    TrayForTest(const TrayForTest &) = delete;
    TrayForTest &operator=(const TrayForTest &) = delete;

    void setAvailable(bool available) { SystemTray::SetAvailableOverride(available); }
};

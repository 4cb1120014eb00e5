#pragma once
// The global navigation bar above every screen: home, back, progress, settings, dictionary,
// grammar, online and help. Bar 1 is the active bar; bar 8, current from the start and on the
// sign-in screen, shows the same titles disabled and lets only help work.
#include <string>

#include "framework/DataBarToolBar.h"

class CGlobalNavBar : public TDataBarToolBar {
public:
    // The bar window (22 pixels high in every layout) with bars 1 and 8; starts on bar 8.
    BOOL Create(TWnd* parent, const std::string& artwork) override;
};

// The UI module's public entry: the 2D UI model the renderer draws and the frontend
// hit-tests (Canvas, UIRect, Text, Image, Button with PersistentCall), and its registration.
// Nothing here draws. Depends on: core, core/Registry.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"

namespace eng {
// Registers the UI component types with their scene-data fields and operations. Safe to
// call more than once.
void RegisterUiComponents();
}  // namespace eng

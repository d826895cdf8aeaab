// Registers every game component type with the engine's registry. Called by the executable
// and by tests before any scene loads; safe to call more than once.
#pragma once

void RegisterGameComponents();

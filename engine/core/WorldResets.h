// WorldResets: state a type keeps in a static because it lasts for a whole run, and a run is
// one World's life. A process may create many Worlds (tests, tools), so each such static
// registers its reset once, with its type's registration, and every World runs all of them
// when it is created, before any of its objects exist.
// Depends on: nothing.
#pragma once

#include <functional>

namespace eng {

void ResetWithEachWorld(std::function<void()> reset);

namespace detail {
void RunWorldResets();  // World's constructor
}  // namespace detail

}  // namespace eng

#pragma once

namespace app {

// The program's own control classes, registered with the control factory under their names so
// that layouts can use them as tags. Registering again is harmless: the first registration wins.
void RegisterControlClasses();

}  // namespace app

// The program's folders: the settings folder (work data, draft, preferences, daily
// backups) and the output folder under Documents. Paths are UTF-8 text.
#pragma once
#include <string>

namespace app {

// Roaming application data + "ParvexVelitrum" (the temporary folder when no roaming
// folder is known). Creates nothing.
std::string configDir();

// configDir + "data.json"; creates nothing.
std::string dataPath();

// configDir + "backups"; creates nothing.
std::string backupDir();

// Documents + "Velitrum", created with its parents on every call; a failure to create it
// is ignored here (the write that follows reports it).
std::string outputDir();

}  // namespace app

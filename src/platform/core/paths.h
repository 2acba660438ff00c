#pragma once
// Where the player's files and the authored content live.

#include <string>
#include <string_view>

namespace Paths {

// The persistent data folder, without a trailing "/": the SetPersistentDataPath override, else env
// CITYTAXI_DATA_DIR, else $XDG_DATA_HOME/citytaxi (when absolute), else
// $HOME/.local/share/citytaxi, else "citytaxi" in the working folder. Created only when written.
std::string PersistentDataPath();
// Overrides the persistent data folder (--data-dir, tests); the empty string removes the override.
void SetPersistentDataPath(std::string dir);
// The content folder (env GAME_CONTENT_DIR, else the one compiled in) joined with `relative` by "/".
std::string ContentPath(std::string_view relative);

}  // namespace Paths

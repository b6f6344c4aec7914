#pragma once

#include <QString>

// The folder that holds Config.ini, Temp/ and the extraction targets, with a trailing '/': the folder of
// the running executable, or $XDG_DATA_HOME/Tolvane/ (by default ~/.local/share/Tolvane/, created when
// needed) when the user cannot write there, as when the program is installed under /usr.
QString ResolveAppPath(const QString& executableDir);

#pragma once

#include <QString>

#include <optional>

// The name under which a file-list caption may be written to disk: the text up to the first U+0000 (the
// stored names' terminator, present or already cut), with every '/' replaced by '_'. Empty, "." and ".."
// are refused (nothing), so the name never leaves the folder it is joined to.
std::optional<QString> BareFileName(const QString& caption);

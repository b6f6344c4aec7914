#pragma once

class QApplication;
class QFont;

// The program's one light look: the Fusion style, a light palette, a short style sheet and a semibold
// 9-point sans-serif font, applied once to the whole application so every window shares it.
namespace Skin {

// "Segoe UI Semibold" when installed, else "Open Sans" SemiBold, else the default sans-serif made semibold.
QFont WindowFont();
void Apply(QApplication& app);

} // namespace Skin

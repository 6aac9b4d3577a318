#pragma once

#include <QIcon>

namespace quovex::presentation {

/** Desktop id of the program: names the installed desktop entry, metainfo and icon. */
inline constexpr char kDesktopId[] = "io.brightfold.Quovex";

/** The program's icon for its windows and the tray: the installed theme icon
 *  when the desktop has it, else the same pictures built into the program. */
QIcon programIcon();

} // namespace quovex::presentation

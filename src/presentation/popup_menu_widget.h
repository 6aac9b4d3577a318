#pragma once

#include <QMenu>

namespace quovex::presentation {

struct DisplayTexts;

/** The main window's context menu (also the tray icon's): options (default,
 *  bold), connection history, immovable, write protocol and take a break
 *  (check items), exit, and the hidden "Debug". It only shows the items; the
 *  main window handles them. */
class PopupMenuWidget : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenuWidget(QWidget *parent = nullptr);

    /** Captions from the current language. */
    void setTexts(const DisplayTexts &texts);
    /** The items the start phase locks: options, write protocol, immovable, take a break. */
    void lockForStartUp(bool locked);

    QAction *optionsAction, *historyAction, *optionsSeparator, *pinAction, *logAction,
        *pauseAction, *exitSeparator, *exitAction, *debugSeparator, *debugAction;
};

} // namespace quovex::presentation

#include "presentation/popup_menu_widget.h"

#include "presentation/display_texts.h"

namespace quovex::presentation {

PopupMenuWidget::PopupMenuWidget(QWidget *parent) : QMenu(parent)
{
    auto makeItem = [this](const char *name, bool checkable) {
        QAction *a = addAction(QString());
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        return a;
    };
    optionsAction = makeItem("MOptionen", false);
    QFont boldFont = optionsAction->font();
    boldFont.setBold(true);
    optionsAction->setFont(boldFont);
    setDefaultAction(optionsAction);
    historyAction = makeItem("MHistory", false);
    optionsSeparator = addSeparator();
    pinAction = makeItem("Mfixieren", true);
    logAction = makeItem("Mloggen", true);
    pauseAction = makeItem("Mpausieren", true);
    exitSeparator = addSeparator();
    exitAction = makeItem("MExit", false);
    debugSeparator = addSeparator();
    debugSeparator->setVisible(false);
    debugAction = makeItem("Debugm", false);
    debugAction->setText(QStringLiteral("Debug"));
    debugAction->setVisible(false);
    setTexts(englishTexts());
}

void PopupMenuWidget::setTexts(const DisplayTexts &texts)
{
    optionsAction->setText(texts.optionsText);
    historyAction->setText(texts.historyText);
    pinAction->setText(texts.pinText);
    logAction->setText(texts.logText);
    pauseAction->setText(texts.pauseText);
    exitAction->setText(texts.exitText);
}

void PopupMenuWidget::lockForStartUp(bool locked)
{
    for (QAction *a : {optionsAction, logAction, pinAction, pauseAction})
        a->setEnabled(!locked);
}

} // namespace quovex::presentation

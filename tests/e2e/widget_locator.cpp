// Built only into the end-to-end tests' copy of the program: tells a test where
// a control is on the screen, by its object name, so that the test clicks it as
// a user does without knowing the form's layout.
//
// With QUOVEX_LOCATOR_SOCKET set, the program listens on that local socket. A
// request is one line, an object name, or "tab:" and the object name of a page
// of a tab widget; the answer is one line "x y width height" in screen
// coordinates of the first visible match, or "none" (also for a tab scrolled
// out of sight; a tab bar's arrows are "ScrollLeftButton" and
// "ScrollRightButton"). An item of a menu that is open is found by the object
// name of its action. "text:" and the object name of a visible line edit or
// label answers the text it shows, as the user reads it.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace {

QRect onScreen(const QWidget *widget, QRect local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

/** False for a tab the bar has scrolled out of sight or under its scroll
 *  arrows: a user clicks an arrow first. */
bool tabInSight(const QTabBar *bar, const QRect &tab)
{
    if (!bar->rect().contains(tab))
        return false;
    for (const QToolButton *arrow : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (arrow->isVisible() && arrow->geometry().intersects(tab))
            return false;
    return true;
}

QString geometryText(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/** The text a visible line edit or label of that name shows; "none" without one. */
QString shownText(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>(name)) {
            if (!w->isVisible())
                continue;
            if (const auto *edit = qobject_cast<QLineEdit *>(w))
                return edit->text();
            if (const auto *label = qobject_cast<QLabel *>(w))
                return label->text();
        }
    }
    return QStringLiteral("none");
}

QString locate(const QString &request)
{
    if (request.startsWith(QLatin1String("text:")))
        return shownText(request.mid(5));
    const bool tab = request.startsWith(QLatin1String("tab:"));
    const QString name = tab ? request.mid(4) : request;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget *> candidates = top->findChildren<QWidget *>(name);
        if (top->objectName() == name)
            candidates.prepend(top);
        for (QWidget *w : std::as_const(candidates)) {
            QRect r;
            if (tab) {
                auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()
                                                            ? w->parentWidget()->parentWidget()
                                                            : nullptr);
                const int index = tabs ? tabs->indexOf(w) : -1;
                if (index < 0 || !tabs->isVisible() || !tabs->isTabVisible(index))
                    continue;
                const QTabBar *bar = tabs->tabBar();
                r = bar->tabRect(index);
                if (!tabInSight(bar, r))
                    continue;
                r = onScreen(bar, r);
            } else {
                if (!w->isVisible())
                    continue;
                r = onScreen(w, w->rect());
            }
            return geometryText(r);
        }
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(top);
        if (tab || !menu || !menu->isVisible())
            continue;
        for (QAction *a : menu->actions()) {
            if (a->objectName() != name || !a->isVisible())
                continue;
            return geometryText(onScreen(menu, menu->actionGeometry(a)));
        }
    }
    return QStringLiteral("none");
}

void startLocator()
{
    const QString path = qEnvironmentVariable("QUOVEX_LOCATOR_SOCKET");
    if (path.isEmpty())
        return;
    auto *server = new QLocalServer(qApp);
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        qWarning("locator: cannot listen on %s", qPrintable(path));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    const QString request = QString::fromUtf8(socket->readLine()).trimmed();
                    socket->write(locate(request).toUtf8() + '\n');
                }
            });
        }
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startLocator)

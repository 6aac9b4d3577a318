#pragma once

#include <QLatin1String>
#include <QObject>

namespace quovex::presentation {

/** The control of a form with the given object name. Object names of some
 *  controls are keys the program's catalogue and tests rely on, so code reaches
 *  those controls by name and gives them readable member names of its own. */
template <typename T> T *formChild(const QObject *form, const char *objectName)
{
    T *child = form->findChild<T *>(QLatin1String(objectName));
    Q_ASSERT_X(child, objectName, "the form lacks this control");
    return child;
}

} // namespace quovex::presentation

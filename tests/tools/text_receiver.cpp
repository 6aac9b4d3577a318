// A small window that takes the keyboard focus and writes every text it receives
// as key presses to a file (UTF-8, the whole text so far, rewritten after each
// key). For the end-to-end tests of the address hot key.
//
//   text_receiver OUTFILE READYFILE
//
// READYFILE is created once the window has the focus.

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <cstdio>

namespace {

class Receiver : public QRasterWindow {
public:
    Receiver(QString out, QString ready) : out_(std::move(out)), ready_(std::move(ready))
    {
        setTitle(QStringLiteral("text_receiver"));
        setGeometry(400, 500, 300, 60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        p.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, text_);
    }
    void focusInEvent(QFocusEvent *) override
    {
        QFile f(ready_);
        f.open(QIODevice::WriteOnly);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        text_ += e->text();
        QFile f(out_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text_.toUtf8());
        update();
    }

private:
    QString out_, ready_, text_;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3) {
        std::fprintf(stderr, "usage: text_receiver OUTFILE READYFILE\n");
        return 2;
    }
    Receiver w(a[1], a[2]);
    w.show();
    // Without a window manager nobody else gives the focus.
    QTimer::singleShot(200, &w, [&w] { w.requestActivate(); });
    return app.exec();
}

#include "presentation/debug_window.h"

#include "core/monitor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quovex::presentation {

namespace {
const int kIpsammlung = diagnostics::channelIndex(QStringLiteral("ipsammlung"));
constexpr int kRechterTeil = 370;  ///< width right of the list
constexpr int kZeilenhoehe = 18;   ///< of a switch on the panel
} // namespace

TQuovex_debug::TQuovex_debug(core::Monitor &m, const DiagnoseDienste &dienste, QWidget *parent)
    : QWidget(parent, Qt::Window), m_(m), dienste_(dienste), aktionen_(m, dienste_.umgebung),
      schalter_(m), puffer_([this](const QStringList &z) { ausgeben(z); }, kZeilenHoechstzahl)
{
    setObjectName(QStringLiteral("Quovex_debug"));
    setWindowTitle(QStringLiteral("Quovex_debug"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont schrift = font();
    schrift.setPixelSize(11);
    setFont(schrift);
    resize(kGroesse);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setMaximumBlockCount(kZeilenHoechstzahl);
    QFont memoSchrift = memo_->font();
    memoSchrift.setPixelSize(13);
    memo_->setFont(memoSchrift);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("debug_panel"));
    schalter_.registryLeeren = dienste_.umgebung.registryLeeren;
    schalter_.erzwungenEnde = dienste_.umgebung.erzwungenEnde;
    for (int k = 0; k < int(boxen_.size()); ++k) {
        auto *box = new QCheckBox(diagnostics::DiagnoseSchalter::beschriftung(k), panel_);
        const QString name = diagnostics::DiagnoseSchalter::beschriftung(k).section(u' ', 0, 0);
        box->setObjectName(name);
        const int einzug = diagnostics::DiagnoseSchalter::detail(k) ? 24 : 6;
        box->setGeometry(einzug, 2 + k * kZeilenhoehe, 235 - einzug, kZeilenhoehe);
        connect(box, &QCheckBox::clicked, this, [this, k](bool an) { schalter_.klick(k, an); });
        boxen_[size_t(k)] = box;
    }

    knopf("Timeranaus", QStringLiteral("Timer an/aus"), [this] { zeilen(aktionen_.Timeranaus()); });
    knopf("Btn_getRouerIpLan", QStringLiteral("GetRouerIpLan"), [this] { zeilen(aktionen_.GetRouerIpLan()); });
    knopf("btn_tracert", QStringLiteral("Tracert"), [this] { zeilen(aktionen_.Tracert(eiptest_->text())); });
    knopf("Button5", QStringLiteral("options = nil"), [this] { zeilen(aktionen_.optionsNil()); });
    knopf("Button1", QStringLiteral("ping_adr[1]"), [this] { zeilen(aktionen_.pingAdr()); });
    knopf("Button9", QStringLiteral("php"), [this] { aktionen_.php([this](const QStringList &z) { zeilen(z); }); });
    knopf("Clear", QStringLiteral("Memo Clear"), [this] {
        zeilenAbholen();
        memo_->clear();
    });
    knopf("Btn_GetHostByName", QStringLiteral("GetHostByName()"), [this] { zeilen(aktionen_.GetHostByName()); });
    knopf("Button3", QStringLiteral("log speichern"), [this] { aktionen_.logSpeichern(); });
    knopf("Button7", QStringLiteral("Gateway-Test"), [this] { zeilen(aktionen_.gatewayTest()); });
    knopf("Button8", QStringLiteral("getipv6adr"), [this] { zeilen(aktionen_.getipv6adr()); });
    knopf("Button10", QStringLiteral("GetIpAddressByName"), [this] { zeilen(aktionen_.GetIpAddressByName()); });
    knopf("Button4", QStringLiteral("show Form4"), [this] { aktionen_.showForm4(); });
    knopf("Button6", QStringLiteral("CPU-Speed"), [this] { knoepfe_[13]->setText(aktionen_.cpuSpeed()); });
    knopf("B_WanIP_Test", QStringLiteral("WanIP_Test"), [this] { zeilen(aktionen_.wanIpTest()); });

    eiptest_ = new QLineEdit(QStringLiteral("8.8.8.8"), this);
    eiptest_->setObjectName(QStringLiteral("eiptest"));

    const char *labelNamen[] = {"TotalMemoryLabel", "FreeMemoryLabel", "ProcessMemoryLabel", "MemoryLeakLabel"};
    for (size_t i = 0; i < speicherLabels_.size(); ++i) {
        speicherLabels_[i] = new QLabel(this);
        speicherLabels_[i]->setObjectName(QString::fromLatin1(labelNamen[i]));
    }
    anordnen();

    // From here on the window exists for the rest of the program.
    schalter_.oeffnen([this](const QString &zeile) { puffer_.anhaengen(zeile); });
    for (int k = 0; k < int(boxen_.size()); ++k)
        boxen_[size_t(k)]->setChecked(schalter_.an(k));
    m_.hooks.diagnoseSpeicher = [this] { Memory(); };
    m_.hooks.ipsammlungAus = [this] {
        boxen_[size_t(kIpsammlung)]->setChecked(false);
        schalter_.klick(kIpsammlung, false);
    };
}

TQuovex_debug::~TQuovex_debug()
{
    // No sender may reach the line buffer once it is gone.
    schalter_.schliessen();
    m_.hooks.diagnoseSpeicher = nullptr;
    m_.hooks.ipsammlungAus = nullptr;
}

void TQuovex_debug::knopf(const char *name, const QString &text, std::function<void()> aktion)
{
    auto *k = new QPushButton(text, this);
    k->setObjectName(QString::fromLatin1(name));
    k->setAutoDefault(false);
    connect(k, &QPushButton::clicked, this, std::move(aktion));
    knoepfe_.push_back(k);
}

void TQuovex_debug::anordnen()
{
    const int w = width(), h = height();
    memo_->setGeometry(4, 4, std::max(50, w - kRechterTeil), std::max(50, h - 40));
    const int rechts = w - kRechterTeil + 10;
    panel_->setGeometry(rechts, 4, 241, 497);
    for (size_t i = 0; i < knoepfe_.size(); ++i)
        knoepfe_[i]->setGeometry(w - 106, 4 + int(i) * 25, 100, 23);
    eiptest_->setGeometry(rechts, 508, 120, 21);
    for (size_t i = 0; i < speicherLabels_.size(); ++i)
        speicherLabels_[i]->setGeometry(rechts, h - 100 + int(i) * 22, kRechterTeil - 14, 20);
}

void TQuovex_debug::resizeEvent(QResizeEvent *) { anordnen(); }

void TQuovex_debug::zeilenAbholen() { puffer_.abholen(); }

void TQuovex_debug::zeilen(const QStringList &neu)
{
    zeilenAbholen();
    ausgeben(neu);
}

void TQuovex_debug::ausgeben(const QStringList &neu)
{
    if (neu.isEmpty())
        return;
    QString text = neu.join(u'\n');
    // A line break of any kind in a message starts a new line of the list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    memo_->appendPlainText(text);
}

void TQuovex_debug::Memory()
{
    if (!dienste_.speicher)
        return;
    diagnostics::Memory(dienste_.speicher->read(), speicherTexte_);
    speicherLabels_[0]->setText(speicherTexte_.gesamt);
    speicherLabels_[1]->setText(speicherTexte_.frei);
    speicherLabels_[2]->setText(speicherTexte_.prozess);
    speicherLabels_[3]->setText(speicherTexte_.verlust);
}

void TQuovex_debug::closeEvent(QCloseEvent *event)
{
    hide();
    schalter_.schliessen();
    event->accept(); // WA_DeleteOnClose destroys the window
}

} // namespace quovex::presentation

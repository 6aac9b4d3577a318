#include "presentation/options_window.h"

#include "diagnostics/trace.h"
#include "presentation/colors.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "presentation/normal_display.h"
#include "presentation/options_rules.h"
#include "probes/local_addresses.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHideEvent>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>

namespace quovex::presentation {

void KlickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit geklickt();
}

void KlickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doppelGeklickt();
}

namespace {

constexpr int kPgBreite = 422, kPgHoehe = 213;
const QColor kNavy(0, 0, 128);

enum Seite { ts_all, ts_ip, ts_pin, ts_anz_nor, ts_anz_exp, ts_sys, ts_tas, ts_unt };
const char *const kSeitenNamen[kSeitenAnzahl] = {"ts_all",     "ts_ip",  "ts_pin", "ts_anz_nor",
                                                 "ts_anz_exp", "ts_sys", "ts_tas", "ts_unt"};
const char *const kAnzKuerzel[8] = {"lip", "rip", "wip", "pip", "cur", "max", "dur", "min"};

template <typename W>
W *neu(QWidget *eltern, const char *name, QRect lage)
{
    auto *w = new W(eltern);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(lage);
    return w;
}

QGroupBox *gruppe(QWidget *seite, const char *name, QRect lage)
{
    return neu<QGroupBox>(seite, name, lage);
}

template <typename W>
W *navy(W *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, kNavy);
    w->setPalette(p);
    return w;
}

QLineEdit *nurLesen(QWidget *eltern, const char *name, QRect lage)
{
    auto *e = navy(neu<QLineEdit>(eltern, name, lage));
    e->setReadOnly(true);
    e->setCursor(Qt::ArrowCursor);
    return e;
}

KlickLabel *farbKnopf(QWidget *eltern, const char *name, QRect lage)
{
    auto *k = neu<KlickLabel>(eltern, name, lage);
    k->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    k->setAlignment(Qt::AlignCenter);
    k->setAutoFillBackground(true);
    k->setCursor(Qt::PointingHandCursor);
    return k;
}

QComboBox *auswahl(QWidget *eltern, const char *name, QRect lage)
{
    auto *c = navy(neu<QComboBox>(eltern, name, lage));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QScrollBar *balken(QWidget *eltern, const char *name, QRect lage, int min, int max, int seite)
{
    auto *s = neu<QScrollBar>(eltern, name, lage);
    s->setOrientation(Qt::Horizontal);
    s->setRange(min, max);
    s->setPageStep(seite);
    return s;
}

void malen(QLabel *k, const QColor &text, const QColor &grund)
{
    QPalette p = k->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, grund);
    k->setPalette(p);
}

bool istEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

TQuovex_options::TQuovex_options(core::Monitor &monitor, TQuovex_main &hauptfenster,
                                 OptionenDienste dienste, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_(monitor), main_(hauptfenster), d_(std::move(dienste))
{
    setAttribute(Qt::WA_DeleteOnClose);
    QFont schrift = font();
    schrift.setPointSize(8);
    setFont(schrift);
    seitenBauen();
    FormCreate();
    m_.optionen_offen_b = true;
    m_.hooks.statusZeile = [this](const QString &text) {
        e_status->setText(text);
        e_status->repaint();
    };
    m_.hooks.pingtestKnopfFrei = [this] { btn_pingip_test->setEnabled(true); };
}

TQuovex_options::~TQuovex_options()
{
    m_.optionen_offen_b = false;
    m_.hooks.statusZeile = nullptr;
    m_.hooks.pingtestKnopfFrei = nullptr;
}

// --- Building the pages ---

void TQuovex_options::seitenBauen()
{
    PG = new QTabWidget(this);
    PG->setObjectName(QStringLiteral("PG"));
    const std::array<QWidget *, kSeitenAnzahl> seiten = {
        seiteAll(), seiteIp(), seitePin(), seiteAnzNor(),
        seiteAnzExp(), seiteSys(), seiteTas(), seiteUnt()};
    for (int i = 0; i < kSeitenAnzahl; ++i) {
        seiten[size_t(i)]->setObjectName(QLatin1String(kSeitenNamen[i]));
        PG->addTab(seiten[size_t(i)], QString());
    }
    connect(PG, &QTabWidget::currentChanged, this, &TQuovex_options::PGChange);

    cb_exp_ans = new QCheckBox(this);
    cb_exp_ans->setObjectName(QStringLiteral("cb_exp_ans"));
    QFont klein = cb_exp_ans->font();
    klein.setPointSize(6);
    cb_exp_ans->setFont(klein);
    connect(cb_exp_ans, &QCheckBox::toggled, this, [this] {
        if (!optionen_init_b)
            modusWechseln();
    });
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
}

QWidget *TQuovex_options::seiteAll()
{
    auto *s = new QWidget;
    auto *g = gruppe(s, "gb_allgemein", {8, 8, 400, 170});
    const char *labels[] = {"l_computername", "l_user", "l_admin", "l_winvers"};
    const char *felder[] = {"e_computername", "e_user", "e_admin", "e_winvers"};
    std::array<QLineEdit *, 4> e{};
    for (int i = 0; i < 4; ++i) {
        neu<QLabel>(g, labels[i], {10, 20 + 22 * i, 110, 20});
        e[size_t(i)] = nurLesen(g, felder[i], {125, 18 + 22 * i, 265, 20});
    }
    e_computername = e[0];
    e_user = e[1];
    e_admin = e[2];
    e_winvers = e[3];
    l_version = neu<QLabel>(g, "l_version", {10, 110, 240, 20});
    gb_i_logo = gruppe(g, "gb_i_logo", {256, 96, 132, 51});
    i_logo = neu<KlickLabel>(gb_i_logo, "i_logo", {2, 6, 128, 43});
    i_logo->setPixmap(QPixmap::fromImage(logoBild()));
    i_logo->setScaledContents(true);
    i_logo->setCursor(Qt::PointingHandCursor);
    connect(i_logo, &KlickLabel::geklickt, this, [this] { seiteOeffnen(d_.downloadSeite); });
    L_debug = neu<KlickLabel>(g, "L_debug", {386, 104, 11, 41});
    connect(L_debug, &KlickLabel::geklickt, this, &TQuovex_options::debugStreifenGeklickt);
    return s;
}

QWidget *TQuovex_options::seiteIp()
{
    auto *s = new QWidget;
    auto *g4 = gruppe(s, "gb_ipv4", {8, 8, 130, 170});
    auto *g6 = gruppe(s, "gb_ipv6", {150, 8, 258, 170});
    const char *l4[] = {"l_ipadressev4", "l_routeriplanv4", "l_routerwanipv4"};
    const char *e4[] = {"e_ipadressev4", "e_routeriplanv4", "e_routerwanipv4"};
    const char *l6[] = {"l_ipadressev6", "l_routeriplanv6", "l_routerwanipv6"};
    const char *e6[] = {"e_ipadressev6", "e_routeriplanv6", "e_routerwanipv6"};
    std::array<QLineEdit *, 6> e{};
    for (int i = 0; i < 3; ++i) {
        for (int v6 = 0; v6 < 2; ++v6) {
            QGroupBox *g = v6 ? g6 : g4;
            auto *l = neu<KlickLabel>(g, v6 ? l6[i] : l4[i], {8, 18 + 50 * i, g->width() - 16, 18});
            l->setCursor(Qt::PointingHandCursor);
            QLineEdit *f = nurLesen(g, v6 ? e6[i] : e4[i], {8, 36 + 50 * i, g->width() - 16, 20});
            e[size_t(i + 3 * v6)] = f;
            connect(l, &KlickLabel::geklickt, this, [this, f] { adresseOeffnen(f); });
            if (v6) {
                l->setEnabled(false);
                f->setEnabled(false);
            }
        }
    }
    e_ipadressev4 = e[0];
    e_routeriplanv4 = e[1];
    e_routerwanipv4 = e[2];
    e_ipadressev6 = e[3];
    e_routeriplanv6 = e[4];
    e_routerwanipv6 = e[5];
    return s;
}

QWidget *TQuovex_options::seitePin()
{
    auto *s = new QWidget;
    auto *g = gruppe(s, "gb_aktualisierung", {8, 8, 400, 65});
    neu<QLabel>(g, "l_aktualisierungsgeschwindigkeit_ping", {8, 18, 130, 18});
    l_aktualisierungsgeschwindigkeit_ping_wert =
        neu<KlickLabel>(g, "l_aktualisierungsgeschwindigkeit_ping_wert", {140, 18, 60, 18});
    i_aktualisierungsgeschwindigkeit = neu<QLabel>(g, "i_aktualisierungsgeschwindigkeit", {210, 18, 185, 18});
    sb_aktualisierungsgeschwindigkeit_ping =
        balken(g, "sb_aktualisierungsgeschwindigkeit_ping", {8, 40, 190, 17}, 0, 20, 2);
    // Starts at 0 so that moving it to the stored step runs the handler.
    sb_aktualisierungsgeschwindigkeit_ping->setValue(0);
    sb_aktualisierungsgeschwindigkeit_ping->installEventFilter(this);
    cb_mitstandardton = neu<QCheckBox>(g, "cb_mitstandardton", {210, 40, 185, 18});
    connect(sb_aktualisierungsgeschwindigkeit_ping, &QScrollBar::valueChanged, this,
            &TQuovex_options::pingIntervallGeaendert);
    connect(l_aktualisierungsgeschwindigkeit_ping_wert, &KlickLabel::doppelGeklickt, this, [this] {
        QScrollBar *sb = sb_aktualisierungsgeschwindigkeit_ping;
        sb->setValue(sb->value() == sb->minimum() ? sb->maximum() : sb->minimum());
    });
    connect(cb_mitstandardton, &QCheckBox::toggled, this, [this](bool an) {
        m_.cfg.ping_beep_b = an;
        if (an && m_.hooks.beep)
            m_.hooks.beep();
    });

    auto *z = gruppe(s, "gb_ziel", {8, 80, 400, 98});
    co_pingadr = auswahl(z, "co_pingadr", {8, 20, 300, 22});
    co_pingadr->lineEdit()->setMaxLength(40);
    co_pingadr->setMaxVisibleItems(7);
    co_pingadr->installEventFilter(this);
    co_pingadr->lineEdit()->installEventFilter(this);
    btn_pingip_test = neu<KlickLabel>(z, "btn_pingip_test", {318, 20, 74, 22});
    btn_pingip_test->setFrameStyle(QFrame::Panel | QFrame::Raised);
    btn_pingip_test->setAlignment(Qt::AlignCenter);
    btn_pingip_test->setCursor(Qt::PointingHandCursor);
    connect(btn_pingip_test, &KlickLabel::geklickt, this, &TQuovex_options::btn_pingip_testClick);
    neu<QLabel>(z, "l_e_status", {8, 56, 60, 18});
    e_status = neu<QLineEdit>(z, "e_status", {70, 54, 322, 22});
    e_status->setReadOnly(true);
    e_status->setMaxLength(60);
    QPalette p = e_status->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e_status->setPalette(p);
    return s;
}

QWidget *TQuovex_options::seiteAnzNor()
{
    auto *s = new QWidget;
    auto *g = gruppe(s, "gb_Anzeigesm", {8, 8, 400, 65});
    neu<QLabel>(g, "l_nor_fontg", {8, 18, 180, 18});
    sb_nor_fontg = balken(g, "sb_nor_fontg", {8, 38, 180, 17}, settings::font_min, settings::font_max, 5);
    neu<QLabel>(g, "l_nor_tol", {208, 18, 180, 18});
    sb_nor_tol = balken(g, "sb_nor_tol", {208, 38, 180, 17}, 0, settings::traegheit_max, 2);
    connect(sb_nor_tol, &QScrollBar::valueChanged, this, [this](int v) { m_.cfg.traegheit_i = v; });
    connect(sb_nor_fontg, &QScrollBar::valueChanged, this, [this](int v) {
        if (optionen_init_b)
            return;
        m_.cfg.font_size = v;
        if (!m_.cfg.expertenmodus_b)
            main_.AnzNeuNor();
    });

    struct Zustand {
        const char *gruppe, *stift, *grund, *auswahl, *eigen;
        int left;
        settings::Farbe *stiftWert, *grundWert;
        int *liste;
        QString *text;
        KlickLabel **stiftKnopf, **grundKnopf;
        QComboBox **box;
        QLineEdit **feld;
    };
    settings::Settings &c = m_.cfg;
    const Zustand zustaende[] = {
        {"gb_Anzeigesmon", "btn_nor_on_stiftfarbe", "btn_nor_on_hgfarbe", "co_onlinetext",
         "e_onlinetext", 8, &c.farbe_online_stift, &c.farbe_online_hintergrund,
         &c.onlinetext_liste_i, &c.onlinetext_s, &btn_nor_on_stiftfarbe, &btn_nor_on_hgfarbe,
         &co_onlinetext, &e_onlinetext},
        {"gb_Anzeigesmoff", "btn_nor_off_stiftfarbe", "btn_nor_off_hgfarbe", "co_offlinetext",
         "e_offlinetext", 214, &c.farbe_offline_stift, &c.farbe_offline_hintergrund,
         &c.offlinetext_liste_i, &c.offlinetext_s, &btn_nor_off_stiftfarbe, &btn_nor_off_hgfarbe,
         &co_offlinetext, &e_offlinetext}};
    for (const Zustand &z : zustaende) {
        auto *gz = gruppe(s, z.gruppe, {z.left, 80, 194, 98});
        *z.stiftKnopf = farbKnopf(gz, z.stift, {8, 18, 85, 20});
        *z.grundKnopf = farbKnopf(gz, z.grund, {100, 18, 85, 20});
        *z.box = auswahl(gz, z.auswahl, {8, 44, 177, 22});
        *z.feld = neu<QLineEdit>(gz, z.eigen, {8, 70, 177, 20});
        (*z.feld)->setMaxLength(25);
        (*z.box)->installEventFilter(this);
        (*z.box)->lineEdit()->installEventFilter(this);
        connect(*z.stiftKnopf, &KlickLabel::geklickt, this, [this, z] { farbeWaehlen(*z.stiftWert); });
        connect(*z.grundKnopf, &KlickLabel::geklickt, this, [this, z] { farbeWaehlen(*z.grundWert); });
        connect(*z.box, &QComboBox::currentTextChanged, this,
                [this, z] { textwahlGeaendert(*z.box, *z.liste, *z.feld); });
        connect(*z.feld, &QLineEdit::textChanged, this, [z](const QString &t) { *z.text = t; });
    }
    return s;
}

QWidget *TQuovex_options::seiteAnzExp()
{
    auto *s = new QWidget;
    auto *g = gruppe(s, "gb_Anzeigeem", {8, 8, 400, 170});
    btn_exp_stiftfarbe = farbKnopf(g, "btn_exp_stiftfarbe", {8, 18, 85, 20});
    btn_exp_hgfarbe = farbKnopf(g, "btn_exp_hgfarbe", {100, 18, 85, 20});
    connect(btn_exp_stiftfarbe, &KlickLabel::geklickt, this, [this] { farbeWaehlen(m_.cfg.farbe_stift); });
    connect(btn_exp_hgfarbe, &KlickLabel::geklickt, this,
            [this] { farbeWaehlen(m_.cfg.farbe_hintergrund); });
    neu<QLabel>(g, "l_exp_font", {8, 50, 180, 18});
    sb_exp_font = balken(g, "sb_exp_font", {8, 70, 180, 17}, settings::expert_font_min,
                         settings::expert_font_max, 5);
    neu<QLabel>(g, "l_transparent", {8, 100, 180, 18});
    sb_exp_transparent =
        balken(g, "sb_exp_transparent", {8, 120, 180, 17}, 0, settings::transparenz_max, 10);
    connect(sb_exp_font, &QScrollBar::valueChanged, this, [this](int v) {
        if (optionen_init_b)
            return;
        m_.cfg.expert_font_size = v;
        if (m_.cfg.expertenmodus_b)
            main_.expertNeuZeichnen();
    });
    connect(sb_exp_transparent, &QScrollBar::valueChanged, this, [this](int v) {
        if (optionen_init_b)
            return;
        m_.cfg.transparenz_i = v;
        main_.Transparent(v);
    });
    for (int i = 0; i < 8; ++i) {
        const QByteArray cb = QByteArray("cb_anz_") + kAnzKuerzel[i];
        const QByteArray btn = QByteArray("btn_anz_") + kAnzKuerzel[i] + "_farbe";
        cb_anz[size_t(i)] = neu<QCheckBox>(g, cb.constData(), {200, 15 + 19 * i, 145, 18});
        btn_anz_farbe[size_t(i)] = farbKnopf(g, btn.constData(), {352, 15 + 19 * i, 40, 18});
        connect(cb_anz[size_t(i)], &QCheckBox::toggled, this, [this, i](bool an) {
            m_.cfg.anzeige_b[size_t(i)] = an;
            btn_anz_farbe[size_t(i)]->setVisible(an);
        });
        connect(btn_anz_farbe[size_t(i)], &KlickLabel::geklickt, this, [this, i] {
            farbeWaehlen(m_.cfg.farbe_label[size_t(i)]);
            if (m_.cfg.expertenmodus_b)
                main_.Anzeige_aktualisieren();
        });
    }
    return s;
}

QWidget *TQuovex_options::seiteSys()
{
    auto *s = new QWidget;
    auto *gs = gruppe(s, "gb_start", {8, 8, 240, 70});
    cb_autostart = neu<QCheckBox>(gs, "cb_autostart", {8, 20, 220, 18});
    cb_systrayicon = neu<QCheckBox>(gs, "cb_systrayicon", {8, 42, 220, 18});
    connect(cb_autostart, &QCheckBox::toggled, this, &TQuovex_options::autostartUmschalten);
    connect(cb_systrayicon, &QCheckBox::toggled, this, [this](bool an) {
        m_.cfg.icon_b = an;
        const OptionenHooks &h = main_.optionenHooks;
        if (an && h.TaskBarRemoveIcon)
            h.TaskBarRemoveIcon();
        if (!an && h.TaskBarAddIcon)
            h.TaskBarAddIcon();
    });
    auto *gl = gruppe(s, "gb_sprache", {260, 8, 148, 70});
    co_sprache = auswahl(gl, "co_sprache", {8, 30, 132, 22});
    connect(co_sprache, &QComboBox::currentTextChanged, this, &TQuovex_options::spracheGeaendert);

    auto *gn = gruppe(s, "gb_neustart", {8, 90, 400, 88});
    cb_neustart_niv = neu<QCheckBox>(gn, "cb_neustart_niv", {8, 22, 80, 18});
    l_neustart_wert = neu<QLabel>(gn, "l_neustart_wert", {95, 22, 80, 18});
    sb_neustart_niv = balken(gn, "sb_neustart_niv", {180, 22, 210, 17}, 0, 13, 5);
    sb_neustart_niv->setValue(0);
    cb_neustart_sound = neu<QCheckBox>(gn, "cb_neustart_sound", {8, 52, 380, 18});
    connect(sb_neustart_niv, &QScrollBar::valueChanged, this, &TQuovex_options::neustartGeaendert);
    connect(cb_neustart_niv, &QCheckBox::toggled, this, [this](bool an) {
        m_.cfg.restart_b = an;
        for (QWidget *w : {static_cast<QWidget *>(l_neustart_wert), static_cast<QWidget *>(sb_neustart_niv),
                           static_cast<QWidget *>(cb_neustart_sound)})
            w->setEnabled(an);
    });
    connect(cb_neustart_sound, &QCheckBox::toggled, this, [this](bool an) { m_.cfg.restartsound_b = an; });
    return s;
}

QWidget *TQuovex_options::seiteTas()
{
    auto *s = new QWidget;
    auto *g = gruppe(s, "gb_hotkey", {8, 8, 400, 170});
    cb_waniphotkey = neu<QCheckBox>(g, "cb_waniphotkey", {8, 22, 200, 18});
    co_waniphotkeyauswahl = auswahl(g, "co_waniphotkeyauswahl", {215, 20, 80, 22});
    l_waniphotkeyvor = neu<QLabel>(g, "l_waniphotkeyvor", {8, 60, 150, 18});
    e_waniphotkeyvor = neu<QLineEdit>(g, "e_waniphotkeyvor", {165, 58, 225, 20});
    l_waniphotkeynach = neu<QLabel>(g, "l_waniphotkeynach", {8, 90, 150, 18});
    e_waniphotkeynach = neu<QLineEdit>(g, "e_waniphotkeynach", {165, 88, 225, 20});
    for (QLineEdit *e : {e_waniphotkeyvor, e_waniphotkeynach}) {
        e->setMaxLength(settings::hotkey_text_max);
        e->installEventFilter(this);
    }
    connect(cb_waniphotkey, &QCheckBox::toggled, this, &TQuovex_options::hotkeyUmschalten);
    connect(co_waniphotkeyauswahl, &QComboBox::currentTextChanged, this,
            &TQuovex_options::hotkeyTasteGeaendert);
    connect(e_waniphotkeyvor, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.cfg.hotkey_prae_s = t; });
    connect(e_waniphotkeynach, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.cfg.hotkey_post_s = t; });
    return s;
}

QWidget *TQuovex_options::seiteUnt()
{
    auto *s = new QWidget;
    gb_unt = gruppe(s, "gb_unt", {8, 8, 400, 170});
    l_paypal = neu<QLabel>(gb_unt, "l_paypal", {8, 18, 380, 80});
    l_paypal->setWordWrap(true);
    l_paypal->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    gb_logo = gruppe(gb_unt, "gb_logo", {0, 0, 153, 59});
    const char *namen[] = {"p_logo_uni", "p_logo_eng", "p_logo_de"};
    const QPixmap bild = QPixmap::fromImage(logoBild());
    for (int i = 0; i < 3; ++i) {
        KlickLabel *l = neu<KlickLabel>(gb_logo, namen[i], {2, 8, 147, 47});
        l->setPixmap(bild);
        l->setScaledContents(true);
        l->setCursor(Qt::PointingHandCursor);
        connect(l, &KlickLabel::geklickt, this, [this, i] {
            seiteOeffnen(i == 2 ? d_.unterstuetzungDe : d_.unterstuetzungEn);
        });
        p_logo[size_t(i)] = l;
    }
    Label6 = neu<KlickLabel>(gb_unt, "Label6", {386, 104, 11, 40});
    connect(Label6, &KlickLabel::geklickt, this, &TQuovex_options::debugStreifenGeklickt);
    return s;
}

// --- Creation, filling, page change, closing ---

void TQuovex_options::FormCreate()
{
    debug_prozedur("FormCreate(Sender: TObject)");
    optionen_init_b = true;
    settings::Settings &c = m_.cfg;
    setWindowTitle(QStringLiteral("BFS Quovex"));
    l_version->setToolTip(QStringLiteral("BFS Quovex\nBFS-Software\nBuilt with Qt ") + QLatin1String(qVersion()));

    {
        const QSignalBlocker b1(co_waniphotkeyauswahl), b2(co_sprache);
        for (int f = 2; f <= 11; ++f)
            co_waniphotkeyauswahl->addItem(QStringLiteral("F%1").arg(f));
        co_waniphotkeyauswahl->setCurrentIndex(0);
        co_sprache->addItems({QStringLiteral("System"), QStringLiteral("deutsch"), QStringLiteral("english")});
        co_sprache->setCurrentIndex(0);
    }

    {
        QStringList liste;
        for (int slot = 1; slot <= 100; ++slot)
            if (!m_.ping_liste_ipws[size_t(slot)].trimmed().isEmpty())
                liste.append(m_.ping_liste_ipws[size_t(slot)]);
        zielListeSetzen(liste, m_.ping_adresse_akt);
    }

    if (d_.sprache) {
        m_.text_aktuell_online = d_.sprache->statusText(true);
        m_.text_aktuell_offline = d_.sprache->statusText(false);
    }
    QString status = m_.online_i > 6 ? m_.text_aktuell_online : m_.text_aktuell_offline;
    const QString pingIp = m_.cs_tracert.lock()->ping_ip;
    if (pingIp != QLatin1String("8.8.8.8"))
        status += QStringLiteral(": ") + pingIp;
    e_status->setText(status);

    // A stored value that is none of the steps goes to the nearest step rather
    // than to the first (100 ms pings, a 5 s restart countdown).
    sb_aktualisierungsgeschwindigkeit_ping->setValue(pingStufe(c.sb_aktualisierungsgeschwindigkeit_ping_i));
    sb_aktualisierungsgeschwindigkeit_ping->setMinimum(1);
    sb_neustart_niv->setValue(neustartStufe(c.sb_neustart_niv_s));
    sb_neustart_niv->setMinimum(1);

    if (c.traegheit_i < 0 || c.traegheit_i > settings::traegheit_max)
        c.traegheit_i = settings::traegheit_vorgabe;
    sb_nor_tol->setValue(c.traegheit_i);
    if (c.transparenz_i < 0 || c.transparenz_i > settings::transparenz_max)
        c.transparenz_i = settings::transparenz_vorgabe;
    sb_exp_transparent->setValue(c.transparenz_i);

    cb_waniphotkey->setChecked(c.hotkey_on_b);
    cb_mitstandardton->setChecked(c.ping_beep_b);
    cb_systrayicon->setChecked(c.icon_b);
    cb_autostart->setChecked(c.autostart_b);
    cb_neustart_niv->setChecked(c.restart_b);
    cb_neustart_sound->setChecked(c.restartsound_b);
    // Unchecked boxes ran no handler: their dependent controls follow by hand.
    hotkeyUmschaltenSteuerelemente();
    for (QWidget *w : {static_cast<QWidget *>(l_neustart_wert), static_cast<QWidget *>(sb_neustart_niv),
                       static_cast<QWidget *>(cb_neustart_sound)})
        w->setEnabled(c.restart_b);

    PG->setGeometry(5, 8, kPgBreite, kPgHoehe);
    setFixedSize(kPgBreite + 15, kPgHoehe + 40);
    cb_exp_ans->setGeometry(321, height() - 26, 103, 17);
    statusBar_->setGeometry(0, height() - 20, 313, 20);

    const QPoint lage = optionenLage(QPoint(c.window_opt_left, c.window_opt_top), main_.screenGroesse());
    c.window_opt_left = lage.x();
    c.window_opt_top = lage.y();
    move(lage);

    cb_exp_ans->setChecked(c.expertenmodus_b);
    const bool expert = c.expertenmodus_b;
    {
        // The page is chosen before the tabs of the mode exist; PGChange runs
        // with the fill below.
        const QSignalBlocker b(PG);
        PG->setCurrentIndex(startSeite(expert ? c.register_exp_i : c.register_nor_i, expert));
    }
    Pages_aktivieren();
    optionen_init_b = false;
}

void TQuovex_options::Pages_aktivieren()
{
    PG->hide();
    const auto sichtbar = sichtbareSeiten(m_.cfg.expertenmodus_b);
    const int aktiv = PG->currentIndex();
    {
        const QSignalBlocker b(PG);
        for (int i = 0; i < kSeitenAnzahl; ++i)
            PG->setTabVisible(i, sichtbar[size_t(i)]);
        // Hiding the active tab moves Qt to another one; the page asked for stays.
        PG->setCurrentIndex(startSeite(aktiv, m_.cfg.expertenmodus_b));
    }
    PG->show();
    Optionen_aktualisieren();
}

void TQuovex_options::Optionen_aktualisieren()
{
    const Language *l = d_.sprache;
    if (l) {
        for (int i = 0; i < kSeitenAnzahl; ++i)
            PG->setTabText(i, l->text(QLatin1String(kSeitenNamen[i]) + QStringLiteral(".text")));
        // Captions and hints go by control name.
        const QList<QWidget *> alle = findChildren<QWidget *>();
        for (QWidget *w : alle) {
            const QString name = w->objectName();
            // The warning shows only while the interval is fast.
            if (name.isEmpty() || w == i_aktualisierungsgeschwindigkeit)
                continue;
            const QString textKey = name + QStringLiteral(".text");
            const QString hintKey = name + QStringLiteral(".hint");
            if (l->hat(hintKey))
                w->setToolTip(l->text(hintKey));
            if (!l->hat(textKey))
                continue;
            if (auto *g = qobject_cast<QGroupBox *>(w))
                g->setTitle(l->text(textKey));
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                b->setText(l->text(textKey));
            else if (auto *lb = qobject_cast<QLabel *>(w))
                lb->setText(l->text(textKey));
        }
    }
    settings::Settings &c = m_.cfg;

    // ts_all
    e_computername->setText(m_.computername);
    e_user->setText(m_.username);
    if (l)
        e_admin->setText(l->text(m_.IsAdmin() ? QStringLiteral("e_admin.admin")
                                              : QStringLiteral("e_admin.keinadmin")));
    // The kernel's version, the distribution where it names itself, the language.
    QStringList system{QStringLiteral("Linux %1.%2").arg(m_.winversion_major).arg(m_.winversion_minor)};
    if (!m_.distribution.isEmpty())
        system << m_.distribution;
    system << m_.systemsprache;
    e_winvers->setText(system.join(QStringLiteral(", ")));
    l_version->setText(m_.programmversion);
    findChild<QGroupBox *>(QStringLiteral("gb_allgemein"))->setTitle(QString());

    // ts_ip
    adressenSchreiben();
    const QString v6 = probes::GetIpv6AddressByName(m_.svc.network, m_.computername);
    if (!v6.isEmpty())
        m_.ipadressev6 = v6;
    e_ipadressev6->setText(m_.ipadressev6);
    e_routeriplanv6->setText(m_.routeriplanv6);
    e_routerwanipv6->setText(m_.routerwanipv6);

    // ts_pin
    if (l && !i_aktualisierungsgeschwindigkeit->text().isEmpty())
        i_aktualisierungsgeschwindigkeit->setText(l->text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
    if (m_.pingtest_status_i == 0)
        btn_pingip_test->setEnabled(true);

    // ts_anz_nor
    farbenMalen();
    {
        const QSignalBlocker b1(e_onlinetext), b2(e_offlinetext);
        e_onlinetext->setText(c.onlinetext_s);
        e_offlinetext->setText(c.offlinetext_s);
    }
    const QStringList on = l ? l->onlinetext_auswahl : QStringList();
    const QStringList off = l ? l->offlinetext_auswahl : QStringList();
    for (auto [box, liste, eigen, eintraege] :
         {std::tuple{co_onlinetext, c.onlinetext_liste_i, e_onlinetext, on},
          std::tuple{co_offlinetext, c.offlinetext_liste_i, e_offlinetext, off}}) {
        const QSignalBlocker b(box);
        box->clear();
        box->addItems(eintraege);
        box->setCurrentIndex(liste);
        box->setMaxVisibleItems(std::max(1, int(eintraege.size())));
        eigen->setEnabled(liste == 1);
    }
    {
        const QSignalBlocker b(sb_nor_fontg);
        sb_nor_fontg->setValue(c.font_size);
    }

    // ts_anz_exp
    for (int i = 0; i < 8; ++i) {
        cb_anz[size_t(i)]->setChecked(c.anzeige_b[size_t(i)]);
        btn_anz_farbe[size_t(i)]->setVisible(c.anzeige_b[size_t(i)]);
    }
    {
        const QSignalBlocker b(sb_exp_font);
        sb_exp_font->setValue(c.expert_font_size);
    }

    // ts_sys
    cb_autostart->setChecked(c.autostart_b);
    {
        const QSignalBlocker b(co_sprache);
        co_sprache->setEditText(c.sprache_s);
    }
    for (QWidget *w : {static_cast<QWidget *>(l_neustart_wert), static_cast<QWidget *>(sb_neustart_niv),
                       static_cast<QWidget *>(cb_neustart_sound)})
        w->setEnabled(c.restart_b);

    // ts_tas
    {
        const QSignalBlocker b1(co_waniphotkeyauswahl), b2(e_waniphotkeyvor), b3(e_waniphotkeynach);
        co_waniphotkeyauswahl->setEditText(c.hotkey_key_s);
        e_waniphotkeyvor->setText(c.hotkey_prae_s);
        e_waniphotkeynach->setText(c.hotkey_post_s);
    }
    hotkeyUmschaltenSteuerelemente();

    // ts_unt
    gb_logo->move(gb_unt->width() - 10 - gb_logo->width(), gb_unt->height() - 10 - gb_logo->height());
    const int logo = l ? l->spendenlogo() : 1;
    for (int i = 0; i < 3; ++i)
        p_logo[size_t(i)]->setVisible(i == logo);
}

void TQuovex_options::adressenSchreiben()
{
    e_ipadressev4->setText(m_.ipadressev4);
    e_routeriplanv4->setText(m_.routeriplanv4);
    e_routerwanipv4->setText(m_.routerwanip);
}

void TQuovex_options::neustartAbgeschaltet()
{
    cb_neustart_niv->setChecked(false);
}

void TQuovex_options::PGChange(int index)
{
    if (index == ts_all) {
        if (d_.sprache)
            e_admin->setText(d_.sprache->text(m_.IsAdmin() ? QStringLiteral("e_admin.admin")
                                                           : QStringLiteral("e_admin.keinadmin")));
        if (m_.svc.hostFacts)
            m_.computername = m_.svc.hostFacts->computerName();
        e_computername->setText(m_.computername);
    } else if (index == ts_ip) {
        Optionen_aktualisieren();
    }
}

void TQuovex_options::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TQuovex_options::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed or hidden through the menu, the window's changes go to the store
    // now: a program that runs for months must not keep them only until exit.
    // A hide the window system sends (minimised) is not the user leaving it.
    if (!event->spontaneous() && m_.hooks.inispeichern)
        m_.hooks.inispeichern();
}

void TQuovex_options::FormClose()
{
    debug_prozedur("FormClose(Sender: TObject; var Action: TCloseAction)");
    settings::Settings &c = m_.cfg;
    c.window_opt_left = pos().x();
    c.window_opt_top = pos().y();
    if (d_.prioritaet)
        d_.prioritaet->zuruecksetzen();
    // The store keeps 100 targets; further entries of the box are not kept.
    const QStringList liste = zielListe();
    for (int slot = 1; slot <= 100; ++slot)
        m_.ping_liste_ipws[size_t(slot)].clear();
    zielliste::inSlots(liste, m_.ping_liste_ipws, 100);
    (c.expertenmodus_b ? c.register_exp_i : c.register_nor_i) = PG->currentIndex();
}

// --- Handlers ---

void TQuovex_options::pingIntervallGeaendert(int position)
{
    if (position < 1 || position > int(ping_intervall_stufen.size()))
        return;
    const int ms = ping_intervall_stufen[size_t(position - 1)];
    m_.cfg.sb_aktualisierungsgeschwindigkeit_ping_i = ms;
    QLabel *wert = l_aktualisierungsgeschwindigkeit_ping_wert;
    wert->setText(pingIntervallText(ms));
    i_aktualisierungsgeschwindigkeit->clear();
    QPalette p = wert->palette();
    if (ms < settings::ping_intervall_min) {
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        if (d_.sprache)
            i_aktualisierungsgeschwindigkeit->setText(
                d_.sprache->text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
        if (d_.prioritaet)
            d_.prioritaet->erhoehen();
    } else {
        if (d_.prioritaet)
            d_.prioritaet->zuruecksetzen();
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    }
    wert->setPalette(p);
    if (ms < m_.timer_intervall_basis) {
        m_.timer_intervall = ms;
        if (m_.hooks.setTimerInterval)
            m_.hooks.setTimerInterval(ms);
    } else {
        m_.timer_intervall = m_.timer_intervall_basis;
    }
}

void TQuovex_options::neustartGeaendert(int position)
{
    if (position < 1 || position > int(neustart_zeiten().size()))
        return;
    m_.cfg.sb_neustart_niv_s = neustart_zeiten()[size_t(position - 1)];
    l_neustart_wert->setText(neustartText(m_.cfg.sb_neustart_niv_s));
}

void TQuovex_options::modusWechseln()
{
    settings::Settings &c = m_.cfg;
    const bool fixiert = m_.fixiert_b;
    m_.fixiert_b = false;
    (c.expertenmodus_b ? c.register_exp_i : c.register_nor_i) = PG->currentIndex();
    main_.Fensterlage_sp();
    {
        const QSignalBlocker b(cb_exp_ans);
        cb_exp_ans->setChecked(!c.expertenmodus_b);
    }
    c.expertenmodus_b = cb_exp_ans->isChecked();
    main_.Expertmodus();
    raise();
    activateWindow();
    {
        const QSignalBlocker b(PG);
        const bool expert = c.expertenmodus_b;
        for (int i = 0; i < kSeitenAnzahl; ++i)
            PG->setTabVisible(i, sichtbareSeiten(expert)[size_t(i)]);
        PG->setCurrentIndex(startSeite(expert ? c.register_exp_i : c.register_nor_i, expert));
    }
    Pages_aktivieren();
    // Pinned again where the new mode put the window, not where the old one had it.
    main_.setFixiert(fixiert);
}

void TQuovex_options::hotkeyUmschaltenSteuerelemente()
{
    const bool an = cb_waniphotkey->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(co_waniphotkeyauswahl), static_cast<QWidget *>(l_waniphotkeyvor),
                       static_cast<QWidget *>(e_waniphotkeyvor), static_cast<QWidget *>(l_waniphotkeynach),
                       static_cast<QWidget *>(e_waniphotkeynach)})
        w->setEnabled(an);
    // After a key that could not be bound another key may be chosen.
    if (hotkeyGescheitert_)
        co_waniphotkeyauswahl->setEnabled(true);
}

void TQuovex_options::autostartUmschalten(bool an)
{
    m_.cfg.autostart_b = an;
    if (!d_.autostart)
        return;
    if (an ? d_.autostart->eintragen() : d_.autostart->entfernen())
        return;
    // The box shows what is there: no entry after a failed write, the entry
    // still there after a failed removal.
    m_.cfg.autostart_b = !an;
    {
        const QSignalBlocker b(cb_autostart);
        cb_autostart->setChecked(!an);
    }
    melden((an ? QStringLiteral("Autostart entry not written: ") : QStringLiteral("Autostart entry not removed: "))
           + d_.autostart->fehler());
}

void TQuovex_options::hotkeyUmschalten(bool an)
{
    if (an)
        m_.cfg.hotkey_on_b = true;
    hotkeyUmschaltenSteuerelemente();
    if (!an)
        m_.cfg.hotkey_on_b = false;
    hotkeyInitialisieren();
}

void TQuovex_options::hotkeyTasteGeaendert()
{
    m_.cfg.hotkey_key_s = co_waniphotkeyauswahl->currentText();
    m_.cfg.hotkey_on_b = false;
    hotkeyInitialisieren();
    m_.cfg.hotkey_on_b = cb_waniphotkey->isChecked();
    hotkeyInitialisieren();
}

void TQuovex_options::hotkeyInitialisieren()
{
    const auto &binden = main_.optionenHooks.Hotkey_initialisieren;
    if (!binden)
        return;
    // Switched off, nothing is to be bound and the result says nothing.
    if (!m_.cfg.hotkey_on_b) {
        (void)binden();
        return;
    }
    hotkeyGescheitert_ = !binden();
    if (!hotkeyGescheitert_)
        return;
    m_.cfg.hotkey_on_b = false;
    {
        const QSignalBlocker b(cb_waniphotkey);
        cb_waniphotkey->setChecked(false);
    }
    hotkeyUmschaltenSteuerelemente();
    melden(settings::hotkeyFehlerText(m_.cfg.hotkey_key_s));
}

void TQuovex_options::melden(const QString &text)
{
    if (d_.meldung)
        d_.meldung(text);
    else
        nichtModaleMeldung(text, this, true);
}

void TQuovex_options::farbeWaehlen(settings::Farbe &wert)
{
    std::optional<QColor> gewaehlt;
    if (d_.farbWahl) {
        gewaehlt = d_.farbWahl(letzteFarbe_);
    } else {
        const QColor c = QColorDialog::getColor(letzteFarbe_, this, QStringLiteral("Stift-Farbe"));
        if (c.isValid())
            gewaehlt = c;
    }
    if (gewaehlt) {
        letzteFarbe_ = *gewaehlt;
        wert = farbeWert(*gewaehlt);
    }
    farbenMalen();
}

void TQuovex_options::farbenMalen()
{
    const settings::Settings &c = m_.cfg;
    malen(btn_nor_on_stiftfarbe, farbe(c.farbe_online_stift), farbe(c.farbe_online_hintergrund));
    malen(btn_nor_on_hgfarbe, farbe(c.farbe_online_stift), farbe(c.farbe_online_hintergrund));
    malen(btn_nor_off_stiftfarbe, farbe(c.farbe_offline_stift), farbe(c.farbe_offline_hintergrund));
    malen(btn_nor_off_hgfarbe, farbe(c.farbe_offline_stift), farbe(c.farbe_offline_hintergrund));
    malen(btn_exp_stiftfarbe, farbe(c.farbe_stift), farbe(c.farbe_hintergrund));
    malen(btn_exp_hgfarbe, farbe(c.farbe_stift), farbe(c.farbe_hintergrund));
    for (size_t i = 0; i < 8; ++i)
        malen(btn_anz_farbe[i], farbe(c.farbe_label[i]), farbe(c.farbe_hintergrund));
}

void TQuovex_options::spracheGeaendert(const QString &text)
{
    m_.cfg.sprache_s = text;
    if (!d_.sprache)
        return;
    d_.sprache->set_program_language(text);
    m_.text_aktuell_online = d_.sprache->statusText(true);
    m_.text_aktuell_offline = d_.sprache->statusText(false);
    Optionen_aktualisieren();
    main_.expertNeuZeichnen();
}

void TQuovex_options::textwahlGeaendert(QComboBox *box, int &liste, QLineEdit *eigen)
{
    int i = box->currentIndex();
    // Typed text is none of the entries.
    if (i < 0 || box->itemText(i) != box->currentText())
        i = -1;
    liste = i;
    eigen->setEnabled(i == 1);
}

void TQuovex_options::adresseOeffnen(QLineEdit *feld)
{
    // The fields hold addresses found on the network; only a real address
    // becomes a link.
    const QHostAddress adresse(feld->text().trimmed());
    if (adresse.isNull())
        return;
    seiteOeffnen(QStringLiteral("http://") + adresse.toString());
}

void TQuovex_options::seiteOeffnen(const QString &adresse)
{
    if (adresse.isEmpty())
        return;
    const QUrl url(adresse);
    if (d_.oeffnen)
        d_.oeffnen(url);
    else
        QDesktopServices::openUrl(url);
}

void TQuovex_options::debugStreifenGeklickt()
{
    m_.menu_auf = 0;
    if (main_.optionenHooks.debugmZeigen)
        main_.optionenHooks.debugmZeigen();
}

// --- Ping target entry ---

QStringList TQuovex_options::zielListe() const
{
    QStringList l;
    for (int i = 0; i < co_pingadr->count(); ++i)
        l.append(co_pingadr->itemText(i));
    return l;
}

void TQuovex_options::zielListeSetzen(const QStringList &liste, const QString &text)
{
    const QSignalBlocker b(co_pingadr);
    co_pingadr->clear();
    co_pingadr->addItems(liste);
    co_pingadr->setCurrentIndex(-1);
    co_pingadr->setEditText(text);
}

void TQuovex_options::zielSlotsNachfuehren()
{
    zielliste::inSlots(zielListe(), m_.ping_liste_ipws, 7);
}

bool TQuovex_options::co_pingadrKeyDown(int key)
{
    bool verworfen = false;
    if (istEnter(key)) {
        QStringList liste = zielListe();
        const QString t = zielliste::eingabe(liste, co_pingadr->currentText());
        zielListeSetzen(liste, t);
        focusNextChild();
        verworfen = true;
    } else if (key == Qt::Key_Delete) {
        QStringList liste = zielListe();
        const QString t = zielliste::entfernen(liste, co_pingadr->currentText());
        if (liste.size() != co_pingadr->count())
            zielListeSetzen(liste, t);
        verworfen = true;
    }
    zielSlotsNachfuehren();
    return verworfen;
}

void TQuovex_options::btn_pingip_testClick()
{
    m_.pingtest_status_i = 0;
    const QString eingabe = co_pingadr->currentText();
    QString t = eingabe.trimmed();
    co_pingadr->setEditText(t);
    debug_ausgabe(QStringLiteral("PingTest:co_pingadr.Text/eingabe") + eingabe + u'/' + t,
                  diagnostics::Kanal::pingtest_debug);
    if (t.isEmpty())
        t = QStringLiteral("default");
    m_.pingtestStarten(t);
    if (t == QLatin1String("8.8.8.8") || t == QLatin1String("default")) {
        debug_ausgabe(QStringLiteral("PingTest:ping_ipws:_") + m_.ping_ipws + u'_',
                      diagnostics::Kanal::pingtest_debug);
    } else {
        const QString testet = d_.sprache ? d_.sprache->text(QStringLiteral("e_status.getestet"))
                                          : QStringLiteral(" is tested...");
        e_status->setText(QStringLiteral(" ") + testet + t);
        e_status->repaint();
        btn_pingip_test->setEnabled(false);
    }
    QStringList liste = zielListe();
    zielliste::entdoppeln(liste);
    if (zielliste::finden(liste, t) < 0)
        liste.append(t);
    zielListeSetzen(liste, t);
}

bool TQuovex_options::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == sb_aktualisierungsgeschwindigkeit_ping)
        return true; // the bar follows the mouse only
    if (watched == co_pingadr || watched == co_pingadr->lineEdit())
        return co_pingadrKeyDown(key);
    if (istEnter(key)) {
        for (QComboBox *box : {co_onlinetext, co_offlinetext})
            if (watched == box || watched == box->lineEdit())
                return true;
        if (watched == e_waniphotkeyvor || watched == e_waniphotkeynach)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quovex::presentation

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

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

namespace {

constexpr int kTabsWidth = 422, kTabsHeight = 213;
const QColor kNavy(0, 0, 128);

enum Page {
    GeneralPage,
    AddressPage,
    PingPage,
    NormalViewPage,
    ExpertViewPage,
    SystemPage,
    HotkeyPage,
    SupportPage
};
const char *const kPageNames[kPageCount]
    = {"ts_all", "ts_ip", "ts_pin", "ts_anz_nor", "ts_anz_exp", "ts_sys", "ts_tas", "ts_unt"};
const char *const kLabelSuffixes[8] = {"lip", "rip", "wip", "pip", "cur", "max", "dur", "min"};

template <typename W>
W *makeWidget(QWidget *parent, const char *name, QRect geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

QGroupBox *makeGroup(QWidget *page, const char *name, QRect geometry)
{
    return makeWidget<QGroupBox>(page, name, geometry);
}

template <typename W>
W *navy(W *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, kNavy);
    w->setPalette(p);
    return w;
}

QLineEdit *makeReadOnlyEdit(QWidget *parent, const char *name, QRect geometry)
{
    auto *e = navy(makeWidget<QLineEdit>(parent, name, geometry));
    e->setReadOnly(true);
    e->setCursor(Qt::ArrowCursor);
    return e;
}

ClickLabel *makeColorButton(QWidget *parent, const char *name, QRect geometry)
{
    auto *k = makeWidget<ClickLabel>(parent, name, geometry);
    k->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    k->setAlignment(Qt::AlignCenter);
    k->setAutoFillBackground(true);
    k->setCursor(Qt::PointingHandCursor);
    return k;
}

QComboBox *makeChoiceBox(QWidget *parent, const char *name, QRect geometry)
{
    auto *c = navy(makeWidget<QComboBox>(parent, name, geometry));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QScrollBar *makeBar(QWidget *parent, const char *name, QRect geometry, int min, int max,
                    int pageStep)
{
    auto *s = makeWidget<QScrollBar>(parent, name, geometry);
    s->setOrientation(Qt::Horizontal);
    s->setRange(min, max);
    s->setPageStep(pageStep);
    return s;
}

void paintColors(QLabel *k, const QColor &text, const QColor &background)
{
    QPalette p = k->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, background);
    k->setPalette(p);
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

OptionsWindow::OptionsWindow(core::Monitor &monitor, MainWindow &mainWindow,
                             OptionsServices services, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_(monitor), mainWindow_(mainWindow), services_(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose);
    QFont windowFont = font();
    windowFont.setPointSize(8);
    setFont(windowFont);
    buildPages();
    initialize();
    m_.setOptionsOpen(true);
    connect(&m_.notifier(), &core::MonitorNotifier::statusLine, this, [this](const QString &text) {
        statusEdit_->setText(text);
        statusEdit_->repaint();
    });
    connect(&m_.notifier(), &core::MonitorNotifier::targetTestReleased, this,
            [this] { testTargetButton_->setEnabled(true); });
}

OptionsWindow::~OptionsWindow()
{
    m_.setOptionsOpen(false);
    disconnect(&m_.notifier(), nullptr, this, nullptr);
}

// --- Building the pages ---

void OptionsWindow::buildPages()
{
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PG"));
    const std::array<QWidget *, kPageCount> pages
        = {buildGeneralPage(),    buildAddressPage(), buildPingPage(),   buildNormalViewPage(),
           buildExpertViewPage(), buildSystemPage(),  buildHotkeyPage(), buildSupportPage()};
    for (int i = 0; i < kPageCount; ++i) {
        pages[size_t(i)]->setObjectName(QLatin1String(kPageNames[i]));
        tabs->addTab(pages[size_t(i)], QString());
    }
    connect(tabs, &QTabWidget::currentChanged, this, &OptionsWindow::onPageChanged);

    expertModeBox_ = new QCheckBox(this);
    expertModeBox_->setObjectName(QStringLiteral("cb_exp_ans"));
    QFont smallFont = expertModeBox_->font();
    smallFont.setPointSize(6);
    expertModeBox_->setFont(smallFont);
    connect(expertModeBox_, &QCheckBox::toggled, this, [this] {
        if (!filling)
            switchMode();
    });
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
}

QWidget *OptionsWindow::buildGeneralPage()
{
    auto *s = new QWidget;
    auto *g = makeGroup(s, "gb_allgemein", {8, 8, 400, 170});
    const char *labels[] = {"l_computername", "l_user", "l_admin", "l_winvers"};
    const char *fieldNames[] = {"e_computername", "e_user", "e_admin", "e_winvers"};
    std::array<QLineEdit *, 4> e{};
    for (int i = 0; i < 4; ++i) {
        makeWidget<QLabel>(g, labels[i], {10, 20 + 22 * i, 110, 20});
        e[size_t(i)] = makeReadOnlyEdit(g, fieldNames[i], {125, 18 + 22 * i, 265, 20});
    }
    computerNameEdit_ = e[0];
    userEdit_ = e[1];
    rightsEdit_ = e[2];
    systemVersionEdit_ = e[3];
    versionLabel_ = makeWidget<QLabel>(g, "l_version", {10, 110, 240, 20});
    logoGroup_ = makeGroup(g, "gb_i_logo", {256, 96, 132, 51});
    logoLabel_ = makeWidget<ClickLabel>(logoGroup_, "i_logo", {2, 6, 128, 43});
    logoLabel_->setPixmap(QPixmap::fromImage(logoImage()));
    logoLabel_->setScaledContents(true);
    logoLabel_->setCursor(Qt::PointingHandCursor);
    connect(logoLabel_, &ClickLabel::clicked, this,
            [this] { openWebPage(services_.downloadPageUrl); });
    generalDebugStrip_ = makeWidget<ClickLabel>(g, "L_debug", {386, 104, 11, 41});
    connect(generalDebugStrip_, &ClickLabel::clicked, this, &OptionsWindow::onDebugStripClicked);
    return s;
}

QWidget *OptionsWindow::buildAddressPage()
{
    auto *s = new QWidget;
    auto *g4 = makeGroup(s, "gb_ipv4", {8, 8, 130, 170});
    auto *g6 = makeGroup(s, "gb_ipv6", {150, 8, 258, 170});
    const char *l4[] = {"l_ipadressev4", "l_routeriplanv4", "l_routerwanipv4"};
    const char *e4[] = {"e_ipadressev4", "e_routeriplanv4", "e_routerwanipv4"};
    const char *l6[] = {"l_ipadressev6", "l_routeriplanv6", "l_routerwanipv6"};
    const char *e6[] = {"e_ipadressev6", "e_routeriplanv6", "e_routerwanipv6"};
    std::array<QLineEdit *, 6> e{};
    for (int i = 0; i < 3; ++i) {
        for (int v6 = 0; v6 < 2; ++v6) {
            QGroupBox *g = v6 ? g6 : g4;
            auto *l = makeWidget<ClickLabel>(g, v6 ? l6[i] : l4[i],
                                             {8, 18 + 50 * i, g->width() - 16, 18});
            l->setCursor(Qt::PointingHandCursor);
            QLineEdit *f
                = makeReadOnlyEdit(g, v6 ? e6[i] : e4[i], {8, 36 + 50 * i, g->width() - 16, 20});
            e[size_t(i + 3 * v6)] = f;
            connect(l, &ClickLabel::clicked, this, [this, f] { openAddress(f); });
            if (v6) {
                l->setEnabled(false);
                f->setEnabled(false);
            }
        }
    }
    localAddressEdit_ = e[0];
    gatewayAddressEdit_ = e[1];
    publicAddressEdit_ = e[2];
    localAddressV6Edit_ = e[3];
    gatewayAddressV6Edit_ = e[4];
    publicAddressV6Edit_ = e[5];
    return s;
}

QWidget *OptionsWindow::buildPingPage()
{
    auto *s = new QWidget;
    auto *g = makeGroup(s, "gb_aktualisierung", {8, 8, 400, 65});
    makeWidget<QLabel>(g, "l_aktualisierungsgeschwindigkeit_ping", {8, 18, 130, 18});
    pingIntervalLabel_ = makeWidget<ClickLabel>(g, "l_aktualisierungsgeschwindigkeit_ping_wert",
                                                {140, 18, 60, 18});
    fastPingWarning_
        = makeWidget<QLabel>(g, "i_aktualisierungsgeschwindigkeit", {210, 18, 185, 18});
    pingIntervalBar_
        = makeBar(g, "sb_aktualisierungsgeschwindigkeit_ping", {8, 40, 190, 17}, 0, 20, 2);
    // Starts at 0 so that moving it to the stored step runs the handler.
    pingIntervalBar_->setValue(0);
    pingIntervalBar_->installEventFilter(this);
    pingBeepBox_ = makeWidget<QCheckBox>(g, "cb_mitstandardton", {210, 40, 185, 18});
    connect(pingIntervalBar_, &QScrollBar::valueChanged, this,
            &OptionsWindow::onPingIntervalChanged);
    connect(pingIntervalLabel_, &ClickLabel::doubleClicked, this, [this] {
        QScrollBar *sb = pingIntervalBar_;
        sb->setValue(sb->value() == sb->minimum() ? sb->maximum() : sb->minimum());
    });
    connect(pingBeepBox_, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().pingBeep = on;
        if (on)
            m_.requestBeep();
    });

    auto *z = makeGroup(s, "gb_ziel", {8, 80, 400, 98});
    targetBox_ = makeChoiceBox(z, "co_pingadr", {8, 20, 300, 22});
    targetBox_->lineEdit()->setMaxLength(40);
    targetBox_->setMaxVisibleItems(7);
    targetBox_->installEventFilter(this);
    targetBox_->lineEdit()->installEventFilter(this);
    testTargetButton_ = makeWidget<ClickLabel>(z, "btn_pingip_test", {318, 20, 74, 22});
    testTargetButton_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    testTargetButton_->setAlignment(Qt::AlignCenter);
    testTargetButton_->setCursor(Qt::PointingHandCursor);
    connect(testTargetButton_, &ClickLabel::clicked, this, &OptionsWindow::onTestTargetClicked);
    makeWidget<QLabel>(z, "l_e_status", {8, 56, 60, 18});
    statusEdit_ = makeWidget<QLineEdit>(z, "e_status", {70, 54, 322, 22});
    statusEdit_->setReadOnly(true);
    statusEdit_->setMaxLength(60);
    QPalette p = statusEdit_->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    statusEdit_->setPalette(p);
    return s;
}

QWidget *OptionsWindow::buildNormalViewPage()
{
    auto *s = new QWidget;
    auto *g = makeGroup(s, "gb_Anzeigesm", {8, 8, 400, 65});
    makeWidget<QLabel>(g, "l_nor_fontg", {8, 18, 180, 18});
    normalFontBar_ = makeBar(g, "sb_nor_fontg", {8, 38, 180, 17}, settings::kMinFontSize,
                             settings::kMaxFontSize, 5);
    makeWidget<QLabel>(g, "l_nor_tol", {208, 18, 180, 18});
    inertiaBar_ = makeBar(g, "sb_nor_tol", {208, 38, 180, 17}, 0, settings::kMaxInertia, 2);
    connect(inertiaBar_, &QScrollBar::valueChanged, this,
            [this](int v) { m_.settings().inertia = v; });
    connect(normalFontBar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (filling)
            return;
        m_.settings().fontSize = v;
        if (!m_.settings().expertMode)
            mainWindow_.layoutNormalLabel();
    });

    struct StateControls {
        const char *groupName, *penButtonName, *canvasButtonName, *choiceBoxName, *customEditName;
        int left;
        settings::Color *penColor, *canvasColor;
        int *choiceIndex;
        QString *text;
        ClickLabel **penButton, **canvasButton;
        QComboBox **box;
        QLineEdit **edit;
    };
    settings::Settings &c = m_.settings();
    const StateControls states[]
        = {{"gb_Anzeigesmon", "btn_nor_on_stiftfarbe", "btn_nor_on_hgfarbe", "co_onlinetext",
            "e_onlinetext", 8, &c.onlinePenColor, &c.onlineBackgroundColor, &c.onlineTextChoice,
            &c.onlineText, &onlinePenButton_, &onlineBackgroundButton_, &onlineTextBox_,
            &onlineTextEdit_},
           {"gb_Anzeigesmoff", "btn_nor_off_stiftfarbe", "btn_nor_off_hgfarbe", "co_offlinetext",
            "e_offlinetext", 214, &c.offlinePenColor, &c.offlineBackgroundColor,
            &c.offlineTextChoice, &c.offlineText, &offlinePenButton_, &offlineBackgroundButton_,
            &offlineTextBox_, &offlineTextEdit_}};
    for (const StateControls &z : states) {
        auto *gz = makeGroup(s, z.groupName, {z.left, 80, 194, 98});
        *z.penButton = makeColorButton(gz, z.penButtonName, {8, 18, 85, 20});
        *z.canvasButton = makeColorButton(gz, z.canvasButtonName, {100, 18, 85, 20});
        *z.box = makeChoiceBox(gz, z.choiceBoxName, {8, 44, 177, 22});
        *z.edit = makeWidget<QLineEdit>(gz, z.customEditName, {8, 70, 177, 20});
        (*z.edit)->setMaxLength(25);
        (*z.box)->installEventFilter(this);
        (*z.box)->lineEdit()->installEventFilter(this);
        connect(*z.penButton, &ClickLabel::clicked, this, [this, z] { chooseColor(*z.penColor); });
        connect(*z.canvasButton, &ClickLabel::clicked, this,
                [this, z] { chooseColor(*z.canvasColor); });
        connect(*z.box, &QComboBox::currentTextChanged, this,
                [this, z] { onTextChoiceChanged(*z.box, *z.choiceIndex, *z.edit); });
        connect(*z.edit, &QLineEdit::textChanged, this, [z](const QString &t) { *z.text = t; });
    }
    return s;
}

QWidget *OptionsWindow::buildExpertViewPage()
{
    auto *s = new QWidget;
    auto *g = makeGroup(s, "gb_Anzeigeem", {8, 8, 400, 170});
    expertPenButton_ = makeColorButton(g, "btn_exp_stiftfarbe", {8, 18, 85, 20});
    expertBackgroundButton_ = makeColorButton(g, "btn_exp_hgfarbe", {100, 18, 85, 20});
    connect(expertPenButton_, &ClickLabel::clicked, this,
            [this] { chooseColor(m_.settings().penColor); });
    connect(expertBackgroundButton_, &ClickLabel::clicked, this,
            [this] { chooseColor(m_.settings().backgroundColor); });
    makeWidget<QLabel>(g, "l_exp_font", {8, 50, 180, 18});
    expertFontBar_ = makeBar(g, "sb_exp_font", {8, 70, 180, 17}, settings::kMinExpertFontSize,
                             settings::kMaxExpertFontSize, 5);
    makeWidget<QLabel>(g, "l_transparent", {8, 100, 180, 18});
    transparencyBar_
        = makeBar(g, "sb_exp_transparent", {8, 120, 180, 17}, 0, settings::kMaxTransparency, 10);
    connect(expertFontBar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (filling)
            return;
        m_.settings().expertFontSize = v;
        if (m_.settings().expertMode)
            mainWindow_.redrawExpertDisplay();
    });
    connect(transparencyBar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (filling)
            return;
        m_.settings().transparency = v;
        mainWindow_.setTransparency(v);
    });
    for (int i = 0; i < 8; ++i) {
        const QByteArray cb = QByteArray("cb_anz_") + kLabelSuffixes[i];
        const QByteArray btn = QByteArray("btn_anz_") + kLabelSuffixes[i] + "_farbe";
        labelBoxes_[size_t(i)]
            = makeWidget<QCheckBox>(g, cb.constData(), {200, 15 + 19 * i, 145, 18});
        labelColorButtons_[size_t(i)]
            = makeColorButton(g, btn.constData(), {352, 15 + 19 * i, 40, 18});
        connect(labelBoxes_[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
            m_.settings().labelShown[size_t(i)] = on;
            labelColorButtons_[size_t(i)]->setVisible(on);
        });
        connect(labelColorButtons_[size_t(i)], &ClickLabel::clicked, this, [this, i] {
            chooseColor(m_.settings().labelColor[size_t(i)]);
            if (m_.settings().expertMode)
                mainWindow_.updateDisplay();
        });
    }
    return s;
}

QWidget *OptionsWindow::buildSystemPage()
{
    auto *s = new QWidget;
    auto *gs = makeGroup(s, "gb_start", {8, 8, 240, 70});
    autostartBox_ = makeWidget<QCheckBox>(gs, "cb_autostart", {8, 20, 220, 18});
    hideIconBox_ = makeWidget<QCheckBox>(gs, "cb_systrayicon", {8, 42, 220, 18});
    connect(autostartBox_, &QCheckBox::toggled, this, &OptionsWindow::onAutostartToggled);
    connect(hideIconBox_, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().hideTrayIcon = on;
        const OptionsHooks &h = mainWindow_.optionsHooks;
        if (on && h.hideTrayIcon)
            h.hideTrayIcon();
        if (!on && h.showTrayIcon)
            h.showTrayIcon();
    });
    auto *gl = makeGroup(s, "gb_sprache", {260, 8, 148, 70});
    languageBox_ = makeChoiceBox(gl, "co_sprache", {8, 30, 132, 22});
    connect(languageBox_, &QComboBox::currentTextChanged, this, &OptionsWindow::onLanguageChanged);

    auto *gn = makeGroup(s, "gb_neustart", {8, 90, 400, 88});
    restartBox_ = makeWidget<QCheckBox>(gn, "cb_neustart_niv", {8, 22, 80, 18});
    restartDelayLabel_ = makeWidget<QLabel>(gn, "l_neustart_wert", {95, 22, 80, 18});
    restartDelayBar_ = makeBar(gn, "sb_neustart_niv", {180, 22, 210, 17}, 0, 13, 5);
    restartDelayBar_->setValue(0);
    restartSoundBox_ = makeWidget<QCheckBox>(gn, "cb_neustart_sound", {8, 52, 380, 18});
    connect(restartDelayBar_, &QScrollBar::valueChanged, this,
            &OptionsWindow::onRestartDelayChanged);
    connect(restartBox_, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().restartEnabled = on;
        for (QWidget *w :
             {static_cast<QWidget *>(restartDelayLabel_), static_cast<QWidget *>(restartDelayBar_),
              static_cast<QWidget *>(restartSoundBox_)})
            w->setEnabled(on);
    });
    connect(restartSoundBox_, &QCheckBox::toggled, this,
            [this](bool on) { m_.settings().restartSound = on; });
    return s;
}

QWidget *OptionsWindow::buildHotkeyPage()
{
    auto *s = new QWidget;
    auto *g = makeGroup(s, "gb_hotkey", {8, 8, 400, 170});
    hotkeyBox_ = makeWidget<QCheckBox>(g, "cb_waniphotkey", {8, 22, 200, 18});
    hotkeyKeyBox_ = makeChoiceBox(g, "co_waniphotkeyauswahl", {215, 20, 80, 22});
    hotkeyPrefixLabel_ = makeWidget<QLabel>(g, "l_waniphotkeyvor", {8, 60, 150, 18});
    hotkeyPrefixEdit_ = makeWidget<QLineEdit>(g, "e_waniphotkeyvor", {165, 58, 225, 20});
    hotkeySuffixLabel_ = makeWidget<QLabel>(g, "l_waniphotkeynach", {8, 90, 150, 18});
    hotkeySuffixEdit_ = makeWidget<QLineEdit>(g, "e_waniphotkeynach", {165, 88, 225, 20});
    for (QLineEdit *e : {hotkeyPrefixEdit_, hotkeySuffixEdit_}) {
        e->setMaxLength(settings::kMaxHotkeyTextLength);
        e->installEventFilter(this);
    }
    connect(hotkeyBox_, &QCheckBox::toggled, this, &OptionsWindow::onHotkeyToggled);
    connect(hotkeyKeyBox_, &QComboBox::currentTextChanged, this,
            &OptionsWindow::onHotkeyKeyChanged);
    connect(hotkeyPrefixEdit_, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.settings().hotkeyPrefix = t; });
    connect(hotkeySuffixEdit_, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.settings().hotkeySuffix = t; });
    return s;
}

QWidget *OptionsWindow::buildSupportPage()
{
    auto *s = new QWidget;
    supportGroup_ = makeGroup(s, "gb_unt", {8, 8, 400, 170});
    donationLabel_ = makeWidget<QLabel>(supportGroup_, "l_paypal", {8, 18, 380, 80});
    donationLabel_->setWordWrap(true);
    donationLabel_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    donationLogoGroup_ = makeGroup(supportGroup_, "gb_logo", {0, 0, 153, 59});
    const char *names[] = {"p_logo_uni", "p_logo_eng", "p_logo_de"};
    const QPixmap image = QPixmap::fromImage(logoImage());
    for (int i = 0; i < 3; ++i) {
        ClickLabel *l = makeWidget<ClickLabel>(donationLogoGroup_, names[i], {2, 8, 147, 47});
        l->setPixmap(image);
        l->setScaledContents(true);
        l->setCursor(Qt::PointingHandCursor);
        connect(l, &ClickLabel::clicked, this, [this, i] {
            openWebPage(i == 2 ? services_.supportPageUrlGerman : services_.supportPageUrlEnglish);
        });
        donationLogos_[size_t(i)] = l;
    }
    supportDebugStrip_ = makeWidget<ClickLabel>(supportGroup_, "Label6", {386, 104, 11, 40});
    connect(supportDebugStrip_, &ClickLabel::clicked, this, &OptionsWindow::onDebugStripClicked);
    return s;
}

// --- Creation, filling, page change, closing ---

void OptionsWindow::initialize()
{
    traceProcedure("FormCreate(Sender: TObject)");
    filling = true;
    settings::Settings &c = m_.settings();
    setWindowTitle(QStringLiteral("BFS Quovex"));
    versionLabel_->setToolTip(QStringLiteral("BFS Quovex\nBFS-Software\nBuilt with Qt ")
                              + QLatin1String(qVersion()));

    {
        const QSignalBlocker b1(hotkeyKeyBox_), b2(languageBox_);
        for (int f = 2; f <= 11; ++f)
            hotkeyKeyBox_->addItem(QStringLiteral("F%1").arg(f));
        hotkeyKeyBox_->setCurrentIndex(0);
        languageBox_->addItems(
            {QStringLiteral("System"), QStringLiteral("deutsch"), QStringLiteral("english")});
        languageBox_->setCurrentIndex(0);
    }

    {
        QStringList list;
        const settings::TargetList &targetSlots = m_.target().list();
        for (int slot = 1; slot <= 100; ++slot)
            if (!targetSlots[size_t(slot)].trimmed().isEmpty())
                list.append(targetSlots[size_t(slot)]);
        setTargetBoxEntries(list, m_.target().currentTarget());
    }

    if (services_.language)
        m_.setStatusTexts(services_.language->statusText(true),
                          services_.language->statusText(false));
    QString status = m_.connection().onlineCount() > 6 ? m_.statusText(true) : m_.statusText(false);
    const QString pingIp = m_.target().pingAddress();
    if (pingIp != m_.target().defaultAddress())
        status += QStringLiteral(": ") + pingIp;
    statusEdit_->setText(status);

    // A stored value that is none of the steps goes to the nearest step rather
    // than to the first (100 ms pings, a 5 s restart countdown).
    pingIntervalBar_->setValue(pingStep(c.pingInterval));
    pingIntervalBar_->setMinimum(1);
    restartDelayBar_->setValue(restartStep(c.restartDelay));
    restartDelayBar_->setMinimum(1);

    if (c.inertia < 0 || c.inertia > settings::kMaxInertia)
        c.inertia = settings::kDefaultInertia;
    inertiaBar_->setValue(c.inertia);
    if (c.transparency < 0 || c.transparency > settings::kMaxTransparency)
        c.transparency = settings::kDefaultTransparency;
    transparencyBar_->setValue(c.transparency);

    hotkeyBox_->setChecked(c.hotkeyEnabled);
    pingBeepBox_->setChecked(c.pingBeep);
    hideIconBox_->setChecked(c.hideTrayIcon);
    autostartBox_->setChecked(c.autostart);
    restartBox_->setChecked(c.restartEnabled);
    restartSoundBox_->setChecked(c.restartSound);
    // Unchecked boxes ran no handler: their dependent controls follow by hand.
    enableHotkeyControls();
    for (QWidget *w :
         {static_cast<QWidget *>(restartDelayLabel_), static_cast<QWidget *>(restartDelayBar_),
          static_cast<QWidget *>(restartSoundBox_)})
        w->setEnabled(c.restartEnabled);

    tabs->setGeometry(5, 8, kTabsWidth, kTabsHeight);
    setFixedSize(kTabsWidth + 15, kTabsHeight + 40);
    expertModeBox_->setGeometry(321, height() - 26, 103, 17);
    statusBar_->setGeometry(0, height() - 20, 313, 20);

    const QPoint position = optionsWindowPosition(QPoint(c.optionsWindowLeft, c.optionsWindowTop),
                                                  mainWindow_.screenSize());
    c.optionsWindowLeft = position.x();
    c.optionsWindowTop = position.y();
    move(position);

    expertModeBox_->setChecked(c.expertMode);
    const bool expert = c.expertMode;
    {
        // The page is chosen before the tabs of the mode exist; PGChange runs
        // with the fill below.
        const QSignalBlocker b(tabs);
        tabs->setCurrentIndex(
            startPage(expert ? c.expertOptionsPage : c.normalOptionsPage, expert));
    }
    showModePages();
    filling = false;
}

void OptionsWindow::showModePages()
{
    tabs->hide();
    const auto visible = visiblePages(m_.settings().expertMode);
    const int currentPage = tabs->currentIndex();
    {
        const QSignalBlocker b(tabs);
        for (int i = 0; i < kPageCount; ++i)
            tabs->setTabVisible(i, visible[size_t(i)]);
        // Hiding the active tab moves Qt to another one; the page asked for stays.
        tabs->setCurrentIndex(startPage(currentPage, m_.settings().expertMode));
    }
    tabs->show();
    refresh();
}

void OptionsWindow::refresh()
{
    const Language *l = services_.language;
    if (l) {
        for (int i = 0; i < kPageCount; ++i)
            tabs->setTabText(i, l->text(QLatin1String(kPageNames[i]) + QStringLiteral(".text")));
        // Captions and hints go by control name.
        const QList<QWidget *> widgets = findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            const QString name = w->objectName();
            // The warning shows only while the interval is fast.
            if (name.isEmpty() || w == fastPingWarning_)
                continue;
            const QString textKey = name + QStringLiteral(".text");
            const QString hintKey = name + QStringLiteral(".hint");
            if (l->hasKey(hintKey))
                w->setToolTip(l->text(hintKey));
            if (!l->hasKey(textKey))
                continue;
            if (auto *g = qobject_cast<QGroupBox *>(w))
                g->setTitle(l->text(textKey));
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                b->setText(l->text(textKey));
            else if (auto *lb = qobject_cast<QLabel *>(w))
                lb->setText(l->text(textKey));
        }
    }
    settings::Settings &c = m_.settings();

    // ts_all
    computerNameEdit_->setText(m_.hostInfo().machineName());
    userEdit_->setText(m_.hostInfo().userName());
    if (l)
        rightsEdit_->setText(l->text(m_.isAdmin() ? QStringLiteral("e_admin.admin")
                                                  : QStringLiteral("e_admin.keinadmin")));
    // The kernel's version, the distribution where it names itself, the language.
    QStringList systemInfo{QStringLiteral("Linux %1.%2")
                               .arg(m_.hostInfo().systemVersionMajor())
                               .arg(m_.hostInfo().systemVersionMinor())};
    if (!m_.hostInfo().distribution().isEmpty())
        systemInfo << m_.hostInfo().distribution();
    systemInfo << m_.hostInfo().systemLanguage();
    systemVersionEdit_->setText(systemInfo.join(QStringLiteral(", ")));
    versionLabel_->setText(m_.hostInfo().programVersion());
    findChild<QGroupBox *>(QStringLiteral("gb_allgemein"))->setTitle(QString());

    // ts_ip
    showAddresses();
    const QString v6 = probes::localIpv6Address(m_.services().network, m_.hostInfo().machineName());
    if (!v6.isEmpty())
        m_.noteLocalAddressV6(v6);
    localAddressV6Edit_->setText(m_.hostInfo().localAddressV6());
    gatewayAddressV6Edit_->setText(m_.hostInfo().gatewayAddressV6());
    publicAddressV6Edit_->setText(m_.discovery().addressV6());

    // ts_pin
    if (l && !fastPingWarning_->text().isEmpty())
        fastPingWarning_->setText(l->text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
    if (m_.targetTest().idle())
        testTargetButton_->setEnabled(true);

    // ts_anz_nor
    paintColorButtons();
    {
        const QSignalBlocker b1(onlineTextEdit_), b2(offlineTextEdit_);
        onlineTextEdit_->setText(c.onlineText);
        offlineTextEdit_->setText(c.offlineText);
    }
    const QStringList on = l ? l->onlineTextChoices : QStringList();
    const QStringList off = l ? l->offlineTextChoices : QStringList();
    for (auto [box, choiceIndex, customEdit, entries] :
         {std::tuple{onlineTextBox_, c.onlineTextChoice, onlineTextEdit_, on},
          std::tuple{offlineTextBox_, c.offlineTextChoice, offlineTextEdit_, off}}) {
        const QSignalBlocker b(box);
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(choiceIndex);
        box->setMaxVisibleItems(std::max(1, int(entries.size())));
        customEdit->setEnabled(choiceIndex == 1);
    }
    {
        const QSignalBlocker b(normalFontBar_);
        normalFontBar_->setValue(c.fontSize);
    }

    // ts_anz_exp
    for (int i = 0; i < 8; ++i) {
        labelBoxes_[size_t(i)]->setChecked(c.labelShown[size_t(i)]);
        labelColorButtons_[size_t(i)]->setVisible(c.labelShown[size_t(i)]);
    }
    {
        const QSignalBlocker b(expertFontBar_);
        expertFontBar_->setValue(c.expertFontSize);
    }

    // ts_sys
    autostartBox_->setChecked(c.autostart);
    {
        const QSignalBlocker b(languageBox_);
        languageBox_->setEditText(c.language);
    }
    for (QWidget *w :
         {static_cast<QWidget *>(restartDelayLabel_), static_cast<QWidget *>(restartDelayBar_),
          static_cast<QWidget *>(restartSoundBox_)})
        w->setEnabled(c.restartEnabled);

    // ts_tas
    {
        const QSignalBlocker b1(hotkeyKeyBox_), b2(hotkeyPrefixEdit_), b3(hotkeySuffixEdit_);
        hotkeyKeyBox_->setEditText(c.hotkeyKey);
        hotkeyPrefixEdit_->setText(c.hotkeyPrefix);
        hotkeySuffixEdit_->setText(c.hotkeySuffix);
    }
    enableHotkeyControls();

    // ts_unt
    donationLogoGroup_->move(supportGroup_->width() - 10 - donationLogoGroup_->width(),
                             supportGroup_->height() - 10 - donationLogoGroup_->height());
    const int logo = l ? l->donationLogo() : 1;
    for (int i = 0; i < 3; ++i)
        donationLogos_[size_t(i)]->setVisible(i == logo);
}

void OptionsWindow::showAddresses()
{
    localAddressEdit_->setText(m_.hostInfo().localAddress());
    gatewayAddressEdit_->setText(m_.hostInfo().gatewayAddress());
    publicAddressEdit_->setText(m_.discovery().address());
}

void OptionsWindow::onRestartSwitchedOff()
{
    restartBox_->setChecked(false);
}

void OptionsWindow::onPageChanged(int index)
{
    if (index == GeneralPage) {
        if (services_.language)
            rightsEdit_->setText(
                services_.language->text(m_.isAdmin() ? QStringLiteral("e_admin.admin")
                                                      : QStringLiteral("e_admin.keinadmin")));
        m_.rereadMachineName();
        computerNameEdit_->setText(m_.hostInfo().machineName());
    } else if (index == AddressPage) {
        refresh();
    }
}

void OptionsWindow::closeEvent(QCloseEvent *event)
{
    storeState();
    event->accept();
}

void OptionsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed or hidden through the menu, the window's changes go to the store
    // now: a program that runs for months must not keep them only until exit.
    // A hide the window system sends (minimised) is not the user leaving it.
    if (!event->spontaneous())
        m_.saveSettings();
}

void OptionsWindow::storeState()
{
    traceProcedure("FormClose(Sender: TObject; var Action: TCloseAction)");
    settings::Settings &c = m_.settings();
    c.optionsWindowLeft = pos().x();
    c.optionsWindowTop = pos().y();
    if (services_.priority)
        services_.priority->restore();
    // The store keeps 100 targets; further entries of the box are not kept.
    const QStringList list = targetBoxEntries();
    settings::TargetList targetSlots;
    targetlist::copyToSlots(list, targetSlots, 100);
    m_.setTargetList(targetSlots);
    (c.expertMode ? c.expertOptionsPage : c.normalOptionsPage) = tabs->currentIndex();
}

// --- Handlers ---

void OptionsWindow::onPingIntervalChanged(int position)
{
    if (position < 1 || position > int(kPingIntervalSteps.size()))
        return;
    const int ms = kPingIntervalSteps[size_t(position - 1)];
    m_.settings().pingInterval = ms;
    QLabel *valueLabel = pingIntervalLabel_;
    valueLabel->setText(pingIntervalText(ms));
    fastPingWarning_->clear();
    QPalette p = valueLabel->palette();
    if (ms < settings::kMinPingInterval) {
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        if (services_.language)
            fastPingWarning_->setText(
                services_.language->text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
        if (services_.priority)
            services_.priority->raise();
    } else {
        if (services_.priority)
            services_.priority->restore();
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    }
    valueLabel->setPalette(p);
    m_.setFastTickInterval(ms);
}

void OptionsWindow::onRestartDelayChanged(int position)
{
    if (position < 1 || position > int(restartDelays().size()))
        return;
    m_.settings().restartDelay = restartDelays()[size_t(position - 1)];
    restartDelayLabel_->setText(restartDelayText(m_.settings().restartDelay));
}

void OptionsWindow::switchMode()
{
    settings::Settings &c = m_.settings();
    const bool wasPinned = m_.pinned();
    m_.setPinned(false);
    (c.expertMode ? c.expertOptionsPage : c.normalOptionsPage) = tabs->currentIndex();
    mainWindow_.storeGeometry();
    {
        const QSignalBlocker b(expertModeBox_);
        expertModeBox_->setChecked(!c.expertMode);
    }
    c.expertMode = expertModeBox_->isChecked();
    mainWindow_.applyExpertMode();
    raise();
    activateWindow();
    {
        const QSignalBlocker b(tabs);
        const bool expert = c.expertMode;
        for (int i = 0; i < kPageCount; ++i)
            tabs->setTabVisible(i, visiblePages(expert)[size_t(i)]);
        tabs->setCurrentIndex(
            startPage(expert ? c.expertOptionsPage : c.normalOptionsPage, expert));
    }
    showModePages();
    // Pinned again where the new mode put the window, not where the old one had it.
    mainWindow_.setPinned(wasPinned);
}

void OptionsWindow::enableHotkeyControls()
{
    const bool on = hotkeyBox_->isChecked();
    for (QWidget *w :
         {static_cast<QWidget *>(hotkeyKeyBox_), static_cast<QWidget *>(hotkeyPrefixLabel_),
          static_cast<QWidget *>(hotkeyPrefixEdit_), static_cast<QWidget *>(hotkeySuffixLabel_),
          static_cast<QWidget *>(hotkeySuffixEdit_)})
        w->setEnabled(on);
    // After a key that could not be bound another key may be chosen.
    if (hotkeyFailed_)
        hotkeyKeyBox_->setEnabled(true);
}

void OptionsWindow::onAutostartToggled(bool on)
{
    m_.settings().autostart = on;
    if (!services_.autostart)
        return;
    if (on ? services_.autostart->install() : services_.autostart->remove())
        return;
    // The box shows what is there: no entry after a failed write, the entry
    // still there after a failed removal.
    m_.settings().autostart = !on;
    {
        const QSignalBlocker b(autostartBox_);
        autostartBox_->setChecked(!on);
    }
    notify((on ? QStringLiteral("Autostart entry not written: ")
               : QStringLiteral("Autostart entry not removed: "))
           + services_.autostart->error());
}

void OptionsWindow::onHotkeyToggled(bool on)
{
    if (on)
        m_.settings().hotkeyEnabled = true;
    enableHotkeyControls();
    if (!on)
        m_.settings().hotkeyEnabled = false;
    bindHotkey();
}

void OptionsWindow::onHotkeyKeyChanged()
{
    m_.settings().hotkeyKey = hotkeyKeyBox_->currentText();
    m_.settings().hotkeyEnabled = false;
    bindHotkey();
    m_.settings().hotkeyEnabled = hotkeyBox_->isChecked();
    bindHotkey();
}

void OptionsWindow::bindHotkey()
{
    const auto &bind = mainWindow_.optionsHooks.bindHotkey;
    if (!bind)
        return;
    // Switched off, nothing is to be bound and the result says nothing.
    if (!m_.settings().hotkeyEnabled) {
        (void)bind();
        return;
    }
    hotkeyFailed_ = !bind();
    if (!hotkeyFailed_)
        return;
    m_.settings().hotkeyEnabled = false;
    {
        const QSignalBlocker b(hotkeyBox_);
        hotkeyBox_->setChecked(false);
    }
    enableHotkeyControls();
    notify(settings::hotkeyErrorText(m_.settings().hotkeyKey));
}

void OptionsWindow::notify(const QString &text)
{
    if (services_.message)
        services_.message(text);
    else
        showNonModalMessage(text, this, true);
}

void OptionsWindow::chooseColor(settings::Color &color)
{
    std::optional<QColor> chosen;
    if (services_.colorDialog) {
        chosen = services_.colorDialog(lastColor_);
    } else {
        const QColor c = QColorDialog::getColor(lastColor_, this, QStringLiteral("Stift-Farbe"));
        if (c.isValid())
            chosen = c;
    }
    if (chosen) {
        lastColor_ = *chosen;
        color = toStoredColor(*chosen);
    }
    paintColorButtons();
}

void OptionsWindow::paintColorButtons()
{
    const settings::Settings &c = m_.settings();
    paintColors(onlinePenButton_, toQColor(c.onlinePenColor), toQColor(c.onlineBackgroundColor));
    paintColors(onlineBackgroundButton_, toQColor(c.onlinePenColor),
                toQColor(c.onlineBackgroundColor));
    paintColors(offlinePenButton_, toQColor(c.offlinePenColor), toQColor(c.offlineBackgroundColor));
    paintColors(offlineBackgroundButton_, toQColor(c.offlinePenColor),
                toQColor(c.offlineBackgroundColor));
    paintColors(expertPenButton_, toQColor(c.penColor), toQColor(c.backgroundColor));
    paintColors(expertBackgroundButton_, toQColor(c.penColor), toQColor(c.backgroundColor));
    for (size_t i = 0; i < 8; ++i)
        paintColors(labelColorButtons_[i], toQColor(c.labelColor[i]), toQColor(c.backgroundColor));
}

void OptionsWindow::onLanguageChanged(const QString &text)
{
    m_.settings().language = text;
    if (!services_.language)
        return;
    services_.language->setProgramLanguage(text);
    m_.setStatusTexts(services_.language->statusText(true), services_.language->statusText(false));
    refresh();
    mainWindow_.redrawExpertDisplay();
}

void OptionsWindow::onTextChoiceChanged(QComboBox *box, int &choiceIndex, QLineEdit *customEdit)
{
    int i = box->currentIndex();
    // Typed text is none of the entries.
    if (i < 0 || box->itemText(i) != box->currentText())
        i = -1;
    choiceIndex = i;
    customEdit->setEnabled(i == 1);
}

void OptionsWindow::openAddress(QLineEdit *edit)
{
    // The fields hold addresses found on the network; only a real address
    // becomes a link.
    const QHostAddress address(edit->text().trimmed());
    if (address.isNull())
        return;
    openWebPage(QStringLiteral("http://") + address.toString());
}

void OptionsWindow::openWebPage(const QString &address)
{
    if (address.isEmpty())
        return;
    const QUrl url(address);
    if (services_.openUrl)
        services_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void OptionsWindow::onDebugStripClicked()
{
    m_.menuClosed();
    if (mainWindow_.optionsHooks.showDebugItem)
        mainWindow_.optionsHooks.showDebugItem();
}

// --- Ping target entry ---

QStringList OptionsWindow::targetBoxEntries() const
{
    QStringList l;
    for (int i = 0; i < targetBox_->count(); ++i)
        l.append(targetBox_->itemText(i));
    return l;
}

void OptionsWindow::setTargetBoxEntries(const QStringList &list, const QString &text)
{
    const QSignalBlocker b(targetBox_);
    targetBox_->clear();
    targetBox_->addItems(list);
    targetBox_->setCurrentIndex(-1);
    targetBox_->setEditText(text);
}

void OptionsWindow::syncTargetSlots()
{
    settings::TargetList targetSlots = m_.target().list();
    targetlist::copyToSlots(targetBoxEntries(), targetSlots, 7);
    m_.setTargetList(targetSlots);
}

bool OptionsWindow::onTargetBoxKey(int key)
{
    bool consumed = false;
    if (isEnterKey(key)) {
        QStringList list = targetBoxEntries();
        const QString t = targetlist::acceptInput(list, targetBox_->currentText());
        setTargetBoxEntries(list, t);
        focusNextChild();
        consumed = true;
    } else if (key == Qt::Key_Delete) {
        QStringList list = targetBoxEntries();
        const QString t = targetlist::removeEntry(list, targetBox_->currentText());
        if (list.size() != targetBox_->count())
            setTargetBoxEntries(list, t);
        consumed = true;
    }
    syncTargetSlots();
    return consumed;
}

void OptionsWindow::onTestTargetClicked()
{
    m_.cancelTargetTest();
    const QString input = targetBox_->currentText();
    QString t = input.trimmed();
    targetBox_->setEditText(t);
    trace(QStringLiteral("PingTest:co_pingadr.Text/eingabe") + input + u'/' + t,
          diagnostics::Channel::TargetTestDetail);
    if (t.isEmpty())
        t = QStringLiteral("default");
    m_.testTarget(t);
    if (m_.target().isDefaultText(t)) {
        trace(QStringLiteral("PingTest:ping_ipws:_") + m_.target().target() + u'_',
              diagnostics::Channel::TargetTestDetail);
    } else {
        const QString testingText
            = services_.language ? services_.language->text(QStringLiteral("e_status.getestet"))
                                 : QStringLiteral(" is tested...");
        statusEdit_->setText(QStringLiteral(" ") + testingText + t);
        statusEdit_->repaint();
        testTargetButton_->setEnabled(false);
    }
    QStringList list = targetBoxEntries();
    targetlist::removeDuplicates(list);
    if (targetlist::indexOf(list, t) < 0)
        list.append(t);
    setTargetBoxEntries(list, t);
}

bool OptionsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == pingIntervalBar_)
        return true; // the bar follows the mouse only
    if (watched == targetBox_ || watched == targetBox_->lineEdit())
        return onTargetBoxKey(key);
    if (isEnterKey(key)) {
        for (QComboBox *box : {onlineTextBox_, offlineTextBox_})
            if (watched == box || watched == box->lineEdit())
                return true;
        if (watched == hotkeyPrefixEdit_ || watched == hotkeySuffixEdit_)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quovex::presentation

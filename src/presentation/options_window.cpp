#include "presentation/options_window.h"

#include "diagnostics/trace.h"
#include "presentation/language.h"
#include "presentation/options/address_page.h"
#include "presentation/options/expert_view_page.h"
#include "presentation/options/general_page.h"
#include "presentation/options/history_page.h"
#include "presentation/options/hotkey_page.h"
#include "presentation/options/monitoring_page.h"
#include "presentation/options/normal_view_page.h"
#include "presentation/options/ping_page.h"
#include "presentation/options/support_page.h"
#include "presentation/options/system_page.h"
#include "presentation/options_rules.h"
#include "ui_options_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>

namespace quovex::presentation {

namespace {

/** The pages in the order of their tabs. */
enum PageIndex {
    GeneralPageIndex,
    AddressPageIndex,
    PingPageIndex,
    NormalViewPageIndex,
    ExpertViewPageIndex,
    SystemPageIndex,
    HotkeyPageIndex,
    SupportPageIndex,
    // Added last, so that the page numbers users have stored keep their pages.
    HistoryPageIndex,
    MonitoringPageIndex
};

/** Tabs with less room beside their captions, so that the pages of a mode
 *  share the window's fixed width; captions wider still (the German ones of
 *  the expert mode) scroll with the tab bar's arrows. */
class NarrowTabStyle : public QProxyStyle {
public:
    /** Over a style of the application's kind of its own, without the object
     *  name the factory gives it (object names here are catalogue keys). */
    NarrowTabStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
        if (baseStyle())
            baseStyle()->setObjectName(QString());
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 6;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

OptionsWindow::OptionsWindow(core::Monitor &monitor, OptionsServices services, QSize screen,
                             QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_(monitor), screen_(screen), context_(monitor, std::move(services), *this),
      ui_(std::make_unique<Ui::OptionsWindow>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->setupUi(this);
    // Object names are catalogue keys; the window and its status bar have none.
    setObjectName(QString());
    ui_->statusBar->setObjectName(QString());
    QTabBar *tabBar = ui_->PG->tabBar();
    auto *tabStyle = new NarrowTabStyle;
    tabStyle->setParent(tabBar);
    tabBar->setStyle(tabStyle);
    addPages();
    initialize();
    m_.setOptionsOpen(true);
    connect(&m_.notifier(), &core::MonitorNotifier::statusLine, this,
            [this](const QString &text) { pingPage_->showStatus(text); });
    connect(&m_.notifier(), &core::MonitorNotifier::targetTestReleased, this,
            [this] { pingPage_->releaseTestButton(); });
}

OptionsWindow::~OptionsWindow()
{
    m_.setOptionsOpen(false);
    disconnect(&m_.notifier(), nullptr, this, nullptr);
}

void OptionsWindow::addPages()
{
    generalPage_ = new GeneralPage(context_);
    addressPage_ = new AddressPage(context_);
    pingPage_ = new PingPage(context_);
    auto *normalViewPage = new NormalViewPage(context_);
    auto *expertViewPage = new ExpertViewPage(context_);
    systemPage_ = new SystemPage(context_);
    auto *hotkeyPage = new HotkeyPage(context_);
    auto *supportPage = new SupportPage(context_);
    auto *historyPage = new HistoryPage(context_);
    auto *monitoringPage = new MonitoringPage(context_);
    pages_ = {generalPage_, addressPage_, pingPage_,   normalViewPage, expertViewPage,
              systemPage_,  hotkeyPage,   supportPage, historyPage,    monitoringPage};
    for (OptionsPage *page : pages_)
        ui_->PG->addTab(page, QString());
    // The pages joined the focus chain after the box below them; the box goes
    // back behind them, so that Tab runs through a page before it.
    QWidget *lastInPages = nullptr;
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (ui_->PG->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            lastInPages = w;
    if (lastInPages)
        QWidget::setTabOrder(lastInPages, ui_->cb_exp_ans);

    connect(ui_->PG, &QTabWidget::currentChanged, this, &OptionsWindow::onPageChanged);
    connect(ui_->cb_exp_ans, &QCheckBox::toggled, this, [this] {
        if (!context_.filling)
            switchMode();
    });
    connect(generalPage_, &GeneralPage::debugItemRequested, this,
            &OptionsWindow::debugItemRequested);
    connect(supportPage, &SupportPage::debugItemRequested, this,
            &OptionsWindow::debugItemRequested);
    connect(normalViewPage, &NormalViewPage::normalLabelChanged, this,
            &OptionsWindow::normalLabelChanged);
    connect(expertViewPage, &ExpertViewPage::expertLayoutChanged, this,
            &OptionsWindow::expertLayoutChanged);
    connect(expertViewPage, &ExpertViewPage::displaySettingsChanged, this,
            &OptionsWindow::displaySettingsChanged);
    connect(expertViewPage, &ExpertViewPage::transparencyChanged, this,
            &OptionsWindow::transparencyChanged);
    connect(systemPage_, &SystemPage::languageChanged, this, [this] {
        refresh();
        emit expertLayoutChanged();
    });
}

// --- Opening, filling, page change, closing ---

void OptionsWindow::initialize()
{
    traceProcedure("FormCreate(Sender: TObject)");
    context_.filling = true;
    settings::Settings &c = m_.settings();
    setWindowTitle(QStringLiteral("BFS Quovex"));
    // The hot key page goes before the system page: a key that cannot be bound
    // is reported before an autostart entry that cannot be written.
    for (int page : {GeneralPageIndex, AddressPageIndex, PingPageIndex, NormalViewPageIndex,
                     ExpertViewPageIndex, HotkeyPageIndex, SystemPageIndex, SupportPageIndex,
                     HistoryPageIndex, MonitoringPageIndex})
        pages_[size_t(page)]->initialize();

    const QPoint position
        = optionsWindowPosition(QPoint(c.optionsWindowLeft, c.optionsWindowTop), screen_);
    c.optionsWindowLeft = position.x();
    c.optionsWindowTop = position.y();
    move(position);

    ui_->cb_exp_ans->setChecked(c.expertMode);
    const bool expert = c.expertMode;
    {
        // The page is chosen before the tabs of the mode exist; PGChange runs
        // with the fill below.
        const QSignalBlocker b(ui_->PG);
        ui_->PG->setCurrentIndex(
            startPage(expert ? c.expertOptionsPage : c.normalOptionsPage, expert));
    }
    showModePages();
    context_.filling = false;
}

void OptionsWindow::showModePages()
{
    QTabWidget *tabs = ui_->PG;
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
    applyCatalogueTexts();
    for (OptionsPage *page : pages_)
        page->load(m_.settings());
}

void OptionsWindow::applyCatalogueTexts()
{
    const Language *l = context_.services.language;
    if (!l)
        return;
    for (int i = 0; i < ui_->PG->count(); ++i)
        ui_->PG->setTabText(i, l->text(ui_->PG->widget(i)->objectName() + QStringLiteral(".text")));
    // Captions and hints go by control name.
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString name = w->objectName();
        // The warning shows only while the interval is fast.
        if (name.isEmpty() || w == pingPage_->fastPingWarning())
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

void OptionsWindow::showAddresses()
{
    addressPage_->showAddresses();
}

void OptionsWindow::onRestartSwitchedOff()
{
    systemPage_->switchRestartOff();
}

void OptionsWindow::onPageChanged(int index)
{
    if (index == GeneralPageIndex)
        generalPage_->rereadMachine();
    else if (index == AddressPageIndex)
        refresh();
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
    if (context_.services.priority)
        context_.services.priority->restore();
    pingPage_->storeTargets();
    (c.expertMode ? c.expertOptionsPage : c.normalOptionsPage) = ui_->PG->currentIndex();
}

void OptionsWindow::switchMode()
{
    settings::Settings &c = m_.settings();
    const bool wasPinned = m_.pinned();
    m_.setPinned(false);
    (c.expertMode ? c.expertOptionsPage : c.normalOptionsPage) = ui_->PG->currentIndex();
    emit geometryToStore();
    {
        const QSignalBlocker b(ui_->cb_exp_ans);
        ui_->cb_exp_ans->setChecked(!c.expertMode);
    }
    c.expertMode = ui_->cb_exp_ans->isChecked();
    emit modeChanged();
    raise();
    activateWindow();
    {
        const QSignalBlocker b(ui_->PG);
        const bool expert = c.expertMode;
        for (int i = 0; i < kPageCount; ++i)
            ui_->PG->setTabVisible(i, visiblePages(expert)[size_t(i)]);
        ui_->PG->setCurrentIndex(
            startPage(expert ? c.expertOptionsPage : c.normalOptionsPage, expert));
    }
    showModePages();
    // Pinned again where the new mode put the window, not where the old one had it.
    emit pinnedToRestore(wasPinned);
}

} // namespace quovex::presentation

#pragma once

#include "presentation/options/options_page.h"

#include <QStringList>
#include <memory>

namespace Ui {
class PingPage;
}

namespace quovex::presentation {

/** "ts_pin": the ping interval and the ping target with its test. */
class PingPage : public OptionsPage {
    Q_OBJECT
public:
    explicit PingPage(OptionsContext &context, QWidget *parent = nullptr);
    ~PingPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;
    /** The monitor's status line for the target field. */
    void showStatus(const QString &text);
    /** The target test is over: another may start. */
    void releaseTestButton();
    /** On closing: the box's targets become the stored list (the store keeps 100). */
    void storeTargets();
    /** The warning that shows its catalogue text only while the interval is fast. */
    const QWidget *fastPingWarning() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onIntervalChanged(int position);
    void onTestTargetClicked();
    bool onTargetBoxKey(int key);
    void syncTargetSlots();
    QStringList targetBoxEntries() const;
    void setTargetBoxEntries(const QStringList &list, const QString &text);

    std::unique_ptr<Ui::PingPage> ui_;
};

} // namespace quovex::presentation

#include "presentation/address_hotkey.h"

#include "core/hotkey_zeichen.h"
#include "core/monitor.h"
#include "diagnostics/trace.h"

namespace quovex::presentation {

QString tippbarFiltern(const QString &text)
{
    QString kept;
    for (const QChar ch : text)
        if (core::hotkeyTippbar(ch))
            kept += ch;
    return kept;
}

int fTasteNummer(const QString &key)
{
    for (int n = 2; n <= 11; ++n)
        if (key == QStringLiteral("F%1").arg(n))
            return n;
    return 0;
}

QList<platform::Tastendruck> tastenPlanen(const QString &text,
                                          const QList<platform::Tastenbelegung> &belegung)
{
    QList<platform::Tastendruck> plan;
    for (const QChar ch : text) {
        platform::Tastendruck druck{0, false, ch};
        for (const auto &taste : belegung) {
            if (taste.ohneShift == ch) {
                druck.keycode = taste.keycode;
                break;
            }
        }
        if (druck.keycode == 0) {
            for (const auto &taste : belegung) {
                if (taste.mitShift == ch) {
                    druck = {taste.keycode, true, ch};
                    break;
                }
            }
        }
        plan << druck;
    }
    return plan;
}

AddressHotkey::AddressHotkey(core::Monitor &monitor, platform::Hotkey *dienst)
    : m_(monitor), dienst_(dienst)
{
    if (dienst_)
        dienst_->gedrueckt = [this] { ipeinfuegen(); };
}

AddressHotkey::~AddressHotkey()
{
    if (dienst_) {
        dienst_->gedrueckt = nullptr;
        if (gebunden_)
            dienst_->loesen();
    }
}

bool AddressHotkey::Hotkey_initialisieren()
{
    debug_prozedur("Hotkey_initialisieren");
    if (dienst_)
        dienst_->loesen();
    gebunden_ = false;
    if (!m_.cfg.hotkey_on_b)
        return false;
    const int taste = fTasteNummer(m_.cfg.hotkey_key_s);
    if (taste == 0 || !dienst_)
        return false;
    gebunden_ = dienst_->binden(taste);
    return gebunden_;
}

void AddressHotkey::ipeinfuegen()
{
    debug_prozedur("ipeinfuegen");
    if (!dienst_)
        return;
    // The placeholder, or an address from before the line dropped, would land
    // in the user's document as if it were the address: a beep says the key
    // was heard and there is nothing to type.
    if (m_.pc_ist_offline_b || m_.routerwanip.isEmpty() || m_.routerwanip == m_.routerwanip_vorgabe) {
        debug_ausgabe(QStringLiteral("ipeinfuegen: no public address known, nothing typed"),
                      diagnostics::Kanal::alle_Proceduraufrufe);
        if (m_.hooks.beep)
            m_.hooks.beep();
        return;
    }
    const QString text = tippbarFiltern(m_.cfg.hotkey_prae_s + m_.routerwanip + m_.cfg.hotkey_post_s);
    dienst_->tippen(tastenPlanen(text, dienst_->tastenbelegung()));
}

} // namespace quovex::presentation

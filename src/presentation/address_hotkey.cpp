/*
 * Turns a press of the bound function key into typed text: prefix, public address and suffix.
 * bind() takes the key from the settings and registers it with the service, whose pressed callback
 * runs typeAddress(). That filters the text, plans one stroke per character on the service's key
 * layout and hands the plan back to the service.
 */
#include "presentation/address_hotkey.h"

#include "core/hotkey_characters.h"
#include "core/monitor.h"
#include "diagnostics/trace.h"

namespace quovex::presentation {

QString typeableOnly(const QString &text)
{
    QString kept;
    for (const QChar ch : text)
        if (core::hotkeyCanType(ch))
            kept += ch;
    return kept;
}

int functionKeyNumber(const QString &key)
{
    // The spelling must match in full: "F5" gives 5, while "f5", "F05" and "F12" fall through to
    // 0, which bind() takes as no key.
    for (int n = 2; n <= 11; ++n)
        if (key == QStringLiteral("F%1").arg(n))
            return n;
    return 0;
}

QList<platform::KeyStroke> planKeyStrokes(const QString &text,
                                          const QList<platform::KeyMapping> &keyLayout)
{
    QList<platform::KeyStroke> plan;
    for (const QChar ch : text) {
        platform::KeyStroke press{0, false, ch};
        for (const auto &entry : keyLayout) {
            if (entry.plain == ch) {
                press.keycode = entry.keycode;
                break;
            }
        }
        // Shift is tried only when no key gives the character alone. A character found in neither
        // pass stays in the plan with keycode 0.
        if (press.keycode == 0) {
            for (const auto &entry : keyLayout) {
                if (entry.shifted == ch) {
                    press = {entry.keycode, true, ch};
                    break;
                }
            }
        }
        plan << press;
    }
    return plan;
}

AddressHotkey::AddressHotkey(core::Monitor &monitor, platform::Hotkey *service)
    : m_(monitor), service_(service)
{
    if (service_)
        service_->pressed = [this] { typeAddress(); };
}

AddressHotkey::~AddressHotkey()
{
    // The callback holds a bare this, so it must go before the object does.
    if (service_) {
        service_->pressed = nullptr;
        if (bound_)
            service_->release();
    }
}

bool AddressHotkey::bind()
{
    traceProcedure("Hotkey_initialisieren");
    // Releasing before the settings are read means that switching the hot key off also frees the
    // old key.
    if (service_)
        service_->release();
    bound_ = false;
    if (!m_.settings().hotkeyEnabled)
        return false;
    const int fKey = functionKeyNumber(m_.settings().hotkeyKey);
    if (fKey == 0 || !service_)
        return false;
    bound_ = service_->bind(fKey);
    return bound_;
}

void AddressHotkey::typeAddress()
{
    traceProcedure("ipeinfuegen");
    if (!service_)
        return;
    // The placeholder, or an address from before the line dropped, would land
    // in the user's document as if it were the address: a beep says the key
    // was heard and there is nothing to type.
    if (m_.connection().isOffline() || !m_.discovery().hasAddress()) {
        trace(QStringLiteral("ipeinfuegen: no public address known, nothing typed"),
              diagnostics::Channel::AllCalls);
        m_.requestBeep();
        return;
    }
    const settings::Settings &c = m_.settings();
    const QString text = typeableOnly(c.hotkeyPrefix + m_.discovery().address() + c.hotkeySuffix);
    service_->typeKeys(planKeyStrokes(text, service_->keyMappings()));
}

} // namespace quovex::presentation

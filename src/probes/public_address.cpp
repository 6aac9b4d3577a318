#include "probes/public_address.h"

#include "diagnostics/trace.h"
#include "probes/icmp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace quovex::probes {

QStringList seitenlisteVorgabe()
{
    return {
        QStringLiteral("http://www.wieistmeineip.de/"),
        QStringLiteral("http://checkip.dyndns.org/"),
        QStringLiteral("http://www.meineipadresse.de/"),
        QStringLiteral("http://www.wie-ist-meine-ip.net/"),
        QStringLiteral("http://checkip.dns.he.net/"),
        QStringLiteral("http://www.utrace.de/"),
        QStringLiteral("http://www.meine-ip-adresse.de/"),
        QStringLiteral("http://www.ip-ermitteln.de/"),
        QStringLiteral("http://www.heise.de/netze/tools/meine-ip-adresse/"),
        QStringLiteral("http://www.meine-ip-adresse.de/"),
        QStringLiteral("http://www.whatismyip.com/"),
        QStringLiteral("http://www.ip-adress.com/"),
        QStringLiteral("http://www.proxy-listen.de/azenv.php"),
        QStringLiteral("http://ip.he.net/"),
        QStringLiteral("http://www.wasistmeineip.de/"),
        QStringLiteral("http://www.showmyip.com/"),
        QStringLiteral("http://www.network-tools.com/"),
        QStringLiteral("http://www.dein-ip-check.de/"),
        QStringLiteral("http://www.privacy.net/analyzer/"),
        QStringLiteral("http://www.ipchicken.com/"),
        QStringLiteral("http://www.selfphp.de/code_snippets/code_snippet.php?id=4"),
        QStringLiteral("http://www.whatismyipaddress.com/"),
        QStringLiteral("http://www.meine-aktuelle-ip.de/"),
        QStringLiteral("http://www.all-nettools.com/toolbox/"),
        QStringLiteral("http://ipecho.net/plain"),
        QStringLiteral("http://www.ip-adresse-ermitteln.de/"),
        QStringLiteral("http://icanhazip.com/"),
        QStringLiteral("http://www.whatsmyip.org/"),
        QStringLiteral("http://checkip.amazonaws.com/"),
        QStringLiteral("http://www.myip.ch/"),
        QStringLiteral("http://whatismyip.akamai.com/"),
        QStringLiteral("http://www.displaymyip.com/"),
        QStringLiteral("http://myip.dnsomatic.com/"),
        QStringLiteral("http://ifconfig.me/ip"),
        QStringLiteral("http://api.ipify.org/"),
    };
}

void seitenlisteMischen(QStringList &liste, const std::function<int(int)> &zufall)
{
    const int bereich = int(std::min<qsizetype>(33, liste.size()));
    for (qsizetype i = 0; i < liste.size(); ++i)
        liste.swapItemsAt(i, zufall(bereich));
}

QString seiteAusBloecken(const QByteArray &body)
{
    constexpr qsizetype kBlock = 1024;
    QString seite;
    for (qsizetype pos = 0; pos < body.size(); pos += kBlock) {
        QByteArray block = body.mid(pos, kBlock);
        if (const qsizetype nul = block.indexOf('\0'); nul >= 0)
            block.truncate(nul);
        seite += QString::fromLatin1(block);
    }
    return seite;
}

QString GetHTML(platform::HttpClient *http, const QString &adresse, const GetHtmlOptions &options)
{
    if (!http) {
        debug_ausgabe(QStringLiteral("GetHTML/hSession-Exception:Konnte keine Verbindung zum Internet herstellen."),
                      diagnostics::Kanal::keiner);
        return {};
    }
    platform::HttpClient::Request request;
    request.url = adresse;
    request.userAgent = QByteArrayLiteral("Mozilla 3.0 (compatible)");
    request.timeoutMs = options.timeoutMs;
    request.maxBytes = options.maxBytes;
    const platform::HttpClient::Response response = http->get(request);
    switch (response.outcome) {
    case platform::HttpClient::Outcome::OpenFailed:
        debug_ausgabe(QStringLiteral("GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen."),
                      diagnostics::Kanal::keiner);
        return {};
    case platform::HttpClient::Outcome::TimedOut:
        debug_ausgabe(QStringLiteral("GetHTML/Zeitlimit: Seite nicht in %1 ms geladen.")
                          .arg(options.timeoutMs),
                      diagnostics::Kanal::keiner);
        return {};
    case platform::HttpClient::Outcome::CutShort:
        // Part of a page is no page: what came may end before the address, or
        // in the middle of it.
        debug_ausgabe(response.capped
                          ? QStringLiteral("GetHTML/Seite nach %1 Bytes abgeschnitten.").arg(options.maxBytes)
                          : QStringLiteral("GetHTML/Seite unvollständig: Verbindung vor dem Ende abgebrochen."),
                      diagnostics::Kanal::keiner);
        return {};
    case platform::HttpClient::Outcome::Ok:
        break;
    }
    return seiteAusBloecken(response.body);
}

bool kannOeffentlichSein(const QString &adresse)
{
    const QList<QStringView> gruppen = QStringView(adresse).split(u'.');
    if (gruppen.size() != 4)
        return false;
    uint32_t zahl = 0;
    for (QStringView gruppe : gruppen) {
        bool ok = false;
        const uint wert = gruppe.toUInt(&ok, 10);
        if (!ok || wert > 255)
            return false;
        zahl = zahl << 8 | wert;
    }
    struct Bereich {
        uint32_t netz;
        int praefix;
    };
    static constexpr Bereich kNiemalsOeffentlich[] = {
        {0x00000000, 8},  // "this network"
        {0x0a000000, 8},  // private
        {0x64400000, 10}, // shared address space of carrier-grade NAT
        {0x7f000000, 8},  // loopback
        {0xa9fe0000, 16}, // link-local
        {0xac100000, 12}, // private
        {0xc0a80000, 16}, // private
        {0xffffffff, 32}, // limited broadcast
    };
    for (const Bereich &b : kNiemalsOeffentlich)
        if ((zahl >> (32 - b.praefix)) == (b.netz >> (32 - b.praefix)))
            return false;
    return true;
}

void seiteScannen(const QString &seite, int n, IpSlots &faecher, QString *sammlung)
{
    const QString nr = QString::number(n);
    constexpr auto kanal = diagnostics::Kanal::debug_wanip;
    // A page can hold a million dots; build the trace line only when it is shown.
    const bool spuren = diagnostics::TraceRouter::instance().wants(kanal);
    // The rest of the page still to scan begins at `anfang`; scanning deletes
    // from the front, which moving `anfang` stands for.
    qsizetype anfang = 0;
    const qsizetype laenge = seite.size();
    for (;;) {
        const qsizetype punkt = seite.indexOf(u'.', anfang);
        if (punkt < 0)
            break;
        // Exactly three characters are kept before the first dot.
        if (punkt - anfang > 3)
            anfang = punkt - 3;
        const bool zuKurz = laenge - anfang < 7;
        // Those three characters and what follows, fifteen in all, digits and dots only.
        QString kandidat;
        if (!zuKurz) {
            const qsizetype ende = std::min(laenge, anfang + 15);
            for (qsizetype i = anfang; i < ende; ++i) {
                const QChar c = seite[i];
                if ((c >= u'0' && c <= u'9') || c == u'.')
                    kandidat += c;
            }
        }
        if (spuren)
            debug_ausgabe(nr + QStringLiteral(".Versuch-Pre-Result: ") + kandidat, kanal);
        if (zuKurz)
            break;
        // A well-formed address has exactly three dots; the count spares the
        // check on pages full of dots. An address that can never be the public
        // one (a router's or captive portal's page names the LAN side) is
        // skipped like an invalid one.
        if (kandidat.size() >= 7 && kandidat.count(u'.') == 3 && isipok(kandidat)
            && kannOeffentlichSein(kandidat)) {
            debug_ausgabe(QStringLiteral("gültige IP(mipad):") + kandidat, diagnostics::Kanal::ipsammlung);
            if (sammlung)
                *sammlung += kandidat + u';';
            for (QString &fach : faecher) {
                if (fach.isEmpty()) {
                    fach = kandidat;
                    break;
                }
            }
        }
        anfang = punkt + 1;
    }
}

QString ipNachUebereinstimmung(const IpSlots &s, const QString &bisher)
{
    auto gleich = [&s](size_t a, size_t b) { return !s[a].isEmpty() && s[a] == s[b]; };
    QString ergebnis = bisher;
    if (gleich(0, 1))
        ergebnis = s[0];
    if (gleich(0, 2))
        ergebnis = s[0];
    if (gleich(0, 3))
        ergebnis = s[0];
    if (gleich(1, 2))
        ergebnis = s[1];
    if (gleich(1, 3))
        ergebnis = s[1];
    if (gleich(2, 3))
        ergebnis = s[2];
    if (!s[0].isEmpty() && s[1].isEmpty() && s[2].isEmpty() && s[3].isEmpty())
        ergebnis = s[0];
    return ergebnis;
}

QString ipAusSeite(const QString &seite)
{
    IpSlots faecher;
    seiteScannen(seite, 1, faecher);
    return ipNachUebereinstimmung(faecher, QStringLiteral("00"));
}

QString sammelOrdnerWaehlen(const QString &programmOrdner, const QString &ersatz)
{
    const QFileInfo ordner(programmOrdner);
    if (!programmOrdner.isEmpty() && ordner.isDir() && ordner.isWritable())
        return programmOrdner;
    QDir().mkpath(ersatz);
    return ersatz;
}

QString sammelOrdnerStandard()
{
    return sammelOrdnerWaehlen(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

WanIpAntwort wanip_ermitteln(const WanIpAuftrag &auftrag, platform::HttpClient *http)
{
    // A collection run asks every page but the last, as it always has.
    constexpr qsizetype kSammelSeiten = 34;
    constexpr auto kanalDebug = diagnostics::Kanal::debug_wanip;
    QString ergebnis = QStringLiteral("00");
    IpSlots faecher;
    QString sammlung;
    QString erstesErgebnis;
    // A collection run always starts at the top of the list.
    qsizetype i = auftrag.ipsammlung_b || auftrag.seite < 0 || auftrag.seite >= auftrag.seitenliste.size()
        ? 0
        : auftrag.seite;
    for (;;) {
        QString adresse = auftrag.seitenliste.value(i);
        if (!adresse.toLower().contains(QStringLiteral("http://")))
            adresse.prepend(QStringLiteral("http://"));
        const QString nr = QString::number(i + 1);
        const QString versuch = nr + QStringLiteral(".Versuch-Adresse: ");
        debug_ausgabe(versuch + adresse, diagnostics::Kanal::ipsammlung);
        debug_ausgabe(versuch + adresse, kanalDebug);
        const QString seite = auftrag.wanip_testmodus_b ? auftrag.wanip_testseite
                                                        : GetHTML(http, adresse, auftrag.html);
        debug_ausgabe(versuch + seite + QStringLiteral("\r\n\r\n"), kanalDebug);
        if (auftrag.ipsammlung_b)
            sammlung += QStringLiteral("\r\n\r\n") + adresse + u':';
        seiteScannen(seite, int(i + 1), faecher, auftrag.ipsammlung_b ? &sammlung : nullptr);
        ergebnis = ipNachUebereinstimmung(faecher, ergebnis);
        if (!auftrag.ipsammlung_b)
            break;
        if (erstesErgebnis.isEmpty())
            erstesErgebnis = ergebnis;
        ergebnis.clear();
        ++i;
        if (i >= kSammelSeiten || i >= auftrag.seitenliste.size())
            break;
    }

    WanIpAntwort antwort{ergebnis, false};
    if (auftrag.ipsammlung_b) {
        antwort.ergebnis = erstesErgebnis;
        QFile datei(QDir(auftrag.sammelOrdner).filePath(QString::fromLatin1(kSammeldatei)));
        if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("collection file cannot be opened");
        const QByteArray bytes = sammlung.toLatin1();
        if (datei.write(bytes) != bytes.size() || !datei.flush())
            throw std::runtime_error("collection file cannot be written");
        antwort.sammlungGeschrieben = true;
    }
    debug_ausgabe(QString::number(i + 1) + QStringLiteral(".Versuch-Result: ") + antwort.ergebnis,
                  kanalDebug);
    return antwort;
}

} // namespace quovex::probes

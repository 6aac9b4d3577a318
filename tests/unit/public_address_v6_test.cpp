// The public IPv6 address: the page scan's IPv6 candidates.

#include "probes/public_address.h"

#include <QtTest>

using namespace quovex;
using platform::IpFamily;

namespace {

// Separates addresses by more than one candidate's run.
const QString gap = QStringLiteral(" -------------------- ");

} // namespace

class PublicAddressV6Test : public QObject {
    Q_OBJECT

private slots:
    void extraction_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("answer");
        QTest::newRow("plain text page") << "2001:db8::7\n"
                                         << "2001:db8::7";
        QTest::newRow("in HTML, shown compressed")
            << "<html><body><p>Your IP address is <b>2001:DB8:0:0:0:0:0:7</b></p></body></html>"
            << "2001:db8::7";
        QTest::newRow("long and short forms of one address agree")
            << "2001:0db8:0000:0000:0000:0000:0000:0007" + gap + "2001:db8::1" + gap + "2001:db8::7"
            << "2001:db8::7";
        QTest::newRow("two different addresses give none") << "2001:db8::1" + gap + "2001:db8::2"
                                                           << "00";
        QTest::newRow("agreement among the first four wins")
            << "2001:db8::1" + gap + "2001:db8::2" + gap + "2001:db8::3" + gap + "2001:db8::2" + gap
                   + "2001:db8::1"
            << "2001:db8::2";
        QTest::newRow("a fifth candidate is not counted")
            << "2001:db8::1" + gap + "2001:db8::2" + gap + "2001:db8::3" + gap + "2001:db8::4" + gap
                   + "2001:db8::2"
            << "00";
        QTest::newRow("label glued on with a colon") << "IPv6:2001:db8::7 ip:2001:db8::7"
                                                     << "2001:db8::7";
        QTest::newRow("label ending in a hex letter") << "Adresse:2001:db8::7"
                                                      << "2001:db8::7";
        QTest::newRow("colon after the address") << "Ihre IP 2001:db8::7: notiert"
                                                 << "2001:db8::7";
        QTest::newRow("end of a sentence") << "Your address is 2001:db8::7."
                                           << "2001:db8::7";
        QTest::newRow("in brackets with a port") << "http://[2001:db8::7]:8080/"
                                                 << "2001:db8::7";
        QTest::newRow("JSON") << R"({"ip":"2001:db8::7","v":6})"
                              << "2001:db8::7";
        QTest::newRow("skipped addresses take no slot")
            << "fe80::1%eth0" + gap + "fd12:3456::1" + gap + "::1" + gap + "ff02::1" + gap
                   + "::" + gap + "::ffff:c000:207" + gap + "64:ff9b::c000:207" + gap + "fec0::1"
                   + gap + "2001:20::1" + gap + "2001:db8::7" + gap + "2001:db8::7"
            << "2001:db8::7";
        QTest::newRow("IPv4-mapped in dotted form") << "::ffff:203.0.113.7"
                                                    << "00";
        QTest::newRow("address with a dotted tail") << "2001:db8::203.0.113.7"
                                                    << "00";
        QTest::newRow("page without a colon") << "Ihre IP: unbekannt. 203.0.113.7"
                                              << "00";
        QTest::newRow("only colons") << "::::::"
                                     << "00";
        QTest::newRow("three colons") << "a:::b"
                                      << "00";
        QTest::newRow("two double colons") << "2001::db8::7"
                                           << "00";
        QTest::newRow("nine groups") << "2001:db8:1:2:3:4:5:6:7"
                                     << "00";
        QTest::newRow("group of five digits") << "2001:db8::12345"
                                              << "00";
        QTest::newRow("address inside a long colon run")
            << QString(5000, u':') + "2001:db8::7" + QString(5000, u':') << "00";
        QTest::newRow("address glued to a long hex word") << QString(5000, u'a') + "2001:db8::7"
                                                          << "00";
        QTest::newRow("times, hardware addresses and style sheets")
            << "Stand 12:30:45, MAC 00:1a:2b:3c:4d:5e, EUI 00:1a:2b:ff:fe:3c:4d:5e, "
               "a::after, li:hover, dead:beef::1, http://x.test/"
            << "00";
    }
    void extraction()
    {
        QFETCH(QString, page);
        QFETCH(QString, answer);
        QCOMPARE(probes::addressFromPage(page, IpFamily::V6), answer);
    }

    void eachFamilyFromItsOwnSlots_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("v4");
        QTest::addColumn<QString>("v6");
        QTest::newRow("a page printing both families")
            << "<p>IPv4: 203.0.113.7</p>" + gap + "<p>IPv6: 2001:db8::7</p>"
            << "203.0.113.7"
            << "2001:db8::7";
        QTest::newRow("an IPv6 address spoils no IPv4 agreement")
            << "203.0.113.7" + gap + "2001:db8::1" + gap + "2001:db8::2" + gap + "203.0.113.7"
            << "203.0.113.7"
            << "00";
        QTest::newRow("IPv4-mapped counts for IPv4 only") << "::ffff:203.0.113.7"
                                                          << "203.0.113.7"
                                                          << "00";
    }
    void eachFamilyFromItsOwnSlots()
    {
        QFETCH(QString, page);
        QFETCH(QString, v4);
        QFETCH(QString, v6);
        QCOMPARE(probes::addressFromPage(page), v4);
        QCOMPARE(probes::addressFromPage(page, IpFamily::V6), v6);
    }

    void rangesThatAreNeverPublic_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("possible");
        const QList<std::pair<const char *, bool>> rows = {
            {"::", false}, // unspecified
            {"::1", false}, // loopback
            {"::c000:207", false}, // IPv4-compatible
            {"::ffff:c000:207", false}, // IPv4-mapped
            {"64:ff9b::c000:207", false}, // IPv4 host behind a translator
            {"64:ff9b:1::1", false},
            {"100::1", false}, // discard-only
            {"1fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
            {"2000::", true},
            {"2001::1", true}, // Teredo
            {"2001:db8::", true}, // documentation
            {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"2001:f:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"2001:10::1", false}, // ORCHID
            {"2001:20::1", false}, // ORCHIDv2
            {"2001:2f:ffff:ffff:ffff:ffff:ffff:ffff", false},
            {"2001:30::", true},
            {"2002:cb00:7107::1", true}, // 6to4
            {"2a00:1450:4001:80b::200e", true},
            {"3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"4000::1", false}, // not assigned
            {"fc00::1", false}, // unique local
            {"fd12:3456::1", false},
            {"fe80::1", false}, // link-local
            {"fec0::1", false}, // site-local
            {"ff02::1", false}, // multicast
            {"203.0.113.7", false}, // IPv4
        };
        for (const auto &[address, possible] : rows)
            QTest::newRow(address) << QString::fromLatin1(address) << possible;
    }
    void rangesThatAreNeverPublic()
    {
        QFETCH(QString, address);
        QFETCH(bool, possible);
        QCOMPARE(probes::canBePublicV6(QHostAddress(address)), possible);
    }
};

QTEST_GUILESS_MAIN(PublicAddressV6Test)
#include "public_address_v6_test.moc"

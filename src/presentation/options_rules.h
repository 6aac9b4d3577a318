#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace quovex::presentation {

/** The ping interval bar's steps in ms, positions 1..20. */
inline constexpr std::array<int, 20> kPingIntervalSteps
    = {100,  250,  500,  750,  1000, 1500, 2000, 2250, 2500,  2750,
       3000, 3500, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 30000};

/** The restart delays of the restart bar, positions 1..13, "hh:nn:ss". */
const std::array<QString, 13> &restartDelays();

/** Bar position (1..20) for a stored interval: the step it equals, else the
 *  nearest one, the slower of two equally near. */
int pingStep(int ms);
/** Interval in seconds with two decimals in the user's number format and " s". */
QString pingIntervalText(int ms);

/** Bar position (1..13) for a stored restart delay: the entry it equals, else the
 *  nearest by seconds, the longer of two equally near. */
int restartStep(const QString &hhnnss);
/** "05 s" below a minute, else "01:30 min". */
QString restartDelayText(const QString &hhnnss);

/** Number of pages of the options window and which of them each mode shows. */
inline constexpr int kPageCount = 10;
std::array<bool, kPageCount> visiblePages(bool expert);
/** The page to open for a stored index: the index when the mode shows it, else
 *  page 0. */
int startPage(int stored, bool expert);

/** The options window's place for a stored position: a left outside
 *  0..W−200 becomes (W−400)/2, a top outside 0..H−200 becomes (H−400)/2. */
QPoint optionsWindowPosition(QPoint stored, QSize screen);

/** Rules of the ping target box's list. Entries compare as whole texts,
 *  ignoring letter case. */
namespace targetlist {
int indexOf(const QStringList &list, const QString &text);
/** Every entry once, at the place of its last occurrence, order kept. */
void removeDuplicates(QStringList &list);
/** Enter: the box text trimmed, de-duplicated list, the text appended unless
 *  present. Returns the box's new text. */
QString acceptInput(QStringList &list, const QString &boxText);
/** Delete: removes the entry equal to the box text when at least two entries are
 *  there and the text is not "default". Returns the box's new text (the first
 *  entry after a removal, otherwise unchanged). */
QString removeEntry(QStringList &list, const QString &boxText);
/** Copies the list into slots 1..bis of `faecher` (index 0 unused), emptying the
 *  rest of those slots. Entries beyond `bis` are not copied. */
template <size_t N>
void copyToSlots(const QStringList &list, std::array<QString, N> &targetSlots, int last)
{
    for (int i = 1; i <= last && i < int(N); ++i)
        targetSlots[size_t(i)] = i - 1 < list.size() ? list[i - 1] : QString();
}
} // namespace targetlist

/** Rules of the monitoring page's HTTP endpoint: what it stores in
 *  "metrics-listen" and what it shows of it. */
namespace metricslisten {
inline constexpr int kDefaultPort = 9469;
inline constexpr char kDefaultHost[] = "127.0.0.1";

/** The stored value for a typed host and a port: "host:port" with an IPv4
 *  address in dotted quad form, an IPv6 address in brackets, or "localhost";
 *  surrounding blanks and brackets as typed do not matter. Nothing for any
 *  other host (a name, an IPv6 zone, an empty text) or a port outside 1..65535. */
std::optional<QString> compose(const QString &host, int port);
struct HostAndPort {
    QString host; ///< an IPv6 address without its brackets
    int port = 0;
};
/** Host and port of a stored value; nothing for a value that is not "host:port". */
std::optional<HostAndPort> split(const QString &listen);
/** True when only this computer can reach an endpoint on `host`. */
bool isLoopback(const QString &host);
/** The address of the figures for a stored value: "http://host:port/metrics". */
QString metricsUrl(const QString &listen);
} // namespace metricslisten

} // namespace quovex::presentation

// Arbitrary bytes as the settings file, loaded the way the program starts:
// read, checked, a damaged file set aside and read again.
#include "core/monitor.h"
#include "fakes.h"
#include "presentation/language.h"
#include "settings/persisted_state.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quovex;

namespace {
QTemporaryDir *configHome = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    configHome = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", configHome->path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", configHome->path().toLocal8Bit());
    new QCoreApplication(*argc, *argv);
    QDir(configHome->path()).mkpath(QString::fromLatin1(settings::kOrganisation));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    presentation::Language language(QStringLiteral("en"));
    settings::SettingsStore store(m.settings(), language, QSize(1920, 1080));

    const QString file = store.fileName();
    QFile::remove(file + QStringLiteral(".damaged"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    settings::PersistedState state;
    store.loadAtStart(state);
    m.applyPersisted(state);
    return 0;
}

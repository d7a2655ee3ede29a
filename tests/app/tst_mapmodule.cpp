// The map picker as the program gets it: its module loaded at the first
// wish for the map, found in the first folder that holds it, with a German
// reason when it is missing or broken.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "AppFolder.h"
#include "MapPickerLoader.h"
#include "RecordingMessages.h"

class TestMapModule : public QObject {
    Q_OBJECT
private slots:
    void missingOrBrokenModule_data();
    void missingOrBrokenModule();
    void moduleOfAnotherVersionIsRefused();
    void pickerFromTheModule();
};

void TestMapModule::missingOrBrokenModule_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << "ist nicht installiert";
    QTest::newRow("not a library") << QByteArray("kein Modul\n") << "kann nicht geladen werden";
}

void TestMapModule::missingOrBrokenModule()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QFile module(dir.filePath(QString::fromLatin1(MapPickerModuleFile)));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(file);
    }
    QWidget parent;
    MapPickerLoader loader({dir.path()}, dir.path() + u'/', &parent);
    QVERIFY(!loader.picker());
    QVERIFY2(loader.failure().contains(reason), qPrintable(loader.failure()));
    // Asked again, it says the same without trying again.
    QVERIFY(!loader.picker());
    QVERIFY(loader.failure().contains(reason));
}

// A module built for another version is never run: the user hears what a
// missing module gets.
void TestMapModule::moduleOfAnotherVersionIsRefused()
{
    const QString other = QStringLiteral(NEMBRA_OTHER_MODULE_DIR);
    QVERIFY(QFileInfo::exists(other + u'/' + QString::fromLatin1(MapPickerModuleFile)));
    QWidget parent;
    MapPickerLoader loader({other}, other + u'/', &parent);
    QVERIFY(!loader.picker());
    QCOMPARE(loader.failure(),
             QStringLiteral("Das Kartenmodul \"libnembra-karte.so\" ist nicht installiert "
                            "(gesucht in %1).")
                 .arg(other));
}

// From the build's module, after a folder without one: the picker's window,
// hidden and owned by the form, its browser made by the warm-up, and Esc
// leaves it without a coordinate and without a message.
void TestMapModule::pickerFromTheModule()
{
    AppFolder app;
    app.writeDefaultLists();
    RecordingMessages msgs;
    QTemporaryDir empty;
    QWidget form;
    MapPickerLoader loader({empty.path(), QStringLiteral(NEMBRA_MODULE_BUILD_DIR)}, app.path(), &form);
    MapPickerModule *picker = loader.picker();
    QVERIFY2(picker, qPrintable(loader.failure()));
    QCOMPARE(loader.picker(), picker);
    // The check before the map opens stays on this machine.
    QTcpServer tileHost;
    QVERIFY(tileHost.listen(QHostAddress::LocalHost));
    picker->setConnectivityProbe(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), tileHost.serverPort());
    QWidget *window = picker->window();
    QCOMPARE(window->metaObject()->className(), "TForm2");
    QCOMPARE(window->parentWidget(), &form);
    QVERIFY(!window->isVisible());
    const auto browsers = [&] {
        int n = 0;
        for (QWidget *w : window->findChildren<QWidget *>())
            n += QByteArray(w->metaObject()->className()) == "QWebEngineView";
        return n;
    };
    QCOMPARE(browsers(), 0);
    picker->warmUp();
    QCOMPARE(browsers(), 1);

    // Esc once the picker shows (after the check before the map opens),
    // never later than 10 s.
    bool wasShown = false;
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&watch, &QTimer::timeout, window, [&] {
        if (!window->isVisible() && waited.elapsed() < 10000)
            return;
        watch.stop();
        wasShown = window->isVisible();
        if (wasShown)
            QTest::keyClick(window, Qt::Key_Escape);
    });
    watch.start(20);
    const std::optional<MapPickResult> result = picker->pickCoordinate({});
    QVERIFY(wasShown);
    QVERIFY(!result);
    QVERIFY(!window->isVisible());
    QVERIFY(msgs.shown.isEmpty());
}

int main(int argc, char *argv[])
{
    // As the program: the browser engine, loaded later, shares its OpenGL
    // resources with the windows. No sandbox (tests run as root), nothing
    // reached outside the machine, and the browser's cache in a folder of
    // the test's own.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Every request the page might make to another host goes to a port on
    // this machine where nothing listens, and no name is looked up.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-background-networking --disable-component-update --disable-gpu "
            "--proxy-server=127.0.0.1:9 --host-resolver-rules=\"MAP * ~NOTFOUND\"");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    // Mesa's software driver stays loaded to the end, as in the other
    // browser tests, so that its allocations are not leaks of a lost module.
    for (const char *driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(driver, RTLD_NOW | RTLD_NODELETE))
            break;
    QApplication app(argc, argv);
    TestMapModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mapmodule.moc"

#include <csignal>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "AppFolder.h"
#include "BrowserTest.h"
#include "DozadiRad.h"
#include "Elevation.h"
#include "ElevationServer.h"
#include "KartenPunkte.h"
#include "MapGrid.h"
#include "MapLayers.h"
#include "MapSettings.h"
#include "MbTilesFixture.h"
#include "NembraApplication.h"
#include "NembraError.h"
#include "Ping5.h"
#include "RecordingMessages.h"

#include "WBContainer.h"
#include "WidgetTest.h"
#include <QTemporaryDir>
#include <sqlite3.h>

using BrowserTest::eval;
using BrowserTest::waitFor;
using Kind = Messages::Kind;

namespace {
} // namespace

// The map picker in a real browser, opened from the observation form's map
// button with the connectivity check against 127.0.0.1 and a loopback
// server standing in for the elevation service.
class TestMapPicker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void elevation_data();
    void elevation();
    void elevationRequestNamesTheAccount();
    void firstOpeningAtDefaultCentre();
    void mapTakesAllButTheSearchLine();
    void clickShowsCoordinateMarkerAndAltitude();
    void returnTakesOverTheCoordinate_data();
    void returnTakesOverTheCoordinate();
    void closingStoresTheCentre();
    void failedCentreWriteNamesItsReason();
    void secondOpeningKeepsTheMap();
    void failedConnectivityOpensNothing();
    void coordinateThatIsNoPointStays();
    void pageValuesMustBePlainNumbers();
    void keyboardStartsOnTheMapAndEscCloses();
    void reloadKeepsTheMapAndItsMarker();
    void offlineMapChosenFromTheMapMenu();
    void offlineMapWithoutNetwork();
    void topPlusCreditWholeAtTheOpeningSize();
    void offlineMapsAsOtherToolsWriteThem_data();
    void offlineMapsAsOtherToolsWriteThem();
    void gridCellAndGaussKruegerOfTheClick_data();
    void gridCellAndGaussKruegerOfTheClick();
    void warmedUpEngineOpensTheMap_data();
    void warmedUpEngineOpensTheMap();
    void wholeFlowThroughTheProgram();
    void impatientClicksGiveOneLookupForTheNewestPoint();
    void deadRendererDoesNotHangThePicker();
    void opensWhereTheRecordIs();
    void opensOnTheGridCellAlone();
    void placeSearchMovesTheMap();
    void gridAtEveryZoomAndCellTaken();

private:
    // Opens the picker with the map button and runs steps inside it once the
    // map has loaded; steps end by closing the picker.
    void openPicker(const std::function<void()> &steps);
    QWebEnginePage *page() const { return picker_->WebBrowser1()->page(); }
    void clickMap(QPoint at = QPoint());
    void reportClick(const QString &lat, const QString &lng);
    // The altitude the picker shows for a point, looked up as a click on the
    // map looks it up (no document is needed for that).
    QString altitudeShownFor(const QString &lat, const QString &lng)
    {
        picker_->createBrowser();
        picker_->pickPoint(lat, lng);
        if (!QTest::qWaitFor([this] { return !picker_->lookingUp(); }, 5000))
            qWarning("the lookup did not end");
        return picker_->EditHoehe()->text();
    }
    QLineEdit *formEdit(const char *name) const { return controlOf<QLineEdit>(*form_, name); }
    QString iniText() const
    {
        QFile f(app_->path() + "Nembra.ini");
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    std::unique_ptr<AppFolder> app_;
    std::unique_ptr<RecordingMessages> msgs_;
    std::unique_ptr<ElevationServer> server_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TForm2> picker_;
};

void TestMapPicker::init()
{
    app_ = std::make_unique<AppFolder>();
    app_->writeTaxa({"Abies alba"});
    app_->writeObservers({"Müller, Hans"});
    QDir().mkpath(app_->path() + "Data");
    msgs_ = std::make_unique<RecordingMessages>();
    server_ = std::make_unique<ElevationServer>();
    PingInitialise();
    form_ = std::make_unique<TForm1>(app_->path());
    picker_ = std::make_unique<TForm2>(app_->path(), form_.get());
    picker_->mapAccess().setPingHost("127.0.0.1");
    // Where no ICMP socket is allowed, a listener on this machine plays the
    // tile host of the connectivity check.
    picker_->mapAccess().setTileProbe("127.0.0.1", server_->port());
    picker_->elevationService().host = server_->host();
    picker_->elevationService().openHost = server_->host();
    picker_->elevationService().scheme = "http";
    picker_->elevationService().user = "test";
    picker_->elevationService().timeoutMs = 1500;
    form_->setMapPicker([picker = picker_.get()](const MapPickRequest &r) { return picker->pickCoordinate(r); });
    form_->show();
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestMapPicker::cleanup()
{
    picker_.reset();
    form_.reset();
    server_.reset();
    msgs_.reset();
    app_.reset();
}

void TestMapPicker::openPicker(const std::function<void()> &steps)
{
    bool ran = false;
    // The steps belong to an object of this function's own: they never run
    // after the function returned (the picker may not have opened at all).
    QObject scope;
    // They start once the picker is shown, has loaded its page and waits
    // for the user in its own loop. Until then the program still waits
    // itself (the connectivity check, which asks the tile host where no
    // ICMP socket is allowed, a normal user's case; the page's load; its
    // first scripts), and the timer fires inside that wait: a step that
    // waited there would hold the program's wait until the step's own
    // limit. The steps wait their turn instead.
    const int outerLoops = QThread::currentThread()->loopLevel();
    const auto waitsForTheUser = [&] {
        return picker_->isVisible() && picker_->allowResizeHandler()
            && QThread::currentThread()->loopLevel() == outerLoops + 1;
    };
    QElapsedTimer shownWithin;
    shownWithin.start();
    std::function<void()> start;
    start = [&] {
        if (!waitsForTheUser() && shownWithin.elapsed() < 30000) {
            QTimer::singleShot(50, &scope, start);
            return;
        }
        // A step that fails returns here: the picker closes all the same, so
        // the test ends instead of waiting in the picker for its limit.
        const auto close = qScopeGuard([&] {
            if (picker_->isVisible())
                picker_->reject();
        });
        QVERIFY(QTest::qWaitForWindowExposed(picker_.get()));
        QVERIFY(picker_->WebBrowser1());
        QVERIFY(picker_->allowResizeHandler());
        QVERIFY(waitFor(page(), "typeof map === 'object' && map !== null && !!map._map"));
        // The map has taken on the height the picker gave its element.
        QVERIFY(waitFor(page(), "map._map.getSize().y === document.getElementById('map').offsetHeight"));
        ran = true;
        steps();
    };
    QTimer::singleShot(0, &scope, start);
    QTest::mouseClick(controlOf<QToolButton>(*form_, "LMDButton1"), Qt::LeftButton);
    QVERIFY(ran);
}

void TestMapPicker::clickMap(QPoint at)
{
    QWidget *surface = picker_->WebBrowser1()->focusProxy();
    if (at.isNull())
        at = QPoint(picker_->WebBrowser1()->width() / 2, picker_->WebBrowser1()->height() / 2);
    QTest::mouseMove(surface, at);
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
}

void TestMapPicker::reportClick(const QString &lat, const QString &lng)
{
    // The page's own call, as its click handler makes it.
    eval(page(), QStringLiteral("external.newCoordinate('%1', '%2')").arg(lat, lng));
}

void TestMapPicker::elevation_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("altitude");
    QTest::addColumn<QString>("warning");
    QTest::newRow("altitude with line end") << 200 << QByteArray("123\r\n") << "123"
                                            << "";
    QTest::newRow("error status: a warning") << 500 << QByteArray("kaputt") << ""
                                             << "Unbekannter Fehler";
}

void TestMapPicker::elevation()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, altitude);
    QFETCH(QString, warning);
    server_->status = status;
    server_->body = body;
    QCOMPARE(altitudeShownFor("49.45187", "6.660718"), altitude);
    QCOMPARE(msgs_->texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty())
        QCOMPARE(msgs_->shown[0].kind, Kind::Warning);
}

void TestMapPicker::elevationRequestNamesTheAccount()
{
    app_->writeIni("[Map]\r\nGeoNamesUser=feldbiologe\r\n");
    altitudeShownFor("50.1", "8.2");
    QCOMPARE(server_->paths, QList<QByteArray>{"/srtm3?lat=50.1&lng=8.2&username=feldbiologe"});
}

void TestMapPicker::mapTakesAllButTheSearchLine()
{
    openPicker([&] {
        auto *host = controlOf<QWidget>(*picker_, "BrowserHost");
        auto *bar = controlOf<QWidget>(*picker_, "SearchBar");
        auto *search = controlOf<QLineEdit>(*picker_, "EditOrtSuchen");
        QWebEngineView *view = picker_->WebBrowser1();
        // The size the picker opens at, and a large window.
        for (const QSize size : {picker_->size(), QSize(1200, 900)}) {
            picker_->resize(size);
            QTRY_COMPARE(picker_->size(), size);
            QApplication::processEvents();
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // The search is one line high; the map has the rest of its side
            // but the frame around it.
            QVERIFY2(bar->height() <= search->height() + 8, qPrintable(at));
            QVERIFY2(view->height() >= host->height() - bar->height() - 4, qPrintable(at));
            QVERIFY2(view->height() > host->height() * 8 / 10, qPrintable(at));
            QVERIFY2(waitFor(page(),
                             QStringLiteral("document.getElementById('map').offsetHeight === %1").arg(view->height())),
                     qPrintable(at));
            if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS") && (QTest::qWait(1500), true))
                picker_->screen()
                    ->grabWindow(0, picker_->x(), picker_->y(), picker_->frameGeometry().width(),
                                 picker_->frameGeometry().height())
                    .save(qEnvironmentVariable("NEMBRA_SCREENSHOTS") + "/picker-" + at + ".png");
        }
        // With the map focused the frame around it turns to the focus
        // colour, the search line stays as it is: as seen on the screen.
        QApplication::setActiveWindow(picker_.get());
        view->setFocus();
        QTRY_VERIFY(view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()));
        const QColor focus = picker_->palette().color(QPalette::Highlight);
        QTRY_COMPARE(host->palette().color(QPalette::Window), focus);
        QApplication::processEvents();
        QTest::qWait(100);
        const QImage shown = host->grab().toImage();
        const QPoint frame(1, view->geometry().center().y());
        const QPoint inBar(bar->geometry().left() + 1, bar->geometry().center().y());
        QCOMPARE(shown.pixelColor(frame), focus);
        QVERIFY2(shown.pixelColor(inBar) != focus, qPrintable(shown.pixelColor(inBar).name()));
    });
}

void TestMapPicker::firstOpeningAtDefaultCentre()
{
    openPicker([&] {
        QCOMPARE(picker_->windowTitle(), QStringLiteral("Google Maps Koordinaten Picker"));
        QCOMPARE(picker_->pos(), picker_->screen()->availableGeometry().topLeft());
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 49.45187);
        QCOMPARE(eval(page(), "map.getCenter().x").toDouble(), 6.6607189);
        QCOMPARE(eval(page(), "map.getZoom()").toInt(), 14);
        // The map fills the browser view.
        QCOMPARE(eval(page(), "document.getElementById('map').offsetHeight").toInt(), picker_->WebBrowser1()->height());
        // No text of the picker is cut in its font.
        for (QLabel *label : picker_->findChildren<QLabel *>())
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        auto *back = controlOf<QPushButton>(*picker_, "BtnReturnData");
        QVERIFY(back->fontMetrics().horizontalAdvance(back->text()) + 8 <= back->width());
        // Enter on the focused "Zurück" presses it.
        back->setFocus();
        QTest::keyClick(back, Qt::Key_Return);
    });
    QVERIFY(!picker_->isVisible());
    QCOMPARE(formEdit("Edit5")->text(), QString());
    QCOMPARE(form_->focusWidget(), formEdit("Edit5"));
    QVERIFY(msgs_->shown.isEmpty());
}

void TestMapPicker::clickShowsCoordinateMarkerAndAltitude()
{
    openPicker([&] {
        clickMap();
        QTRY_VERIFY_WITH_TIMEOUT(!picker_->EditHoehe()->text().isEmpty(), 5000);
        const QString coordinate = picker_->Edit1()->text();
        const QStringList parts = coordinate.split(", ");
        QCOMPARE(parts.size(), 2);
        // The middle of the view is the map's centre, also after the map was fitted to the view.
        QVERIFY2(qAbs(parts[0].toDouble() - 49.45187) < 0.0002 && qAbs(parts[1].toDouble() - 6.6607189) < 0.0002,
                 qPrintable(coordinate));
        QCOMPARE(picker_->EditHoehe()->text(), QStringLiteral("123"));
        QCOMPARE(server_->paths,
                 QList<QByteArray>{("/srtm3?lat=" + parts[0] + "&lng=" + parts[1] + "&username=test").toLatin1()});
        QVERIFY(waitFor(page(), "markersArray.length === 1"));

        // A second click moves the one marker.
        server_->body = "200\r\n";
        clickMap(QPoint(picker_->WebBrowser1()->width() / 2 + 60, picker_->WebBrowser1()->height() / 2 + 40));
        QTRY_COMPARE_WITH_TIMEOUT(picker_->EditHoehe()->text(), QStringLiteral("200"), 5000);
        QVERIFY(picker_->Edit1()->text() != coordinate);
        QVERIFY(waitFor(page(),
                        "markersArray.length === 1 && document.querySelectorAll('.leaflet-marker-icon').length === 1"));
        const double markerLat = eval(page(), "markersArray[0].getLatLng().y").toDouble();
        QVERIFY(qAbs(markerLat - picker_->Edit1()->text().split(", ")[0].toDouble()) < 1e-6);
    });
    QVERIFY(msgs_->shown.isEmpty());
}

void TestMapPicker::returnTakesOverTheCoordinate_data()
{
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("reference");
    QTest::newRow("start position") << "49.451870"
                                    << "6.6607189"
                                    << "49,45187N;6,66071E";
    QTest::newRow("south and west") << "-33.868"
                                    << "-70.12345"
                                    << "33,868S;70,12345W";
    QTest::newRow("north and west") << "52.1"
                                    << "-0.5"
                                    << "52,1N;0,5W";
}

void TestMapPicker::returnTakesOverTheCoordinate()
{
    QFETCH(QString, lat);
    QFETCH(QString, lng);
    QFETCH(QString, reference);
    formEdit("Edit3")->setFocus();
    openPicker([&] {
        reportClick(lat, lng);
        QTRY_COMPARE(picker_->Edit1()->text(), lat + ", " + lng);
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    QCOMPARE(formEdit("Edit5")->text(), reference);
    QCOMPARE(controlOf<QComboBox>(*form_, "ComboBox1")->currentText(), QStringLiteral("Breite/Länge - WGS84 (LTLN)"));
    QCOMPARE(form_->focusWidget(), formEdit("Edit5"));

    // The close button takes nothing over.
    formEdit("Edit5")->setText("3512345;5412345");
    controlOf<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(2);
    openPicker([&] { picker_->close(); });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("3512345;5412345"));
    QCOMPARE(controlOf<QComboBox>(*form_, "ComboBox1")->currentIndex(), 2);
    QCOMPARE(form_->focusWidget(), formEdit("Edit5"));
}

void TestMapPicker::failedCentreWriteNamesItsReason()
{
    QVERIFY(QDir().mkdir(app_->path() + "Nembra.ini"));
    QString message;
    try {
        TExtJavaScript(qApp).NewCenterCoordinate("50.1", "8.2");
    } catch (const NembraError &e) {
        message = e.message();
    }
    QCOMPARE(message,
             "In " + app_->path()
                 + "Nembra.ini kann nicht geschrieben werden: "
                   "Die Datei kann nicht gelesen werden: Es ist keine gewöhnliche Datei.");
}

void TestMapPicker::closingStoresTheCentre()
{
    app_->writeIni("; eigene Notiz\r\n[Settings]\r\nUSR=FALSE\r\n");
    openPicker([&] {
        eval(page(), "SetMapCenter('50.1', '8.2')");
        picker_->close();
    });
    // The centre as the page reports it (at most 9 characters of each number).
    const QString ini = iniText();
    const AppSettings::MapLocation stored = AppSettings::readStartLocation(app_->path());
    QCOMPARE(stored.lat.toDouble(), 50.1);
    QVERIFY2(qAbs(stored.lng.toDouble() - 8.2) < 1e-6, qPrintable(ini));
    QVERIFY2(ini.contains("StartingLocationLat=50.1\r\n"), qPrintable(ini));
    QVERIFY(ini.contains("; eigene Notiz") && ini.contains("USR=FALSE"));

    // The page's report arrives unchanged.
    TExtJavaScript(qApp).NewCenterCoordinate("50.1", "8.2");
    QVERIFY(iniText().contains("[Map]\r\nStartingLocationLat=50.1\r\nStartingLocationLong=8.2\r\n"));

    // The next run of the program opens there.
    picker_ = std::make_unique<TForm2>(app_->path(), form_.get());
    picker_->mapAccess().setPingHost("127.0.0.1");
    picker_->mapAccess().setTileProbe("127.0.0.1", server_->port());
    picker_->elevationService().host = server_->host();
    picker_->elevationService().scheme = "http";
    picker_->elevationService().user = "test";
    form_->setMapPicker([picker = picker_.get()](const MapPickRequest &r) { return picker->pickCoordinate(r); });
    openPicker([&] {
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 50.1);
        QCOMPARE(eval(page(), "map.getCenter().x").toDouble(), 8.2);
        picker_->close();
    });
}

void TestMapPicker::secondOpeningKeepsTheMap()
{
    openPicker([&] {
        reportClick("49.46", "6.67");
        QTRY_COMPARE(picker_->EditHoehe()->text(), QStringLiteral("123"));
        eval(page(), "SetMapCenter('49.5', '6.7')");
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    formEdit("Edit5")->clear();
    openPicker([&] {
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 49.5);
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 1);
        QCOMPARE(picker_->Edit1()->text(), QStringLiteral("49.46, 6.67"));
        QCOMPARE(picker_->EditHoehe()->text(), QStringLiteral("123"));
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,46N;6,67E"));
}

// The coordinate field edited into something that is no point: "Zurück"
// says so and the picker stays; mended, the point reaches the form.
void TestMapPicker::coordinateThatIsNoPointStays()
{
    openPicker([&] {
        picker_->Edit1()->setText("49,5 N; 7 E");
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
        QVERIFY(picker_->isVisible());
        QCOMPARE(msgs_->shown.size(), 1);
        QVERIFY2(msgs_->shown[0].text.startsWith("Die Koordinate \"49,5 N; 7 E\" ist keine Breite und Länge."),
                 qPrintable(msgs_->shown[0].text));
        picker_->Edit1()->setText("49.5, 7.25");
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
        QVERIFY(!picker_->isVisible());
    });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,5N;7,25E"));
}

void TestMapPicker::failedConnectivityOpensNothing()
{
    PingInitialise(nullptr);
    picker_->mapAccess().setTileProbe("127.0.0.1", 9);
    formEdit("Edit3")->setFocus();
    QTest::mouseClick(controlOf<QToolButton>(*form_, "LMDButton1"), Qt::LeftButton);
    QVERIFY(!picker_->isVisible());
    QVERIFY(!picker_->WebBrowser1());
    QCOMPARE(msgs_->shown.size(), 1);
    QVERIFY(msgs_->shown[0].text.startsWith("Sie haben vermutlich keine Verbindung mit dem Internet"));
    QCOMPARE(form_->focusWidget(), formEdit("Edit5"));
}

void TestMapPicker::pageValuesMustBePlainNumbers()
{
    // A damaged or crafted start position never reaches the map document:
    // the map opens at the default centre.
    app_->writeIni("[Map]\r\nStartingLocationLat=49.4);alert(1);//\r\nStartingLocationLong=def\r\n");
    openPicker([&] {
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 49.45187);
        QCOMPARE(eval(page(), "map.getCenter().x").toDouble(), 6.6607189);
        // A page that reports something else than a number is refused: no
        // point in the picker, no marker, no line in the settings file.
        const QString refused = eval(page(),
                                     "(function(){ try { external.newCoordinate('1\\r\\n[Settings]', '2');"
                                     " return 'taken'; } catch (e) { return String(e); } })()")
                                    .toString();
        QVERIFY2(refused.contains("Ungültige Koordinate"), qPrintable(refused));
        QCOMPARE(picker_->Edit1()->text(), QString());
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 0);
        eval(page(), "map.getCenter = function(){ return { y: '50.1\\r\\n[Settings]\\r\\nUSR=FALSE', x: '7' }; }");
        picker_->Edit1()->setText("49.451870, 6.6607189");
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    QVERIFY(!picker_->isVisible());
    // The point is taken over all the same; the crafted centre is not stored.
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,45187N;6,66071E"));
    QVERIFY2(!iniText().contains("Settings"), qPrintable(iniText()));
    QVERIFY(msgs_->shown.isEmpty());
}

void TestMapPicker::keyboardStartsOnTheMapAndEscCloses()
{
    openPicker([&] {
        QWidget *view = picker_->WebBrowser1();
        QApplication::setActiveWindow(picker_.get());
        QWidget *focused = picker_->focusWidget();
        QVERIFY(focused && (focused == view || view->isAncestorOf(focused)));
        // A frame in the highlight colour shows that the keys go to the map,
        // and goes when the focus moves on.
        QWidget *host = controlOf<QWidget>(*picker_, "BrowserHost");
        const QColor highlight = picker_->palette().color(QPalette::Highlight);
        QCOMPARE(host->grab().toImage().pixelColor(0, 0), highlight);
        picker_->Edit1()->setFocus();
        QTRY_VERIFY(host->grab().toImage().pixelColor(0, 0) != highlight);
        view->setFocus();
        QTRY_COMPARE(host->grab().toImage().pixelColor(0, 0), highlight);

        // Esc with the map focused closes the picker as its close button
        // does: the point is not taken over.
        picker_->Edit1()->setText("50.1, 7.2");
        QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
        QTRY_VERIFY(!picker_->isVisible());
    });
    QCOMPARE(formEdit("Edit5")->text(), QString());
}

void TestMapPicker::reloadKeepsTheMapAndItsMarker()
{
    // The record's own point has a marker of its own when the map opens.
    controlOf<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(0);
    formEdit("Edit5")->setText("49,4N;6,6E");
    openPicker([&] {
        QVERIFY(waitFor(page(), "markersArray.length === 1"));
        reportClick("49.5", "6.7");
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 1);
        // A right click on the map offers the map's one command, in German.
        QMenu *menu = picker_->mapMenu();
        QSignalSpy shown(menu, &QMenu::aboutToShow);
        QTest::mouseClick(picker_->WebBrowser1()->focusProxy(), Qt::RightButton, {}, QPoint(100, 100));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("Karte &neu laden"));
        QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("&Offline-Karte…"));
        menu->hide();
        eval(page(), "window.before = true");
        menu->actions().constFirst()->trigger();
        QVERIFY(waitFor(page(), "typeof map === 'object' && map !== null && !!map._map"));
        QCOMPARE(eval(page(), "window.before === true").toBool(), false); // a new document
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 1);
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 49.5);
        QCOMPARE(eval(page(), "document.getElementById('map').offsetHeight").toInt(), picker_->WebBrowser1()->height());
        QVERIFY(waitFor(page(), "map._map.getSize().y === document.getElementById('map').offsetHeight"));
    });
}

// "Offline-Karte…": a file that is no map is named and nothing changes; an
// MBTiles file becomes the map type "Offline", kept for the next opening.
void TestMapPicker::offlineMapChosenFromTheMapMenu()
{
    QTemporaryDir dir;
    const QString map = dir.filePath("karte.mbtiles");
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(map.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QString text = dir.filePath("notiz.mbtiles");
    QFile note(text);
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("keine Karte");
    note.close();
    // Two WMS layers besides: the layers box lists six entries.
    {
        QFile ini(app_->path() + "Nembra.ini");
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[Map]\r\nWMS1Caption=DOP Saarland\r\nWMS1Url=http://127.0.0.1:9/wms\r\nWMS1Layers=dop\r\n"
                  "WMS2Caption=Schutzgebiete\r\nWMS2Url=http://127.0.0.1:9/wms\r\nWMS2Layers=nsg\r\nWMS2Overlay=1\r\n");
    }
    openPicker([&] {
        QAction *choose = picker_->mapMenu()->actions().constLast();
        msgs_->openPath = text;
        choose->trigger();
        QCOMPARE(msgs_->openDialogs.constLast().title, QStringLiteral("Offline-Karte wählen"));
        QVERIFY2(msgs_->texts().constLast().contains("keine Offline-Karte"), qPrintable(msgs_->texts().join('|')));
        QCOMPARE(AppSettings::offlineMap(app_->path()), QString());

        msgs_->openPath = map;
        choose->trigger();
        QCOMPARE(AppSettings::offlineMap(app_->path()), map);
        QCOMPARE(AppSettings::mapType(app_->path()), QStringLiteral("Offline"));
        QVERIFY(waitFor(page(),
                        "typeof map === 'object' && map !== null && !!map._map"
                        " && map._current === map._layers['Offline']"));
        // At the picker's opening size the layers box stays inside the map.
        QCOMPARE(eval(page(), "document.querySelectorAll('.leaflet-control-layers label').length").toInt(), 6);
        QVERIFY(eval(page(),
                     "(function(){ var b = document.querySelector('.leaflet-control-layers')"
                     ".getBoundingClientRect(); var m = document.getElementById('map')"
                     ".getBoundingClientRect(); return b.bottom <= m.bottom && b.left >= m.left; })()")
                    .toBool());
        if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS") && (QTest::qWait(1000), true))
            picker_->grab().save(qEnvironmentVariable("NEMBRA_SCREENSHOTS") + "/picker-layers.png");
        // Chosen by the user in the layers control: kept.
        eval(page(),
             "(function(){ var labels = document.querySelectorAll('.leaflet-control-layers label');"
             " for (var i = 0; i < labels.length; ++i) if (labels[i].textContent.trim() === 'Karte')"
             " labels[i].querySelector('input').click(); return true; })()");
        QTRY_COMPARE(AppSettings::mapType(app_->path()), QStringLiteral("Karte"));
    });
}

// In a network namespace without any route (run so by ctest): with an
// offline map set, the map button opens the picker on it, its tiles are
// drawn, a click gives the coordinate and the grid cell, the TK25 grid is
// drawn over it, and the place search and the altitude say they need a
// connection.
void TestMapPicker::offlineMapWithoutNetwork()
{
    if (qEnvironmentVariable("NEMBRA_NO_ROUTE") != u"1")
        QSKIP("runs as tst_mappicker_offline, in a network namespace without a route");
    QTemporaryDir dir;
    const QString map = dir.filePath("karte.mbtiles");
    QVERIFY(makeSolidMbTiles(map, QColor(20, 160, 40), 14, 8480, 8510, 5575, 5605));
    QVERIFY(AppSettings::writeOfflineMap(app_->path(), map));
    // Addresses outside the namespace: unreachable at once.
    picker_->mapAccess().setPingHost("192.0.2.1");
    picker_->mapAccess().setTileProbe("192.0.2.1", 443);
    openPicker([&] {
        QVERIFY(waitFor(page(), "map._current === map._layers['Offline']"));
        QTRY_VERIFY_WITH_TIMEOUT(shareOf(picker_->WebBrowser1()->grab().toImage(), QColor(20, 160, 40)) > 0.7, 10000);
        clickMap();
        QTRY_VERIFY(!picker_->Edit1()->text().isEmpty());
        QVERIFY(!picker_->EditRaster()->text().isEmpty());
        QCOMPARE(picker_->EditHoehe()->placeholderText(), QStringLiteral("braucht eine Internetverbindung"));
        auto *grid = controlOf<QCheckBox>(*picker_, "CheckRaster");
        grid->setChecked(true);
        QVERIFY(waitFor(page(), "document.querySelectorAll('.nembra-grid-label').length > 0"));
        // The README's picture of the picker: the offline map with the grid.
        if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS") && (QTest::qWait(1000), true))
            picker_->grab().save(qEnvironmentVariable("NEMBRA_SCREENSHOTS") + "/picker.png");
        auto *search = controlOf<QLineEdit>(*picker_, "EditOrtSuchen");
        search->setFocus();
        QTest::keyClicks(search, "Merzig");
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(controlOf<QLabel>(*picker_, "LabelOrtSuche")->text(),
                     QStringLiteral("Die Ortssuche braucht eine Internetverbindung."));
    });
    QVERIFY2(msgs_->shown.isEmpty(), qPrintable(msgs_->texts().join('|')));
}

// The official map's credit at the size the picker opens at: whole inside
// the map, measured in the page, naming the licence, its parts links.
void TestMapPicker::topPlusCreditWholeAtTheOpeningSize()
{
    QVERIFY(AppSettings::writeMapType(app_->path(), "TopPlus"));
    openPicker([&] {
        QVERIFY(waitFor(page(), "map._current === map._layers['TopPlus']"));
        QCOMPARE(picker_->size(), QSize(662, 504));
        const QString measure = QStringLiteral(
            "(function(){ var a = document.querySelector('.leaflet-control-attribution');"
            " var r = a.getBoundingClientRect(); var m = document.getElementById('map').getBoundingClientRect();"
            " var links = []; a.querySelectorAll('a').forEach(function(l){ links.push(l.href); });"
            " return JSON.stringify({text: a.textContent, whole: a.scrollWidth <= a.clientWidth + 1"
            " && a.scrollHeight <= a.clientHeight + 1, inside: r.left >= m.left && r.right <= m.right + 0.5"
            " && r.bottom <= m.bottom + 0.5, links: links}); })()");
        const QJsonObject credit = QJsonDocument::fromJson(eval(page(), measure).toString().toUtf8()).object();
        QVERIFY2(credit.value("text").toString().contains("© BKG (")
                     && credit.value("text").toString().contains("dl-de/by-2-0, Datenquellen"),
                 qPrintable(credit.value("text").toString()));
        QVERIFY(credit.value("whole").toBool());
        QVERIFY(credit.value("inside").toBool());
        QCOMPARE(credit.value("links").toArray(),
                 QJsonArray({"https://www.bkg.bund.de/", "https://www.govdata.de/dl-de/by-2-0",
                             QLatin1String(MapLayers::TopPlusSourcesUrl)}));
        if (qEnvironmentVariableIsSet("NEMBRA_SCREENSHOTS") && (QTest::qWait(1000), true))
            picker_->WebBrowser1()->grab().save(qEnvironmentVariable("NEMBRA_SCREENSHOTS") + "/picker-topplus.png");
    });
}

// Without a connection, offline maps as other tools write them: rows in XYZ
// order, and a file far from where the map opens that names neither its
// zooms nor its area. The map shows their tiles on the rendered pixels; for
// the far one it opens on the file's area and says so.
void TestMapPicker::offlineMapsAsOtherToolsWriteThem_data()
{
    QTest::addColumn<bool>("xyz");
    QTest::addColumn<bool>("far");
    QTest::newRow("rows in XYZ order") << true << false;
    QTest::newRow("far away, without zooms and bounds") << false << true;
}

void TestMapPicker::offlineMapsAsOtherToolsWriteThem()
{
    QFETCH(bool, xyz);
    QFETCH(bool, far);
    if (qEnvironmentVariable("NEMBRA_NO_ROUTE") != u"1")
        QSKIP("runs as tst_mappicker_offline, in a network namespace without a route");
    QTemporaryDir dir;
    const QString map = dir.filePath("karte.mbtiles");
    const QColor colour = far ? QColor(40, 60, 200) : QColor(200, 40, 160);
    // Around the map's start in the Saarland, or around Munich.
    if (far)
        QVERIFY(makeSolidMbTiles(map, colour, 14, 8705, 8735, 5670, 5700, false, false));
    else
        QVERIFY(makeSolidMbTiles(map, colour, 14, 8480, 8510, 5575, 5605, xyz));
    QVERIFY(AppSettings::writeOfflineMap(app_->path(), map));
    picker_->mapAccess().setPingHost("192.0.2.1");
    picker_->mapAccess().setTileProbe("192.0.2.1", 443);
    openPicker([&] {
        QVERIFY(waitFor(page(), "map._current === map._layers['Offline']"));
        QTRY_VERIFY_WITH_TIMEOUT(shareOf(picker_->WebBrowser1()->grab().toImage(), colour) > 0.7, 10000);
        auto *said = controlOf<QLabel>(*picker_, "LabelOrtSuche");
        if (far) {
            QCOMPARE(said->text(),
                     QStringLiteral("Der Ort liegt außerhalb der Offline-Karte; die Karte zeigt deren Gebiet."));
            QVERIFY(said->isVisible());
        } else {
            QVERIFY(!said->isVisible() || !said->text().contains("außerhalb"));
        }
    });
    QVERIFY2(msgs_->shown.isEmpty(), qPrintable(msgs_->texts().join('|')));
}

void TestMapPicker::gridCellAndGaussKruegerOfTheClick_data()
{
    QTest::addColumn<int>("gridSystem"); // index of ComboBox2: 0 QQQ, 1 QYX
    QTest::addColumn<QString>("typedGrid");
    QTest::newRow("minute field into an empty grid reference") << 1 << "";
    QTest::newRow("64th into an empty grid reference") << 0 << "";
    QTest::newRow("a typed grid reference stays") << 1 << "5408/111";
}

void TestMapPicker::gridCellAndGaussKruegerOfTheClick()
{
    QFETCH(int, gridSystem);
    QFETCH(QString, typedGrid);
    controlOf<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(1); // GKr2
    controlOf<QComboBox>(*form_, "ComboBox2")->setCurrentIndex(gridSystem);
    formEdit("Edit6")->setText(typedGrid);
    const MapGrid::LatLng point{49.451870, 6.6607189};
    const auto notation = gridSystem == 0 ? MapGrid::Notation::QQQ : MapGrid::Notation::QYX;
    const QString cell = MapGrid::cellOf(point, notation).value_or("?");
    const QString gk = MapGrid::gaussKrueger(point, 2).value_or("?");
    QVERIFY(cell.startsWith("6505/"));
    openPicker([&] {
        QVERIFY(picker_->EditRaster()->isReadOnly() && picker_->EditGK()->isReadOnly());
        QVERIFY(picker_->EditGK()->isVisible());
        QCOMPARE(controlOf<QLabel>(*picker_, "LabelRaster")->text(),
                 gridSystem == 0 ? QStringLiteral("Raster (QQQ)") : QStringLiteral("Raster (QYX)"));
        QCOMPARE(controlOf<QLabel>(*picker_, "LabelGK")->text(), QStringLiteral("Gauß-Krüger (GKr2)"));
        reportClick("49.451870", "6.6607189");
        QCOMPARE(picker_->EditRaster()->text(), cell);
        QCOMPARE(picker_->EditGK()->text(), gk);
        QVERIFY(gk.startsWith("2"));
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,45187N;6,66071E"));
    QCOMPARE(controlOf<QComboBox>(*form_, "ComboBox1")->currentIndex(), 0);
    QCOMPARE(formEdit("Edit6")->text(), typedGrid.isEmpty() ? cell : typedGrid);
}

void TestMapPicker::warmedUpEngineOpensTheMap_data()
{
    QTest::addColumn<bool>("waitForEngine");
    QTest::newRow("opened while the engine starts") << false;
    QTest::newRow("opened after it started") << true;
}

void TestMapPicker::warmedUpEngineOpensTheMap()
{
    QFETCH(bool, waitForEngine);
    picker_->warmUp();
    QVERIFY(picker_->WebBrowser1());
    if (waitForEngine) {
        QSignalSpy started(page(), &QWebEnginePage::loadFinished);
        QVERIFY(started.wait(10000));
    }
    openPicker([&] {
        QCOMPARE(eval(page(), "map.getCenter().y").toDouble(), 49.45187);
        reportClick("49.5", "6.7");
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 1);
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,5N;6,7E"));
    QVERIFY(msgs_->shown.isEmpty());
}

void TestMapPicker::wholeFlowThroughTheProgram()
{
    // The record as the user enters it, the location from the map.
    QTest::keyClicks(formEdit("Edit1"), "abi alba");
    QTest::keyClick(formEdit("Edit1"), Qt::Key_Return);
    formEdit("Edit3")->setText("Wegrand");
    formEdit("Edit4")->setText("01.05.2010");
    formEdit("Edit2")->setText("25");
    controlOf<QListWidget>(*form_, "CheckListBox1")->item(0)->setCheckState(Qt::Checked);
    QString picked;
    openPicker([&] {
        clickMap();
        QTRY_VERIFY_WITH_TIMEOUT(!picker_->EditHoehe()->text().isEmpty(), 5000);
        picked = picker_->Edit1()->text();
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
    });
    const QString reference = formEdit("Edit5")->text();
    QVERIFY2(reference.endsWith("E") && reference.contains("N;"), qPrintable(reference));
    const QString target = app_->path() + "Data/flow.csv";
    msgs_->savePath = target;
    QTest::mouseClick(controlOf<QPushButton>(*form_, "BtnSpeichern"), Qt::LeftButton);
    QCOMPARE(msgs_->texts(), QStringList{"Datei gespeichert: " + target});
    QFile csv(target);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray content = csv.readAll();
    QVERIFY2(content.contains("\"" + reference.toLatin1() + "\",\"LTLN\""), content.constData());
}

void TestMapPicker::impatientClicksGiveOneLookupForTheNewestPoint()
{
    openPicker([&] {
        server_->delayMs = 600;
        server_->status = 500;
        // Three clicks, the later two while the first point's altitude is
        // still on its way: the page makes them on its own timers.
        eval(page(),
             "external.newCoordinate('49.1', '6.1');"
             "setTimeout(function() { external.newCoordinate('49.2', '6.2'); }, 150);"
             "setTimeout(function() { external.newCoordinate('49.3', '6.3'); }, 300);");
        QTRY_COMPARE_WITH_TIMEOUT(picker_->Edit1()->text(), QStringLiteral("49.3, 6.3"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!picker_->lookingUp(), 5000);
        // The first lookup, then only the newest point's; one box at most.
        QCOMPARE(server_->paths,
                 QList<QByteArray>({"/srtm3?lat=49.1&lng=6.1&username=test", "/srtm3?lat=49.3&lng=6.3&username=test"}));
        QCOMPARE(msgs_->texts(), QStringList{"Unbekannter Fehler"});
        QVERIFY(waitFor(page(), "markersArray.length === 1 && markersArray[0].getLatLng().y === 49.3"));
    });
}

void TestMapPicker::deadRendererDoesNotHangThePicker()
{
    openPicker([&] {
        reportClick("49.46", "6.67");
        QTRY_COMPARE(picker_->EditHoehe()->text(), QStringLiteral("123"));
        const qint64 pid = page()->renderProcessPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(picker_->WBGoogleMaps()->rendererGone(), 5000);
        // "Zurück" asks the dead page for its centre: it returns at once and
        // takes the coordinate over.
        QTest::mouseClick(controlOf<QPushButton>(*picker_, "BtnReturnData"), Qt::LeftButton);
        QVERIFY(!picker_->isVisible());
    });
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,46N;6,67E"));
    // The next showing loads the document again, and the map answers.
    openPicker([&] {
        QVERIFY(!picker_->WBGoogleMaps()->rendererGone());
        reportClick("49.47", "6.68");
        QTRY_COMPARE(picker_->Edit1()->text(), QStringLiteral("49.47, 6.68"));
        QVERIFY(waitFor(page(), "markersArray.length === 1"));
    });
}

void TestMapPicker::opensWhereTheRecordIs()
{
    controlOf<QComboBox>(*form_, "ComboBox1")->setCurrentIndex(0); // LTLN
    formEdit("Edit5")->setText("49,5N;7,0E");
    formEdit("Edit2")->setText("250");
    openPicker([&] {
        QVERIFY(waitFor(page(), "markersArray.length === 1 && nembra.drawn().circle === 250"));
        QCOMPARE(eval(page(), "markersArray[0].getLatLng().y").toDouble(), 49.5);
        QCOMPARE(eval(page(), "markersArray[0].getLatLng().x").toDouble(), 7.0);
        QVERIFY(qAbs(eval(page(), "map.getCenter().y").toDouble() - 49.5) < 1e-4);
        QVERIFY(qAbs(eval(page(), "map.getCenter().x").toDouble() - 7.0) < 1e-4);
        // The whole circle is in view.
        QVERIFY(eval(page(), "map._map.getBounds().contains(L.latLng(49.5, 7.0).toBounds(500))").toBool());
        // Nothing is put into the picker's fields.
        QCOMPARE(picker_->Edit1()->text(), QString());
        QCOMPARE(controlOf<QLineEdit>(*picker_, "EditUSR")->text(), QStringLiteral("250"));
        // A changed radius redraws the circle and goes back to the form.
        auto *usr = controlOf<QLineEdit>(*picker_, "EditUSR");
        usr->clear();
        QTest::keyClicks(usr, "40x");
        QVERIFY(waitFor(page(), "nembra.drawn().circle === 40"));
        controlOf<QPushButton>(*picker_, "BtnReturnData")->click();
    });
    // "Zurück" without a click: the reference stays, the radius is the picker's.
    QCOMPARE(formEdit("Edit5")->text(), QStringLiteral("49,5N;7,0E"));
    QCOMPARE(formEdit("Edit2")->text(), QStringLiteral("40"));
}

void TestMapPicker::opensOnTheGridCellAlone()
{
    controlOf<QComboBox>(*form_, "ComboBox2")->setCurrentIndex(0); // QQQ
    formEdit("Edit6")->setText("5408/132");
    openPicker([&] {
        QVERIFY(waitFor(page(), "nembra.drawn().outline"));
        QCOMPARE(eval(page(), "markersArray.length").toInt(), 0);
        const MapGrid::LatLng centre{eval(page(), "map.getCenter().y").toDouble(),
                                     eval(page(), "map.getCenter().x").toDouble()};
        QCOMPARE(MapGrid::cellOf(centre, MapGrid::Notation::QQQ), QStringLiteral("5408/132"));
    });
}

void TestMapPicker::placeSearchMovesTheMap()
{
    picker_->geocoder().service().host = server_->host();
    picker_->geocoder().service().scheme = "http";
    server_->body = R"([{"lat":"49.4432","lon":"6.6372","category":"boundary","type":"administrative",
        "addresstype":"town","name":"Merzig","display_name":"Merzig, Saarland, Deutschland",
        "boundingbox":["49.3900","49.4950","6.5300","6.7200"]},
       {"lat":"49.45","lon":"6.64","type":"nature_reserve","name":"Wolfsaue","display_name":"Wolfsaue, Merzig",
        "boundingbox":["49.44","49.46","6.63","6.65"]}])";
    openPicker([&] {
        auto *search = controlOf<QLineEdit>(*picker_, "EditOrtSuchen");
        auto *places = controlOf<QListWidget>(*picker_, "ListeOrte");
        // Alt+O goes to the search field.
        QApplication::setActiveWindow(picker_.get());
        QTest::keyClick(picker_->focusWidget(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), search);
        QTest::keyClicks(search, "Merzig");
        QVERIFY(server_->paths.isEmpty()); // no search while typing
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(places->isVisible());
        QCOMPARE(places->count(), 2);
        QCOMPARE(places->item(0)->text(), QStringLiteral("Merzig (Stadt) – Saarland, Deutschland"));
        QVERIFY(controlOf<QLabel>(*picker_, "LabelOrtSuche")->text().contains("© OpenStreetMap"));
        QCOMPARE(QApplication::focusWidget(), places);
        QTest::keyClick(places, Qt::Key_Return);
        QVERIFY(!places->isVisible());
        QVERIFY(waitFor(page(),
                        "map._map.getBounds().contains(L.latLng(49.4432, 6.6372))"
                        " && map._map.getZoom() >= 10 && map._map.getZoom() <= 13"));
        // The same search again is answered from what was kept.
        search->setFocus();
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(places->isVisible());
        QCOMPARE(server_->paths.size(), 1);
        QVERIFY(server_->paths[0].startsWith("/search?q=Merzig&format=jsonv2"));
        // Esc closes the list, and the picker stays.
        QTest::keyClick(places, Qt::Key_Escape);
        QVERIFY(!places->isVisible());
        QVERIFY(picker_->isVisible());
        QCOMPARE(QApplication::focusWidget(), search);
        // From the search the tab order goes to the map, then the fields.
        QTest::keyClick(search, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now == picker_->WebBrowser1() || picker_->WebBrowser1()->isAncestorOf(now),
                 qPrintable(now ? now->objectName() + "/" + now->metaObject()->className() : QString("none")));
        QCOMPARE(search->nextInFocusChain()->objectName(), QStringLiteral("ListeOrte"));
        QCOMPARE(controlOf<QLineEdit>(*picker_, "EditUSR")->nextInFocusChain()->objectName(),
                 QStringLiteral("CheckRaster"));
        QCOMPARE(controlOf<QPushButton>(*picker_, "BtnReturnData")->nextInFocusChain()->objectName(),
                 QStringLiteral("BtnRasterUebernehmen"));
        // Nothing found: a line under the field, the map stays.
        server_->body = "[]";
        search->setText("Nirgendwo");
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(controlOf<QLabel>(*picker_, "LabelOrtSuche")->text(),
                     QStringLiteral("Kein Ort gefunden für \"Nirgendwo\"."));
    });
    QVERIFY(msgs_->shown.isEmpty());
}

void TestMapPicker::gridAtEveryZoomAndCellTaken()
{
    controlOf<QComboBox>(*form_, "ComboBox2")->setCurrentIndex(0); // QQQ
    QString taken;
    openPicker([&] {
        auto *box = controlOf<QCheckBox>(*picker_, "CheckRaster");
        QVERIFY(!box->isChecked());
        QApplication::setActiveWindow(picker_.get());
        QTest::keyClick(picker_->focusWidget(), Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(box->isChecked());
        QVERIFY(iniText().contains("TK25Raster=1"));
        // From the sheets to the 64ths, each zoom draws its grid.
        const char *shapes[] = {"^[0-9]{4}$", "^[0-9]{4}/[1-4]$", "^[0-9]{4}/[1-4]{2}$", "^[0-9]{4}/[1-4]{3}$"};
        for (int zoom = 9; zoom <= 16; ++zoom) {
            // No value back: Leaflet's map object, which setZoom returns,
            // would be copied out of the page, tiles and all.
            eval(page(), QStringLiteral("map._map.setZoom(%1); true").arg(zoom));
            const int level = MapGrid::levelForZoom(zoom, MapGrid::Notation::QQQ);
            QVERIFY2(waitFor(page(),
                             QStringLiteral("map._map.getZoom() === %1 && nembra.drawn().grid.length > 0 && "
                                            "new RegExp('%2').test(nembra.drawn().grid[0])")
                                 .arg(zoom)
                                 .arg(QString::fromLatin1(shapes[level]).replace("\\", "\\\\"))),
                     qPrintable(QStringLiteral("zoom %1: %2")
                                    .arg(zoom)
                                    .arg(eval(page(), "nembra.drawn().grid.join(' ')").toString())));
            QVERIFY(eval(page(), "nembra.drawn().grid.length").toInt() <= 2 * TForm2::MaxGridCells);
        }
        // A click inside a drawn cell shows that cell's number.
        clickMap();
        QTRY_VERIFY(!picker_->EditRaster()->text().isEmpty());
        const QString cell = picker_->EditRaster()->text();
        QVERIFY2(eval(page(), QStringLiteral("nembra.drawn().grid.indexOf('%1') >= 0").arg(cell)).toBool(),
                 qPrintable(cell));
        // "Raster übernehmen" (Alt+B) takes the cell as the spatial reference.
        QApplication::setActiveWindow(picker_.get());
        QTest::keyClick(picker_->focusWidget(), Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(!picker_->isVisible());
        taken = cell;
    });
    const QString cell = formEdit("Edit5")->text();
    QCOMPARE(cell, taken);
    QVERIFY(controlOf<QComboBox>(*form_, "ComboBox1")->currentText().contains("(QQQ)"));
    QCOMPARE(formEdit("Edit2")->text(),
             QString::number(MapGrid::halfDiagonalMetres(cell, MapGrid::Notation::QQQ).value()));
    QCOMPARE(formEdit("Edit6")->text(), QString()); // the grid reference is not touched
}

NEMBRA_BROWSER_TEST_MAIN(NembraApplication, TestMapPicker)

#include "tst_mappicker.moc"

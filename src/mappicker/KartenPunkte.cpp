#include "KartenPunkte.h"
#include "MapSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "BoundedWait.h"
#include "ErrorGuard.h"
#include "FormFont.h"
#include "KeyPressFilter.h"
#include "MapDocument.h"
#include "MapService.h"
#include "Messages.h"
#include "NembraError.h"
#include "PickedCoordinate.h"
#include "WBContainer.h"
#include "ui_KartenPunkte.h"

TForm2 *Form2 = nullptr;

namespace {
const QEvent::Type FirstShowEvent = QEvent::Type(QEvent::User + 0x235);
} // namespace

TForm2::TForm2(const QString &settingsDir, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TForm2)
    , settingsDir_(settingsDir.endsWith(u'/') ? settingsDir : settingsDir + u'/')
{
    m_ui->setupUi(this);
    applyFormFont(this, 0, 11);
    // The size laid out in the .ui file, with the side panel at its least width.
    const QSize laidOut = geometry().size();
    const int panel = m_ui->Splitter1->widget(1)->minimumWidth();
    resize(laidOut);
    m_ui->Splitter1->setStretchFactor(0, 1);
    m_ui->Splitter1->setStretchFactor(1, 0);
    m_ui->Splitter1->setSizes({laidOut.width() - panel - m_ui->Splitter1->handleWidth(), panel});
    enterPressesButtons(this);
    // The frame around the map shows where the keyboard is.
    m_ui->BrowserHost->setAutoFillBackground(true);
    // Only the margin around the map is the frame: the search bar keeps the
    // window's own colour when the frame turns to the focus colour.
    QPalette searchPalette = m_ui->SearchBar->palette();
    searchPalette.setColor(QPalette::Window, palette().color(QPalette::Window));
    m_ui->SearchBar->setPalette(searchPalette);
    showMapFocus(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        showMapFocus(webBrowser_ && now && (now == webBrowser_ || webBrowser_->isAncestorOf(now)));
    });
    connect(m_ui->Edit1, &QLineEdit::textChanged, this, [this] { guarded([this] { showGridFields(); }); });
    connect(m_ui->BtnReturnData, &QPushButton::clicked, this, [this] { guarded([this] { accept(); }); });

    // "Raster übernehmen": the cell of the last click, as soon as there is one.
    connect(m_ui->EditRaster, &QLineEdit::textChanged, m_ui->BtnRasterUebernehmen,
            [this](const QString &cell) { m_ui->BtnRasterUebernehmen->setEnabled(!cell.isEmpty()); });
    connect(m_ui->BtnRasterUebernehmen, &QPushButton::clicked, this, [this] {
        guarded([this] {
            takeCell_ = true;
            accept();
        });
    });
    // The uncertainty radius: whole metres, the circle follows each change.
    m_ui->EditUSR->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_ui->EditUSR));
    connect(m_ui->EditUSR, &QLineEdit::textChanged, this, [this] { guarded([this] { drawCircle(); }); });
    // The grid as the user left it last time.
    m_ui->CheckRaster->setChecked(AppSettings::mapGridShown(settingsDir_));
    connect(m_ui->CheckRaster, &QCheckBox::toggled, this, [this](bool on) {
        guarded([this, on] {
            if (const Outcome<> written = AppSettings::writeMapGridShown(settingsDir_, on); !written)
                messages().show(Messages::Kind::Warning,
                                QStringLiteral("In %1 kann nicht geschrieben werden: %2")
                                    .arg(AppSettings::settingsPath(settingsDir_), written.reason()));
            if (fWBGoogleMaps && fWBGoogleMaps->LoadedGoogleMaps())
                fWBGoogleMaps->ExecJS(MapDocument::gridScript(on));
        });
    });

    // The place search: Enter asks the service once; the list of places
    // takes Enter or a click, Esc closes it.
    geocoder_.service().userAgent = MapService::userAgent();
    connect(m_ui->EditOrtSuchen, &QLineEdit::returnPressed, this, [this] { guarded([this] { searchPlace(); }); });
    new KeyDownFilter(m_ui->EditOrtSuchen, [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape && m_ui->ListeOrte->isVisible()) {
            key = 0;
            m_ui->ListeOrte->hide();
        } else if (key == Qt::Key_Down && m_ui->ListeOrte->isVisible()) {
            key = 0;
            m_ui->ListeOrte->setFocus(Qt::OtherFocusReason);
        }
    });
    new KeyDownFilter(m_ui->ListeOrte, [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            m_ui->ListeOrte->hide();
            m_ui->EditOrtSuchen->setFocus(Qt::OtherFocusReason);
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            guarded([this] { takePlace(m_ui->ListeOrte->currentRow()); });
        }
    });
    connect(m_ui->ListeOrte, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { guarded([this, item] { takePlace(m_ui->ListeOrte->row(item)); }); });
    Form2 = this;
    FormCreate();
}

TForm2::~TForm2()
{
    FormDestroy();
    if (Form2 == this)
        Form2 = nullptr;
    delete m_ui;
}

QLineEdit *TForm2::Edit1() const
{
    return m_ui->Edit1;
}

QLineEdit *TForm2::EditHoehe() const
{
    return m_ui->EditHoehe;
}

QLineEdit *TForm2::EditRaster() const
{
    return m_ui->EditRaster;
}

QLineEdit *TForm2::EditGK() const
{
    return m_ui->EditGK;
}

std::optional<MapPickResult> TForm2::pickCoordinate(const MapPickRequest &request)
{
    // With an offline map the picker opens without a connection as well;
    // without one, the check says why it does not.
    offlineOnly_ = false;
    if (!AppSettings::offlineMap(settingsDir_).isEmpty())
        offlineOnly_ = !access_.connected();
    else if (!access_.mayOpen())
        return std::nullopt;
    m_ui->EditHoehe->setPlaceholderText(offlineOnly_ ? QStringLiteral("braucht eine Internetverbindung") : QString());
    request_ = request;
    m_ui->LabelRaster->setText(!request.grid                                 ? QStringLiteral("Raster")
                                   : *request.grid == MapGrid::Notation::QYX ? QStringLiteral("Raster (QYX)")
                                                                             : QStringLiteral("Raster (QQQ)"));
    m_ui->LabelGK->setText(request.strip ? QStringLiteral("Gauß-Krüger (GKr%1)").arg(request.strip)
                                         : QStringLiteral("Gauß-Krüger"));
    m_ui->LabelGK->setVisible(request.strip != 0);
    m_ui->EditGK->setVisible(request.strip != 0);
    showGridFields();
    takeCell_ = false;
    // The form's radius, as far as it is whole metres.
    static const QRegularExpression metres(QStringLiteral("^[0-9]{1,6}$"));
    m_ui->EditUSR->setText(metres.match(request.radius.trimmed()).hasMatch() ? request.radius.trimmed() : QString());
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    MapPickResult result;
    if (const auto shown = plainPoint(m_ui->Edit1->text()))
        result.point = wgsPoint(*shown);
    result.gridReference = m_ui->EditRaster->text();
    result.cellAsReference = takeCell_;
    result.radius = m_ui->EditUSR->text();
    return result;
}

void TForm2::applyStartView()
{
    if (!fWBGoogleMaps || !fWBGoogleMaps->LoadedGoogleMaps() || fWBGoogleMaps->rendererGone())
        return;
    fWBGoogleMaps->ExecJS(MapDocument::gridScript(m_ui->CheckRaster->isChecked()));
    // The map the user left stays while the form names the same place.
    if (std::exchange(appliedViewKey_, request_.viewKey) == request_.viewKey)
        return;
    auto degrees = [](double v) { return QString::number(v, 'f', 7); };
    // The place this picker's own point gave the form (the point, or the
    // cell it lies in): the map stays as the user left it.
    if (const auto shown = plainPoint(m_ui->Edit1->text())) {
        const double lat = shown->lat.toDouble(), lng = shown->lng.toDouble();
        if (request_.point && std::abs(lat - request_.point->lat) < 2e-5 && std::abs(lng - request_.point->lng) < 2e-5)
            return;
        if (request_.cell) {
            const auto &c = *request_.cell;
            if (lat >= std::min(c[0].lat, c[1].lat) && lat <= std::max(c[2].lat, c[3].lat)
                && lng >= std::min(c[0].lng, c[3].lng) && lng <= std::max(c[1].lng, c[2].lng))
                return;
        }
    }
    if (request_.point) {
        markerLat_ = degrees(request_.point->lat);
        markerLng_ = degrees(request_.point->lng);
        ClearMarkers();
        SetMarker(markerLat_, markerLng_);
        SetMapCenter(markerLat_, markerLng_);
        drawCircle();
        fWBGoogleMaps->ExecJS(MapDocument::showCircleScript());
    } else if (request_.cell) {
        fWBGoogleMaps->ExecJS(MapDocument::outlineScript(*request_.cell));
    }
    showOfflineAreaWhenOutside();
}

void TForm2::showOfflineAreaWhenOutside()
{
    // Without a connection only the offline map shows: a place outside its
    // area would open on an empty map.
    const auto &offline = MapService::config().offline;
    if (!offlineOnly_ || !offline || !offline->metadata().bounds)
        return;
    MapGrid::LatLng opening;
    if (request_.point) {
        opening = *request_.point;
    } else if (request_.cell) {
        const auto &c = *request_.cell;
        opening = {(c[0].lat + c[2].lat) / 2, (c[0].lng + c[2].lng) / 2};
    } else {
        const AppSettings::MapLocation start = ReadStartLocation();
        opening = {start.lat.toDouble(), start.lng.toDouble()};
    }
    const auto middle = offline->middle();
    if (offline->metadata().bounds->contains(opening) || !middle)
        return;
    fWBGoogleMaps->ExecJS(MapDocument::centerScript(middle->lat, middle->lng, offline->openingZoom()));
    m_ui->LabelOrtSuche->setText(
        QStringLiteral("Der Ort liegt außerhalb der Offline-Karte; die Karte zeigt deren Gebiet."));
    m_ui->LabelOrtSuche->show();
}

void TForm2::drawCircle()
{
    if (!fWBGoogleMaps || !fWBGoogleMaps->LoadedGoogleMaps() || markerLat_.isEmpty())
        return;
    const int radius = m_ui->EditUSR->text().toInt();
    fWBGoogleMaps->ExecJS(MapDocument::circleScript(markerLat_, markerLng_, radius));
}

void TForm2::searchPlace()
{
    const QString query = m_ui->EditOrtSuchen->text().simplified();
    if (query.isEmpty())
        return;
    m_ui->ListeOrte->hide();
    if (offlineOnly_) {
        m_ui->LabelOrtSuche->setText(QStringLiteral("Die Ortssuche braucht eine Internetverbindung."));
        m_ui->LabelOrtSuche->show();
        return;
    }
    m_ui->LabelOrtSuche->setText(QStringLiteral("Suche läuft …"));
    m_ui->LabelOrtSuche->show();
    const PlaceSearch found = geocoder_.search(query);
    places_ = found.places;
    m_ui->ListeOrte->clear();
    if (places_.isEmpty()) {
        m_ui->LabelOrtSuche->setText(found.message);
        return;
    }
    for (const Place &place : std::as_const(places_)) {
        QString text = QStringLiteral("%1 (%2)").arg(place.name, place.kind);
        if (!place.area.isEmpty())
            text += QStringLiteral(" – ") + place.area;
        m_ui->ListeOrte->addItem(text);
    }
    // The service's terms: its source named beside the results.
    m_ui->LabelOrtSuche->setText(QStringLiteral("%1 Orte · Daten © OpenStreetMap").arg(places_.size()));
    m_ui->ListeOrte->show();
    m_ui->ListeOrte->setCurrentRow(0);
    m_ui->ListeOrte->setFocus(Qt::OtherFocusReason);
}

void TForm2::takePlace(int row)
{
    if (row < 0 || row >= places_.size() || !fWBGoogleMaps || !fWBGoogleMaps->LoadedGoogleMaps())
        return;
    const Place &place = places_[row];
    m_ui->ListeOrte->hide();
    fWBGoogleMaps->ExecJS(MapDocument::fitBoxScript(place.south, place.west, place.north, place.east));
    if (webBrowser_)
        webBrowser_->setFocus(Qt::OtherFocusReason);
}

void TForm2::gridViewChanged(const QString &south, const QString &west, const QString &north, const QString &east,
                             const QString &zoomText)
{
    if (!m_ui->CheckRaster->isChecked() || !fWBGoogleMaps)
        return;
    const auto sw = plainPoint(south, west), ne = plainPoint(north, east);
    bool zoomOk = false;
    const int zoom = zoomText.toInt(&zoomOk);
    if (!sw || !ne || !zoomOk || zoom < 0 || zoom > 22)
        throw NembraError(QStringLiteral("Ungültige Koordinate"));
    const MapGrid::Bounds view{sw->lat.toDouble(), sw->lng.toDouble(), ne->lat.toDouble(), ne->lng.toDouble()};
    const MapGrid::Notation notation = request_.grid.value_or(MapGrid::Notation::QQQ);
    const int level = MapGrid::levelForZoom(zoom, notation);
    // Sheets always (as long as they are few enough to be seen), the finest
    // level the zoom allows below them; numbers where they fit.
    const auto sheets = MapGrid::cellsIn(view, 0, notation, MaxGridCells);
    const auto cells = level >= 1 ? MapGrid::cellsIn(view, level, notation, MaxGridCells) : std::nullopt;
    const bool labels = level >= 0 && MapGrid::levelForZoom(zoom - 1, notation) >= level;
    const QList<MapGrid::GridCell> none;
    fWBGoogleMaps->ExecJS(MapDocument::drawGridScript(sheets.value_or(none), cells.value_or(none), labels));
}

void TForm2::showGridFields()
{
    // "Edit1" as the page writes it ("lat, lng"); the user may edit it.
    std::optional<MapGrid::LatLng> point;
    if (const auto plain = plainPoint(m_ui->Edit1->text()))
        point = MapGrid::LatLng{plain->lat.toDouble(), plain->lng.toDouble()};
    const auto cell = point && request_.grid ? MapGrid::cellOf(*point, *request_.grid) : std::nullopt;
    const auto gk = point && request_.strip ? MapGrid::gaussKrueger(*point, request_.strip) : std::nullopt;
    m_ui->EditRaster->setText(cell.value_or(QString()));
    m_ui->EditGK->setText(gk.value_or(QString()));
}

void TForm2::FormCreate()
{
    // The map container and its browser come with the first show.
}

void TForm2::createBrowser()
{
    if (fWBGoogleMaps)
        return;
    webBrowser_ = new QWebEngineView(m_ui->BrowserHost);
    webBrowser_->setObjectName(QStringLiteral("WebBrowser1"));
    // The map takes all the height the search line (and its open list of
    // places) leaves.
    m_ui->BrowserLayout->addWidget(webBrowser_, 1);
    fWBGoogleMaps = std::make_unique<TWBGoogleMaps>(webBrowser_);
    fWBGoogleMaps->OnGetExternal = [this](DispatchRef &d) { return WBOnGetExternal(d); };
    // The map needs one command of its own, not the browser's menu for web
    // pages (back, forward, view source).
    mapMenu_ = new QMenu(this);
    mapMenu_->setObjectName(QStringLiteral("MapMenu"));
    mapMenu_->addAction(QStringLiteral("Karte &neu laden"), this, [this] { guarded([this] { reloadMap(); }); });
    mapMenu_->addAction(QStringLiteral("&Offline-Karte…"), this, [this] { guarded([this] { chooseOfflineMap(); }); });
    fWBGoogleMaps->UseCustomCtxMenu = true;
    fWBGoogleMaps->PopupMenu = mapMenu_;
    // The view keeps Esc for the page; the picker closes on it all the same.
    webBrowser_->installEventFilter(this);
    for (QWidget *child : webBrowser_->findChildren<QWidget *>())
        child->installEventFilter(this);
    orderTabs();
}

void TForm2::orderTabs()
{
    // Search, map, the point's fields, the grid box, the buttons. The map's
    // own surface comes with its first page, so this runs again then.
    QWidget *map = webBrowser_->focusProxy() ? webBrowser_->focusProxy() : webBrowser_;
    const QList<QWidget *> order = {
        m_ui->EditOrtSuchen,       m_ui->ListeOrte, map,           m_ui->Edit1,       m_ui->EditHoehe,
        m_ui->EditRaster,          m_ui->EditGK,    m_ui->EditUSR, m_ui->CheckRaster, m_ui->BtnReturnData,
        m_ui->BtnRasterUebernehmen};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm2::warmUp()
{
    if (fWBGoogleMaps)
        return; // made already, by an earlier warm-up or by the map itself
    createBrowser();
    fWBGoogleMaps->PrepareEngine();
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == webBrowser_) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
               && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (event->type() == QEvent::KeyPress)
            reject();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::showMapFocus(bool focused)
{
    QPalette palette = m_ui->BrowserHost->palette();
    palette.setColor(QPalette::Window,
                     focused ? palette.color(QPalette::Highlight) : this->palette().color(QPalette::Window));
    m_ui->BrowserHost->setPalette(palette);
}

void TForm2::reloadMap()
{
    if (!fWBGoogleMaps)
        return;
    // The centre the map shows now becomes the start position, as at a close.
    try {
        GetMapCenter();
    } catch (const std::exception &) {
    }
    OnShowCallback();
    if (const auto point = plainPoint(m_ui->Edit1->text())) {
        // One marker, on the point taken, whatever the new page showed first.
        ClearMarkers();
        SetMarker(point->lat, point->lng);
        markerLat_ = point->lat;
        markerLng_ = point->lng;
        drawCircle();
        SetMapCenter(point->lat, point->lng);
    }
}

void TForm2::FormDestroy()
{
    // The container detaches from the view before the view goes.
    fWBGoogleMaps.reset();
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TForm2::FormShow()
{
    if (QScreen *screen = this->screen()) {
        // On a screen smaller than the picker it takes the room there is.
        const QSize frame = frameGeometry().size() - geometry().size();
        resize(size().boundedTo(screen->availableGeometry().size() - frame));
        move(screen->availableGeometry().topLeft());
    }
    if (shownBefore_) {
        if (webBrowser_)
            webBrowser_->setFocus(Qt::ActiveWindowFocusReason);
        // The page's renderer died since the last showing, or the map
        // opens with or without a connection now: the document comes again,
        // at the centre last stored.
        if (fWBGoogleMaps && (fWBGoogleMaps->rendererGone() || loadedOfflineOnly_ != offlineOnly_))
            QCoreApplication::postEvent(this, new QEvent(FirstShowEvent));
        else // once the window is up, as the first document's load
            QTimer::singleShot(0, this, [this] { guarded([this] { applyStartView(); }); });
        return;
    }
    createBrowser();
    // The map comes first in the tab order, and the keyboard starts there.
    focusMapAtLoad_ = true;
    QCoreApplication::postEvent(this, new QEvent(FirstShowEvent));
    shownBefore_ = true;
}

bool TForm2::event(QEvent *event)
{
    if (event->type() == FirstShowEvent) {
        guarded([this] { OnShowCallback(); });
        return true;
    }
    return QDialog::event(event);
}

void TForm2::applyMapSettings()
{
    MapService::Config &c = MapService::config();
    c.wms = AppSettings::wmsLayers(settingsDir_);
    c.initialType = AppSettings::mapType(settingsDir_);
    loadedOfflineOnly_ = offlineOnly_;
    const QString offline = AppSettings::offlineMap(settingsDir_);
    if (offline.isEmpty()) {
        c.offline.reset();
        offlinePath_.clear();
    } else if (offline != offlinePath_ || !c.offline) {
        offlinePath_ = offline;
        auto reader = MbTiles::Reader::open(offline);
        c.offline = reader ? std::shared_ptr<MbTiles::Reader>(std::move(reader).value()) : nullptr;
        if (!reader)
            messages().show(Messages::Kind::Warning,
                            QStringLiteral("Die Offline-Karte \"%1\" kann nicht geöffnet werden: %2")
                                .arg(offline, reader.reason()));
    }
    // Without a connection the offline map is the one that can show.
    if (offlineOnly_ && c.offline)
        c.initialType = QLatin1String(MapLayers::OfflineCaption);
}

void TForm2::chooseOfflineMap()
{
    Messages::OpenDialog dialog;
    dialog.title = QStringLiteral("Offline-Karte wählen");
    dialog.directory = offlinePath_.isEmpty() ? QDir::homePath() : QFileInfo(offlinePath_).absolutePath();
    dialog.filters = {QStringLiteral("MBTiles-Karte (*.mbtiles)"), QStringLiteral("Alle Dateien (*)")};
    const QString path = messages().getOpenFileName(dialog);
    if (path.isEmpty())
        return;
    auto reader = MbTiles::Reader::open(path);
    if (!reader) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Datei \"%1\" ist keine Offline-Karte: %2").arg(path, reader.reason()));
        return;
    }
    if (const Outcome<> written = AppSettings::writeOfflineMap(settingsDir_, path); !written)
        throw NembraError(QStringLiteral("Die Einstellung kann nicht gespeichert werden. %1").arg(written.reason()));
    (void)AppSettings::writeMapType(settingsDir_, QLatin1String(MapLayers::OfflineCaption));
    offlinePath_ = path;
    MapService::config().offline = std::shared_ptr<MbTiles::Reader>(std::move(reader).value());
    reloadMap();
}

void TForm2::mapTypeShown(const QString &name)
{
    // The page's word is taken only for a map type it has.
    QStringList known = MapLayers::builtInCaptions();
    if (!MapService::config().offline)
        known.removeOne(QLatin1String(MapLayers::OfflineCaption));
    for (const MapLayers::WmsLayer &layer : MapService::config().wms)
        if (!layer.overlay)
            known.append(layer.caption);
    if (known.contains(name))
        (void)AppSettings::writeMapType(settingsDir_, name);
}

void TForm2::OnShowCallback()
{
    applyMapSettings();
    const AppSettings::MapLocation start = ReadStartLocation();
    fWBGoogleMaps->LoadDefaultGoogleMapsDocument(start.lat, start.lng);
    // The page's surface exists now: at the first showing the keyboard
    // starts on the map.
    if (std::exchange(focusMapAtLoad_, false))
        webBrowser_->setFocus(Qt::ActiveWindowFocusReason);
    fAllowResizeHandler = true;
    FormResize();
    orderTabs();
    // A document loaded again shows no view of the program's yet.
    appliedViewKey_.clear();
    if (fWBGoogleMaps->ReadyState() >= 4) {
        applyStartView();
    } else if (QWebEngineView *view = fWBGoogleMaps->HostedBrowser()) {
        // The page's script is running but its load has not ended: the
        // record's place is shown when it has, not forgotten.
        connect(
            view->page(), &QWebEnginePage::loadFinished, this, [this] { guarded([this] { applyStartView(); }); },
            Qt::SingleShotConnection);
    }
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    guarded([this] { FormResize(); });
}

void TForm2::FormResize()
{
    if (!fAllowResizeHandler || !fWBGoogleMaps || !fWBGoogleMaps->LoadedGoogleMaps())
        return;
    // Not for ever: a page that never finishes loading is left as it is.
    // Every event is processed, so the page's callbacks run and the window
    // can be closed while the page loads; its state is asked every 50 ms.
    BoundedWait loaded(TWBGoogleMaps::LoadTimeoutMs, BoundedWait::Input::Allowed);
    loaded.pollEvery(50).until([this] { return fWBGoogleMaps->ReadyState() >= 4; });
    if (fWBGoogleMaps->ReadyState() < 4 || fWBGoogleMaps->rendererGone())
        return;
    fWBGoogleMaps->ExecJS(MapDocument::resizeScript(webBrowser_->height()));
}

void TForm2::accept()
{
    // The coordinate goes to the form as a point: a text the user made of
    // it that is no point stays here to be mended, rather than reach the
    // record as it stands.
    const QString shown = m_ui->Edit1->text();
    if (!takeCell_ && !shown.trimmed().isEmpty() && !plainPoint(shown)) {
        messages().show(Messages::Kind::Warning,
                        QStringLiteral("Die Koordinate \"%1\" ist keine Breite und Länge.\n\r"
                                       "Erwartet werden zwei Dezimalzahlen mit Punkt, durch Komma getrennt, "
                                       "z. B. 49.45187, 6.66072.")
                            .arg(shown));
        m_ui->Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    guarded([this] { FormClose(); });
    QDialog::accept();
}

void TForm2::reject()
{
    guarded([this] { FormClose(); });
    QDialog::reject();
}

void TForm2::FormClose()
{
    // A point still waiting for its altitude goes with the window.
    pendingPoint_.clear();
    writeError_.clear();
    try {
        GetMapCenter();
    } catch (const std::exception &) {
        // No map in the page (no connection): there is no centre to store,
        // and the window closes all the same.
    }
    if (!writeError_.isEmpty())
        throw NembraError(writeError_);
}

void TForm2::ClearMarkers()
{
    fWBGoogleMaps->ExecJS(MapDocument::clearMarkersScript());
}

void TForm2::SetMarker(const QString &sLat, const QString &sLong)
{
    fWBGoogleMaps->ExecJS(MapDocument::setMarkerScript(sLat, sLong));
}

void TForm2::SetMapCenter(const QString &sLat, const QString &sLong)
{
    fWBGoogleMaps->ExecJS(MapDocument::setMapCenterScript(sLat, sLong));
}

void TForm2::GetMapCenter()
{
    if (fWBGoogleMaps)
        fWBGoogleMaps->ExecJS(MapDocument::getMapCenterScript());
}

HRESULT TForm2::WBOnGetExternal(DispatchRef &ppDispatch)
{
    ppDispatch = DispatchRef(new TAutoObjectDispatch(new TExtJavaScript(QCoreApplication::instance()), true));
    return S_OK;
}

AppSettings::MapLocation TForm2::ReadStartLocation() const
{
    return AppSettings::readStartLocation(settingsDir_);
}

void TForm2::WriteStartLocation(const QString &sLat, const QString &sLong)
{
    if (const Outcome<> written = AppSettings::writeStartLocation(settingsDir_, {sLat, sLong}); !written) {
        const QString message = QStringLiteral("In %1 kann nicht geschrieben werden: %2")
                                    .arg(AppSettings::settingsPath(settingsDir_), written.reason());
        writeError_ = message;
        throw NembraError(message);
    }
}

ElevationOutcome TForm2::elevationOf(const QString &Coordinate)
{
    ElevationService service = elevation_;
    // The account in the settings picks GeoNames; without one the public
    // service answers.
    const QString account = AppSettings::geoNamesUser(settingsDir_);
    if (!account.isEmpty())
        service.user = account;
    return LookupElevation(Coordinate, service);
}

void TForm2::pickPoint(const QString &sLat, const QString &sLong)
{
    const QString coordinate = sLat + QStringLiteral(", ") + sLong;
    m_ui->Edit1->setText(coordinate);
    m_ui->EditHoehe->clear();
    ClearMarkers();
    SetMarker(sLat, sLong);
    markerLat_ = sLat;
    markerLng_ = sLong;
    drawCircle();
    // Without a connection the altitude field says it needs one.
    if (offlineOnly_)
        return;
    // The altitude is looked up after the page's call has returned, so the
    // page stays free; a click while a lookup runs replaces the point that
    // waits, and only the newest point's altitude (or failure) is shown.
    pendingPoint_ = coordinate;
    if (lookupScheduled_ || lookingUp_)
        return;
    lookupScheduled_ = true;
    QTimer::singleShot(0, this, [this] { guarded([this] { runLookups(); }); });
}

void TForm2::runLookups()
{
    lookupScheduled_ = false;
    lookingUp_ = true;
    const auto done = qScopeGuard([this] { lookingUp_ = false; });
    while (!pendingPoint_.isEmpty()) {
        const QString coordinate = std::exchange(pendingPoint_, QString());
        const ElevationOutcome outcome = elevationOf(coordinate);
        if (!pendingPoint_.isEmpty())
            continue; // superseded while it ran
        m_ui->EditHoehe->setText(outcome.altitude);
        if (outcome.failure != ElevationOutcome::Failure::None)
            messages().show(Messages::Kind::Warning, outcome.message);
    }
}

namespace {

// The page's numbers go into the form, the settings file and the next map
// document; only plain numbers in range are taken.
PlainPoint pagePoint(const QString &sLat, const QString &sLong)
{
    const auto point = plainPoint(sLat, sLong);
    if (!point)
        throw NembraError(QStringLiteral("Ungültige Koordinate"));
    return *point;
}

} // namespace

void TExtJavaScript::NewCoordinate(const QString &sLat, const QString &sLong)
{
    const auto [lat, lng] = pagePoint(sLat, sLong);
    if (TForm2 *picker = Form2)
        picker->pickPoint(lat, lng);
}

void TExtJavaScript::GridView(const QString &south, const QString &west, const QString &north, const QString &east,
                              const QString &zoom)
{
    if (TForm2 *picker = Form2)
        picker->gridViewChanged(south, west, north, east, zoom);
}

void TExtJavaScript::MapTypeShown(const QString &name)
{
    if (TForm2 *picker = Form2)
        picker->mapTypeShown(name);
}

void TExtJavaScript::NewCenterCoordinate(const QString &sLat, const QString &sLong)
{
    const auto [lat, lng] = pagePoint(sLat, sLong);
    if (Form2)
        Form2->WriteStartLocation(lat, lng);
}

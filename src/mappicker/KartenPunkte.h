#pragma once

#include <memory>
#include <optional>

#include <QDialog>

#include "AppSettings.h"
#include "Automation.h"
#include "Elevation.h"
#include "Geocoder.h"
#include "MapAccess.h"
#include "MapPick.h"
#include "MapSettings.h"

namespace Ui {
class TForm2;
}
class QLineEdit;
class QMenu;
class QWebEngineView;
class TWBGoogleMaps;

// The map picker: the map page on the left, the picked coordinate and its
// altitude on the right. Made hidden at start; the browser is made when the
// picker is first shown, so the engine costs nothing before the map is used.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // settingsDir is the folder of Nembra.ini (the program's folder when the
    // program runs beside its files).
    explicit TForm2(const QString &settingsDir, QWidget *parent = nullptr);
    ~TForm2() override;

    bool allowResizeHandler() const { return fAllowResizeHandler; }
    TWBGoogleMaps *WBGoogleMaps() const { return fWBGoogleMaps.get(); }
    QWebEngineView *WebBrowser1() const { return webBrowser_; }
    QLineEdit *Edit1() const;
    QLineEdit *EditHoehe() const;

    ElevationService &elevationService() { return elevation_; }
    // Whether the map may open: checked before the picker shows.
    MapAccess &mapAccess() { return access_; }
    // The place search above the map; one for the program's run.
    Geocoder &geocoder() { return geocoder_; }

    // Shows the picker modally, with the grid cell and the Gauss-Krüger
    // coordinate the request names: the coordinate text of "Edit1" and the
    // cell shown when the user took them over with "Zurück", else nothing;
    // nothing at once, after its warning, when the map may not open.
    std::optional<MapPickResult> pickCoordinate(const MapPickRequest &request = {});
    QLineEdit *EditRaster() const;
    QLineEdit *EditGK() const;

    void ClearMarkers();
    void SetMarker(const QString &sLat, const QString &sLong);
    void SetMapCenter(const QString &sLat, const QString &sLong);
    void GetMapCenter();
    HRESULT WBOnGetExternal(DispatchRef &ppDispatch);
    AppSettings::MapLocation ReadStartLocation() const;
    void WriteStartLocation(const QString &sLat, const QString &sLong);

    // The altitude of a coordinate "lat, lng", with the service's account
    // from the settings file.
    ElevationOutcome elevationOf(const QString &Coordinate);
    // A point clicked on the map: shown at once, its altitude looked up soon.
    void pickPoint(const QString &sLat, const QString &sLong);
    bool lookingUp() const { return lookingUp_ || lookupScheduled_; }

    // "Ort suchen": the places of the typed name in the list under the
    // field; a place taken moves the map to it.
    void searchPlace();
    void takePlace(int row);
    // The map shows another part: the TK25 grid of that part, when shown.
    void gridViewChanged(const QString &south, const QString &west, const QString &north, const QString &east,
                         const QString &zoom);
    // The most cells drawn at a time, each level.
    static constexpr int MaxGridCells = 600;

    // Makes the browser now (normally done at the first show).
    void createBrowser();
    // Makes the browser and starts its engine while the program is idle,
    // so that the first opening of the map does not wait for it.
    void warmUp();
    // The map's own menu: loads the map again where it stands, with the
    // marker of the point in "Edit1".
    void reloadMap();
    QMenu *mapMenu() const { return mapMenu_; }
    // "Offline-Karte…": an MBTiles file as the map type "Offline".
    void chooseOfflineMap();
    // A map type the page reports, when it is one of the map's.
    void mapTypeShown(const QString &name);

    void FormCreate();
    void FormDestroy();
    void FormShow();
    void OnShowCallback();
    void FormResize();
    void FormClose();

    // Every way of closing ("Zurück", Esc, the close button) asks the page
    // for its centre first.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void runLookups();
    // The grid cell and Gauss-Krüger fields for the point in "Edit1".
    void showGridFields();
    void showMapFocus(bool focused);
    void orderTabs();
    // Where the form's record is, when it changed since the last opening.
    void applyStartView();
    // Without a connection, a place outside the offline map's area opens
    // on its area instead, and the picker says so.
    void showOfflineAreaWhenOutside();
    // The uncertainty circle around the marker, of the radius in "USR (m)".
    void drawCircle();
    // The map types of the settings into the page's configuration.
    void applyMapSettings();

    Ui::TForm2 *m_ui;
    QString settingsDir_;
    // Shown before: the browser and its page exist.
    bool shownBefore_ = false;
    bool fAllowResizeHandler = false;
    std::unique_ptr<TWBGoogleMaps> fWBGoogleMaps;
    QWebEngineView *webBrowser_ = nullptr;
    ElevationService elevation_;
    MapAccess access_;
    QString writeError_;
    QString pendingPoint_;
    bool lookupScheduled_ = false;
    bool lookingUp_ = false;
    QMenu *mapMenu_ = nullptr;
    bool focusMapAtLoad_ = false;
    MapPickRequest request_;
    Geocoder geocoder_;
    QList<Place> places_;
    QString appliedViewKey_;
    // The offline map's file, open as long as it stays chosen.
    QString offlinePath_;
    // Opened without a connection, on the offline map: the place search and
    // the altitude say they need one. As the page was last loaded.
    bool offlineOnly_ = false;
    bool loadedOfflineOnly_ = false;
    // The point the marker stands on, "lat" and "lng" as the page takes them.
    QString markerLat_, markerLng_;
    bool takeCell_ = false;
};

// The single map picker of the program, which the page's calls reach.
extern TForm2 *Form2;

// The page's external object: the receivers of the map page's calls.
class TExtJavaScript : public TObjectWrapper {
    Q_OBJECT
public:
    using TObjectWrapper::TObjectWrapper;
    Q_INVOKABLE void NewCoordinate(const QString &sLat, const QString &sLong);
    Q_INVOKABLE void NewCenterCoordinate(const QString &sLat, const QString &sLong);
    // The map's view after a move, while the TK25 grid is shown.
    Q_INVOKABLE void GridView(const QString &south, const QString &west, const QString &north, const QString &east,
                              const QString &zoom);
    // The user chose another map type: kept for the next opening.
    Q_INVOKABLE void MapTypeShown(const QString &name);
};

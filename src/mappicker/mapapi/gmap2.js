// The objects of the version-2 map API that the map page uses, over Leaflet:
// GMap2, GLatLng, GMarker, GEvent, G_SATELLITE_MAP, GMapTypeControl,
// GScaleControl, GBrowserIsCompatible, GUnload. A point's x is its
// longitude and its y its latitude, as in that API.
(function () {
  'use strict';
  var config = window.__nembraMapConfig || {};
  var base = config.base || 'nembra://api/';

  var css = document.createElement('link');
  css.rel = 'stylesheet';
  css.href = base + 'leaflet.css';
  (document.head || document.documentElement).appendChild(css);
  var style = document.createElement('style');
  // Cross-hair over the map, pointer while dragging.
  style.textContent = '.nembra-crosshair.leaflet-container, .nembra-crosshair .leaflet-interactive.leaflet-grab,' +
    ' .nembra-crosshair.leaflet-grab { cursor: crosshair; }' +
    ' .nembra-crosshair.leaflet-dragging .leaflet-grab { cursor: pointer; }' +
    // The providers' attribution is long; it wraps on the right and leaves
    // the bottom left corner to the scale bar (at most 100 px wide).
    ' .leaflet-bottom.leaflet-right .leaflet-control-attribution { max-width: calc(100vw - 130px); }' +
    // The grid's cell numbers, readable on both map types.
    ' .nembra-grid-label { color: #1e3cff; font: bold 11px sans-serif; white-space: nowrap;' +
    ' text-shadow: 0 0 3px #fff, 0 0 3px #fff; transform: translate(-50%, -50%); }';
  (document.head || document.documentElement).appendChild(style);
  L.Icon.Default.imagePath = base + 'images/';

  function GLatLng(lat, lng) {
    this.y = Number(lat);
    this.x = Number(lng);
  }
  GLatLng.prototype.lat = function () { return this.y; };
  GLatLng.prototype.lng = function () { return this.x; };
  GLatLng.prototype.toString = function () { return '(' + this.y + ', ' + this.x + ')'; };
  function toLeaflet(p) { return L.latLng(p.y, p.x); }

  function tileLayer(kind) {
    var t = (config.tiles || {})[kind];
    if (!t) return L.layerGroup();
    return L.tileLayer(t.url, { attribution: t.attribution, maxZoom: t.maxZoom || 19, minZoom: t.minZoom || 0 });
  }
  // A WMS layer in tiles of the web map: the GetMap keys the program admits.
  function wmsLayer(w) {
    return L.tileLayer.wms(w.url, {
      layers: w.layers, styles: '', format: w.overlay ? 'image/png' : 'image/jpeg', transparent: !!w.overlay,
      version: '1.1.1', attribution: w.attribution, maxZoom: w.maxZoom || 19, tileSize: 256, detectRetina: false,
    });
  }

  var lastMap = null;
  var G_SATELLITE_MAP = { name: 'Satellit', kind: 'satellite' };
  var G_NORMAL_MAP = { name: 'Karte', kind: 'street' };

  function GMap2(element, options) {
    options = options || {};
    this._map = L.map(element, {
      doubleClickZoom: false, scrollWheelZoom: false, zoomAnimation: false, fadeAnimation: false,
      attributionControl: true, zoomControl: true,
    });
    this._map.attributionControl.setPrefix(false);
    if (options.draggableCursor === 'crosshair') element.classList.add('nembra-crosshair');
    this._layers = {};
    this._layers[G_SATELLITE_MAP.name] = tileLayer('satellite');
    this._layers[G_NORMAL_MAP.name] = tileLayer('street');
    // Beyond the two: the topographic map, the user's WMS layers (base
    // layers and overlays), the offline map.
    this._extraBases = [];
    this._overlays = [];
    var tiles = config.tiles || {};
    if (tiles.topplus) this._extraBases.push({ name: 'TopPlus', layer: tileLayer('topplus') });
    var self = this;
    (config.wms || []).forEach(function (w) {
      (w.overlay ? self._overlays : self._extraBases).push({ name: w.caption, layer: wmsLayer(w) });
    });
    if (tiles.offline) this._extraBases.push({ name: 'Offline', layer: tileLayer('offline') });
    this._extraBases.forEach(function (b) { self._layers[b.name] = b.layer; });
    this._current = null;
    this._ui = null;
    lastMap = this;
    // The host sets the element's height to the view's; the map keeps its
    // centre in the middle of the new size.
    var map = this._map;
    if (typeof ResizeObserver === 'function')
      new ResizeObserver(function () {
        if (!map._loaded) return;
        var centre = map.getCenter();
        map.invalidateSize({ pan: false });
        map.setView(centre, map.getZoom(), { reset: true });
      }).observe(element);
  }
  GMap2.prototype.setMapType = function (type) {
    // The page's first map type is the one shown last, where it has that.
    if (!this._current && config.initial && this._layers[config.initial]) type = { name: config.initial };
    var layer = this._layers[type.name];
    if (this._current === layer) return;
    if (this._current) this._map.removeLayer(this._current);
    this._current = layer;
    layer.addTo(this._map);
  };
  GMap2.prototype.setCenter = function (point, zoom) {
    this._map.setView(toLeaflet(point), zoom === undefined ? (this._map.getZoom() || 14) : zoom, { reset: true });
    if (!this._current) this.setMapType(G_SATELLITE_MAP);
  };
  GMap2.prototype.getCenter = function () {
    var c = this._map.getCenter().wrap();
    return new GLatLng(c.lat, c.lng);
  };
  GMap2.prototype.getZoom = function () { return this._map.getZoom(); };
  GMap2.prototype.getDefaultUI = function () {
    return { maptypes: { normal: true, satellite: true, hybrid: true, physical: true },
             zoom: { scrollwheel: true, doubleclick: true }, controls: { scalecontrol: true, maptypecontrol: true } };
  };
  GMap2.prototype.setUI = function (ui) { this._ui = ui; };
  GMap2.prototype.enableDoubleClickZoom = function () { this._map.doubleClickZoom.enable(); };
  GMap2.prototype.enableContinuousZoom = function () { this._map.options.zoomAnimation = true; };
  GMap2.prototype.enableScrollWheelZoom = function () { this._map.scrollWheelZoom.enable(); };
  GMap2.prototype.addControl = function (control) { control._addTo(this); };
  GMap2.prototype.addOverlay = function (overlay) { overlay._leaflet.addTo(this._map); };
  GMap2.prototype.removeOverlay = function (overlay) { if (overlay && overlay._leaflet) overlay._leaflet.remove(); };
  GMap2.prototype.getContainer = function () { return this._map.getContainer(); };

  function GMarker(point) { this._leaflet = L.marker(toLeaflet(point)); this._point = point; }
  GMarker.prototype.getLatLng = function () { return this._point; };
  GMarker.prototype.getPoint = GMarker.prototype.getLatLng;

  function GMapTypeControl() {}
  GMapTypeControl.prototype._addTo = function (map) {
    var layers = {};
    var hidden = map._ui && map._ui.maptypes ? map._ui.maptypes : {};
    if (hidden.satellite !== false) layers[G_SATELLITE_MAP.name] = map._layers[G_SATELLITE_MAP.name];
    if (hidden.normal !== false) layers[G_NORMAL_MAP.name] = map._layers[G_NORMAL_MAP.name];
    map._extraBases.forEach(function (b) { layers[b.name] = b.layer; });
    var overlays = {};
    map._overlays.forEach(function (o) { overlays[o.name] = o.layer; });
    L.control.layers(layers, overlays, { collapsed: false }).addTo(map._map);
    // The program keeps the map type chosen for the next opening.
    map._map.on('baselayerchange', function (e) {
      var name = null;
      for (var n in map._layers) if (map._layers[n] === e.layer) name = n;
      map._current = e.layer;
      if (name) {
        try { external.MapTypeShown(name); } catch (err) { /* a host without it */ }
      }
    });
  };
  function GScaleControl() {}
  GScaleControl.prototype._addTo = function (map) { L.control.scale({ metric: true, imperial: false }).addTo(map._map); };

  var GEvent = {
    addListener: function (source, name, handler) {
      if (name !== 'click' || !source._map) return null;
      var fn = function (e) {
        var ll = e.latlng ? e.latlng.wrap() : null;
        handler(null, ll ? new GLatLng(ll.lat, ll.lng) : null);
      };
      source._map.on('click', fn);
      return { source: source, fn: fn };
    },
  };

  // What the program draws over the page's map besides its marker: the
  // uncertainty circle, the outline of the record's cell, the TK25 grid. The
  // program calls these; the page's own script never does.
  var extras = { circle: null, outline: null, grid: null, reporting: false, refs: [], draws: 0 };
  function leafletMap() { return lastMap ? lastMap._map : null; }
  function drop(name) { if (extras[name]) { extras[name].remove(); extras[name] = null; } }
  function reportView() {
    var m = leafletMap();
    if (!m || !extras.reporting) return;
    var b = m.getBounds();
    // Plain numbers, as every number the page hands the program.
    function plain(v, limit) { return Math.max(-limit, Math.min(limit, v)).toFixed(7); }
    external.GridView(plain(b.getSouth(), 90), plain(b.getWest(), 180), plain(b.getNorth(), 90),
                      plain(b.getEast(), 180), String(m.getZoom()));
  }
  window.nembra = {
    circle: function (lat, lng, radius) {
      drop('circle');
      var m = leafletMap();
      if (!m || !(radius > 0)) return;
      extras.circle = L.circle([lat, lng], { radius: radius, color: '#ffd200', weight: 2, fillOpacity: 0.1,
                                             interactive: false }).addTo(m);
    },
    // Zooms out until the circle is seen whole.
    showCircle: function () {
      var m = leafletMap();
      if (!m || !extras.circle) return;
      var b = extras.circle.getBounds();
      if (!m.getBounds().contains(b)) m.fitBounds(b, { padding: [20, 20], maxZoom: m.getZoom() });
    },
    outline: function (corners) {
      drop('outline');
      var m = leafletMap();
      if (!m || !corners) return;
      extras.outline = L.polygon(corners, { color: '#ff3030', weight: 3, fill: false, interactive: false }).addTo(m);
      m.fitBounds(extras.outline.getBounds(), { padding: [30, 30] });
    },
    fitBox: function (south, west, north, east) {
      var m = leafletMap();
      if (m) m.fitBounds([[south, west], [north, east]], { maxZoom: 16 });
    },
    // cells: {sheets: [[ref, lat, lng × 4], …], cells: […], labels: true|false}
    drawGrid: function (view) {
      drop('grid');
      extras.refs = [];
      extras.draws++;
      var m = leafletMap();
      if (!m || !view) return;
      var group = L.layerGroup();
      function draw(list, weight, label) {
        (list || []).forEach(function (c) {
          extras.refs.push(c[0]);
          var ring = [[c[1], c[2]], [c[3], c[4]], [c[5], c[6]], [c[7], c[8]]];
          L.polygon(ring, { color: '#1e3cff', weight: weight, fill: false, interactive: false }).addTo(group);
          if (label) {
            var middle = [(c[1] + c[5]) / 2, (c[2] + c[6]) / 2];
            L.marker(middle, { interactive: false, keyboard: false,
                               icon: L.divIcon({ className: 'nembra-grid-label', html: c[0], iconSize: null }) })
              .addTo(group);
          }
        });
      }
      draw(view.cells, 1, view.labels);
      draw(view.sheets, 2.5, view.labels && !(view.cells && view.cells.length));
      extras.grid = group.addTo(m);
    },
    // What is drawn, for a look from outside: the circle's radius, whether
    // the cell is outlined, the grid's cell numbers.
    drawn: function () {
      return { circle: extras.circle ? extras.circle.getRadius() : 0, outline: !!extras.outline,
               grid: extras.grid ? extras.refs.slice() : [], draws: extras.draws };
    },
    grid: function (on) {
      var m = leafletMap();
      extras.reporting = !!on;
      if (!m) return;
      m.off('moveend', reportView);
      if (on) { m.on('moveend', reportView); reportView(); } else { drop('grid'); extras.refs = []; }
    },
  };

  window.GLatLng = GLatLng;
  window.GMap2 = GMap2;
  window.GMarker = GMarker;
  window.GMapTypeControl = GMapTypeControl;
  window.GScaleControl = GScaleControl;
  window.GEvent = GEvent;
  window.G_SATELLITE_MAP = G_SATELLITE_MAP;
  window.G_NORMAL_MAP = G_NORMAL_MAP;
  window.GBrowserIsCompatible = function () { return true; };
  window.GUnload = function () {};
})();

/*
 * Checks that icons made by svgIcon from an SVG path draw exactly like a QIcon built directly from
 * the same path, across sizes and modes, and that a missing file yields a null icon. A second test
 * shows such an icon on an auto-raised tool button and counts grabbed pixels unlike the corner
 * colour to confirm it appears.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "SvgIcon.h"

namespace {

// Pixels that are not the fill colour: what the icon drew.
int drawnPixels(const QImage &image, QColor fill)
{
    // Each comparison adds a bool, counted as 0 or 1.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y) != fill;
    return drawn;
}

} // namespace

// The program's own icons are read when first shown, and then show as Qt's
// own SVG icons would.
class TestSvgIcon : public QObject {
    Q_OBJECT
private slots:
    void drawsAsQtsOwnIcon_data();
    void drawsAsQtsOwnIcon();
    void buttonShowsItOnRenderedPixels();
};

void TestSvgIcon::drawsAsQtsOwnIcon_data()
{
    QTest::addColumn<int>("size");
    // The mode travels as int and is cast back to QIcon::Mode after fetching.
    QTest::addColumn<int>("mode");
    QTest::newRow("16, normal") << 16 << int(QIcon::Normal);
    QTest::newRow("48, normal") << 48 << int(QIcon::Normal);
    QTest::newRow("16, disabled") << 16 << int(QIcon::Disabled);
}

void TestSvgIcon::drawsAsQtsOwnIcon()
{
    QFETCH(int, size);
    QFETCH(int, mode);
    const QString path = QFINDTESTDATA("../../src/entry/icons/map-pin.svg");
    QVERIFY(!path.isEmpty());
    const QIcon deferred = svgIcon(path);
    const QIcon direct(path);
    QVERIFY(!deferred.isNull());
    // QImage equality compares size, format and every pixel.
    QCOMPARE(deferred.pixmap(size, QIcon::Mode(mode)).toImage(), direct.pixmap(size, QIcon::Mode(mode)).toImage());
    QCOMPARE(deferred.actualSize(QSize(size, size)), direct.actualSize(QSize(size, size)));
    QVERIFY(svgIcon(QStringLiteral(":/no/such.svg")).isNull());
}

void TestSvgIcon::buttonShowsItOnRenderedPixels()
{
    QToolButton button;
    button.setIconSize(QSize(32, 32));
    button.setIcon(svgIcon(QFINDTESTDATA("../../src/entry/icons/map-pin.svg")));
    button.setAutoRaise(true);
    button.resize(48, 48);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage shown = button.grab().toImage();
    // The 32-pixel icon leaves the corner unpainted; at device pixel ratio 1 the grab has 2304
    // pixels, of which over 100 must differ.
    const QColor background = shown.pixelColor(0, 0);
    QVERIFY2(drawnPixels(shown, background) > 100, "the button shows no icon");
}

QTEST_MAIN(TestSvgIcon)
#include "tst_svgicon.moc"

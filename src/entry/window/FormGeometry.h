#pragma once

#include <QHash>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QMainWindow;
class QWidget;

// The size and place of a main window laid out at a fixed size: its content
// lies in a scroll area, so that on a screen smaller than the layout it
// scrolls, and on a larger window the controls that are told to follow the
// right or bottom edge move or grow with it. The window opens where the user
// left it, if that place is on a screen now, and is kept for the next start.
class FormGeometry : public QObject {
    Q_OBJECT
public:
    // How a control follows a window larger than laid out.
    enum Follow {
        Stays = 0,
        MovesRight = 1,
        MovesDown = 2,
        GrowsWide = 4,
        GrowsTall = 8,
    };
    // Takes the window's central widget, laid out at contentSize, into a
    // scroll area; the window's size and place are kept in settingsDir.
    FormGeometry(QMainWindow *window, QSize contentSize, QString settingsDir);

    // A control of the content that follows the window; its geometry now is
    // its place as laid out.
    void follow(QWidget *control, int how);
    // The content is laid out at this size now.
    void growTo(const QSize &contentSize);

    // The window's first showing: never smaller than laid out unless the
    // screen is, at its stored size and place when they fit this desktop.
    void fitToScreen();
    // The window closes: its size and place are stored when the user
    // changed them.
    void store();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize laidOutWindow() const;
    QRect storedGeometry() const;

    QMainWindow *window_;
    QSize contentSize_;
    QString settingsDir_;
    QWidget *content_ = nullptr;
    struct Place {
        QRect laidOut;
        int how;
    };
    QHash<QWidget *, Place> places_;
    bool fitted_ = false;
};

#include "FormGeometry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>

#include "AppSettings.h"

namespace {
// The room the scroll area leaves around a field it brings into view.
constexpr int VisibleMargin = 8;
} // namespace

FormGeometry::FormGeometry(QMainWindow *window, QSize contentSize, QString settingsDir)
    : QObject(window)
    , window_(window)
    , contentSize_(contentSize)
    , settingsDir_(std::move(settingsDir))
{
    // The form lies in a scroll area: larger than its size, the controls that
    // follow grow; on a screen smaller than it, the form scrolls.
    QWidget *content = window->takeCentralWidget();
    content->setMinimumSize(contentSize_);
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("FormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    window->setCentralWidget(scroll);
    content_ = content;
    content->installEventFilter(this);
    // The field that gets the focus comes into view.
    connect(qApp, &QApplication::focusChanged, this, [scroll, content](QWidget *, QWidget *now) {
        if (now && content->isAncestorOf(now))
            scroll->ensureWidgetVisible(now, VisibleMargin, VisibleMargin);
    });
    window->setMinimumSize(laidOutWindow());
    window->resize(laidOutWindow());
}

QSize FormGeometry::laidOutWindow() const
{
    return {contentSize_.width(), contentSize_.height() + window_->menuBar()->sizeHint().height()};
}

void FormGeometry::follow(QWidget *control, int how)
{
    places_.insert(control, {control->geometry(), how});
}

void FormGeometry::growTo(const QSize &contentSize)
{
    const int dw = qMax(0, contentSize.width() - contentSize_.width());
    const int dh = qMax(0, contentSize.height() - contentSize_.height());
    for (auto it = places_.cbegin(); it != places_.cend(); ++it) {
        const QRect r = it->laidOut;
        const int how = it->how;
        it.key()->setGeometry(r.x() + (how & MovesRight ? dw : 0), r.y() + (how & MovesDown ? dh : 0),
                              r.width() + (how & GrowsWide ? dw : 0), r.height() + (how & GrowsTall ? dh : 0));
    }
}

bool FormGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == content_)
        growTo(static_cast<QResizeEvent *>(event)->size());
    return QObject::eventFilter(watched, event);
}

void FormGeometry::fitToScreen()
{
    fitted_ = true;
    // Never smaller than laid out, unless the screen is: then it scrolls.
    QScreen *screen = window_->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = window_->frameGeometry().size() - window_->geometry().size();
    const QSize room = available.size() - frame;
    window_->setMinimumSize(laidOutWindow().boundedTo(room));
    if (const auto stored = AppSettings::readWindowGeometry(settingsDir_)) {
        const QRect r(stored->x, stored->y, stored->width, stored->height);
        // Only where it can be seen whole, on a screen of this desktop.
        if (QGuiApplication::screenAt(r.center()) && r.width() >= window_->minimumWidth()
            && r.height() >= window_->minimumHeight()) {
            window_->resize(r.size().boundedTo(room));
            window_->move(r.topLeft());
            return;
        }
    }
    window_->resize(window_->size().boundedTo(room));
}

QRect FormGeometry::storedGeometry() const
{
    const auto stored = AppSettings::readWindowGeometry(settingsDir_);
    return stored ? QRect(stored->x, stored->y, stored->width, stored->height) : QRect();
}

void FormGeometry::store()
{
    // The size and place the user gave the window, for the next start.
    const QRect now = window_->geometry();
    if (fitted_ && now != storedGeometry())
        (void)AppSettings::writeWindowGeometry(settingsDir_, {now.x(), now.y(), now.width(), now.height()});
}

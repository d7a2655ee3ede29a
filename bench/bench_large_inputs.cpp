// Inputs far beyond the usual: a description of one word of 1 MB restored
// from a draft into the shown form (its layout), the same typed word pasted
// (one paste), and a GPX file of 64 MB read as the position import reads it,
// with the memory the process holds afterwards.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bin/bench_large_inputs
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "BenchMain.h"
#include "DozadiRad.h"
#include "FieldPosition.h"
#include "RecordDraft.h"
#include "SampleFolder.h"

namespace {

const QString OneWord = QString(1024 * 1024, u'x');

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The shown form and a draft of it whose description is one word of 1 MB.
struct FormWithWord {
    QTemporaryDir dir;
    TForm1 form{sampleAppFolder(dir)};
    QPlainTextEdit *memo = nullptr;
    RecordDraft draft;

    FormWithWord()
    {
        form.show();
        QCoreApplication::processEvents();
        memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        draft = form.captureDraft();
        draft.record.description = OneWord;
    }
};

// The draft restored (or the word pasted), until the window has painted it.
void descriptionOfOneWord(benchmark::State &state)
{
    FormWithWord f;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            f.form.restoreDraft(f.draft);
        } else {
            f.memo->clear();
            f.memo->setFocus();
            QGuiApplication::clipboard()->setText(OneWord);
            f.memo->paste();
        }
        f.memo->repaint();
        QCoreApplication::processEvents();
    }
    if (f.memo->toPlainText().size() != OneWord.size())
        state.SkipWithError("the word did not arrive whole");
}

// One key typed at the end of that word.
void keyAfterOneWord(benchmark::State &state)
{
    FormWithWord f;
    f.form.restoreDraft(f.draft);
    QPlainTextEdit *memo = f.memo;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(memo, Qt::Key_Y);
        memo->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(descriptionOfOneWord)->Arg(0)->Arg(1)->ArgName("pasted")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(keyAfterOneWord)->Unit(benchmark::kMillisecond)->Iterations(5);

// A GPX file of 64 MB with one track of points a second apart, and the
// memory the process holds after reading it.
void largeGpx(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gross.gpx"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
                   "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n");
        const QByteArray point =
            "<trkpt lat=\"49.451870\" lon=\"6.660718\"><ele>312.4</ele><time>2026-06-01T10:%1:%2Z</time></trkpt>\n";
        qint64 written = 0;
        for (int i = 0; written < MaxGpxBytes - 200; ++i) {
            const QByteArray line = QString::fromLatin1(point)
                                        .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                                        .arg(i % 60, 2, 10, QChar(u'0'))
                                        .toLatin1();
            written += file.write(line);
        }
        file.write("</trkseg></trk></gpx>\n");
    }
    const qint64 before = residentKiB();
    qint64 after = 0;
    for (auto _ : state) {
        // As the form reads it: on a thread of its own while the window paints.
        const PositionRead read = state.range(0) ? readPositionFileWhileWaiting(path) : readPositionFile(path);
        benchmark::DoNotOptimize(read ? read->size() : 0);
        state.PauseTiming();
        after = residentKiB();
        state.ResumeTiming();
    }
    state.counters["held_MiB"] = double(after - before) / 1024;
}
BENCHMARK(largeGpx)->Arg(0)->Arg(1)->ArgName("waiting")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

NEMBRA_BENCHMARK_MAIN(QApplication)

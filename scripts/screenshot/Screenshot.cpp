// Takes the README's pictures of the main window: loads a corpus, reads an event file,
// creates the indexes, builds the views with a given interval length, selects the busiest
// interval, and saves the "Time Line Explorer" and "Cluster Explorer" tabs as PNG files.
//   quillmap_screenshot CORPUS EVENTS INTERVAL-LENGTH OUTPUT-FOLDER [WIDTHxHEIGHT]
// (the window at its own size unless a size is given).
// Meant to run under a virtual display (scripts/screenshot/make-screenshots); every message
// box is answered as a first-time user would and written to the standard error.
#include "app/MainWindow.h"
#include "engine/TextStream.h"
#include "platform/PictureBox.h"
#include "views/PointMap2D.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

using namespace quillmap;

class AnsweringPrompter : public WidgetPrompter {
public:
    explicit AnsweringPrompter(QString events) : events_(std::move(events)) {}
    Answer Message(BoxStyle style, const QString &title, const QString &text) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        if (style == BoxStyle::YesNo) return Answer::No; // keep the links as they are
        return Answer::Ok;
    }
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override { return events_; }
    bool OpenLink(const QString &) override { return true; }
    void SetClipboardText(const QString &) override {}
    void SetClipboardImage(const QImage &) override {}

private:
    QString events_;
};

// Lets the window settle: pending layouts, deferred fits and redraws.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(60);
    }
}

template <typename T> T *find(QWidget &window, const char *name) {
    T *w = window.findChild<T *>(QString::fromLatin1(name));
    if (!w) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(1);
    }
    return w;
}

bool save(QWidget &window, const QString &path) {
    settle();
    const bool ok = window.grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: quillmap_screenshot CORPUS EVENTS INTERVAL-LENGTH OUTPUT-FOLDER [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString corpus = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString events = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString length = QString::fromLocal8Bit(argv[3]);
    const QDir out(QString::fromLocal8Bit(argv[4]));

    AnsweringPrompter prompter(events);
    MainWindow window(prompter, corpus);
    window.Start(); // loads the corpus named on the command line
    if (argc == 6) {
        const QStringList size = QString::fromLocal8Bit(argv[5]).split(QLatin1Char('x'));
        if (size.size() == 2) window.resize(size[0].toInt(), size[1].toInt());
    }
    if (window.Session().Corpus->DocumentCount() == 0) return 1;
    settle();

    QTest::mouseClick(find<QPushButton>(window, "DoIndex"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(window, "GetTL"), Qt::LeftButton);
    auto *tabs = find<QTabWidget>(window, "MainTabs");
    tabs->setCurrentIndex(1);
    settle();
    find<QLineEdit>(window, "IntervalLen")->setText(length);
    QTest::mouseClick(find<QPushButton>(window, "BuildModels"), Qt::LeftButton);
    if (!window.Session().TS || window.Session().TS->IntervalCount() < 1) return 1;
    settle();

    // The busiest interval selected: its tweets, its term lists, its column in the lens.
    int32_t busiest = 1;
    for (int32_t i = 1; i <= window.Session().TS->IntervalCount(); ++i)
        if (window.Session().TS->IntervalDocCount(i) > window.Session().TS->IntervalDocCount(busiest)) busiest = i;
    auto *chart = find<PictureBox>(window, "Chart");
    emit chart->MouseMove(0, 0, static_cast<float>(busiest + 0.5), 0.5f); // the pointer over it, then a click
    emit chart->Click();
    if (!save(window, out.filePath(QStringLiteral("timeline.png")))) return 1;

    tabs->setCurrentIndex(2); // lays out the interval map and the word map
    settle();
    // Labels for the words in 3% of the tweets or more, as a user drags "More Labels".
    auto *labels = find<QSlider>(window, "TermLabelThresh");
    labels->setSliderPosition(30);
    labels->triggerAction(QAbstractSlider::SliderMove);
    PointMap2D *intervals = window.intervalMap();
    if (intervals->NodeCount() >= busiest) { // the busiest interval's tweet map
        intervals->Map_MouseMove(0, 0, intervals->NodeX(busiest - 1), intervals->NodeY(busiest - 1));
        intervals->Map_Click();
    }
    return save(window, out.filePath(QStringLiteral("maps.png"))) ? 0 : 1;
}

// Table-lens redraw speed: a 27,000 x 1,000 term-by-interval-sized matrix with 10% of its
// cells stored, drawn on a 1364 x 400 picture in each cell style.
#include "QtBenchMain.h"

#include "engine/SparseMatrixSingle.h"
#include "platform/PictureBox.h"
#include "platform/Prompter.h"
#include "views/TableLens.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

using namespace quillmap;

namespace {

constexpr int kRows = 27000, kCols = 1000;

class SilentPrompter : public Prompter {
public:
    int messages = 0;
    Answer Message(BoxStyle, const QString &, const QString &text) override {
        ++messages;
        std::fprintf(stderr, "unexpected message: %s\n", text.toUtf8().constData());
        return Answer::Ok;
    }
    QString OpenFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    bool OpenLink(const QString &) override { return true; }
    void SetClipboardText(const QString &) override {}
    void SetClipboardImage(const QImage &) override {}
};

struct Setup {
    std::shared_ptr<SparseMatrixSingle> matrix = std::make_shared<SparseMatrixSingle>();
    QWidget form;
    PictureBox *picture = nullptr;
    QScrollBar *h = nullptr, *v = nullptr;
    SilentPrompter prompter;
    std::unique_ptr<TableLens> lens;

    Setup() {
        // Shares in (0, 1], one cell in ten stored, columns written in ascending row order.
        std::mt19937 rng(27000);
        std::uniform_real_distribution<float> share(0.001f, 1.0f);
        matrix->Reset(kRows, kCols);
        for (int c = 1; c <= kCols; ++c)
            for (int r = 1; r <= kRows; ++r)
                if (rng() % 10 == 0) matrix->SetValue(r, c, share(rng));
        picture = new PictureBox(&form);
        picture->resize(1364, 400);
        h = new QScrollBar(Qt::Horizontal, &form);
        v = new QScrollBar(Qt::Vertical, &form);
        lens = std::make_unique<TableLens>(prompter);
        lens->InitializeTLCtl(&form, picture, h, v);
        lens->SetNumDataTable(matrix);
        for (int r = 1; r <= kRows; ++r) lens->SetRowName(r, std::string("term") + std::to_string(r));
    }
    // The interval lens's window: every column at once, as many rows as fit.
    void window(int columns, uint8_t style, bool normed) {
        lens->SetVisibleColumns(columns);
        lens->SetVisibleRows(lens->MaxVisibleRows());
        lens->SetCellStyle(style);
        lens->SetNormedCellValues(normed);
    }
};

Setup &setup() {
    static Setup s;
    return s;
}

const char *styleName(int style) {
    static const char *names[] = {"text", "tile", "line", "horizontal bar", "vertical bar"};
    return style >= 0 && style <= 4 ? names[style] : "?";
}

// A full drawing: the flag setter stores the same value and redraws the whole grid.
void BM_FullRedraw(benchmark::State &state) {
    Setup &s = setup();
    const int style = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    s.window(columns, static_cast<uint8_t>(style), false);
    s.v->setValue(5000);
    for (auto _ : state) s.lens->SetNormedCellValues(false);
    std::string label = styleName(style);
    label.append(" requested, drawn as ").append(styleName(s.lens->CellStyle())).append(", ");
    label.append(std::to_string(s.lens->VisibleRows())).append(" rows x ");
    label.append(std::to_string(s.lens->VisibleColumns())).append(" columns");
    state.SetLabel(label);
}
// Graphic styles with all 1,000 columns; text with 45 columns (about 30 pixels a cell, one
// decimal), since at 1,000 columns the layout turns text into tiles.
BENCHMARK(BM_FullRedraw)
    ->Args({1, kCols})
    ->Args({2, kCols})
    ->Args({3, kCols})
    ->Args({4, kCols})
    ->Args({0, 45})
    ->Args({0, kCols})
    ->Unit(benchmark::kMillisecond);

// Marked-rows mode: one row in ten marked, tiles.
void BM_FullRedrawMarkedRows(benchmark::State &state) {
    Setup &s = setup();
    s.window(kCols, 1, false);
    for (int r = 1; r <= kRows; r += 10)
        if (!s.lens->RowMarked(r)) s.lens->SetRowMarked(r, true);
    s.lens->SetFilterRows(true);
    for (auto _ : state) s.lens->SetFilterRows(true);
    s.lens->SetFilterRows(false);
}
BENCHMARK(BM_FullRedrawMarkedRows)->Unit(benchmark::kMillisecond);

// Scrolling the window by one column with the scroll bar: a full drawing as well.
void BM_ScrollOneColumn(benchmark::State &state) {
    Setup &s = setup();
    s.window(200, 1, false);
    int position = 0;
    for (auto _ : state) {
        position = position == 0 ? 1 : 0;
        s.h->setValue(position);
    }
}
BENCHMARK(BM_ScrollOneColumn)->Unit(benchmark::kMillisecond);

// An arrow key inside the window: the cursor box moves on the overlay, the grid stays.
void BM_CursorKey(benchmark::State &state) {
    Setup &s = setup();
    s.window(kCols, 1, false);
    s.lens->MoveCursor(3, 500);
    bool down = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(s.picture, &press);
        down = !down;
    }
}
BENCHMARK(BM_CursorKey)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench::RunQtBenchmarks(argc, argv, [] {
        return setup().prompter.messages == 0 ? 0 : 1;
    });
}

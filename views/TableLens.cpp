// Table lens: set-up, binding, layout and drawing. The control handlers are in TableLensInput.cpp.
#include "views/TableLens.h"

#include "engine/Numbers.h"
#include "engine/SparseMatrixSingle.h"
#include "platform/Prompter.h"
#include "platform/RuntimeControls.h"
#include "platform/UiHost.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

constexpr Colour cursorColour = RGB(0, 128, 128);
constexpr Colour zeroTextColour = RGB(150, 150, 150);

// Pattern for a number with the given digits after the decimal mark ("0", "0.0", "0.00", ...).
std::string decimalsPattern(int decimals) {
    std::string p = "0";
    if (decimals > 0) {
        p += '.';
        p.append(static_cast<size_t>(decimals), '0');
    }
    return p;
}

// Window sums are done in long long, because a first row plus a caller's window size can pass
// INT32_MAX. This brings the result back into range.
int32_t clampToInt32(long long v) {
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Grey level of a graphic cell value: 255 v to the nearest whole number, halves to even.
int greyOf(float v) { return std::clamp(RoundToInt32Clamped(255.0f * v), 0, 255); }

} // namespace

TableLens::TableLens(Prompter &prompter, QObject *parent) : QObject(parent), prompter_(prompter) {}

TableLens::~TableLens() {
    // The handlers capture this, so they are cut off before the members they use are destroyed.
    for (auto &c : connections_) QObject::disconnect(c);
}

int32_t TableLens::rowCount() const { return mDataTable ? mDataTable->RowCount() : 0; }
int32_t TableLens::colCount() const { return mDataTable ? mDataTable->ColCount() : 0; }

// Display rows outside the map give 0, the same answer as a slot with no data row, so callers need
// only the one test.
int32_t TableLens::RowMap(int32_t r) const {
    if (r < 0 || static_cast<size_t>(r) >= mRowMap.size()) return 0;
    return mRowMap[static_cast<size_t>(r)];
}

// ---------------------------------------------------------------- members

void TableLens::SetRowMarked(int32_t index, bool value) {
    // Slot 0 exists only so that row numbers index the vector directly, and it is never marked.
    // Before a binding the vector is empty and every index is refused.
    if (index < 1 || static_cast<size_t>(index) >= mRowMarked.size()) return;
    mRowMarked[static_cast<size_t>(index)] = value;
    mMarkedRowCount += value ? 1 : -1;
}

bool TableLens::RowMarked(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= mRowMarked.size()) return false;
    return mRowMarked[static_cast<size_t>(index)] != 0;
}

// The first row is left alone, so switching the filter off returns to the same window. Before a
// table is bound, the redraw shows the render error.
void TableLens::SetFilterRows(bool value) {
    mFilterRows = value;
    RenderView();
}

void TableLens::SetNormedCellValues(bool tf) {
    mNormedCellValues = tf;
    RenderView();
}

void TableLens::SetVisibleRows(int32_t number) {
    if (number < 1) return;
    mVisibleRows = number;
    // Pulls the window back so that it ends on the last row. With 100 rows, first row 95 and
    // number 20, the first row becomes 81 and rows 81 to 100 show. A window taller than the table
    // starts at row 1.
    if (static_cast<long long>(mFirstRow) + number >= rowCount())
        mFirstRow = std::max<int32_t>(1, clampToInt32(static_cast<long long>(rowCount()) - number + 1));
    // The layout comes first because the drawing uses the scale, header width and decimals it
    // works out from the window size.
    UpdateLayout();
    RenderView();
}

void TableLens::SetVisibleColumns(int32_t number) {
    if (number < 1) return;
    mVisibleColumns = number;
    if (static_cast<long long>(mFirstColumn) + number >= colCount())
        mFirstColumn = std::max<int32_t>(1, clampToInt32(static_cast<long long>(colCount()) - number + 1));
    UpdateLayout();
    RenderView();
}

void TableLens::SetCellStyle(uint8_t style) {
    mCellStyle = style;
    // The layout has the last word on the style: with no room for decimals, 0 becomes 1, and with
    // three or more decimals, 1 to 4 go back to 0.
    UpdateLayout();
    RenderView();
}

namespace {

// A name set for the index, else the default one: the prefix and the index, "" for index 0.
std::string nameOf(const std::unordered_map<int32_t, std::string> &names, int32_t index, const char *prefix) {
    // A name that was set to an empty string is returned empty; the default, such as "R7" for row
    // 7, stands in only where no name was set.
    if (const auto it = names.find(index); it != names.end()) return it->second;
    return index == 0 ? std::string() : prefix + FormatInt(index);
}

} // namespace

void TableLens::SetRowName(int32_t index, const std::string &nameStr) {
    if (index < 0 || index > mNameRows) return;
    mRowNames[index] = nameStr;
    // Naming rows in ascending order thus draws once, when the window's last row gets its name.
    // For a window on rows 1 to 20 that is index 20; other names appear at the next drawing.
    if (static_cast<long long>(index) == static_cast<long long>(mFirstRow) + mVisibleRows - 1) RenderView();
}

std::string TableLens::RowName(int32_t index) const {
    if (index < 0 || index > mNameRows) return {};
    return nameOf(mRowNames, index, "R");
}

void TableLens::SetColumnName(int32_t index, const std::string &nameStr) {
    if (index < 0 || index > mNameColumns) return;
    mColumnNames[index] = nameStr;
    if (static_cast<long long>(index) == static_cast<long long>(mFirstColumn) + mVisibleColumns - 1) RenderView();
}

std::string TableLens::ColumnName(int32_t index) const {
    if (index < 0 || index > mNameColumns) return {};
    return nameOf(mColumnNames, index, "C");
}

float TableLens::CellValue(int32_t row, int32_t col) const {
    if (!mDataTable || row < 1 || col < 1 || col > colCount()) return 0;
    return mDataTable->Value(row, col);
}

void TableLens::MoveCursor(int32_t row, int32_t column) {
    if (row > 0 && row <= rowCount()) mCursorRow = row;
    if (column > 0 && column <= colCount()) mCursorColumn = column;
    RenderView();
}

// ---------------------------------------------------------------- set-up and binding

bool TableLens::InitializeTLCtl(QWidget *targetForm, PictureBox *targetPictureBox, QScrollBar *targetHScroll,
                                QScrollBar *targetVScroll) {
    // A repeated set-up replaces the connections of the previous one.
    for (auto &c : connections_) QObject::disconnect(c);
    connections_.clear();

    PictureBox *box = targetPictureBox ? targetPictureBox : RuntimeControls::AddPictureBox(targetForm, "TargetPictureBox");
    TL = box;
    if (targetHScroll) mHScroll = targetHScroll;
    if (targetVScroll) mVScroll = targetVScroll;

    if (TL) {
        connections_.push_back(connect(TL, &PictureBox::KeyDown, this, [this](int code, int) { TL_KeyDown(code); }));
        connections_.push_back(connect(TL, &PictureBox::MouseDown, this,
                                       [this](int button, int, float x, float y) { TL_MouseDown(button, x, y); }));
        connections_.push_back(
            connect(TL, &PictureBox::MouseMove, this, [this](int, int, float x, float y) { TL_MouseMove(x, y); }));
        TL->setEnabled(true);
        TL->SetBackColour(RGB(255, 255, 255));
        TL->SetPersistent(true);
        // The font must be set before the line height is measured below, as the row maximum
        // depends on it.
        TL->SetFontName("Courier New");
        TL->SetFontSize(8);
        double lineHeight = TL->TextHeight("abc");
        // A scale height of 210 with lines of 10 gives 21 - 1 = 20 rows. A line height of 0 gives
        // 0 instead of a division by zero.
        mMaxVisibleRows = lineHeight > 0 ? RoundToInt32Clamped(std::abs(TL->ScaleHeight()) / lineHeight - 1) : 0;
        mMaxVisibleColumns = TL->WidthPixels();
    }
    if (mHScroll)
        connections_.push_back(connect(mHScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); }));
    if (mVScroll)
        connections_.push_back(connect(mVScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); }));

    // Each set-up puts these colours, insets and the norm flag back to their defaults, so an
    // owner's own settings have to be made after it.
    mHeaderBackColour = RGB(180, 225, 245);
    mHeaderForeColour = RGB(0, 0, 0);
    mMarkColour = RGB(255, 128, 64);
    mCellForeColour = RGB(0, 0, 0);
    // Insets are fractions of a cell, taken off on each side: a one-column header box is 0.9 wide
    // and 0.8 high.
    mCellInsetX = 0.05f;
    mCellInsetY = 0.1f;
    mNormedCellValues = true;
    mHostForm = targetForm;
    return false;
}

bool TableLens::SetNumDataTable(std::shared_ptr<const SparseMatrixSingle> dataTable) {
    bind(std::move(dataTable));
    return false;
}

bool TableLens::SetNumDataTable(const SparseMatrixSingle &dataTable) {
    // The deleter does nothing, so a borrowed table fits the same member as a shared one without
    // being deleted when it is released.
    bind(std::shared_ptr<const SparseMatrixSingle>(&dataTable, [](const SparseMatrixSingle *) {}));
    return false;
}

// The table is stored first because the counts below are read from it. A null table unbinds the
// view: both counts become 0 and the closing drawing reports the render error.
void TableLens::bind(std::shared_ptr<const SparseMatrixSingle> table) {
    mDataTable = std::move(table);
    const int32_t rows = std::max<int32_t>(0, rowCount()), cols = std::max<int32_t>(0, colCount());
    mRowNames.clear();
    mColumnNames.clear();
    mNameRows = rows;
    mNameColumns = cols;
    mFirstRow = 1;
    mFirstColumn = 1;
    mVisibleRows = rows < 20 ? rows : 20;
    mVisibleColumns = cols < 10 ? cols : 10;
    // One extra slot lets data rows 1 to rows be used as indices unchanged.
    mRowMarked.assign(static_cast<size_t>(rows) + 1, 0);
    mCursorRow = 1;
    mCursorColumn = 1;
    // For 50000 columns the step is 10 and the bar runs from 0 to 5000. Position 5000 asks for
    // column 50001, which the scroll handler pulls back to 49991 when 10 columns are visible.
    mHScrollStep = cols > 32768 ? 10 : 1;
    mVScrollStep = rows > 32768 ? 10 : 1;
    // Positions are left where they are; a range that shrinks below one moves it, which
    // (as any change) scrolls the window.
    if (mHScroll) mHScroll->setRange(0, cols / mHScrollStep);
    // A range change can fire valueChanged at once, and its handler draws. The table, window,
    // marks and steps must therefore be in place before the ranges are set.
    if (mVScroll) mVScroll->setRange(0, rows / mVScrollStep);
    UpdateLayout();
    RenderView();
}

void TableLens::Refresh() {
    // Without this test, a resize before the first binding would bring up the render error.
    if (!mDataTable || !TL) return;
    UpdateLayout();
    RenderView();
}

// ---------------------------------------------------------------- layout

void TableLens::UpdateLayout() {
    if (!TL) return;
    const double right = static_cast<double>(mVisibleColumns) + 1, bottom = static_cast<double>(mVisibleRows) + 1;
    // One unit is one cell, plus one for the header: 10 visible columns give x from 0 to 11. Text
    // widths measured from here on are therefore in cells.
    TL->SetScale(0, 0, right, bottom);
    if (mHScroll) {
        mHScroll->setSingleStep(1);
        mHScroll->setPageStep(mVisibleColumns);
    }
    if (mVScroll) {
        mVScroll->setSingleStep(1);
        mVScroll->setPageStep(mVisibleRows);
    }

    // Header column: wide enough for "abcdefg" in the current font.
    const float w = static_cast<float>(TL->TextWidth("abcdefg"));
    // If the sample is 1.6 cells wide, the left edge moves to -0.6 and the header column covers
    // -0.6 to 1. A sample that fits one cell leaves the edge at 0.
    mHeaderLeft = 1 - w;
    // The wider scale has to be set before the decimals are measured, since it makes every cell
    // narrower and so changes text widths in cell units.
    if (mHeaderLeft < 0) TL->SetScale(mHeaderLeft, 0, right, bottom);
    else mHeaderLeft = 0;

    // Decimals: one fewer than the widest sample of 1.234567 that fits a cell.
    int d = 2;
    for (; d <= 6; ++d)
        if (TL->TextWidth(QString::fromStdString(FormatPattern(1.234567, decimalsPattern(d)))) > 1) break;
    // If 1.23 is already too wide, d stops at 2 and no decimals are shown. If 1.23457 is the first
    // that does not fit, d is 5 and the result is 3. If all samples fit, d ends at 7 and the
    // result is 5.
    mDecimals = static_cast<int16_t>(d <= 6 ? d - 2 : 5);

    // One or two decimals leave the style as it is. This gap keeps small size changes from
    // flipping the view back and forth between text and graphics.
    if (mDecimals < 1 && mCellStyle == 0) {
        mCellStyle = 1;
        emit CellStyleChanged(mCellStyle);
    } else if (mDecimals >= 3 && mCellStyle != 0) {
        mCellStyle = 0;
        emit CellStyleChanged(mCellStyle);
    }
}

// ---------------------------------------------------------------- drawing

void TableLens::RenderView() {
    const int32_t rows = rowCount();
    // The map is cleared before the early returns, so mouse handling never finds rows of an
    // earlier table in it. Slot 0 stays 0.
    mRowMap.assign(static_cast<size_t>(std::clamp<int32_t>(std::min(mVisibleRows, rows), 0, INT32_MAX)) + 1, 0);
    if (!mDataTable) {
        prompter_.Message(BoxStyle::OkExclamation, "Render error",
                          "Cannot render view. A data table not yet been assigned");
        return;
    }
    if (!TL) return;
    PictureBox &pic = *TL;
    const float ix = mCellInsetX, iy = mCellInsetY;

    // Label step: one column header every s columns when the cells are narrow.
    const double aWidth = pic.TextWidth("a");
    // k is about how many letters fit across a cell. A letter 0.2 wide gives 5 and a label on
    // every column; 0.35 gives 3 and a step of 10; 0.8 gives 1 and a step of 50.
    const int32_t k = aWidth > 0 ? RoundToInt32Clamped(1 / aWidth) : INT32_MAX;
    const int32_t s = k >= 4 ? 1 : k >= 2 ? 10 : 50;

    pic.Clear();
    pic.SetFontName("Arial Narrow");
    pic.SetFontBold(true);

    // Column headers, as far as the table has columns.
    const long long lastColumnShown =
        std::min<long long>(mVisibleColumns, static_cast<long long>(colCount()) - mFirstColumn + 1);
    for (long long c = 1; c <= lastColumnShown; c += s) {
        const float cf = static_cast<float>(c);
        // The box spans the whole group of s columns and its inset grows with s. With s = 10 and
        // an inset of 0.05, the first box runs from 1.05 to 10.5 and carries the name of the
        // group's first column.
        pic.FilledBox(cf + ix, iy, cf + s - s * ix, 1 - iy, mHeaderBackColour);
        pic.SetForeColour(mHeaderForeColour);
        pic.SetCurrentPoint(cf + ix + 0.1f, 0);
        pic.Text(DisplayText(ColumnName(clampToInt32(mFirstColumn + c - 1))));
    }

    // Row headers: the window's rows, or the marked rows from the first.
    int32_t shown = 0;
    const int32_t mapRows = static_cast<int32_t>(mRowMap.size()) - 1;
    if (!mFilterRows) {
        for (int32_t r = 1; r <= mapRows; ++r) {
            const long long d = static_cast<long long>(mFirstRow) + r - 1;
            // Slots past the last data row keep their 0.
            if (d > rows) break;
            mRowMap[static_cast<size_t>(r)] = static_cast<int32_t>(d);
            drawRowHeader(r, static_cast<int32_t>(d), RowMarked(static_cast<int32_t>(d)));
            shown = r;
        }
    } else {
        // The scan starts at data row 1 whatever the first row is. Marks on rows 3, 8 and 9 fill
        // slots 1 to 3 with those numbers, and shown becomes 3.
        int32_t r = 0;
        for (int32_t d = 1; d <= rows && r < mapRows; ++d) {
            if (!RowMarked(d)) continue;
            ++r;
            mRowMap[static_cast<size_t>(r)] = d;
            drawRowHeader(r, d, true);
        }
        shown = r;
    }

    // The cells need this font, and so does the next layout, which measures its text samples in
    // whatever font is left set here.
    pic.SetFontName("Courier New");
    pic.SetFontBold(false);
    drawCells(shown);
    DrawCursor(0);
}

void TableLens::drawRowHeader(int32_t r, int32_t dataRow, bool marked) {
    PictureBox &pic = *TL;
    const float ix = mCellInsetX, iy = mCellInsetY, rf = static_cast<float>(r);
    pic.FilledBox(mHeaderLeft + ix, rf + iy, 1 - ix, rf + 1 - iy, marked ? mMarkColour : mHeaderBackColour);
    QString name = DisplayText(RowName(dataRow));
    // The width is measured in the bold header font, so this must run before RenderView switches
    // to the cell font.
    if (pic.TextWidth(name) >= 1 - mHeaderLeft) {
        // Six characters, never half of a surrogate pair.
        qsizetype cut = std::min<qsizetype>(6, name.size());
        if (cut > 0 && cut < name.size() && name[cut - 1].isHighSurrogate()) --cut;
        // "Observations" becomes "Observ..".
        name = name.left(cut) + QLatin1String("..");
    }
    pic.SetForeColour(mHeaderForeColour);
    pic.SetCurrentPoint(mHeaderLeft + ix, rf + iy);
    pic.Text(name);
}

// Cells of the shown display rows 1..shownRows.
//
// Only the window is read: each visible column's magnitude is taken once, and its stored
// elements are reached by binary search on the element numbers (ascending in every column)
// for the shown data rows, never by a value look-up per cell. The values land in a dense
// block of shown rows x visible columns, absent cells 0, so every cell is drawn exactly as
// with a per-cell look-up. Cost per drawing: O(sum of column lengths for the magnitudes +
// cells + shown rows x log(column length)). views/TableLensTest.cpp (CellsMatchValueLookups)
// checks the block against per-cell look-ups on a random table.
void TableLens::drawCells(int32_t shownRows) {
    const uint8_t style = mCellStyle;
    // Other styles leave the cell area blank below the headers already drawn.
    if (style > 4 || shownRows < 1) return;
    const int32_t cols = static_cast<int32_t>(
        std::clamp<long long>(std::min<long long>(mVisibleColumns, static_cast<long long>(colCount()) - mFirstColumn + 1),
                              0, INT32_MAX));
    if (cols < 1) return;

    // Dense block of the window's values.
    cells_.assign(static_cast<size_t>(shownRows) * static_cast<size_t>(cols), 0.0f);
    const bool contiguous = !mFilterRows; // data rows FirstRow .. FirstRow + shownRows - 1
    // The graphic styles need values scaled to 0..1, so they divide whatever the flag says; only
    // text cells obey it.
    const bool divide = style != 0 || mNormedCellValues;
    for (int32_t c = 1; c <= cols; ++c) {
        const SparseVectorSingle *vec = mDataTable->Vector(mFirstColumn + c - 1);
        if (!vec) continue;
        const int32_t n = vec->NZElementCount();
        if (n == 0) continue;
        const float norm = vec->Magnitude();
        // A column of magnitude 0 keeps its raw values, which avoids dividing by zero. Otherwise a
        // stored 4 in a column of magnitude 5 becomes 0.8.
        const bool useNorm = divide && norm > 0;
        // Position (1-based) of the first stored element >= row.
        auto lowerBound = [vec, n](int32_t row) {
            // hi starts one past the end, so n + 1 means that no element is large enough, and
            // callers must check the position before reading. With elements 2, 5 and 9, row 6
            // gives position 3 and row 10 gives 4.
            int32_t lo = 1, hi = n + 1;
            while (lo < hi) {
                int32_t mid = lo + (hi - lo) / 2;
                if (vec->ElementByListIndex(mid) < row) lo = mid + 1;
                else hi = mid;
            }
            return lo;
        };
        auto put = [&](int32_t r, int32_t pos) {
            float v = vec->ValueByListIndex(pos);
            if (useNorm) v = v / norm;
            // The block is stored row by row: with 10 columns, display row 2 and column 3 land at
            // index 12.
            cells_[static_cast<size_t>(r - 1) * cols + static_cast<size_t>(c - 1)] = v;
        };
        // One search finds the first element in the window, and a forward walk takes the rest.
        // With first row 21, element 25 goes to display row 5.
        if (contiguous) {
            const int32_t last = mFirstRow + shownRows - 1;
            for (int32_t pos = lowerBound(mFirstRow); pos <= n; ++pos) {
                const int32_t e = vec->ElementByListIndex(pos);
                if (e > last) break;
                put(e - mFirstRow + 1, pos);
            }
        } else {
            int32_t pos = 1;
            for (int32_t r = 1; r <= shownRows && pos <= n; ++r) {
                const int32_t d = mRowMap[static_cast<size_t>(r)];
                // Mapped rows ascend, so the position only moves forward and a search is needed
                // only when it lags behind. An element beyond d means that the cell is absent and
                // stays 0.
                if (vec->ElementByListIndex(pos) < d) pos = lowerBound(d);
                if (pos <= n && vec->ElementByListIndex(pos) == d) put(r, pos);
            }
        }
    }

    PictureBox &pic = *TL;
    const float ix = mCellInsetX, iy = mCellInsetY;
    const std::string pattern = decimalsPattern(mDecimals);
    for (int32_t r = 1; r <= shownRows; ++r) {
        const float rf = static_cast<float>(r);
        const float *row = &cells_[static_cast<size_t>(r - 1) * cols];
        // Each row's line starts at the left edge on its own base line; otherwise it would
        // continue from the end of the row above.
        if (style == 2) pic.SetCurrentPoint(1, rf + 1);
        for (int32_t c = 1; c <= cols; ++c) {
            const float cf = static_cast<float>(c);
            float v = row[c - 1];
            if (style != 0) {
                // Graphic cells take v in 0..1; negative or undefined values (which the
                // table's own writers never store) draw as 0.
                if (!(v > 0)) v = 0;
                if (v > 1) v = 1;
            }
            switch (style) {
            case 0:
                // The test is on the value after any division, before rounding, so a tiny value
                // printed as 0.00 still gets the normal colour.
                pic.SetForeColour(v == 0 ? zeroTextColour : mCellForeColour);
                pic.SetCurrentPoint(cf + ix + 0.1f, rf + iy);
                pic.Text(QString::fromStdString(FormatPattern(v, pattern)));
                break;
            case 1: {
                // 0 is black and 1 is white; 0.5 gives 127.5, which rounds to 128.
                const int g = greyOf(v);
                pic.FilledBox(cf, rf, cf + 1, rf + 1, RGB(g, g, g));
                break;
            }
            case 2: {
                const int g = greyOf(v);
                // Points sit at column centres, and y grows downward, so larger values lie higher:
                // 0.25 in display row 3 is drawn at y = 3.75.
                pic.LineTo(cf + 0.5f, rf + 1 - v, RGB(g, g, g));
                break;
            }
            case 3: pic.FilledBox(cf, rf, cf + v, rf + 1, RGB(0, 0, 0)); break;
            // The bar rises from the bottom edge of the cell, while style 3 grows from the left
            // edge.
            case 4: pic.FilledBox(cf, rf + 1, cf + 1, rf + 1 - v, RGB(0, 0, 0)); break;
            default: break;
            }
        }
    }
}

// With y = 0 the box is placed from the cursor row: first row 21 and cursor row 25 give display
// row 5. A click passes its own y instead, because in marked-rows mode the display row does not
// follow from that subtraction.
void TableLens::DrawCursor(float y) {
    if (!TL) return;
    const double x = static_cast<double>(mCursorColumn) - mFirstColumn + 1;
    const double yy = y == 0 ? static_cast<double>(mCursorRow) - mFirstRow + 1 : std::floor(static_cast<double>(y));
    // Clearing and drawing now touch the overlay only, so the old cursor goes and the grid stays.
    // Persistence must be switched on again afterwards, or the next grid would be drawn on the
    // overlay and wiped by the next cursor move.
    TL->SetPersistent(false);
    TL->Clear();
    TL->Box(x, yy, x + 1, yy + 1, cursorColour);
    TL->SetPersistent(true);
}

} // namespace quillmap
